// Where the socket goes: the session's runtime folder when it is private, otherwise a folder
// of the user's own under the temporary folder, never one another user could have put there.
#include "base/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// QTest calls init() and cleanup() around each data row, so every row starts with an empty folder
// tree of its own. TMPDIR points into that tree, which keeps the fallback folder out of the real
// temporary folder. XDG_RUNTIME_DIR is left for each test to set.
class TestRuntimeFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void chosenSafely_data();
    void chosenSafely();
    void notCreatedWhenOnlyLooking();

private:
    // Created in init() and deleted in cleanup(), since one object cannot be given a fresh folder
    // for the next row.
    QTemporaryDir *m_dir = nullptr;
    QByteArray m_savedXdg;
    QByteArray m_savedTmp;
};

namespace {

// Permission bits of the entry itself, or -1 if there is none. lstat() does not follow a link, so
// a link is never mistaken for the folder it leads to.
int modeOf(const QString &path)
{
    struct stat st
    {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 0777);
}

} // namespace

void TestRuntimeFolder::init()
{
    // Save both values before anything below changes the environment.
    m_savedXdg = qgetenv("XDG_RUNTIME_DIR");
    m_savedTmp = qgetenv("TMPDIR");
    m_dir = new QTemporaryDir;
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("tmp"))));
    qputenv("TMPDIR", QFile::encodeName(m_dir->filePath(QStringLiteral("tmp"))));
}

void TestRuntimeFolder::cleanup()
{
    qputenv("XDG_RUNTIME_DIR", m_savedXdg);
    // qgetenv() gives an empty array for an unset variable, so empty is turned back into unset.
    if (m_savedTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", m_savedTmp);
    delete m_dir;
    m_dir = nullptr;
}

void TestRuntimeFolder::chosenSafely_data()
{
    QTest::addColumn<QString>("xdg");      // "" unset; "private", "open": a folder made so
    QTest::addColumn<QString>("existing"); // what is at the fallback's place already
    QTest::addColumn<QString>("expected"); // "xdg", "own" or "none"
    QTest::newRow("session folder") << "private"
                                    << ""
                                    << "xdg";
    QTest::newRow("unset: own folder made") << ""
                                            << ""
                                            << "own";
    QTest::newRow("session folder open to all: own folder") << "open"
                                                            << ""
                                                            << "own";
    QTest::newRow("relative session folder: own folder") << "relative"
                                                         << ""
                                                         << "own";
    // A folder of the user's own that is too open is not refused: its mode is tightened from 0777
    // to 0700 and it is used.
    QTest::newRow("own folder there, too open: closed") << ""
                                                        << "open folder"
                                                        << "own";
    // The link leads to a folder of the same user, and it is refused all the same.
    QTest::newRow("a link in its place") << ""
                                         << "link"
                                         << "none";
    QTest::newRow("a file in its place") << ""
                                         << "file"
                                         << "none";
}

// Sets up the session folder and whatever occupies the fallback's place, asks once for the path,
// then checks both the answer and the traces left on disk.
void TestRuntimeFolder::chosenSafely()
{
    QFETCH(QString, xdg);
    QFETCH(QString, existing);
    QFETCH(QString, expected);
    const QString session = m_dir->filePath(QStringLiteral("session"));
    if (xdg.isEmpty()) {
        qunsetenv("XDG_RUNTIME_DIR");
    } else if (xdg == u"relative") {
        qputenv("XDG_RUNTIME_DIR", "session");
    } else {
        QVERIFY(QDir().mkpath(session));
        // The mode is set explicitly because the one mkpath() gives depends on the umask.
        QCOMPARE(::chmod(QFile::encodeName(session).constData(), xdg == u"open" ? 0777 : 0700), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(session));
    }
    // The fallback's name carries the user id, so for id 1000 it is tmp/mirasel-1000. The name is
    // spelled out here and has to change together with the one in RuntimeFolder.
    const QString own =
        m_dir->filePath(QStringLiteral("tmp/mirasel-%1").arg(qulonglong(::getuid())));
    const QString elsewhere = m_dir->filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(elsewhere));
    if (existing == u"open folder") {
        QVERIFY(QDir().mkpath(own));
        QCOMPARE(::chmod(QFile::encodeName(own).constData(), 0777), 0);
    } else if (existing == u"link") {
        // The link is created at the second path and points to the first.
        QVERIFY(QFile::link(elsewhere, own));
    } else if (existing == u"file") {
        QFile f(own);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }

    QString why;
    // true allows the folder to be created; the other test passes false.
    const QString got = RuntimeFolder::path(true, &why);
    if (expected == u"xdg") {
        QCOMPARE(got, session);
    } else if (expected == u"own") {
        QCOMPARE(got, own);
        // Holds for a newly made folder and for one that was 0777 before the call.
        QCOMPARE(modeOf(own), 0700);
    } else {
        QCOMPARE(got, QString());
        // The message has to name the path that is in the way, so the user can find it.
        QVERIFY2(why.contains(own), qPrintable(why));
        // Nothing was changed where the link leads.
        QCOMPARE(modeOf(elsewhere) & 0700, 0700);
        // An entry here would mean that something was created through the link.
        QCOMPARE(QDir(elsewhere).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
}

// Without permission to create, a missing fallback gives an empty path and a reason. The temporary
// folder must still be empty afterwards, so asking has no side effect.
void TestRuntimeFolder::notCreatedWhenOnlyLooking()
{
    qunsetenv("XDG_RUNTIME_DIR");
    QString why;
    QCOMPARE(RuntimeFolder::path(false, &why), QString());
    QVERIFY(!why.isEmpty());
    QCOMPARE(QDir(m_dir->filePath(QStringLiteral("tmp")))
                 .entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
             QStringList());
}

QTEST_GUILESS_MAIN(TestRuntimeFolder)
#include "tst_runtimefolder.moc"
