// Every screen the program draws, into PNG files, for comparing two builds pixel by pixel:
// the board, the control panel and each page of the options dialog, after a start with
// the given settings file (or none) and board file. It prints one line per screen: its name, its
// size and a hash of its pixels.
//
// usage: screens_dump <out folder> [<settings.in4> [<board.ini>]]

#include "BenchRoute.h"
#include "app/Form1.h"
#include "panel/frmCtl.h"
#include "settings/frmOption.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

namespace {

void dump(QWidget &w, const QString &folder, const QString &name)
{
    QCoreApplication::processEvents();
    const QImage shot = w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    shot.save(QDir(folder).filePath(name + QStringLiteral(".png")));
    const QByteArray pixels(reinterpret_cast<const char *>(shot.constBits()), shot.sizeInBytes());
    std::printf("%-12s %4dx%-4d %s\n", qPrintable(name), shot.width(), shot.height(),
                QCryptographicHash::hash(pixels, QCryptographicHash::Sha1).toHex().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char *const usage = "usage: screens_dump <out folder> [<settings.in4> [<board.ini>]]\n";
    // Qt has taken its own options out of argv. What is left and looks like an option is
    // one: never a folder to make and fill with screenshots (a folder named --help once).
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (argv[i][0] == '-') {
            std::fprintf(stderr, "screens_dump: unknown option %s\n%s", argv[i], usage);
            return 2;
        }
    }
    if (argc < 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTemporaryDir dir;
    prepareBenchHooks(dir);
    if (argc > 2 && argv[2][0] != 0 &&
        !QFile::copy(QString::fromLocal8Bit(argv[2]), dir.filePath(QStringLiteral("mirasel.in4"))))
        return 1;
    if (argc > 3 && !QFile::copy(QString::fromLocal8Bit(argv[3]),
                                 dir.filePath(QStringLiteral("mirasel.board.ini"))))
        return 1;

    Form1 form;
    form.startUp();
    dump(form, out, QStringLiteral("board"));
    dump(*form.controlPanel(), out, QStringLiteral("panel"));
    // The digit lists, as a double-click on the keypad frame's background brings them
    // forward, then the keypad in front again for the pages below.
    form.controlPanel()->Frame1_DblClick(1);
    dump(*form.controlPanel(), out, QStringLiteral("panel-lists"));
    form.controlPanel()->Frame1_DblClick(0);

    frmOption &options = *form.options();
    options.show();
    for (int page = 0; page < 6; ++page) {
        auto *button =
            options.findChild<QAbstractButton *>(QStringLiteral("Option1(%1)").arg(page));
        if (!button)
            return 1;
        button->click();
        dump(options, out, QStringLiteral("options-%1").arg(page));
    }
    if (auto *board = options.findChild<QAbstractButton *>(QStringLiteral("cmdBoardPage"))) {
        board->click();
        dump(options, out, QStringLiteral("options-board"));
    }
    options.hide();
    return 0;
}
