#pragma once

#include "settings/SettingsRecords.h"

#include <QString>

class Form1;

// The settings file: read once at start-up, written once at exit.
namespace mdlIniIoEx {

// The staging records, filled just before saving and read just after loading.
SettingsFile &Records();
// The custom colours of the colour picker: live data, kept in the settings file.
Zelk4Res::CustColorTable &CustColors();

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

// Reads the file and pushes it into the digits, the strip, the options dialog, the
// control panel and the window positions, then applies the display settings. A missing
// file is silent; any other failure shows its error and stops the load where it happened.
void LoadSettings(Form1 &display);

// Collects the settings from their holders and writes the file. The file is replaced
// whole or not at all; a failure shows its error.
void SaveSettings(Form1 &display);

} // namespace mdlIniIoEx
