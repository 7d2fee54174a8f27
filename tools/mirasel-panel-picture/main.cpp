// Draws the built-in panel picture and writes it in its stored form (raw RGB32 pixels),
// for the build to keep among the program's resources.
//
// usage: mirasel-panel-picture <file> [<rows> <fare digits> | next]

#include "app/PanelPicture.h"
#include "base/ApiLib.h"
#include "base/RuntimeFolder.h"
#include "base/SafeWrite.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Qt looks for a Wayland socket in the runtime folder; nothing here needs one.
    const RuntimeFolder::QuietMissingXdgRuntimeDir quiet;
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    int rows = 1;
    int digits = 3;
    const bool next = args.size() == 3 && args[2] == u"next";
    if (args.size() == 4) {
        rows = args[2].toInt();
        digits = args[3].toInt();
    }
    if ((args.size() != 2 && args.size() != 4 && !next) || rows < 1 || rows > 3 ||
        (digits != 3 && digits != 4)) {
        std::fputs("usage: mirasel-panel-picture <file> [<rows 1..3> <fare digits 3|4> | next]\n",
                   stderr);
        return 2;
    }
    // The faces the program's own start maps, so the picture is the one it would draw.
    ApiLib::InstallFontSubstitutes();
    const QByteArray bytes = PanelPicture::storedBytes(next ? PanelPicture::drawNextArrow()
                                                            : PanelPicture::draw(rows, digits));
    SafeWrite::Error error;
    if (!SafeWrite::writeFile(args[1], bytes, &error)) {
        std::fprintf(stderr, "mirasel-panel-picture: cannot write %s\n",
                     qPrintable(error.describe()));
        return 1;
    }
    return 0;
}
