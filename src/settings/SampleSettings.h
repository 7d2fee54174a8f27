#pragma once

#include "settings/SettingsRecords.h"
#include "sound/VoiceParams.h"

#include <QRect>
#include <QString>

namespace mdlIniIoEx {

// The settings a new user starts with on the bundled samples: the sample sounds, the step
// sound chosen by the sample routes' column 8, the announcements' chimes chosen by their
// flags, the full sample ticket plugin in the preview, an LED-like colour scheme and a
// readable scroll speed. Every other value is the program's own default. The control panel
// is put near the bottom-right corner of screenArea.
//
// samples: the folder of the sample routes; empty keeps every path relative to the folder
// the program is started in (scripts/run.sh starts it in samples/).
SettingsFile sampleSettings(const QRect &screenArea, const QString &samples);

// The voice a new user starts with on the samples: the default voice, with the step chime
// of a tape press ended before the voice starts, so that the chime never covers つぎは.
VoiceParams sampleVoice();

// The installed copy's sample folder (share/mirasel/samples of its prefix), or empty for a
// copy that was not built to be installed.
QString installedSamplesDir();
// Tests point it elsewhere; empty goes back to the built-in folder.
void setInstalledSamplesDir(const QString &dir);

} // namespace mdlIniIoEx
