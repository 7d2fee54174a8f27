/*
 * Builds the voice adjustment dialog and translates between VoiceParams and its controls.
 * setParams() remembers the exact values and puts the sliders on the nearest whole step;
 * chosenParams() reads the controls back, using the remembered values where a slider still stands
 * on its step. The sample is spoken with chosenParams(), without setting the engine's own
 * parameters. OK only closes the dialog as accepted, and the caller then fetches the values and
 * applies them.
 */
#include "sound/frmVoiceAdjust.h"

#include "sound/JTalkReading.h"
#include "sound/SpeechEngine.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

const QString frmVoiceAdjust::SampleText =
    QStringLiteral("次は、市役所前です。おおりのかたは、お知らせください。");

namespace {

// QSlider holds whole numbers only, so a finer value must be scaled by the caller, as speed is by
// 100.
QSlider *slider(int lo, int hi, QWidget *parent)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setRange(lo, hi);
    s->setMinimumWidth(220);
    return s;
}

QWidget *row(QSlider *s, QLabel *value, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *l = new QHBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(s, 1);
    // A minimum width keeps the slider from changing length with each short change of the text.
    value->setMinimumWidth(64);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->addWidget(value);
    return w;
}

} // namespace

// The engine is held by reference and must outlive the dialog. The controls are made first, then
// laid out, then connected, and filled last.
frmVoiceAdjust::frmVoiceAdjust(SpeechEngine &engine, QWidget *parent)
    : QDialog(parent)
    , m_engine(engine)
{
    setWindowTitle(QStringLiteral("音声の調節"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Speed 0.5 to 2.0 becomes slider positions 50 to 200, one step being 0.01.
    sldSpeed = slider(int(VoiceParams::MinSpeed * 100), int(VoiceParams::MaxSpeed * 100), this);
    sldPitch = slider(int(VoiceParams::MinHalfTones), int(VoiceParams::MaxHalfTones), this);
    sldVolume = slider(int(VoiceParams::MinVolumeDb), int(VoiceParams::MaxVolumeDb), this);
    lblSpeed = new QLabel(this);
    lblPitch = new QLabel(this);
    sldChime = slider(int(VoiceParams::MinChimeLevelDb), int(VoiceParams::MaxChimeLevelDb), this);
    lblVolume = new QLabel(this);
    lblChime = new QLabel(this);
    cboVoice = new QComboBox(this);
    // The full path travels as item data, since setParams() and chosenParams() work with paths,
    // not with the shown names. Items keep the order of the setup's list, so index 0 is its first
    // voice.
    for (const QString &voice : engine.setup().voices)
        cboVoice->addItem(QFileInfo(voice).completeBaseName(), voice);

    cboStepChime = new QComboBox(this);
    cboStepChime->addItem(QStringLiteral("声と同時（従来どおり）"),
                          int(VoiceParams::StepChime::WithVoice));
    cboStepChime->addItem(QStringLiteral("鳴り終えてから声"),
                          int(VoiceParams::StepChime::BeforeVoice));
    cboStepChime->addItem(QStringLiteral("声のあとに鳴らす"),
                          int(VoiceParams::StepChime::AfterVoice));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("速さ"), row(sldSpeed, lblSpeed, this));
    form->addRow(QStringLiteral("高さ"), row(sldPitch, lblPitch, this));
    form->addRow(QStringLiteral("音量"), row(sldVolume, lblVolume, this));
    form->addRow(QStringLiteral("声"), cboVoice);
    form->addRow(QStringLiteral("送りの音"), cboStepChime);
    form->addRow(QStringLiteral("チャイム"), row(sldChime, lblChime, this));
    // The box is hidden, not left out, because chosenParams() still reads the voice from it. Its
    // label can be found only after addRow() has made it.
    if (engine.setup().voices.size() < 2) {
        cboVoice->hide();
        form->labelForField(cboVoice)->hide();
    }

    cmdTest = new QPushButton(QStringLiteral("試聴"), this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cmdOK->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdTest);
    buttons->addStretch(1);
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);

    lblVoiced = new QLabel(this);
    lblVoiced->setWordWrap(true);
    lblVoiced->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto *top = new QVBoxLayout(this);
    top->addLayout(form);
    top->addWidget(lblVoiced);
    top->addLayout(buttons);

    for (QSlider *s : {sldSpeed, sldPitch, sldVolume, sldChime})
        connect(s, &QSlider::valueChanged, this, &frmVoiceAdjust::showValues);
    connect(cmdTest, &QPushButton::clicked, this, &frmVoiceAdjust::trySample);
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Closing the dialog ends the sample too.
    connect(this, &QDialog::finished, this, [this] { m_engine.stop(); });

    // This comes last because it moves the sliders, and showValues() then writes to all four value
    // labels.
    setParams(engine.params());
}

