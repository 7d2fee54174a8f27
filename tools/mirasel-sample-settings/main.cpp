// Writes the settings file a new user starts with when running the simulator on the
// bundled samples: the sample sounds, the step sound chosen by the sample routes' column 8,
// the announcements' chimes chosen by their flags, the full sample ticket plugin in the
// preview, an LED-like colour scheme and a readable scroll speed. Every other value is the
// program's own default. The control panel is put near the bottom-right corner
// of this machine's screen, where the program itself puts it without a settings file.
//
// usage: mirasel-sample-settings [--samples <folder>] <file.in4>

#include "base/ApiLib.h"
#include "base/RuntimeFolder.h"
#include "base/SafeWrite.h"
#include "settings/DefaultColours.h"
#include "settings/SettingsCodec.h"

#include <QCommandLineParser>
#include <QDate>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

using namespace mdlIniIoEx;

namespace {

// samples: the folder of the sample routes; empty keeps every path relative to the folder
// the program is started in (scripts/run.sh starts it in samples/).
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

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("mirasel-sample-settings"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRASEL_VERSION));
    QString file;
    QString samples;
    {
        // The command line is read before the screen is reached, so --help works anywhere.
        QCoreApplication probe(argc, argv);
        QCommandLineParser parser;
        parser.setApplicationDescription(QStringLiteral(
            "Writes the settings file a new user of ミラセル starts with on the sample "
            "routes:\nthe sample sounds, LED-like colours, a readable scroll speed."));
        parser.addHelpOption();
        parser.addVersionOption();
        const QCommandLineOption samplesOption(
            QStringLiteral("samples"),
            QStringLiteral("Folder of the sample routes and sounds; the settings then name "
                           "them by full path (for an installed copy: "
                           "/usr/share/mirasel/samples)."),
            QStringLiteral("folder"));
        parser.addOption(samplesOption);
        parser.addPositionalArgument(QStringLiteral("file.in4"),
                                     QStringLiteral("The settings file to write."));
        parser.process(probe);
        const QStringList args = parser.positionalArguments();
        if (args.size() != 1) {
            std::fputs(qPrintable(parser.helpText()), stderr);
            return 2;
        }
        file = args[0];
        samples = parser.value(samplesOption);
        if (!samples.isEmpty())
            samples = QDir(samples).absolutePath();
    }

    // The screen only places the windows. Without any display (a terminal over ssh, an
    // install script) Qt would abort, so the file is written for a 1024 x 768 screen.
    const auto set = [](const char *name) { return !qEnvironmentVariableIsEmpty(name); };
    const bool display = set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
    if (!display)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt looks for a Wayland socket in the runtime folder; nothing here needs one.
    const RuntimeFolder::QuietMissingXdgRuntimeDir quiet;
    QGuiApplication app(argc, argv);
    QRect area(0, 0, 1024, 768);
    if (QScreen *screen = QGuiApplication::primaryScreen(); screen && display)
        area = screen->availableGeometry();

    const QByteArray bytes = encodeSettings(sampleSettings(area, samples));
    SafeWrite::Error error;
    if (!SafeWrite::writeFile(file, bytes, &error)) {
        std::fprintf(stderr, "mirasel-sample-settings: cannot write %s\n",
                     qPrintable(error.describe()));
        return 1;
    }
    return 0;
}
