#pragma once

#include "base/ErrInfo.h"
#include "settings/SettingsRecords.h"

#include <QString>

// The settings file, as plain file I/O: read once at start-up, written
// once at exit. Applying what it holds to the windows is the windows' business
// (app/SettingsLoad.h).
namespace mdlIniIoEx {

// Where the settings file lives. An installed copy (one run from below /usr or from the
// configured prefix's bin folder) keeps <program base name>.in4 in the user's
// configuration folder (~/.config/mirasel/), for every user, root included, and writes
// nothing beside the program. Any other copy (a build tree, a folder of the user's) keeps
// it beside the program; when that folder cannot be written, the same file, same name and
// bytes, goes to the user's configuration folder instead, and from then on the file there
// is preferred when it exists.
bool IsInstalledCopy();
// Tests point the configured prefix's bin folder at a temporary one ("" restores it).
void setInstalledProgramDir(const QString &dir);
QString ProgramSettingsPath();
QString UserSettingsPath();
// The file read at start and written first at exit.
QString SettingsFilePath();

struct ReadResult
{
    // False when there is no file (or the name is no file): the defaults stay, silently.
    bool found = false;
    // A file that cannot be read or decoded; nothing of it is used then.
    ErrInfo error;
    SettingsFile file;
};

// Reads and decodes the settings file at SettingsFilePath().
ReadResult ReadSettingsFile();

// Writes the whole file at SettingsFilePath(), replacing it whole or not at all. A folder
// that cannot be written sends it to the user's configuration folder.
ErrInfo SaveSettingsFile(const SettingsFile &file);

// The message that shows a load or save failure.
QString ErrorMessage(const ErrInfo &e);

} // namespace mdlIniIoEx
