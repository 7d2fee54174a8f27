#pragma once

#include "sound/VoiceParams.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class SpeechEngine;

// "音声の調節": speed, pitch and volume of the announcements, and the voice when more than
// one is installed. The test button speaks a sample with the values as they stand; only OK
// makes them the engine's.
class frmVoiceAdjust : public QDialog
{
    Q_OBJECT

public:
    explicit frmVoiceAdjust(SpeechEngine &engine, QWidget *parent = nullptr);

    // The values as the controls stand. A slider not moved off the place of the value it was
    // set to gives that value back as it was, off the slider's grid or not (a stored speed
    // of 1.234 stays 1.234), so OK without a change changes nothing.
    VoiceParams chosenParams() const;
    void setParams(const VoiceParams &params);

    static const QString SampleText;

    QSlider *sldSpeed = nullptr;  // rate x 100
    QSlider *sldPitch = nullptr;  // half-tones
    QSlider *sldVolume = nullptr; // dB
    QSlider *sldChime = nullptr;  // dB against the voice
    QLabel *lblSpeed = nullptr;
    QLabel *lblPitch = nullptr;
    QLabel *lblVolume = nullptr;
    QLabel *lblChime = nullptr;
    QComboBox *cboVoice = nullptr; // shown with two voices or more
    // When the step chime of a press that steps the fares sounds (VoiceParams::StepChime).
    QComboBox *cboStepChime = nullptr;
    // What the engine says for the sample, in katakana, once it has been tried.
    QLabel *lblVoiced = nullptr;
    QPushButton *cmdTest = nullptr;
    QPushButton *cmdOK = nullptr;
    QPushButton *cmdCancel = nullptr;

private:
    void showValues();
    void trySample();

    SpeechEngine &m_engine;
    VoiceParams m_given;
};
