// Writes the settings file a new user starts with when running the simulator on the
// bundled samples: the sample sounds, the step sound chosen by the sample routes' column 8,
// the "次は" prefix, an LED-like colour scheme and a readable scroll speed. Every other
// value is the program's own default. The control panel is put near the bottom-right corner
// of this machine's screen, where the program itself puts it without a settings file.
//
// usage: mirasel-sample-settings <file.in4>

#include "base/ApiLib.h"
#include "settings/DefaultColours.h"
#include "settings/SettingsCodec.h"

#include <QDate>
#include <QGuiApplication>
#include <QSaveFile>
#include <QScreen>

#include <cstdio>

using namespace mdlIniIoEx;

namespace {

SettingsFile sampleSettings(const QRect &screenArea)
{
    SettingsFile s;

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
    s.Chimei.TsugiwaMode = 1;
    s.Chimei.TsugiwaColor = 0x60FF60;
    s.Chimei.TsugiwaFontMode = 0;

    s.Sound.RouteSetSound = QStringLiteral("sounds/routeset.wav");
    s.Sound.ResetSound = QStringLiteral("sounds/keyclick.wav");
    s.Sound.StepSoundByColumn = {OptionOff, OptionOn};
    s.Sound.StepSoundSync = {OptionOff, OptionOn};
    s.Sound.StepSound = QStringLiteral("sounds/step.wav");
    s.Sound.StepSoundColumn = 7;
    s.Sound.StepSound1 = QStringLiteral("sounds/step1.wav");
    s.Sound.StepSound2 = QStringLiteral("sounds/step2.wav");
    s.Sound.StepSound3 = QStringLiteral("sounds/step3.wav");
    s.Sound.PreAnnounceByFlag = {OptionOn, OptionOff};
    s.Sound.PreAnnounceSync = {OptionOn, OptionOff};
    s.Sound.PreAnnounceSound = QStringLiteral("sounds/chime.mid");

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

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: mirasel-sample-settings <file.in4>\n", stderr);
        return 2;
    }
    QRect area(0, 0, 1024, 768);
    if (QScreen *screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();

    QSaveFile out(args[1]);
    const QByteArray bytes = encodeSettings(sampleSettings(area));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        std::fprintf(stderr, "mirasel-sample-settings: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
