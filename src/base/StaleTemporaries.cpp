#include "base/StaleTemporaries.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

namespace StaleTemporaries {

namespace {

bool removable(const QFileInfo &info)
{
    return info.isFile() && !info.isSymLink() && info.ownerId() == ::getuid();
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
        const QString tail = name.mid(prefix.size());
        const bool ourForm = std::all_of(tail.begin(), tail.end(), [](QChar c) {
            return c.isLetterOrNumber() && c.unicode() < 0x80;
        });
        if (ourForm && removable(QFileInfo(folder.filePath(name))))
            folder.remove(name);
    }
    for (const QString &name : alsoNames) {
        if (removable(QFileInfo(folder.filePath(name))))
            folder.remove(name);
    }
}

} // namespace StaleTemporaries
