/*
 * Checks how a list of written names with their spoken forms is parsed from raw bytes and applied
 * to announcement texts. Parsing accepts UTF-8 and Shift-JIS and reports bad lines as "name:line:
 * reason" in an optional list, while the good lines still count. Nothing is read from disk and the
 * tests share no state: each builds its own Readings from a literal.
 */
#include "base/ApiLib.h"
#include "sound/Readings.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestReadings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileIsRead_data();
    void fileIsRead();
    void badLinesAreNamed();
    void applied_data();
    void applied();
    void laterFileWins();
};

void TestReadings::fileIsRead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Holds what a valid file may contain besides plain pairs: a comment line, an empty line,
    // quoted fields with blanks around the comma, and a reading in hiragana. Three pairs must come
    // out, with no problem reported.
    const QString text =
        u"# 駅名の読み\r\n雑色,ゾウシキ\r\n\r\n\"放出\" , \"ハナテン\"\r\n十三,じゅうそう\r\n"_s;
    QTest::newRow("UTF-8") << text.toUtf8();
    QTest::newRow("UTF-8 with BOM") << "\xEF\xBB\xBF" + text.toUtf8();
    QTest::newRow("Shift-JIS") << ApiLib::toSjis(text);
    QTest::newRow("LF only") << text.toUtf8().replace("\r\n", "\n");
    // The mark is not UTF-8's here; it is not taken into the first line.
    QTest::newRow("a UTF-8 mark before Shift-JIS") << "\xEF\xBB\xBF" + ApiLib::toSjis(text);
}

void TestReadings::fileIsRead()
{
    QFETCH(QByteArray, bytes);
    QStringList problems;
    const Readings r = Readings::parse(bytes, u"readings.csv"_s, &problems);
    QCOMPARE(problems, QStringList());
    QCOMPARE(r.size(), 3);
    QCOMPARE(r.spokenFor(u"雑色"_s), u"ゾウシキ"_s);
    QCOMPARE(r.spokenFor(u"放出"_s), u"ハナテン"_s);
    QCOMPARE(r.spokenFor(u"十三"_s), u"じゅうそう"_s);
}

void TestReadings::badLinesAreNamed()
{
    const QByteArray bytes =
        u"雑色,ゾウシキ\n放出ハナテン\n,ハナテン\n十三,十三\n主計町,\n雑色,ザッショク\n霞ヶ関,カスミヶセキ\n"_s
            .toUtf8();
    QStringList problems;
    const Readings r = Readings::parse(bytes, u"r.csv"_s, &problems);
    QCOMPARE(problems.size(), 6);
    QVERIFY(problems[0].startsWith(u"r.csv:2: no comma"_s));
    QVERIFY(problems[1].startsWith(u"r.csv:3: no written form"_s));
    QVERIFY(problems[2].startsWith(u"r.csv:4: the spoken form is not in katakana"_s));
    QVERIFY(problems[3].startsWith(u"r.csv:5: the spoken form"_s));
    QVERIFY(problems[4].startsWith(u"r.csv:6: a second reading"_s));
    QVERIFY(problems[5].startsWith(u"r.csv:7: the spoken form holds ヶ"_s));
    // A byte that is no Shift-JIS character is named at its line, never taken as a reading.
    QStringList sjisProblems;
    const Readings broken = Readings::parse(ApiLib::toSjis(u"雑色,ゾウシキ\r\n"_s) + "\xFD" +
                                                ApiLib::toSjis(u"放出,ハナテン\r\n"_s),
                                            u"s.csv"_s, &sjisProblems);
    QCOMPARE(sjisProblems.size(), 1);
    QVERIFY(sjisProblems[0].startsWith(u"s.csv:2: bytes that are no Shift-JIS character"_s));
    QCOMPARE(broken.size(), 1);
    // The good lines are kept; of two readings the later.
    QCOMPARE(r.size(), 1);
    QCOMPARE(r.spokenFor(u"雑色"_s), u"ザッショク"_s);
}

void TestReadings::applied_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("spoken");
    QTest::newRow("a name") << u"次は、雑色です。"_s << u"次は、ゾウシキです。"_s;
    QTest::newRow("every place") << u"雑色、雑色"_s << u"ゾウシキ、ゾウシキ"_s;
    // 本町一丁目 is longer than 本町 and starts at the same place.
    QTest::newRow("longest first")
        << u"本町一丁目と本町"_s << u"ホンマチイッチョウメとホンチョウ"_s;
    // What a replacement put in is not read again (ゾウシキ holds シキ).
    QTest::newRow("not replaced twice") << u"雑色"_s << u"ゾウシキ"_s;
    QTest::newRow("untouched") << u"次は、市役所前です。"_s << u"次は、市役所前です。"_s;
    QTest::newRow("empty") << QString() << QString();
}

void TestReadings::applied()
{
    QFETCH(QString, text);
    QFETCH(QString, spoken);
    // 本町 comes before 本町一丁目 here, so a match in file order would cut the longer name short. The
    // entry for シキ would turn ゾウシキ into ゾウシキシキ if replaced text were searched again.
    const Readings r = Readings::parse(
        u"雑色,ゾウシキ\n本町,ホンチョウ\n本町一丁目,ホンマチイッチョウメ\nシキ,シキシキ\n"_s
            .toUtf8(),
        u"r"_s, nullptr);
    QCOMPARE(r.apply(text), spoken);
}

void TestReadings::laterFileWins()
{
    Readings user =
        Readings::parse(u"本町,ホンチョウ\n雑色,ゾウシキ\n"_s.toUtf8(), u"u"_s, nullptr);
    const Readings folder = Readings::parse(u"本町,ホンマチ\n"_s.toUtf8(), u"f"_s, nullptr);
    // The merged set wins where both have a name, so 本町 becomes ホンマチ; 雑色 is only in the first set
    // and stays.
    user.merge(folder);
    QCOMPARE(user.apply(u"本町、雑色"_s), u"ホンマチ、ゾウシキ"_s);
}

QTEST_GUILESS_MAIN(TestReadings)
#include "tst_readings.moc"
