#include "base/InstanceLock.h"

#include "base/ApiLib.h"
#include "base/RuntimeFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The same file by whichever of its names: a folder that exists is taken by its real path.
QString sameFileName(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absoluteFilePath() : ApiLib::JoinPath(folder, info.fileName());
}

} // namespace

QString InstanceLock::lockPathFor(const QString &guardedPath, QString *why)
{
    const QString dir = RuntimeFolder::path(true, why);
    if (dir.isEmpty())
        return {};
    const QByteArray hash =
        QCryptographicHash::hash(sameFileName(guardedPath).toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(16);
    return ApiLib::JoinPath(dir, ApiLib::ProgramBaseName() + u'-' + QString::fromLatin1(hash) +
                                     QStringLiteral(".lock"));
}

InstanceLock::InstanceLock(const QString &guardedPath)
{
    m_lockPath = lockPathFor(guardedPath, &m_why);
    if (m_lockPath.isEmpty())
        return;
    const QByteArray path = QFile::encodeName(m_lockPath);
    // A copy that ends removes the file while it still holds the lock, so a lock won on a
    // file that has meanwhile gone from its name is no lock at all: try again on the new one.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            m_why = QStringLiteral("%1: %2").arg(m_lockPath,
                                                 QString::fromLocal8Bit(std::strerror(errno)));
            return;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            if (error == EWOULDBLOCK) {
                m_state = State::HeldByAnother;
                return;
            }
            m_why = QStringLiteral("%1: %2").arg(m_lockPath,
                                                 QString::fromLocal8Bit(std::strerror(error)));
            return;
        }
        struct stat held
        {
        }, named{};
        if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
            m_fd = fd;
            m_state = State::Held;
            return;
        }
        ::close(fd);
    }
    m_why = QStringLiteral("%1 keeps changing").arg(m_lockPath);
}

InstanceLock::~InstanceLock()
{
    if (m_fd < 0)
        return;
    // Removed before the lock goes: whoever opens the name next makes a new file and finds
    // it free, and whoever opened the old one sees that it was removed.
    ::unlink(QFile::encodeName(m_lockPath).constData());
    ::close(m_fd);
}
