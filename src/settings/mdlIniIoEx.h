#pragma once

#include "base/ErrInfo.h"
#include "settings/SettingsRecords.h"

#include <QString>

// The settings file beside the program, as plain file I/O: read once at start-up, written
// once at exit. Applying what it holds to the windows is the windows' business
// (app/SettingsLoad.h).
namespace mdlIniIoEx {

// Where the settings file lives. It is <program base name>.in4 beside the program; when
// the program's folder cannot be written (an installed copy run by an ordinary user), the
// same file, same name and bytes, lives in the user's configuration folder instead
// (~/.config/mirasel/). At start the file there is preferred when it exists, and then it
// is also where the settings are saved.
QString ProgramSettingsPath();
QString UserSettingsPath();
// The file read at start and written first at exit: the user's one when it exists,
// otherwise the one beside the program.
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
