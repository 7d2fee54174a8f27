#pragma once

#include "sound/TapeDeck.h"
#include "sound/VoiceParams.h"

#include <QString>

#include <functional>

class QWidget;
class SpeechEngine;

// The announcement tape: the route's announcement texts, stepped by the tape buttons of
// the control panel and spoken by the speech engine, each with its pre-announcement sound.
namespace mdlM_Tape {

// The control panel's side: its tape frame and the settings of the moment.
class TapePanel
{
public:
    virtual ~TapePanel() = default;
    virtual void setTapeFrameEnabled(bool enabled) = 0;
    virtual void setTapeFrameCaption(const QString &caption) = 0;
    // Why the announcements cannot be used (empty when they can).
    virtual void setTapeFrameToolTip(const QString &text) = 0;
    // The four tape buttons become usable (a loaded route, a voice).
    virtual void enableTapeButtons() = 0;
    virtual PreAnnounceSettings preAnnounceSettings() const = 0;
    // The window that owns the adjust dialog.
    virtual QWidget *tapeDialogOwner() = 0;
    // The voice kept between runs, read from the voice file as the engine starts, and the
    // one the adjust dialog's OK chose, kept in it.
    virtual VoiceParams storedVoice() = 0;
    virtual void keepVoice(const VoiceParams &params) = 0;
};

// The panel the module works on; set before TapeInit.
void setPanel(TapePanel *panel);
// Where TapeInit looks for the engine (tests point it at a missing or scripted one).
void setEngineSetupSource(std::function<JTalkSetup()> source);
// The file of the voice choice (default: beside the settings file, <base>-voice.ini).
void setVoiceSettingsPath(const QString &path);
// Where the settings file is, asked when the default voice file is wanted; the program
// hands it over before TapeInit.
void setSettingsFileSource(std::function<QString()> source);
QString voiceSettingsPath();
// The user's own readings file, for every route's announcements (default: readings.csv in
// the user's configuration folder). The route folder's readings.csv is read with it at
// every route set.
void setUserReadingsPath(const QString &path);
QString userReadingsPath();

// From the panel's load: the engine, or the frame's unavailable state.
void TapeInit();
// From the reset: reads <strDir><strRoute>tp.csv into the table and starts pre-synthesis.
void TapeLoad(const QString &strDir, const QString &strRoute);
void TapeNext();
void TapeBack();
void TapeSpeak(qint32 nPos);
void TapeStop();
// "音声の調節", owned by the panel; OK keeps the choice in the voice file.
void TapeAdjust();
void TapeRelease();

// The step chime's order (VoiceParams::StepChime) on a press: the voice of the next
// TapeSpeak is held until releaseSpeech, which speaks it once the channel waitFor (the
// chime's, when given) has stopped playing; afterVoice calls fn once the voice spoken then
// has ended (or could not be made). A stop or another press cancels what is waiting.
VoiceParams::StepChime stepChimeOrder();
// While on, the chimes opened on "S2" and "S3" are brought to the voice's level plus
// VoiceParams::chimeLevelDb (once the voice's level is known): the chimes of a tape press.
void levelChimes(bool on);
void holdSpeech();
void releaseSpeech(const QString &waitFor = {});
void afterVoice(std::function<void()> fn);

qint32 GetTapePos();
qint32 GetTapeCount();
qint16 GetTapeStep(qint32 n);
qint16 GetTapeSnd(qint32 n);
bool bVoiceUse();

// The engine created by TapeInit (none before it, after TapeRelease or when missing).
SpeechEngine *engine();

} // namespace mdlM_Tape
