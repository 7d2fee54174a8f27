// The real program ended from outside: SIGTERM, SIGINT and SIGHUP end it as closing the panel
// does, leaving no voice folder, socket or temporary file, and saving nothing.
#include "sound/VoiceParams.h"

#include <QDir>
#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// Everything under root, as paths relative to it.
QStringList treeOf(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The program copied into a private folder (its settings live beside it), with every
// folder it may write to inside that folder as well.
struct Run
{
    QTemporaryDir dir;
    QProcess process;

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    bool start(bool withRuntimeFolder = true)
    {
        const QString program = path("bin/mirasel");
        if (!QDir().mkpath(path("bin")) || !QFile::copy(QStringLiteral(MIRASEL_PROGRAM), program))
            return false;
        for (const char *sub : {"run", "tmp", "cache", "config", "home"})
            QDir().mkpath(path(sub));
        QFile::setPermissions(path("run"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        if (withRuntimeFolder)
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("run"));
        else
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), path("tmp"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("HOME"), path("home"));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(path("home"));
        process.start(program, {});
        return process.waitForStarted(10000);
    }

    bool hasVoiceFolder() const
    {
        const QStringList tree = treeOf(dir.path());
        return std::any_of(tree.begin(), tree.end(),
                           [](const QString &p) { return p.contains(u"voice"); });
    }
};

} // namespace

class TestProgramEnd : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalEndsCleanly_data();
    void signalEndsCleanly();
    void withoutXdgRuntimeDir();
};

void TestProgramEnd::signalEndsCleanly_data()
{
    QTest::addColumn<int>("sig");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestProgramEnd::signalEndsCleanly()
{
    QFETCH(int, sig);
    Run run;
    QVERIFY(run.dir.isValid());
    QVERIFY(run.start());
    // Up: listening, and with its voice folder when the speech engine is installed.
    const bool speech = JTalkSetup::find().usable();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(run.path("run/mirasel.sock")), 30000);
    if (speech)
        QTRY_VERIFY_WITH_TIMEOUT(run.hasVoiceFolder(), 30000);
    const QStringList settingsBefore = QDir(run.path("bin")).entryList(QDir::Files);

    QCOMPARE(::kill(pid_t(run.process.processId()), sig), 0);
    QVERIFY(run.process.waitForFinished(30000));
    QCOMPARE(run.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.process.exitCode(), 0);

    QVERIFY2(!run.hasVoiceFolder(), qPrintable(treeOf(run.dir.path()).join(u' ')));
    QVERIFY(!QFile::exists(run.path("run/mirasel.sock")));
    QCOMPARE(treeOf(run.path("run")), QStringList());
    QCOMPARE(treeOf(run.path("tmp")), QStringList());
    // Nothing saved: no settings file appeared beside the program.
    QCOMPARE(QDir(run.path("bin")).entryList(QDir::Files), settingsBefore);
}

void TestProgramEnd::withoutXdgRuntimeDir()
{
    // The socket goes into the user's own folder under the temporary folder, without a word
    // about the missing variable, and goes again at the end.
    Run run;
    QVERIFY(run.dir.isValid());
    QVERIFY(run.start(false));
    const QString own = QStringLiteral("mirasel-%1").arg(qulonglong(::getuid()));
    const QString socket = run.path("tmp") + u'/' + own + QStringLiteral("/mirasel.sock");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 30000);
    QCOMPARE(QFileInfo(QFileInfo(socket).absolutePath()).permissions() & 0x0077, 0);
    QCOMPARE(::kill(pid_t(run.process.processId()), SIGTERM), 0);
    QVERIFY(run.process.waitForFinished(30000));
    QCOMPARE(run.process.exitCode(), 0);
    const QByteArray err = run.process.readAllStandardError();
    QVERIFY2(!err.contains("XDG_RUNTIME_DIR") && !err.contains("remote control off"),
             err.constData());
    QCOMPARE(treeOf(run.path("tmp")), QStringList{own});
}

QTEST_GUILESS_MAIN(TestProgramEnd)
#include "tst_programend.moc"
