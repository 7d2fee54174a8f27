#include "base/StaleTemporaries.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

namespace StaleTemporaries {

namespace {

bool removable(const QFileInfo &info)
{
    // isFile() follows a symbolic link to its target, so links need their own test.
    return info.isFile() && !info.isSymLink() && info.ownerId() == ::getuid();
}

// SafeWrite's six letters and digits after the file's own name and a dot.
bool temporaryTail(QStringView tail)
{
    // isLetterOrNumber() accepts letters of every script; the 0x80 limit keeps the tail to ASCII.
    return tail.size() == 6 && std::all_of(tail.begin(), tail.end(), [](QChar c) {
               return c.isLetterOrNumber() && c.unicode() < 0x80;
           });
}

} // namespace

void remove(const QString &path, const QStringList &alsoNames)
{
    const QFileInfo target(path);
    QDir folder = target.absoluteDir();
    const QString prefix = target.fileName() + QLatin1Char('.');
    const QStringList names =
        folder.entryList({prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        if (temporaryTail(QStringView(name).mid(prefix.size())) &&
            removable(QFileInfo(folder.filePath(name))))
            folder.remove(name);
    }
    // These names are given whole, so the tail test does not apply, but the file test still does.
    for (const QString &name : alsoNames) {
        if (removable(QFileInfo(folder.filePath(name))))
            folder.remove(name);
    }
}

void removeOlder(const QString &folder, const QString &pattern, int minAgeSeconds)
{
    QDir dir(folder);
    const QDateTime before = QDateTime::currentDateTime().addSecs(-minAgeSeconds);
    const QStringList names =
        dir.entryList({pattern + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
    for (const QString &name : names) {
        const QFileInfo info(dir.filePath(name));
        if (temporaryTail(QStringView(name).right(6)) && removable(info) &&
            info.lastModified() < before)
            dir.remove(name);
    }
}

} // namespace StaleTemporaries
