#include "sound/VoiceCacheFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcVoiceCache, "mirasel.speech")

const QString FolderName = QStringLiteral("mirasel-voice");
const QString RunPrefix = QStringLiteral("run-");
const QString LockName = QStringLiteral("lock");
// A run's folder gets its lock right after it is made; one without a lock for this long
// belongs to a run that ended in between.
constexpr qint64 LocklessGraceSecs = 60;

// A folder of this user's, itself and not a link to one, open to nobody else.
bool isOwnPrivateDir(const QByteArray &path, bool tighten)
{
    struct stat st
    {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return false;
    if ((st.st_mode & 077) == 0)
        return true;
    if (!tighten)
        return false;
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fchmod(fd, 0700) == 0;
    ::close(fd);
    return ok;
}

// dir made when missing, then checked: never a link, never another's.
bool makePrivateDir(const QString &dir)
{
    const QByteArray path = QFile::encodeName(dir);
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    return isOwnPrivateDir(path, true);
}

void removeRunFolder(const QString &path)
{
    // QDir removes links inside as files and does not follow them.
    QDir(path).removeRecursively();
}

} // namespace

QString VoiceCacheFolder::base()
{
    // The runtime folder first (memory, gone at logout), then the cache folder: a place that
    // cannot be used (a link planted there, another's folder) is passed over for the next.
    QStringList parents;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && isOwnPrivateDir(runtime, false))
        parents << QFile::decodeName(runtime);
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (!cache.isEmpty() && QDir().mkpath(cache))
        parents << cache;
    for (const QString &parent : std::as_const(parents)) {
        const QString dir = QDir(parent).filePath(FolderName);
        if (makePrivateDir(dir))
            return dir;
        qCWarning(lcVoiceCache) << "voice cache folder" << dir
                                << "is not a private folder of this user's; not used";
    }
    return {};
}

VoiceCacheFolder::VoiceCacheFolder(const QString &base)
{
    const QString dir = base.isEmpty() ? VoiceCacheFolder::base() : base;
    if (dir.isEmpty() || !isOwnPrivateDir(QFile::encodeName(dir), false))
        return;
    sweep(dir);
    QByteArray templ = QFile::encodeName(QDir(dir).filePath(RunPrefix + QStringLiteral("XXXXXX")));
    QByteArray attempt = templ;
    if (!::mkdtemp(attempt.data())) {
        // The last run of another process took the folder away just now: once more.
        const int error = errno;
        attempt = templ;
        if (error != ENOENT || !makePrivateDir(dir) || !::mkdtemp(attempt.data()))
            return;
    }
    templ = attempt;
    const QString path = QFile::decodeName(templ);
    // The lock is taken under a name of its own, then given its name: a sweep that sees
    // the lock file sees it held.
    const QByteArray taking = QFile::encodeName(QDir(path).filePath(QStringLiteral("taking")));
    const QByteArray lock = QFile::encodeName(QDir(path).filePath(LockName));
    const int fd =
        ::open(taking.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(taking.constData(), lock.constData()) != 0) {
        if (fd >= 0)
            ::close(fd);
        removeRunFolder(path);
        return;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::write(fd, pid.constData(), size_t(pid.size())) < 0) {
        // The number is for a person looking in; the lock is what counts.
    }
    m_lockFd = fd;
    m_path = path;
}

VoiceCacheFolder::~VoiceCacheFolder()
{
    if (!m_path.isEmpty()) {
        removeRunFolder(m_path);
        // The last run out leaves no folder at all; with others still in it, this fails
        // and changes nothing.
        ::rmdir(QFile::encodeName(QFileInfo(m_path).path()).constData());
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

int VoiceCacheFolder::sweep(const QString &base)
{
    int removed = 0;
    const QDir dir(base);
    const QStringList runs =
        dir.entryList({RunPrefix + QStringLiteral("*")},
                      QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QString &name : runs) {
        const QString path = dir.filePath(name);
        const QByteArray native = QFile::encodeName(path);
        if (!isOwnPrivateDir(native, false))
            continue;
        const QByteArray lock = QFile::encodeName(QDir(path).filePath(LockName));
        const int fd = ::open(lock.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        bool stale = false;
        if (fd >= 0) {
            stale = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        } else if (errno == ENOENT) {
            struct stat st
            {};
            stale = ::lstat(native.constData(), &st) == 0 &&
                    QDateTime::currentSecsSinceEpoch() - qint64(st.st_mtime) > LocklessGraceSecs;
        }
        if (stale) {
            // Removed while the lock is ours, so no run can take the folder meanwhile.
            removeRunFolder(path);
            ++removed;
        }
        if (fd >= 0)
            ::close(fd);
    }
    return removed;
}
