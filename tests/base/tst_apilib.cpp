/*
 * Checks the small platform helpers: Shift_JIS conversion in both directions, file and path
 * functions, a replaceable sleep, OLE colours and Qt's Japanese texts. The program path, the sleep
 * hook and the installed translation are shared by the whole process. The tests therefore reset
 * the first two after use, and the translation test, which needs an untranslated start, is the
 * only one to install it.
 */
#include "base/ApiLib.h"

#include <QTemporaryDir>
#include <QtTest>

class TestApiLib : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void toSjis_data();
    void toSjis();
    void fromSjis_data();
    void fromSjis();
    void roundTripKeepsJapanese();
    void fileExist();
    void programNameAndFolder();
    void joinPath_data();
    void joinPath();
    void sleepHookRecords();
    void oleColour();
    void qtDialogsSpeakJapanese();
};

void TestApiLib::toSjis_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QString() << QByteArray();
    QTest::newRow("ascii") << QStringLiteral("A1 z") << QByteArray("A1 z");
    QTest::newRow("kanji") << QStringLiteral("次は") << QByteArray("\x8E\x9F\x82\xCD");
    // Half-width kana take one byte each, full-width characters two.
    QTest::newRow("half-width kana") << QStringLiteral("ｽｸ") << QByteArray("\xBD\xB8");
    QTest::newRow("full-width space") << QStringLiteral("　") << QByteArray("\x81\x40");
    // The emoji is two UTF-16 units but must become a single question mark. \U takes exactly eight
    // hex digits, so the B after it is a letter of its own.
    QTest::newRow("emoji becomes ?") << QStringLiteral("A\U0001F68CB") << QByteArray("A?B");
    QTest::newRow("hangul becomes ?") << QStringLiteral("駅한") << QByteArray("\x89\x77?");
}

void TestApiLib::toSjis()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(ApiLib::toSjis(text), bytes);
}

void TestApiLib::fromSjis_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    const QChar bad(0xFFFD);
    QTest::newRow("empty") << QByteArray() << QString();
    QTest::newRow("kanji") << QByteArray("\x8E\x9F\x82\xCD") << QStringLiteral("次は");
    QTest::newRow("lone lead byte at end") << QByteArray("A\x82") << (QStringLiteral("A") + bad);
    // 0x20 cannot be a second byte. Only the lead byte is replaced, and the space is decoded by
    // itself instead of being swallowed.
    QTest::newRow("lead byte before a non-trail keeps what follows")
        << QByteArray("\x82\x20Z") << (QString(bad) + QStringLiteral(" Z"));
    QTest::newRow("invalid single bytes") << QByteArray("\x80\xFD") << (QString(bad) + bad);
    // 0x85 0x40 has the form of a pair but no character, so both bytes are consumed for one
    // replacement and the next pair still decodes.
    QTest::newRow("unmapped pair is one replacement")
        << QByteArray("\x85\x40\x82\xA0") << (QString(bad) + QStringLiteral("あ"));
}

void TestApiLib::fromSjis()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(ApiLib::fromSjis(bytes), text);
}

void TestApiLib::roundTripKeepsJapanese()
{
    const QString text = QStringLiteral("/ホーム/運賃データ/系統１２～駅前");
    // The ～ is a character on which Shift_JIS tables differ; it survives only if both directions
    // agree.
    QCOMPARE(ApiLib::fromSjis(ApiLib::toSjis(text)), text);
    QVERIFY(ApiLib::fitsSjis(text));
    QVERIFY(!ApiLib::fitsSjis(QStringLiteral("한")));
}

void TestApiLib::fileExist()
{
    QTemporaryDir dir;
    QVERIFY(!ApiLib::FileExist(QString()));
    // A folder exists on disk but does not count as a file.
    QVERIFY(!ApiLib::FileExist(dir.path()));
    QVERIFY(!ApiLib::FileExist(dir.filePath(QStringLiteral("none.wav"))));
    QFile f(dir.filePath(QStringLiteral("音.wav")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // An empty file is enough; the name is non-ASCII, so its encoding is exercised too.
    f.close();
    QVERIFY(ApiLib::FileExist(f.fileName()));
}

void TestApiLib::programNameAndFolder()
{
    QTemporaryDir dir;
    // The file is never created: name and folder come from the text of the path alone.
    ApiLib::setProgramFilePath(dir.filePath(QStringLiteral("fare.exe")));
    QCOMPARE(ApiLib::ProgramBaseName(), QStringLiteral("fare"));
    QCOMPARE(ApiLib::ProgramDir(), QDir(dir.path()).absolutePath());
    // An empty path returns to the running executable, hence this test's own name below.
    ApiLib::setProgramFilePath(QString());
    QCOMPARE(ApiLib::ProgramBaseName(), QStringLiteral("tst_apilib"));
}

void TestApiLib::joinPath_data()
{
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("path");
    // With an empty folder no slash may be added, or the name would point into the root folder.
    QTest::newRow("empty folder stays relative") << QString() << QStringLiteral("12.hy3");
    QTest::newRow("no separator") << QStringLiteral("/data") << QStringLiteral("/data/12.hy3");
    QTest::newRow("final slash") << QStringLiteral("/data/") << QStringLiteral("/data/12.hy3");
    // A final backslash counts as a separator and comes out as a slash.
    QTest::newRow("final backslash") << QStringLiteral("/data\\") << QStringLiteral("/data/12.hy3");
}

void TestApiLib::joinPath()
{
    QFETCH(QString, dir);
    QFETCH(QString, path);
    QCOMPARE(ApiLib::JoinPath(dir, QStringLiteral("12.hy3")), path);
}

void TestApiLib::sleepHookRecords()
{
    QList<int> pauses;
    // The hook refers to the local list, so it must not stay set beyond this function.
    ApiLib::setSleepHook([&](int ms) { pauses << ms; });
    QElapsedTimer t;
    t.start();
    ApiLib::Sleep(3000);
    // With a hook in place the 3000 ms are reported, not waited for.
    QVERIFY(t.elapsed() < 1000);
    ApiLib::setSleepHook({});
    QCOMPARE(pauses, QList<int>{3000});
}

void TestApiLib::oleColour()
{
    // OLE colours keep red in the lowest byte: 0x80C0FF is blue 80, green C0, red FF.
    const QColor c = ApiLib::OleColor(0x80C0FF);
    QCOMPARE(c, QColor(0xFF, 0xC0, 0x80));
    QCOMPARE(ApiLib::ToOleColor(c), 0x80C0FFu);
}

void TestApiLib::qtDialogsSpeakJapanese()
{
    // Qt's own texts, as its colour picker and standard buttons show them.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
    // Until this call translate() returns the source text, as the line before confirms.
    QVERIFY(ApiLib::InstallJapaneseQtTranslation());
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("キャンセル"));
    QCOMPARE(QCoreApplication::translate("QColorDialog", "Select Color"),
             QStringLiteral("色を選択"));
}

QTEST_GUILESS_MAIN(TestApiLib)
#include "tst_apilib.moc"
