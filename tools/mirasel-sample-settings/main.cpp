// Writes the settings file a new user starts with when running the simulator on the
// bundled samples (settings/SampleSettings.h says what they hold), with the control panel
// near the bottom-right corner of this machine's screen. An installed copy takes the same
// settings by itself at its first start; this tool writes them for a build tree or on demand.
//
// usage: mirasel-sample-settings [--samples <folder>] <file.in4>

#include "base/RuntimeFolder.h"
#include "base/SafeWrite.h"
#include "settings/SampleSettings.h"
#include "settings/SettingsCodec.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#include <cstdio>

using namespace mdlIniIoEx;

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

    // A first run has no configuration folder yet (~/.config/mirasel): it is made here.
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "mirasel-sample-settings: cannot make the folder %s\n",
                     qPrintable(folder));
        return 1;
    }
    const QByteArray bytes = encodeSettings(sampleSettings(area, samples));
    SafeWrite::Error error;
    if (!SafeWrite::writeFile(file, bytes, &error)) {
        std::fprintf(stderr, "mirasel-sample-settings: cannot write %s\n",
                     qPrintable(error.describe()));
        return 1;
    }
    // The voice's file beside it (<base>-voice.ini), unless the user has one already.
    const QFileInfo info(file);
    const QString voice =
        info.dir().filePath(info.completeBaseName() + QStringLiteral("-voice.ini"));
    if (!QFileInfo::exists(voice) && !sampleVoice().save(voice, &error)) {
        std::fprintf(stderr, "mirasel-sample-settings: cannot write %s\n",
                     qPrintable(error.describe()));
        return 1;
    }
    return 0;
}
