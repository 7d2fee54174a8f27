#include "sound/VoiceCacheFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace {

// lstat() reports on a link itself, not its target. The mask drops the file type but keeps the
// setuid, setgid and sticky bits, and -1 on failure equals no mode.
int modeOf(const QString &path)
{
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

bool touch(const QString &path, const QByteArray &bytes = {})
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(bytes);
    return true;
}

// A run's folder as a run that was killed leaves it: the lock file there, held by nobody.
QString deadRun(const QDir &base, const QString &name)
{
    base.mkdir(name);
    QFile::setPermissions(base.filePath(name),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    touch(base.filePath(name + u"/lock"_s), "12345\n");
    touch(base.filePath(name + u"/abc.wav"_s), "RIFF");
    return base.filePath(name);
}

} // namespace

class TestVoiceCacheFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void baseIsPrivate();
    void baseRefusesAPlantedLink();
    void runFolderLivesWithItsOwner();
    void sweepRemovesOnlyEndedRuns();
    void sweepFollowsNoLinks();
    void killedRunIsSweptAtTheNextStart();

private:
    std::unique_ptr<QTemporaryDir> m_runtime;
    std::unique_ptr<QTemporaryDir> m_cache;
    QByteArray m_oldRuntime;
    QByteArray m_oldCache;
};

void TestVoiceCacheFolder::init()
{
    m_oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    m_runtime = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtime->isValid());
    QFile::setPermissions(m_runtime->path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime->path()));
    m_oldCache = qgetenv("XDG_CACHE_HOME");
    m_cache = std::make_unique<QTemporaryDir>();
    QVERIFY(m_cache->isValid());
    qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache->path()));
}

void TestVoiceCacheFolder::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", m_oldRuntime);
    m_runtime.reset();
    qputenv("XDG_CACHE_HOME", m_oldCache);
    m_cache.reset();
}

void TestVoiceCacheFolder::baseIsPrivate()
{
    // Made owner-only, and made so again when someone opened it up.
    const QString base = VoiceCacheFolder::base();
    QCOMPARE(base, QDir(m_runtime->path()).filePath(u"mirasel-voice"_s));
    QCOMPARE(modeOf(base), 0700);
    QVERIFY(::chmod(QFile::encodeName(base).constData(), 0777) == 0);
    QCOMPARE(VoiceCacheFolder::base(), base);
    QCOMPARE(modeOf(base), 0700);
}

void TestVoiceCacheFolder::baseRefusesAPlantedLink()
{
    // A link planted in the runtime folder is passed over for the cache folder; one planted
    // there too leaves no folder at all. Neither is followed.
    QTemporaryDir victim;
    QVERIFY(victim.isValid());
    QVERIFY(QFile::link(victim.path(), QDir(m_runtime->path()).filePath(u"mirasel-voice"_s)));
    const QString fallback = QDir(m_cache->path()).filePath(u"mirasel-voice"_s);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"not a private folder"_s));
    QCOMPARE(VoiceCacheFolder::base(), fallback);
    QCOMPARE(modeOf(fallback), 0700);
    {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"not a private folder"_s));
        const VoiceCacheFolder run;
        QVERIFY(run.isValid());
        QCOMPARE(QFileInfo(run.path()).path(), fallback);
    }
    QVERIFY(QDir(victim.path()).isEmpty());

    QVERIFY(QDir(fallback).removeRecursively() || !QFileInfo::exists(fallback));
    QVERIFY(QFile::link(victim.path(), fallback));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"not a private folder"_s));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"not a private folder"_s));
    QCOMPARE(VoiceCacheFolder::base(), QString());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"not a private folder"_s));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"not a private folder"_s));
    const VoiceCacheFolder run;
    QVERIFY(!run.isValid());
    QVERIFY(QDir(victim.path()).isEmpty());
}

void TestVoiceCacheFolder::runFolderLivesWithItsOwner()
{
    QString path;
    {
        // The inner block ends both owners before the checks after it. They go in reverse order,
        // so run is the last one out and takes the base folder with it.
        const VoiceCacheFolder run;
        QVERIFY(run.isValid());
        path = run.path();
        QCOMPARE(QFileInfo(path).dir().path(), VoiceCacheFolder::base());
        QCOMPARE(modeOf(path), 0700);
        QVERIFY(touch(QDir(path).filePath(u"a.wav"_s)));
        // A running run is never swept, not even by a start of its own process.
        QCOMPARE(VoiceCacheFolder::sweep(VoiceCacheFolder::base()), 0);
        const VoiceCacheFolder other;
        QVERIFY(other.isValid());
        QVERIFY(QFileInfo::exists(path + u"/a.wav"_s));
    }
    QVERIFY(!QFileInfo::exists(path));
    // The last run out leaves no folder at all.
    QVERIFY(!QFileInfo::exists(QFileInfo(path).path()));
}

