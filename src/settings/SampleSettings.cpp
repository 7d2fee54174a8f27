#include "settings/SampleSettings.h"

#include "base/ApiLib.h"
#include "settings/DefaultColours.h"

#include <QDate>
#include <QDir>

namespace mdlIniIoEx {

SettingsFile sampleSettings(const QRect &screenArea, const QString &samples)
{
    SettingsFile s;
    const auto in = [&samples](const char *relative) {
        const QString name = QString::fromLatin1(relative);
        return samples.isEmpty() ? name : QDir(samples).filePath(name);
    };
    s.Folder.FareDataDir = samples;
    s.Folder.TapeDataDir = in("tape");

    s.Panel.SeiriNumAuto = 1;
    s.Panel.SeiriNumColor = DefaultColours::SeiriNum;
    s.Panel.PanelAssign = {OptionOn, OptionOff};
    for (auto &source : s.Panel.PanelSource)
        source = {OptionOn, OptionOff};

    s.DegitColor.DigitBackColor = 0x101010;
    s.DegitColor.DigitBaseForeColor = 0x262626;
    s.DegitColor.DigitForeColor = DefaultColours::Digit[2];
    s.DegitColor.InfoColumnIndex = 6;

    s.Chimei.ChimeiBackColor = 0x141414;
    s.Chimei.ChimeiForeColor = 0x40B0FF;
    s.Chimei.ChimeiFontMode = 0;
    // The panel picture says "次は" beside the strip already: no second one on it.
    s.Chimei.TsugiwaMode = 0;

    s.Sound.RouteSetSound = in("sounds/routeset.wav");
    s.Sound.ResetSound = in("sounds/keyclick.wav");
    s.Sound.StepSoundByColumn = {OptionOff, OptionOn};
    s.Sound.StepSoundSync = {OptionOff, OptionOn};
    s.Sound.StepSound = in("sounds/step.wav");
    s.Sound.StepSoundColumn = 7;
    s.Sound.StepSound1 = in("sounds/step1.wav");
    s.Sound.StepSound2 = in("sounds/step2.wav");
    s.Sound.StepSound3 = in("sounds/step3.wav");
    // The sample announcements choose their chime by flag (1 ordinary, 2 transfer, 3 the
    // end); the chime plays out before the voice starts.
    s.Sound.PreAnnounceByFlag = {OptionOff, OptionOn};
    s.Sound.PreAnnounceSync = {OptionOn, OptionOff};
    s.Sound.PreAnnounceSound = in("sounds/chime.mid");
    s.Sound.PreAnnounceSound1 = in("sounds/announce1.wav");
    s.Sound.PreAnnounceSound2 = in("sounds/announce2.wav");
    s.Sound.PreAnnounceSound3 = in("sounds/announce3.wav");

    // The full sample ticket (company, number, stop, route, date, time, two NW-7 codes) in
    // the preview, found like the sounds.
    s.Seiriken.UseSeiriPreview = 1;
    s.Seiriken.SeiriPluginFile = in("tickets/full.4SP");
    s.Seiriken.SeiriDateMode = {OptionOn, OptionOff, OptionOff};
    s.Seiriken.SeiriFixedDate = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));

    // Keypad in front, a scroll a passenger can read, a short pause between passes.
    s.Ctrl.nEntryPanel = 0;
    s.Ctrl.ScrollSpeed = 40;
    s.Ctrl.ScrollInterval = 1200;
    // The window manager's frame is not known here: leave room for a title bar and borders.
    constexpr QSize panel(353, 173);
    constexpr QSize frame(8, 40);
    s.Ctrl.ControlPanelLeft =
        ApiLib::pxToTwips(screenArea.right() + 1 - panel.width() - frame.width());
    s.Ctrl.ControlPanelTop =
        ApiLib::pxToTwips(screenArea.bottom() + 1 - panel.height() - frame.height());
    return s;
}

namespace {

QString &installedSamplesDirOverride()
{
    static QString dir;
    return dir;
}

} // namespace

void setInstalledSamplesDir(const QString &dir)
{
    installedSamplesDirOverride() = dir;
}

QString installedSamplesDir()
{
    if (!installedSamplesDirOverride().isEmpty())
        return installedSamplesDirOverride();
#ifdef MIRASEL_INSTALL_SAMPLESDIR
    return QStringLiteral(MIRASEL_INSTALL_SAMPLESDIR);
#else
    return {};
#endif
}

VoiceParams sampleVoice()
{
    VoiceParams voice;
    voice.stepChime = VoiceParams::StepChime::BeforeVoice;
    return voice;
}

} // namespace mdlIniIoEx
