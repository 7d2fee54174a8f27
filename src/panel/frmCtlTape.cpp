// The control panel's announcement tape: the four tape buttons and the frame that the tape
// module enables, captions and reads its settings through.
#include "panel/frmCtl.h"

#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "settings/Settings.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"

#include <QGroupBox>
#include <QPushButton>

#include <utility>

void frmCtl::connectTapeHandlers()
{
    connect(cmdTapeBack, &QPushButton::clicked, this, &frmCtl::cmdTapeBack_Click);
    connect(cmdTapeNext, &QPushButton::clicked, this, &frmCtl::cmdTapeNext_Click);
    connect(cmdTapeStop, &QPushButton::clicked, this, &frmCtl::cmdTapeStop_Click);
    connect(cmdTapeSet, &QPushButton::clicked, this, &frmCtl::cmdTapeSet_Click);
}

void frmCtl::cmdTapeBack_Click()
{
    tapeStep(0);
}

void frmCtl::cmdTapeNext_Click()
{
    tapeStep(1);
}

void frmCtl::tapeStep(int index)
{
    auto press = [index] { index == 1 ? mdlM_Tape::TapeNext() : mdlM_Tape::TapeBack(); };
    // Asked even when nothing was spoken: the first entry reached by a stop still steps.
    auto steps = [] { return mdlM_Tape::GetTapeStep(mdlM_Tape::GetTapePos()) == 1; };
    const VoiceParams::StepChime order = mdlM_Tape::stepChimeOrder();
    // The step's chime is a chime of the press, brought to the voice's level.
    auto step = [this, index] {
        mdlM_Tape::levelChimes(true);
        Command2_Click(index);
        mdlM_Tape::levelChimes(false);
    };
    if (order == VoiceParams::StepChime::WithVoice) {
        press();
        if (steps())
            step();
        return;
    }
    mdlM_Tape::holdSpeech();
    press();
    if (!steps()) {
        mdlM_Tape::releaseSpeech();
        return;
    }
    if (order == VoiceParams::StepChime::BeforeVoice) {
        step();
        // The voice waits for the step chime (a synchronous one has ended already).
        mdlM_Tape::releaseSpeech(ApiLib::ProgramBaseName() + QStringLiteral("S2"));
        return;
    }
    m_keepStepChime = true;
    m_keptStepChime.reset();
    Command2_Click(index);
    m_keepStepChime = false;
    if (const std::optional<QString> chime = std::exchange(m_keptStepChime, std::nullopt))
        mdlM_Tape::afterVoice([file = *chime] {
            mdlM_Tape::levelChimes(true);
            mdlSndAPI::SndPlay(file, QStringLiteral("S2"), 0, 0);
            mdlM_Tape::levelChimes(false);
        });
    mdlM_Tape::releaseSpeech();
}

void frmCtl::cmdTapeStop_Click()
{
    mdlM_Tape::TapeStop();
}

void frmCtl::cmdTapeSet_Click()
{
    mdlM_Tape::TapeAdjust();
}

void frmCtl::setTapeFrameEnabled(bool enabled)
{
    grpM_Tape->setEnabled(enabled);
}

void frmCtl::setTapeFrameCaption(const QString &caption)
{
    grpM_Tape->setTitle(caption);
}

void frmCtl::setTapeFrameToolTip(const QString &text)
{
    grpM_Tape->setToolTip(text);
}

void frmCtl::enableTapeButtons()
{
    for (QPushButton *b : {cmdTapeBack, cmdTapeNext, cmdTapeStop, cmdTapeSet})
        b->setEnabled(true);
}

VoiceParams frmCtl::storedVoice()
{
    // The file is read at each start of the engine, as the engine has always taken it.
    m_settings.loadVoice(mdlM_Tape::voiceSettingsPath());
    return m_settings.voice();
}

void frmCtl::keepVoice(const VoiceParams &params)
{
    m_settings.setVoice(params);
    SafeWrite::Error error;
    if (!m_settings.saveVoice(mdlM_Tape::voiceSettingsPath(), &error) && error &&
        !error.folderRefused())
        ApiLib::MsgBox(this, error.message(), ApiLib::vbExclamation);
}

mdlM_Tape::PreAnnounceSettings frmCtl::preAnnounceSettings() const
{
    const Settings &opt = m_settings;
    mdlM_Tape::PreAnnounceSettings s;
    s.always = opt.PreAnnounceByFlag() == 0;
    s.sync = opt.PreAnnounceSync();
    s.sound = opt.PreAnnounceSound();
    s.sound1 = opt.PreAnnounceSound1();
    s.sound2 = opt.PreAnnounceSound2();
    s.sound3 = opt.PreAnnounceSound3();
    return s;
}
