#include "base/RuntimeFolder.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RuntimeFolder {

namespace {

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder that is the user's own and closed to everyone else, looked at through a
// descriptor opened without following a link.
bool isPrivateFolder(const QByteArray &path, bool fixMode, QString *why)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (why)
            *why = QStringLiteral("%1: %2").arg(QFile::decodeName(path), systemError(errno));
        return false;
    }
    struct stat st
    {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
    if (ok && (st.st_mode & 077) != 0)
        ok = fixMode && ::fchmod(fd, 0700) == 0;
    ::close(fd);
    if (!ok && why)
        *why = QStringLiteral("%1 is not a folder of this user's own that only this user may "
                              "enter")
                   .arg(QFile::decodeName(path));
    return ok;
}

QtMessageHandler previousHandler = nullptr;

void dropMissingXdgRuntimeDir(QtMsgType type, const QMessageLogContext &context,
                              const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

} // namespace

QString path(bool create, QString *why)
{
    const QByteArray xdg = qgetenv("XDG_RUNTIME_DIR");
    // The folder named by the session is taken as it is, as long as it is private; it is
    // the session's to make, never ours.
    if (!xdg.isEmpty() && xdg.startsWith('/') && isPrivateFolder(xdg, false, nullptr))
        return QFile::decodeName(xdg);
    const QByteArray own = QFile::encodeName(QDir::tempPath()) + "/mirasel-" +
                           QByteArray::number(qulonglong(::getuid()));
    if (create && ::mkdir(own.constData(), 0700) != 0 && errno != EEXIST) {
        if (why)
            *why = QStringLiteral("cannot make %1: %2")
                       .arg(QFile::decodeName(own), systemError(errno));
        return {};
    }
    if (!isPrivateFolder(own, true, why))
        return {};
    return QFile::decodeName(own);
}

QuietMissingXdgRuntimeDir::QuietMissingXdgRuntimeDir()
{
    previousHandler = qInstallMessageHandler(dropMissingXdgRuntimeDir);
}

QuietMissingXdgRuntimeDir::~QuietMissingXdgRuntimeDir()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

} // namespace RuntimeFolder
