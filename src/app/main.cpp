#include "app/Form1.h"
#include "base/ApiLib.h"
#include "remote/RemoteServer.h"

#include <QApplication>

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

} // namespace

int main(int argc, char *argv[])
{
    if (!haveDisplay()) {
        std::fputs("mirasel: no display found (DISPLAY and WAYLAND_DISPLAY are not set); "
                   "start it from a desktop session.\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("mirasel"));
    QApplication::setQuitOnLastWindowClosed(false);
    ApiLib::InstallFontSubstitutes();

    Form1 display;
    display.startUp();

    // The remote control; the board works the same without it.
    RemoteServer remote(display);
    QString why;
    if (!remote.listen(RemoteServer::defaultSocketPath(), &why))
        std::fprintf(stderr, "mirasel: remote control off: %s\n", qPrintable(why));
    return QApplication::exec();
}
