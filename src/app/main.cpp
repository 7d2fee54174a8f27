#include "app/Form1.h"
#include "base/ApiLib.h"
#include "remote/RemoteServer.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>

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

// --help and --version answer on the terminal and end; every other argument is left to Qt
// (-platform, -display, …) and otherwise ignored, as the program reads no command line.
void answerHelpOrVersion(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("ミラセル: a simulator of the fare display unit of a Japanese route bus.\n"
                       "Settings are kept in mirasel.in4 beside the program, or in the user's\n"
                       "configuration folder when the program's folder cannot be written."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.parse(QCoreApplication::arguments());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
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
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    ApiLib::InstallFontSubstitutes();
    ApiLib::InstallJapaneseQtTranslation();

    Form1 display;
    display.startUp();

    // The remote control; the board works the same without it.
    RemoteServer remote(display);
    QString why;
    if (!remote.listen(RemoteServer::defaultSocketPath(), &why))
        std::fprintf(stderr, "mirasel: remote control off: %s\n", qPrintable(why));
    return QApplication::exec();
}
