// Every picture the digit cells draw, as a hash per case, for comparing two builds pixel by
// pixel: the rows DegitFace draws in each face, size class, weight and spacing, at the
// natural width and at widths the owner may force; the control through its setters; and
// the board after data steps on boards of 6 and 18 cells (three and four digits).
//
// usage: degit_dump [<out folder for PNGs of the board>]

#include "BenchBoard.h"
#include "BenchRoute.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "panel/frmCtl.h"
#include "settings/BoardSettings.h"
#include "settings/frmOption.h"
#include "widgets/DegitFace.h"
#include "widgets/M_Degit.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Running hash over the hex hashes of the pictures, in the order they are drawn. Adding, removing
// or reordering a case therefore changes the final "all" line even if no picture changed.
QCryptographicHash all(QCryptographicHash::Sha1);

// Hashes one picture and also adds the result to the running total, so calling it a second time
// for the same picture would alter the total. Converting to RGB32 first makes equal pixels hash
// equally whatever format the picture came in.
QByteArray hashOf(const QImage &picture)
{
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    QCryptographicHash h(QCryptographicHash::Sha1);
    // Each line gives exactly width * 4 bytes, the size of its RGB32 pixels.
    for (int y = 0; y < image.height(); ++y)
        h.addData(QByteArrayView(reinterpret_cast<const char *>(image.constScanLine(y)),
                                 qsizetype(image.width()) * 4));
    const QByteArray result = h.result().toHex();
    all.addData(result);
    return result;
}

void print(const QString &name, const QImage &image)
{
    std::printf("%-48s %4dx%-4d %s\n", qPrintable(name), image.width(), image.height(),
                hashOf(image).constData());
}

// Draws every combination of the loops, 144 looks by 320 cases of digit count, text, width and
// height, 46,080 rows in all. That is too many to list, so they share one printed line; to find
// which row differs, print inside the loop.
void faceRows()
{
    const QStringList texts = {QStringLiteral(""),      QStringLiteral("0123456789"),
                               QStringLiteral("-12"),   QStringLiteral(" 7 "),
                               QStringLiteral("888"),   QStringLiteral("1234"),
                               QStringLiteral("x9.5"),  QStringLiteral("  05"),
                               QStringLiteral("98765"), QStringLiteral("-")};
    const QColor back(0x80, 0x80, 0x80), unlit(0x96, 0x96, 0x96), lit(0xF8, 0xD2, 0x72);
    int n = 0;
    for (int face = 0; face < 3; ++face)
        for (int size = 0; size < 8; ++size)
            for (const bool bold : {true, false})
                for (const int extra : {0, 1, 3}) {
                    DegitFace::Look look;
                    look.face = DegitFace::Face(face);
                    look.sizeClass = size;
                    look.bold = bold;
                    look.charExtra = extra;
                    for (const int keta : {1, 3, 4, 6})
                        for (const QString &text : texts)
                            for (const int dw : {0, -1, 5, 13}) {
                                // dw moves the width off its natural value of keta advances: one
                                // pixel too narrow, or 5 and 13 too wide.
                                const int w = keta * DegitFace::advance(size) + dw;
                                for (const int h : {DegitFace::cellHeight(size),
                                                    DegitFace::cellHeight(size) + 3}) {
                                    // A new QImage has undefined pixels, so drawDegit has to paint
                                    // the whole surface for the hash to repeat from run to run. A
                                    // width below 1 would give a null image.
                                    QImage surface(std::max(w, 1), h, QImage::Format_RGB32);
                                    DegitFace::drawDegit(surface, look, text, keta, back, unlit,
                                                         lit);
                                    hashOf(surface);
                                    ++n;
                                }
                            }
                }
    // result() leaves the running hash open for more data. As main calls faceRows first, the value
    // printed here covers the face rows alone.
    std::printf("%-48s %d rows %s\n", "DegitFace rows", n, all.result().toHex().constData());
}

// grab() renders the widget without it having to be shown.
QImage shot(M_Degit &d)
{
    return d.grab().toImage();
}

