#include "sound/VoiceParams.h"

#include <QDir>
#include <QLocalServer>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// This process's environment with every way to a display taken out.
QProcessEnvironment withoutADisplay()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        env.remove(QString::fromLatin1(name));
    return env;
}

} // namespace

// The program and its tools answer --help and --version on the terminal, without a
// display and without touching a file.
class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void helpAndVersion_data();
    void helpAndVersion();
    void sampleSettingsWritesTheNamedFileOnly();
    void sampleSettingsWithoutADisplay();
    void sampleSettingsMakesItsFolder();
    void ctlRefusesAnUnknownOption_data();
    void ctlRefusesAnUnknownOption();
    void unreachableDisplayEndsWithOneLine_data();
    void unreachableDisplayEndsWithOneLine();
    void noWordOfAMissingRuntimeFolder_data();
    void noWordOfAMissingRuntimeFolder();
};

void TestCommandLine::noWordOfAMissingRuntimeFolder_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("mirasel-ticket")
        << QStringLiteral(TICKET_TOOL)
        << QStringList{QStringLiteral("check"), QStringLiteral("none.4SP")} << 1;
    QTest::newRow("mirasel-sample-settings")
        << QStringLiteral(SAMPLE_SETTINGS_TOOL) << QStringList{QStringLiteral("a.in4")} << 0;
    QTest::newRow("mirasel-ctl, nothing running")
        << QStringLiteral(CTL_TOOL) << QStringList{QStringLiteral("state")} << 2;
    QTest::newRow("mirasel-hy3") << QStringLiteral(HY3_TOOL) << QStringList() << 2;
}

void TestCommandLine::noWordOfAMissingRuntimeFolder()
{
    // Without XDG_RUNTIME_DIR (a cron job, su, a container) Qt complains of it whenever the
    // folder is looked up, also when nothing needs it; the tools say nothing of it.
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    env.insert(QStringLiteral("TMPDIR"), dir.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    QVERIFY(p.waitForFinished(20000));
    QTEST(p.exitCode(), "exitCode");
    const QByteArray err = p.readAllStandardError();
    QVERIFY2(!err.contains("XDG_RUNTIME_DIR"), err.constData());
}

void TestCommandLine::unreachableDisplayEndsWithOneLine_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");
    // No X server answers on display 7391 (its socket does not exist).
    QTest::newRow("DISPLAY refused") << "DISPLAY"
                                     << ":7391"
                                     << "mirasel: cannot open the display :7391 (";
    QTest::newRow("no such platform") << "QT_QPA_PLATFORM"
                                      << "nosuchplatform"
                                      << "mirasel: cannot open the display";
}

void TestCommandLine::unreachableDisplayEndsWithOneLine()
{
    // Qt aborts (exit code 134, a long report) when it cannot reach the display it is
    // given; the program says so in one line and ends with 1.
    QFETCH(QString, variable);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess p;
    p.setWorkingDirectory(dir.path());
    QProcessEnvironment env = withoutADisplay();
    env.insert(variable, value);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MIRASEL_PROGRAM), {});
    QVERIFY(p.waitForFinished(20000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    QVERIFY2(err.startsWith(expected), qPrintable(err));
    QCOMPARE(err.count(QLatin1Char('\n')), 1);
    QVERIFY(err.endsWith(QLatin1Char('\n')));
}

void TestCommandLine::helpAndVersion_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    const QString version = QStringLiteral(MIRASEL_VERSION);
    const struct
    {
        const char *name;
        QString path;
    } programs[] = {
        {"mirasel", QStringLiteral(MIRASEL_PROGRAM)},
        {"mirasel-hy3", QStringLiteral(HY3_TOOL)},
        {"mirasel-sample-settings", QStringLiteral(SAMPLE_SETTINGS_TOOL)},
    };
    for (const auto &p : programs) {
        const QString name = QString::fromLatin1(p.name);
        QTest::newRow(qPrintable(name + QStringLiteral(" --help")))
            << p.path << QStringLiteral("--help") << QStringLiteral("Usage: ");
        QTest::newRow(qPrintable(name + QStringLiteral(" -h")))
            << p.path << QStringLiteral("-h") << QStringLiteral("--version");
        QTest::newRow(qPrintable(name + QStringLiteral(" --version")))
            << p.path << QStringLiteral("--version") << name + u' ' + version + u'\n';
    }
}

