#include "base/ApiLib.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileSystemModel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <cstring>

// The program's locale for Qt's dialogs, whatever the environment it starts in. Each case
// runs this program again as the program itself starts (the locale is set before the
// application object), in an environment of its own.
class TestJapaneseLocale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileDialogSpeaksJapanese_data();
    void fileDialogSpeaksJapanese();
};

namespace {

// What a file dialog's list shows for the folder given, one line each: the locale Qt takes
// for the system's and the default one, LC_ALL as child processes see it, then the type
// and the date of its entry "sub".
int probe(int argc, char *argv[])
{
    const QString folder = QString::fromLocal8Bit(argv[2]);
    ApiLib::UseJapaneseLocale();
    QApplication app(argc, argv);
    ApiLib::InstallJapaneseQtTranslation();
    QFileSystemModel model;
    const QModelIndex root = model.setRootPath(folder);
    QElapsedTimer t;
    t.start();
    while (model.rowCount(root) < 1 && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QModelIndex sub = model.index(QDir(folder).filePath(QStringLiteral("sub")));
    const QByteArray env = qgetenv("LC_ALL");
    std::printf("%s\n%s\n%s\n%s\n%s\n", qPrintable(QLocale::system().name()),
                qPrintable(QLocale().name()), env.isNull() ? "(unset)" : env.constData(),
                qPrintable(model.data(sub.siblingAtColumn(2)).toString()),
                qPrintable(model.data(sub.siblingAtColumn(3)).toString()));
    return 0;
}

} // namespace

void TestJapaneseLocale::fileDialogSpeaksJapanese_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("lcAll");
    QTest::newRow("C.UTF-8") << QStringList{QStringLiteral("LC_ALL=C.UTF-8")} << "C.UTF-8";
    QTest::newRow("English everywhere")
        << QStringList{QStringLiteral("LC_ALL=en_GB.UTF-8"), QStringLiteral("LANG=en_GB.UTF-8"),
                       QStringLiteral("LANGUAGE=en_GB:en")}
        << "en_GB.UTF-8";
    QTest::newRow("German in LANG only")
        << QStringList{QStringLiteral("LANG=de_DE.UTF-8")} << "(unset)";
    QTest::newRow("nothing set") << QStringList{} << "(unset)";
}

void TestJapaneseLocale::fileDialogSpeaksJapanese()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, lcAll);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QDateTime modified = QFileInfo(dir.filePath(QStringLiteral("sub"))).lastModified();

    QProcess p;
    QProcessEnvironment env;
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    for (const QString &e : environment)
        env.insert(e.section(u'=', 0, 0), e.section(u'=', 1));
    p.setProcessEnvironment(env);
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--probe"), dir.path()});
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), 0);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n');
    QVERIFY2(lines.size() >= 5, qPrintable(lines.join(u'|')));
    QCOMPARE(lines[0], QStringLiteral("ja_JP"));
    QCOMPARE(lines[1], QStringLiteral("ja_JP"));
    // The environment handed to ffmpeg and the speech engine is the user's own.
    QCOMPARE(lines[2], lcAll);
    QCOMPARE(lines[3], QStringLiteral("フォルダー"));
    QCOMPARE(lines[4],
             QLocale(QLocale::Japanese, QLocale::Japan).toString(modified, QLocale::ShortFormat));
    QVERIFY(lines[4].startsWith(QString::number(modified.date().year()) + u'/'));
}

int main(int argc, char *argv[])
{
    if (argc > 2 && std::strcmp(argv[1], "--probe") == 0)
        return probe(argc, argv);
    QCoreApplication app(argc, argv);
    TestJapaneseLocale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_japaneselocale.moc"