// The sample is requested first, then the label is filled from the analysis. value(0) gives an
// empty string when the analysis returns no entry, and that clears what an earlier try left in the
// label.
void frmVoiceAdjust::trySample()
{
    m_engine.speakWith(SampleText, chosenParams());
    // What it says, after the readings, as the engine pronounces it (a short run of the
    // engine's analysis while the sample is made).
    const QString heard =
        JTalkReading::heardOf({m_engine.spokenText(SampleText)}, m_engine.setup()).value(0);
    lblVoiced->setText(heard.isEmpty() ? QString() : QStringLiteral("発音：%1").arg(heard));
}

void frmVoiceAdjust::setParams(const VoiceParams &params)
{
    const VoiceParams p = params.clamped();
    // Kept before the sliders round it: chosenParams() needs the exact value.
    m_given = p;
    // Rounded, not cut off: 1.15 * 100 comes out just below 115 in floating point, and a plain
    // int() would give 114.
    sldSpeed->setValue(int(std::lround(p.speed * 100)));
    sldPitch->setValue(int(std::lround(p.halfTones)));
    sldVolume->setValue(int(std::lround(p.volumeDb)));
    sldChime->setValue(int(std::lround(p.chimeLevelDb)));
    // findData() gives -1 for an empty path or a voice not in the list. The first voice is then
    // selected, and chosenParams() returns its path.
    const int voice = cboVoice->findData(p.voicePath);
    cboVoice->setCurrentIndex(voice >= 0 ? voice : 0);
    cboStepChime->setCurrentIndex(std::max(0, cboStepChime->findData(int(p.stepChime))));
    // Called directly as well, since a slider set to the value it already has emits no
    // valueChanged.
    showValues();
}

VoiceParams frmVoiceAdjust::chosenParams() const
{
    // A stored speed of 1.234 sits at position 123; while the slider is there, or back there after
    // a move, 1.234 is returned. At 124 the result is 1.24. The rounding must match that in
    // setParams(), or an untouched slider would count as moved.
    auto kept = [](int position, double given, double scale) {
        return position == int(std::lround(given * scale)) ? given : position / scale;
    };
    VoiceParams p;
    p.speed = kept(sldSpeed->value(), m_given.speed, 100.0);
    p.halfTones = kept(sldPitch->value(), m_given.halfTones, 1.0);
    p.volumeDb = kept(sldVolume->value(), m_given.volumeDb, 1.0);
    p.chimeLevelDb = kept(sldChime->value(), m_given.chimeLevelDb, 1.0);
    // With no voices in the box the data is invalid and the path comes out empty.
    p.voicePath = cboVoice->currentData().toString();
    p.stepChime = VoiceParams::StepChime(cboStepChime->currentData().toInt());
    return p.clamped();
}

void frmVoiceAdjust::showValues()
{
    // The labels show the slider's step, not the remembered value: a stored 1.234 reads as 1.23.
    lblSpeed->setText(QStringLiteral("%1 倍").arg(sldSpeed->value() / 100.0, 0, 'f', 2));
    // Only a positive number needs its sign added; a negative one brings its own, and 0 has none.
    lblPitch->setText(QStringLiteral("%1%2 半音")
                          .arg(sldPitch->value() > 0 ? QStringLiteral("+") : QString())
                          .arg(sldPitch->value()));
    lblVolume->setText(QStringLiteral("%1%2 dB")
                           .arg(sldVolume->value() > 0 ? QStringLiteral("+") : QString())
                           .arg(sldVolume->value()));
    // The chimes of a press against the voice: 0 is as loud as it.
    lblChime->setText(sldChime->value() == 0
                          ? QStringLiteral("声と同じ")
                          : QStringLiteral("声%1%2 dB")
                                .arg(sldChime->value() > 0 ? QStringLiteral("+") : QString())
                                .arg(sldChime->value()));
}
