#pragma once

#include <QString>

// Where the program's socket lives: the user's runtime folder, $XDG_RUNTIME_DIR, when that is
// set to a folder of the user's own that nobody else may enter. Otherwise a folder of the
// user's own under the temporary folder, <temp>/mirasel-<uid>, made owner-only; one of that
// name that is not the user's own, is a link or lets others in is never used (another user
// could listen there). Nothing is printed: the caller says what it needs to.
//
// Only QtCore and the system are used, so that mirasel-ctl can build this file alone.
namespace RuntimeFolder {

// The folder, made when create is true and it is missing; empty with why when there is no
// safe one (a missing fallback folder when create is false included).
QString path(bool create, QString *why = nullptr);

// While one lives, Qt's complaint that XDG_RUNTIME_DIR is not set is dropped: Qt says it when
// it merely looks for a Wayland socket while the application object is made, and the tools
// and the program need no runtime folder for that.
class QuietMissingXdgRuntimeDir
{
public:
    QuietMissingXdgRuntimeDir();
    ~QuietMissingXdgRuntimeDir();
    QuietMissingXdgRuntimeDir(const QuietMissingXdgRuntimeDir &) = delete;
    QuietMissingXdgRuntimeDir &operator=(const QuietMissingXdgRuntimeDir &) = delete;
};

} // namespace RuntimeFolder