// Takes one control per style, size and width setting through a chain of setters, with a picture
// after each stage: 24 controls with 14 pictures each. The stages build on each other, so a setter
// moved or added changes every later picture of that control. A first difference in the middle of
// a chain points at the setters just before it.
void control()
{
    for (int style = 0; style < 3; ++style)
        for (int size = 0; size < 4; ++size)
            for (const bool narrow : {false, true}) {
                M_Degit d;
                d.setDegitStyle(qint16(style));
                d.setDegitSize(qint16(size));
                d.setNarrow(narrow);
                const QString tag =
                    QStringLiteral("M_Degit s%1 z%2 n%3 ").arg(style).arg(size).arg(int(narrow));
                print(tag + QStringLiteral("new"), shot(d));
                d.setKeta(3);
                d.setBackColor(0x808080);
                d.setValue(QVariant::fromValue(qint16(170)));
                print(tag + QStringLiteral("170"), shot(d));
                d.setDegitForeColor(0x0000FF);
                print(tag + QStringLiteral("red"), shot(d));
                d.setBaseForeColor(0x202020);
                print(tag + QStringLiteral("dark unlit"), shot(d));
                // The value is set on both sides of the two mode setters: they run on a control
                // that already holds 5, and then the same 5 arrives under the new modes.
                d.setValue(QVariant::fromValue(qint16(5)));
                d.setZeroMode(1);
                d.setFillZero(2);
                d.setValue(QVariant::fromValue(qint16(5)));
                print(tag + QStringLiteral("05"), shot(d));
                d.setShift(1);
                d.setValue(QVariant::fromValue(qint16(-7)));
                print(tag + QStringLiteral("shift -7"), shot(d));
                d.ResetDegit(true);
                print(tag + QStringLiteral("all lit"), shot(d));
                d.ResetDegit(false);
                print(tag + QStringLiteral("blank"), shot(d));
                d.setKeta(5);
                d.setValue(QStringLiteral("12345"));
                print(tag + QStringLiteral("keta 5"), shot(d));
                d.setBackColor(0x00FF00);
                print(tag + QStringLiteral("green back"), shot(d));
                // Forces a size 7 wider and 2 higher than the control had. The later pictures show
                // how style, size and narrow changes act on a control resized from outside.
                d.resize(d.width() + 7, d.height() + 2);
                d.setValue(QStringLiteral("98"));
                print(tag + QStringLiteral("widened"), shot(d));
                // The modulo wraps the last style, 2, to 0, so the setter gets a style other than
                // the current one; the size below wraps from 3 to 0 in the same way.
                d.setDegitStyle(qint16((style + 1) % 3));
                print(tag + QStringLiteral("restyled"), shot(d));
                d.setDegitSize(qint16((size + 1) % 4));
                print(tag + QStringLiteral("resized"), shot(d));
                d.setNarrow(!narrow);
                print(tag + QStringLiteral("narrow flipped"), shot(d));
            }
}

// Steps through all 60 stops on three board shapes and prints a hash for each. The last two shapes
// differ just in the digits per cell, three against four.
void board(const QString &out)
{
    QTemporaryDir dir;
    if (!prepareBenchProgram(dir))
        return;
    {
        // With 7, every seventh stop multiplies the distance part of its fares by 13. At stop 14,
        // ticket 1 pays 180 + 10 * 13 * 13 = 1870, too long for three digits. The block's end
        // closes the file, so its bytes are written out before a form loads it.
        QFile f(dir.filePath(QStringLiteral("2.hy3")));
        if (!f.open(QIODevice::WriteOnly) || f.write(shortNamesRoute(7)) <= 0)
            return;
    }
    struct Shape
    {
        int fareColumns, rows, digits;
    };
    for (const Shape &s : {Shape{6, 1, 3}, Shape{18, 3, 3}, Shape{18, 3, 4}}) {
        // The shape is read at a start, so it has to be saved before this round's form starts up.
        writeBoardShape(s.fareColumns, s.rows, s.digits, 3);
        Form1 form;
        form.startUp();
        loadBenchRoute(form, dir.path(), QStringLiteral("2"));
        frmCtl &ctl = *form.controlPanel();
        for (int row = 1; row <= 60; ++row) {
            ctl.DispData(qint16(row));
            // Delivers the events the data step has posted, so that the grab shows their effect.
            QCoreApplication::processEvents();
            const QImage image = form.grab().toImage();
            const QString name = QStringLiteral("board %1x%2 d%3 row %4")
                                     .arg(s.fareColumns)
                                     .arg(s.rows)
                                     .arg(s.digits)
                                     .arg(row);
            print(name, image);
            // Saves rows 7, 17 and so on to 57, six pictures a board, under names like
            // board_6x1_d3_row_7.png. The name is copied because replace() edits in place. save()
            // doesn't create folders, so the output folder must exist.
            if (!out.isEmpty() && row % 10 == 7)
                image.save(
                    QDir(out).filePath(QString(name).replace(QLatin1Char(' '), QLatin1Char('_')) +
                                       QStringLiteral(".png")));
        }
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    faceRows();
    control();
    board(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    std::printf("%-48s %s\n", "all", all.result().toHex().constData());
    return 0;
}