void TestCommandLine::helpAndVersion()
{
    QFETCH(QString, program);
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // No display at all: the answer must not need one.
    p.setProcessEnvironment(withoutADisplay());
    p.start(program, {option});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(out.contains(expected), qPrintable(out));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestCommandLine::sampleSettingsWritesTheNamedFileOnly()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.start(QStringLiteral(SAMPLE_SETTINGS_TOOL),
            {QStringLiteral("--samples"), QStringLiteral("/opt/routes"), QStringLiteral("a.in4")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    // The settings file and its voice's file beside it (the step chime ended before the
    // voice), nothing else.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("a-voice.ini"), QStringLiteral("a.in4")}));
    QCOMPARE(int(VoiceParams::load(dir.filePath(QStringLiteral("a-voice.ini"))).stepChime),
             int(VoiceParams::StepChime::BeforeVoice));
    QFile f(dir.filePath(QStringLiteral("a.in4")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The folders and every sound are named by full path below the samples folder.
    QVERIFY(bytes.startsWith("\x0b\x00/opt/routes\x0b\x00/opt/routes"));
    QVERIFY(bytes.contains("/opt/routes/sounds/routeset.wav"));

    // Without a file name it explains itself and writes nothing.
    p.start(QStringLiteral(SAMPLE_SETTINGS_TOOL), QStringList());
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().contains("file.in4"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("a-voice.ini"), QStringLiteral("a.in4")}));
}

void TestCommandLine::sampleSettingsMakesItsFolder()
{
    // The first run of a new user: ~/.config/mirasel does not exist yet.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = dir.filePath(QStringLiteral(".config/mirasel/mirasel.in4"));
    QProcess p;
    p.start(QStringLiteral(SAMPLE_SETTINGS_TOOL), {file});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(QFileInfo(file).size() > 0);
}

void TestCommandLine::ctlRefusesAnUnknownOption_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("--bogus") << QStringList{QStringLiteral("--bogus")};
    QTest::newRow("-x state") << QStringList{QStringLiteral("-x"), QStringLiteral("state")};
    QTest::newRow("after --socket")
        << QStringList{QStringLiteral("--socket"), QStringLiteral("S"), QStringLiteral("--next")};
}

void TestCommandLine::ctlRefusesAnUnknownOption()
{
    // A listening socket would take the word as a command: nothing may reach it.
    QFETCH(QStringList, arguments);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QLocalServer server;
    QVERIFY(server.listen(dir.filePath(QStringLiteral("S"))));
    for (QString &a : arguments)
        if (a == u"S")
            a = server.fullServerName();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
    QVERIFY(QFile::link(server.fullServerName(), dir.filePath(QStringLiteral("mirasel.sock"))));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(CTL_TOOL), arguments);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 2);
    QVERIFY(p.readAllStandardError().contains("unknown option"));
    QVERIFY(!server.hasPendingConnections());
    QVERIFY(!server.waitForNewConnection(50));
}

void TestCommandLine::sampleSettingsWithoutADisplay()
{
    // Run from a terminal with no display at all (over ssh, from an install script), the
    // tool still writes the file, placed for a 1024 x 768 screen, instead of aborting.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QProcess p;
    p.setWorkingDirectory(dir.path());
    p.setProcessEnvironment(withoutADisplay());
    p.start(QStringLiteral(SAMPLE_SETTINGS_TOOL), {QStringLiteral("a.in4")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    QFile written(dir.filePath(QStringLiteral("a.in4")));
    QVERIFY(written.open(QIODevice::ReadOnly));

    // A file of the same layout as one written with a display.
    QProcess q;
    q.setWorkingDirectory(dir.path());
    q.start(QStringLiteral(SAMPLE_SETTINGS_TOOL), {QStringLiteral("b.in4")});
    QVERIFY(q.waitForFinished(10000));
    QCOMPARE(q.exitCode(), 0);
    QFile other(dir.filePath(QStringLiteral("b.in4")));
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll().size(), other.readAll().size());
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
