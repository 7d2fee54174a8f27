#include "app/Form1.h"
#include "app/QuitSignals.h"
#include "app/RideCommandLine.h"
#include "app/SecondCopy.h"
#include "base/ApiLib.h"
#include "base/InstanceLock.h"
#include "base/RuntimeFolder.h"
#include "panel/frmCtl.h"
#include "remote/RemoteServer.h"
#include "settings/Settings.h"
#include "settings/mdlIniIoEx.h"
#include "sound/mdlSndAPI.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <memory>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Qt aborts with a long report when it cannot reach a display; say it in one line.
bool haveDisplay()
{
    const auto set = [](const char *name) {
        const char *value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// --edit K: the route editor on route K, beside the board.
QCommandLineOption editOption()
{
    return QCommandLineOption(QStringLiteral("edit"),
                              QStringLiteral("Opens the route editor on route K (系統)."),
                              QStringLiteral("K"));
}

// A fare data file to open, as the desktop entry hands one over (Exec=mirasel %f).
void addFileArgument(QCommandLineParser &parser)
{
    parser.addPositionalArgument(QStringLiteral("K.hy3"),
                                 QStringLiteral("A fare data file: the route editor opens route K "
                                                "of its folder."),
                                 QStringLiteral("[K.hy3]"));
}

// --help and --version answer on the terminal and end; every other argument is left to Qt
// (-platform, -display, …) and otherwise ignored; of its own the program reads a ride
// (RideCommandLine), a route to edit and a fare data file to open.
void answerHelpOrVersion(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("ミラセル: a simulator of the fare display unit of a Japanese route bus.\n"
                       "An installed copy keeps its settings in ~/.config/mirasel/mirasel.in4;\n"
                       "a copy run from a build tree keeps them beside the program."));
    parser.addHelpOption();
    parser.addVersionOption();
    RideCommandLine::addOptions(parser);
    parser.addOption(editOption());
    addFileArgument(parser);
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
}

// Qt ends the process with abort() (exit code 134 after a long report) when the display it
// is given cannot be reached or no platform plugin starts. While the application object is
// made, Qt's platform messages are held back; a fatal one becomes the program's own line
// and exit code 1, otherwise the held messages are shown as they would have been.
QtMessageHandler previousHandler = nullptr;
QList<std::pair<QtMsgType, QString>> heldPlatformMessages;

void startupMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtFatalMsg) {
        const char *display = std::getenv("DISPLAY");
        QString reason = message.section(QLatin1Char('\n'), 0, 0);
        for (const auto &held : std::as_const(heldPlatformMessages))
            if (held.second.contains(QLatin1String("connect to display")))
                reason = held.second;
        std::fprintf(stderr,
                     "mirasel: cannot open the display%s%s (%s); start it from a desktop "
                     "session.\n",
                     display && *display ? " " : "", display ? display : "",
                     qPrintable(reason.simplified()));
        std::fflush(stderr);
        std::_Exit(1);
    }
    if (context.category && std::strncmp(context.category, "qt.qpa.", 7) == 0) {
        heldPlatformMessages.append({type, message});
        return;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

struct StartupMessages
{
    StartupMessages() { previousHandler = qInstallMessageHandler(startupMessage); }
    ~StartupMessages()
    {
        qInstallMessageHandler(previousHandler);
        for (const auto &[type, message] : std::as_const(heldPlatformMessages)) {
            if (type == QtDebugMsg)
                qDebug("%s", qPrintable(message));
            else
                qWarning("%s", qPrintable(message));
        }
        heldPlatformMessages.clear();
    }
};

QApplication *makeApplication(int &argc, char *argv[])
{
    const RuntimeFolder::QuietMissingXdgRuntimeDir quiet;
    const StartupMessages held;
    return new QApplication(argc, argv);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication::setApplicationName(QStringLiteral("mirasel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(MIRASEL_VERSION));
    answerHelpOrVersion(argc, argv);
    if (!haveDisplay()) {
        std::fputs("mirasel: no display found (DISPLAY and WAYLAND_DISPLAY are not set); "
                   "start it from a desktop session.\n",
                   stderr);
        return 1;
    }
    // The program needs a runtime folder for its socket. Without a session's, its own private
    // one stands in, also for Qt, which otherwise makes one more in the temporary folder.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        if (const QString own = RuntimeFolder::path(true); !own.isEmpty())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(own));
    }
    ApiLib::UseJapaneseLocale();
    const std::unique_ptr<QApplication> app(makeApplication(argc, argv));
    // The desktop entry's name: docks and window lists find the entry and its icon by it.
    QGuiApplication::setDesktopFileName(QStringLiteral(MIRASEL_APP_ID));
    QApplication::setQuitOnLastWindowClosed(false);
    ApiLib::InstallFontSubstitutes();
    // What names no face of its own (Qt's dialogs, tooltips, message boxes, the first
    // measurement every line edit makes) shows the face the windows use, as the Japanese
    // desktop the program comes from does, and no second face is loaded for it.
    QApplication::setFont(ApiLib::DesignFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    ApiLib::InstallJapaneseQtTranslation();

    // Rendered MIDI is kept for the next run in ~/.cache/mirasel/midi; the folder is made
    // at the first render and may be deleted at any time.
    mdlSndAPI::SndSetCacheFolder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                 QStringLiteral("/midi"));

    // A ride asked for on the command line (the one thing the program takes from it).
    RideCommandLine::Args ride;
    QString editRoute;
    QString routeFile;
    {
        QCommandLineParser parser;
        RideCommandLine::addOptions(parser);
        parser.addOption(editOption());
        addFileArgument(parser);
        parser.parse(QCoreApplication::arguments());
        editRoute = parser.value(QStringLiteral("edit"));
        const QStringList files = parser.positionalArguments();
        if (files.size() > 1) {
            std::fputs("mirasel: one fare data file at a time\n", stderr);
            return 2;
        }
        if (!files.isEmpty())
            routeFile = QDir(QDir::currentPath()).absoluteFilePath(files.first());
        QString why;
        if (!RideCommandLine::read(parser, ride, why)) {
            std::fprintf(stderr, "mirasel: %s\n", qPrintable(why));
            return 2;
        }
    }
    // Held to the end: a second copy on the same settings asks before it starts.
    const QString settingsPath = mdlIniIoEx::SettingsFilePath();
    const InstanceLock settingsLock(settingsPath);
    const SecondCopy::Start start = SecondCopy::decide(settingsLock, settingsPath);
    if (start == SecondCopy::Start::Quit)
        return 0;

    Form1 display;
    display.settings().setReadOnly(start == SecondCopy::Start::ReadOnly);
    // A signal ends the run cleanly (the voice folder, the socket and the temporary files
    // go) but, unlike はい, saves nothing: nobody was asked.
    const QuitSignals quitSignals([&display](int) {
        if (frmCtl *ctl = display.controlPanel())
            ctl->endRun(false);
        else
            QCoreApplication::exit(0);
    });
    display.startUp();

    // The remote control; the board works the same without it.
    RemoteServer remote(*display.controlPanel());
    QString why;
    if (const QString socket = RemoteServer::defaultSocketPath(&why);
        socket.isEmpty() || !remote.listen(socket, &why))
        std::fprintf(stderr, "mirasel: remote control off: %s\n", qPrintable(why));
    // A signal taken while starting (in a message box's loop) has ended that loop already.
    if (quitSignals.received())
        return 0;
    RideCommandLine::start(display, ride);
    if (!editRoute.isEmpty())
        display.controlPanel()->openRouteEditor(editRoute);
    if (!routeFile.isEmpty())
        display.controlPanel()->openRouteFile(routeFile);
    return QApplication::exec();
}
