#include "settings/mdlIniIoEx.h"

#include "base/ApiLib.h"
#include "base/SafeWrite.h"
#include "settings/SettingsCodec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>

namespace mdlIniIoEx {

namespace {

ErrInfo readFile(const QString &path, QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ErrInfo::raise(ErrNo::PathFileAccessError);
    return readSettingsBytes(file, bytes);
}

ErrInfo writeFile(const QString &path, const QByteArray &bytes)
{
    // Written beside the old file and renamed over it, so that a failure leaves the
    // previous settings whole.
    SafeWrite::Error error;
    if (SafeWrite::writeFile(path, bytes, &error))
        return {};
    switch (error.code) {
    case EACCES:
    case EPERM:
    case EROFS:
        return ErrInfo::raise(ErrNo::PermissionDenied);
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
        return ErrInfo::raise(ErrNo::PathFileAccessError);
    default:
        return ErrInfo::raise(error.errNo());
    }
}

QString &installedProgramDirOverride()
{
    static QString dir;
    return dir;
}

QString installedProgramDir()
{
    if (!installedProgramDirOverride().isEmpty())
        return installedProgramDirOverride();
    return QStringLiteral(MIRASEL_INSTALL_BINDIR);
}

QString canonicalOrAbsolute(const QString &path)
{
    const QFileInfo info(path);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

bool IsInstalledCopy()
{
    // /usr belongs to the system and the package manager, whoever runs the program (root
    // can write there, and a file left there outlives the package); the configured
    // prefix's bin folder (/usr/local/bin, /opt/…/bin) is an installed copy's too.
    const QString dir = canonicalOrAbsolute(ApiLib::ProgramDir());
    if (dir == u"/usr" || dir.startsWith(QLatin1String("/usr/")))
        return true;
    return dir == canonicalOrAbsolute(installedProgramDir());
}

void setInstalledProgramDir(const QString &dir)
{
    installedProgramDirOverride() = dir;
}

QString ProgramSettingsPath()
{
    return ApiLib::JoinPath(ApiLib::ProgramDir(),
                            ApiLib::ProgramBaseName() + QStringLiteral(".in4"));
}

QString UserSettingsPath()
{
    return ApiLib::JoinPath(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation),
                            ApiLib::ProgramBaseName() + QStringLiteral(".in4"));
}

QString SettingsFilePath()
{
    const QString user = UserSettingsPath();
    if (IsInstalledCopy())
        return user;
    return QFileInfo(user).isFile() ? user : ProgramSettingsPath();
}

ReadResult ReadSettingsFile()
{
    ReadResult result;
    const QString path = SettingsFilePath();
    if (!QFileInfo(path).isFile())
        return result;
    result.found = true;
    QByteArray bytes;
    if ((result.error = readFile(path, bytes)))
        return result;
    DecodeResult decoded = decodeSettings(bytes);
    result.error = decoded.error;
    if (!result.error)
        result.file = std::move(decoded.file);
    return result;
}

ErrInfo SaveSettingsFile(const SettingsFile &file)
{
    const QByteArray bytes = encodeSettings(file);
    const QString path = SettingsFilePath();
    // The user's folder is made at the first save that goes there.
    if (path == UserSettingsPath())
        QDir().mkpath(QFileInfo(path).absolutePath());
    ErrInfo e = writeFile(path, bytes);
    // A folder that cannot be written (no permission, no such folder) sends the file to the
    // user's configuration folder; a failure while writing (a full disk) does not.
    const bool cannotWriteThere =
        e.Number == ErrNo::PermissionDenied || e.Number == ErrNo::PathFileAccessError;
    if (e && cannotWriteThere && path == ProgramSettingsPath()) {
        const QString user = UserSettingsPath();
        if (QDir().mkpath(QFileInfo(user).absolutePath()))
            e = writeFile(user, bytes);
    }
    return e;
}

QString ErrorMessage(const ErrInfo &e)
{
    return QStringLiteral("エラー Code:") + QString::number(e.Number) +
           QStringLiteral("\r\n内容:") + e.Description;
}

} // namespace mdlIniIoEx
