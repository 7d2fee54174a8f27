#pragma once

class Form1;

// The settings file taken into the model and applied to the windows at start, and the
// windows' part collected into the model and written at exit.
namespace mdlIniIoEx {

// Reads the file into the model and applies it: the digits, the strip, the control panel
// and the window positions, then the display settings. A missing file is silent; any
// other failure shows its error and stops the load where it happened.
void LoadSettings(Form1 &display);

// Collects the windows' part (digit formats, the control panel, the window place) into
// the model and writes the file. The file is replaced whole or not at all; a failure
// shows its error. A read-only model (a second copy on these settings) writes nothing.
void SaveSettings(Form1 &display);

} // namespace mdlIniIoEx
