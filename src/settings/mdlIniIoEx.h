#pragma once

#include "settings/SettingsRecords.h"

#include <QString>

class Form1;

// The settings file beside the program: read once at start-up, written once at exit.
namespace mdlIniIoEx {

// The staging records, filled just before saving and read just after loading.
SettingsFile &Records();
// The custom colours of the colour picker: live data, kept in the settings file.
Zelk4Res::CustColorTable &CustColors();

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

// Reads the file and pushes it into the digits, the strip, the options dialog, the
// control panel and the window positions, then applies the display settings. A missing
// file is silent; any other failure shows its error and stops the load where it happened.
void LoadSettings(Form1 &display);

// Collects the settings from their holders and writes the file. The file is replaced
// whole or not at all; a failure shows its error.
void SaveSettings(Form1 &display);

} // namespace mdlIniIoEx
