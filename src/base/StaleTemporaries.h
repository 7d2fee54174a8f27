#pragma once

#include <QString>
#include <QStringList>

// A save killed between writing its temporary file and renaming it over the real one leaves
// that temporary (<name>.XXXXXX, as SafeWrite names it) behind for good. Every save of ours
// sweeps those of its own file first. Only regular files of exactly that name form, owned by
// this user, are touched; the extra names are further leftovers of older saves of that file
// (relative to the same folder).
namespace StaleTemporaries {

void remove(const QString &path, const QStringList &alsoNames = {});

// The same for files that get a new name at every save (the board's stills): the
// temporaries of every file of the folder whose name matches the wildcard pattern, once they
// are older than the given age, since a younger one may belong to a save still running.
void removeOlder(const QString &folder, const QString &pattern, int minAgeSeconds);

} // namespace StaleTemporaries
