// Draws the built-in panel picture and writes it in its stored form (raw RGB32 pixels),
// for the build to keep among the program's resources.
//
// usage: mirasel-panel-picture <file>

#include "app/PanelPicture.h"
#include "base/ApiLib.h"
#include "base/RuntimeFolder.h"

#include <QGuiApplication>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char *argv[])
{
    // Qt looks for a Wayland socket in the runtime folder; nothing here needs one.
    const RuntimeFolder::QuietMissingXdgRuntimeDir quiet;
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2) {
        std::fputs("usage: mirasel-panel-picture <file>\n", stderr);
        return 2;
    }
    // The faces the program's own start maps, so the picture is the one it would draw.
    ApiLib::InstallFontSubstitutes();
    const QByteArray bytes = PanelPicture::storedBytes(PanelPicture::draw());
    QSaveFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
        std::fprintf(stderr, "mirasel-panel-picture: cannot write %s\n", qPrintable(args[1]));
        return 1;
    }
    return 0;
}