void TestVoiceCacheFolder::sweepRemovesOnlyEndedRuns()
{
    const QDir base(VoiceCacheFolder::base());
    const QString dead = deadRun(base, u"run-dead01"_s);
    // Without a lock: a run that ended right after making its folder, or one just starting.
    const QString oldLockless = base.filePath(u"run-old001"_s);
    const QString newLockless = base.filePath(u"run-new001"_s);
    QVERIFY(base.mkdir(u"run-old001"_s) && base.mkdir(u"run-new001"_s));
    for (const QString &p : {oldLockless, newLockless})
        QVERIFY(::chmod(QFile::encodeName(p).constData(), 0700) == 0);
    struct utimbuf past
    {};
    // Ten minutes back makes this folder too old to be one just starting. Writing into it
    // afterwards would renew its time.
    past.actime = past.modtime = time(nullptr) - 600;
    QVERIFY(::utime(QFile::encodeName(oldLockless).constData(), &past) == 0);
    // Not a run folder at all, and a file of a run's name.
    QVERIFY(base.mkdir(u"keep"_s));
    QVERIFY(touch(base.filePath(u"run-file01"_s)));

    // Making a run's folder also sweeps the base, so sweep() is not called here.
    const VoiceCacheFolder live;
    QVERIFY(live.isValid());
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(!QFileInfo::exists(oldLockless));
    QVERIFY(QFileInfo::exists(newLockless));
    QVERIFY(QFileInfo::exists(base.filePath(u"keep"_s)));
    QVERIFY(QFileInfo::exists(base.filePath(u"run-file01"_s)));
    QVERIFY(QFileInfo::exists(live.path()));
}

void TestVoiceCacheFolder::sweepFollowsNoLinks()
{
    const QDir base(VoiceCacheFolder::base());
    QTemporaryDir victim;
    QVERIFY(victim.isValid());
    QVERIFY(touch(QDir(victim.path()).filePath(u"precious"_s)));
    // With a lock that nobody holds, the target looks like an ended run when seen through the
    // link.
    QVERIFY(touch(QDir(victim.path()).filePath(u"lock"_s)));
    // A link of a run's name to someone's folder, and a dead run holding a link into it.
    QVERIFY(QFile::link(victim.path(), base.filePath(u"run-link01"_s)));
    const QString dead = deadRun(base, u"run-dead02"_s);
    QVERIFY(QFile::link(victim.path(), dead + u"/inner"_s));
    // Only the dead run counts. Its inner link goes as a link, and the files behind it stay.
    QCOMPARE(VoiceCacheFolder::sweep(base.path()), 1);
    QVERIFY(!QFileInfo::exists(dead));
    QVERIFY(QFileInfo::exists(QDir(victim.path()).filePath(u"precious"_s)));
    QVERIFY(QFileInfo(base.filePath(u"run-link01"_s)).isSymLink());
}

void TestVoiceCacheFolder::killedRunIsSweptAtTheNextStart()
{
    // This program again, as a run that makes its folder, says where, and waits to be
    // killed.
    QProcess child;
    // The child inherits XDG_RUNTIME_DIR from init(), so both processes share one base.
    child.start(QCoreApplication::applicationFilePath(), {u"-holdfolder"_s});
    QVERIFY(child.waitForStarted());
    // Also ends when the child has stopped, so an early failure does not wait the full 10 seconds.
    QTRY_VERIFY_WITH_TIMEOUT(child.canReadLine() || child.state() != QProcess::Running, 10000);
    const QString path = QString::fromUtf8(child.readLine()).trimmed();
    QVERIFY(QFileInfo(path).isDir());
    // Still running: left alone.
    QCOMPARE(VoiceCacheFolder::sweep(VoiceCacheFolder::base()), 0);
    // kill() sends SIGKILL, so no destructor runs and the folder stays behind. The wait matters
    // because the run counts as live until its process is gone.
    child.kill();
    QVERIFY(child.waitForFinished(10000));
    QVERIFY(QFileInfo(path).isDir());
    const VoiceCacheFolder next;
    QVERIFY(next.isValid());
    QVERIFY(!QFileInfo::exists(path));
}

int main(int argc, char *argv[])
{
    // Handled before Qt Test sees the arguments, as it would refuse the unknown option.
    if (argc == 2 && qstrcmp(argv[1], "-holdfolder") == 0) {
        QCoreApplication app(argc, argv);
        const VoiceCacheFolder run;
        std::printf("%s\n", qPrintable(run.path()));
        // Output to a pipe is buffered, so without the flush the parent would not see the path in
        // time.
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    QCoreApplication app(argc, argv);
    TestVoiceCacheFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_voicecachefolder.moc"
