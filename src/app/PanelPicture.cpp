/*
 * Paints the fixed background of the board for a given number of rows and digits per fare, or
 * takes the same pixels ready-made from the Qt resources. draw() lays down the bezel first, then
 * the arrow and strip area, then captions, lines and unlit figures row by row. builtIn() and
 * nextArrowBuiltIn() copy the stored pixels when their size fits and fall back to painting.
 * withWideStrip() and leaveOffCells() repaint parts of a finished picture, so they need the rows
 * and digits it was made with. The pixel constants and Shape keep all these steps aligned.
 */
#include "app/PanelPicture.h"

#include "base/ApiLib.h"
#include "widgets/DegitFace.h"

#include <QPainter>
#include <QPainterPath>
#include <QResource>

#include <algorithm>
#include <array>

namespace PanelPicture {

namespace {

// Geometry of the board in pixels; the controls of the window sit on these places.
constexpr QRect kBoard(5, 5, 522, 179);
constexpr QRect kArrow(9, 21, 56, 52);
constexpr QRect kStripArea(68, 17, 436, 60);
// The steps between cells are uneven (62, 63, 64, 63, 63), so the places are listed; cellX()
// continues from the last one in even steps.
constexpr std::array<int, 6> kCellX{133, 195, 258, 322, 385, 448};
constexpr int kCellY = 129;
constexpr QSize kCell(57, 29);
// One entry more than kCellX, since six cells need seven lines.
constexpr std::array<int, 7> kColumnLine{130, 192, 255, 319, 382, 445, 507};
// These heights belong to the first row; the drawing code adds dy for the rows below.
constexpr int kTableTop = 103;
constexpr int kTableMiddle = 126;
constexpr int kTableBottom = 162;

// What changes with the shape; dy is the row's offset below the first.
struct Shape
{
    int rows = 1;
    int fareDigits = 3;
    int height() const { return heightForRows(rows); }
    int width() const { return widthFor(rows, fareDigits); }
    int cellsPerRow() const { return BoardSettings::cellsPerRow(rows, fareDigits); }
    // The arrow and the strip keep their size at the middle of a wider top.
    int topShift() const { return ApiLib::twipsToPx(Form1Layout::topShift(cellsPerRow())); }
};

// Cell c (0-based) of a row, and the separator line left of it (c == cells: the last line).
int cellX(int c)
{
    // The seventh cell (c = 6) is the first computed one: 448 + 1 * 63 = 511.
    return c < int(kCellX.size()) ? kCellX[std::size_t(c)]
                                  : kCellX.back() + (c + 1 - int(kCellX.size())) * CellPitch;
}
int columnLine(int c)
{
    // For six cells the last line, c = 6, still comes from the list (507); c = 7 gives 507 + 63 =
    // 570.
    return c < int(kColumnLine.size())
               ? kColumnLine[std::size_t(c)]
               : kColumnLine.back() + (c + 1 - int(kColumnLine.size())) * CellPitch;
}

const QColor kBezel(0xC4, 0xC4, 0xC4);
const QColor kBezelLight(0xE8, 0xE8, 0xE8);
const QColor kBezelDark(0x80, 0x80, 0x80);
const QColor kStripGrey(0x58, 0x58, 0x58);
const QColor kUnlit(0x38, 0x38, 0x38);

// Light lines at the top and left and dark ones at the bottom and right make the frame look
// raised. The dark ones come second and so own the corners they share with the light ones.
void drawBezel(QPainter &p, const Shape &shape)
{
    const int height = shape.height();
    const int width = shape.width();
    p.fillRect(0, 0, width, height, kBezel);
    p.setPen(kBezelLight);
    p.drawLine(0, 0, width - 1, 0);
    p.drawLine(0, 0, 0, height - 1);
    p.setPen(kBezelDark);
    p.drawLine(0, height - 1, width - 1, height - 1);
    p.drawLine(width - 1, 0, width - 1, height - 1);
    p.setPen(kBezelDark);
    p.setBrush(Qt::black);
    // The black grows by as much as the picture does: 59 pixels for each further row, and whatever
    // the width exceeds 532.
    const QRect board = kBoard.adjusted(0, 0, width - Width, (shape.rows - 1) * RowPitch);
    p.drawRoundedRect(QRectF(board).adjusted(-0.5, -0.5, 0.5, 0.5), 4, 4);
}

// The arrow is outlined but not filled, so what lies beneath must already be black. dx moves it
// sideways from the unit's place.
void drawArrow(QPainter &p, int dx, const QString &text = QStringLiteral("次は"))
{
    QPainterPath arrow;
    const QRectF r(kArrow.translated(dx, 0));
    arrow.moveTo(r.left(), r.top());
    arrow.lineTo(r.right() - 16, r.top());
    arrow.lineTo(r.right(), r.center().y());
    arrow.lineTo(r.right() - 16, r.bottom());
    arrow.lineTo(r.left(), r.bottom());
    arrow.closeSubpath();
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawPath(arrow);

    p.setPen(Qt::white);
    p.setFont(ApiLib::DesignFont(QStringLiteral("ＭＳ Ｐゴシック"), 12, true));
    // The text box is 16 pixels narrower than the arrow, the depth of the point, so the text is
    // centred on the body rather than on the whole outline.
    p.drawText(QRectF(r.left() + 2, r.top(), r.width() - 16, r.height()), Qt::AlignCenter, text);
}

void drawStripArea(QPainter &p, int dx)
{
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.setBrush(kStripGrey);
    // The half-pixel inset keeps the one-pixel outline inside kStripArea, so painting over that
    // rectangle removes all of it.
    p.drawRect(QRectF(kStripArea.translated(dx, 0)).adjusted(0.5, 0.5, -0.5, -0.5));
}

void drawCaptions(QPainter &p, int dy)
{
    p.setPen(Qt::white);
    p.setFont(ApiLib::DesignFont(QStringLiteral("ＭＳ Ｐゴシック"), 10.5, true));
    p.drawText(QRect(10, dy + kTableTop + 2, 116, kTableMiddle - kTableTop - 2), Qt::AlignCenter,
               QStringLiteral("整理券番号"));
    QFont fare = ApiLib::DesignFont(QStringLiteral("ＭＳ Ｐゴシック"), 15.75, true);
    // The 7 pixels added to the text's left edge below are half of this spacing; change the two
    // together.
    fare.setLetterSpacing(QFont::AbsoluteSpacing, 14);
    p.setFont(fare);
    // Letter spacing adds after the last character too; shift right to stay centred.
    p.drawText(QRect(10 + 7, dy + kTableMiddle + 2, 116, kTableBottom - kTableMiddle - 2),
               Qt::AlignCenter, QStringLiteral("運賃"));
}

void drawTable(QPainter &p, int dy, int cells)
{
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(Qt::NoBrush);
    const int left = columnLine(0);
    const int right = columnLine(cells);
    p.drawLine(left, dy + kTableTop, right, dy + kTableTop);
    p.drawLine(left, dy + kTableMiddle, right, dy + kTableMiddle);
    p.drawLine(left, dy + kTableBottom, right, dy + kTableBottom);
    // Runs up to and including cells, because the last pass draws the table's right border.
    for (int c = 0; c <= cells; ++c)
        p.drawLine(columnLine(c), dy + kTableTop, columnLine(c), dy + kTableBottom);
}

// Printed unlit "888" under each fare cell, in the fare cells' own face; four narrow
// figures for four-digit cells, ending where the three wide ones do.
void drawUnlitCells(QPainter &p, int dy, int fareDigits, int cells)
{
    const int sizeClass = fareDigits == 4 ? DegitFace::narrowClass(2) : 2;
    const DegitFace::Look look{DegitFace::FaceB, sizeClass, true, 0};
    const QString eights(fareDigits == 4 ? 4 : 3, QLatin1Char('8'));
    // The figures are measured so that they can end at the cell's right edge, whatever their
    // number and width.
    const int width = DegitFace::textWidth(eights, look);
    for (int c = 0; c < cells; ++c) {
        const QPointF topLeft(cellX(c) + kCell.width() - width, dy + kCellY - 1);
        DegitFace::drawText(p, look, topLeft, eights, kUnlit);
    }
}

} // namespace

// Out-of-range arguments are brought into range instead of refused: draw(0, 5) gives the picture
// of draw(1, 3).
QImage draw(int rows, int fareDigits)
{
    const Shape shape{std::clamp(rows, 1, BoardSettings::MaxRows), fareDigits == 4 ? 4 : 3};
    QImage image(shape.width(), shape.height(), QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Must come first: a new QImage holds uninitialised pixels, and the bezel's fill covers them
    // all.
    drawBezel(p, shape);
    drawArrow(p, shape.topShift());
    drawStripArea(p, shape.topShift());
    for (int r = 0; r < shape.rows; ++r) {
        drawCaptions(p, r * RowPitch);
        drawTable(p, r * RowPitch, shape.cellsPerRow());
        drawUnlitCells(p, r * RowPitch, shape.fareDigits, shape.cellsPerRow());
    }
    p.end();
    return image;
}

// The arrow moves with the top's shift unless the strip is wide, when it stands at the unit's
// place.
QRect arrowArea(int rows, int fareDigits, bool wideStrip)
{
    const Shape shape{std::clamp(rows, 1, BoardSettings::MaxRows), fareDigits == 4 ? 4 : 3};
    const int dx = wideStrip && shape.topShift() > 0 ? 0 : shape.topShift();
    // The two-pixel margin takes in the outline, whose pen is two wide. The result is always 60 by
    // 56, the size of the "Next" picture that replaces it.
    return kArrow.translated(dx, 0).adjusted(-2, -2, 2, 2);
}

QImage drawNextArrow()
{
    const QRect area = kArrow.adjusted(-2, -2, 2, 2);
    QImage image(area.size(), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // Moves the board's coordinates so that the arrow's corner at (9, 21) lands on (2, 2) of this
    // small picture.
    p.translate(-area.topLeft());
    drawArrow(p, 0, QStringLiteral("Next"));
    p.end();
    return image;
}

QImage nextArrowBuiltIn()
{
    const QResource stored{QString::fromLatin1(NextArrowPath)};
    const QSize size = kArrow.adjusted(-2, -2, 2, 2).size();
    // The length must be exact, here 60 * 56 * 4 = 13440 bytes, because the QImage below reads
    // that many without checking.
    if (stored.isValid() && stored.compressionAlgorithm() == QResource::NoCompression &&
        stored.size() == qint64(size.width()) * size.height() * 4) {
        const QImage view(stored.data(), size.width(), size.height(), size.width() * 4,
                          QImage::Format_RGB32);
        return view.copy();
    }
    return drawNextArrow();
}

int wideStripExtra(int rows, int fareDigits)
{
    const Shape shape{std::clamp(rows, 1, BoardSettings::MaxRows), fareDigits == 4 ? 4 : 3};
    // The strip's left edge stays at 68 and the right one moves out by twice the shift: a shift of
    // 100 would widen it from 436 to 636.
    return 2 * shape.topShift();
}

QImage withWideStrip(QImage picture, int rows, int fareDigits)
{
    const Shape shape{std::clamp(rows, 1, BoardSettings::MaxRows), fareDigits == 4 ? 4 : 3};
    const int dx = shape.topShift();
    // A picture of another size does not have its arrow and strip where this code expects them, so
    // it is returned untouched.
    if (dx == 0 || picture.size() != QSize(shape.width(), shape.height()))
        return picture;
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The top as the unit has it, moved to the middle, goes under the board's black.
    p.fillRect(kArrow.translated(dx, 0).adjusted(-2, -2, 2, 2), Qt::black);
    p.fillRect(kStripArea.translated(dx, 0), Qt::black);
    // Drawn after both fills, since the blacked-out places can overlap the new ones.
    drawArrow(p, 0);
    p.setPen(QColor(0x30, 0x30, 0x30));
    p.setBrush(kStripGrey);
    p.drawRect(QRectF(kStripArea.adjusted(0, 0, 2 * dx, 0)).adjusted(0.5, 0.5, -0.5, -0.5));
    return picture;
}

// Changes the picture in place. A firstLeftOff beyond the last cell does nothing, and one below 1
// counts as 1, which clears every cell.
void leaveOffCells(QImage &picture, int rows, int fareDigits, int firstLeftOff)
{
    const Shape shape{std::clamp(rows, 1, BoardSettings::MaxRows), fareDigits == 4 ? 4 : 3};
    const int perRow = shape.cellsPerRow();
    const int cells = perRow * shape.rows;
    if (firstLeftOff > cells)
        return;
    QPainter p(&picture);
    for (int k = std::max(firstLeftOff, 1); k <= cells; ++k) {
        // With six cells a row, k = 8 gives r = 1 and c = 1, the second cell of the second row.
        const int r = (k - 1) / perRow;
        const int c = (k - 1) % perRow;
        const int dy = r * RowPitch;
        // A row's first cell takes its captions and left line with it; the line right of a
        // cell still in use stays.
        const int left = c == 0 ? kBoard.left() + 1 : columnLine(c) + 1;
        // QRect includes both corner points, so the line on the cell's right and the table's
        // bottom line are painted over too.
        p.fillRect(
            QRect(QPoint(left, dy + kTableTop), QPoint(columnLine(c + 1), dy + kTableBottom)),
            Qt::black);
    }
}

QString resourcePath(int rows, int fareDigits)
{
    // Other shapes carry their numbers in the name, such as panel-2-4.rgb for two rows of four
    // digits. The numbers are used as given, so callers bring them into range first.
    if (rows == 1 && fareDigits == 3)
        return QString::fromLatin1(ResourcePath);
    return QStringLiteral(":/mirasel/panel-%1-%2.rgb").arg(rows).arg(fareDigits);
}

QByteArray storedBytes(const QImage &picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    QByteArray bytes;
    bytes.reserve(qsizetype(rgb.width()) * rgb.height() * 4);
    // Copied line by line to leave out any padding; builtIn() reads the lines back as exactly
    // width * 4 bytes. The pixels keep the machine's own byte order.
    for (int y = 0; y < rgb.height(); ++y)
        bytes.append(reinterpret_cast<const char *>(rgb.constScanLine(y)), rgb.width() * 4);
    return bytes;
}

QImage builtIn(int rows, int fareDigits)
{
    // Done before the path is formed, so that odd arguments still find a stored shape.
    rows = std::clamp(rows, 1, BoardSettings::MaxRows);
    fareDigits = fareDigits == 4 ? 4 : 3;
    const QResource stored{resourcePath(rows, fareDigits)};
    const int height = heightForRows(rows);
    const int width = widthFor(rows, fareDigits);
    const qint64 size = qint64(width) * height * 4;
    // Stored uncompressed, so the pixels are read where they lie.
    if (stored.isValid() && stored.compressionAlgorithm() == QResource::NoCompression &&
        stored.size() == size) {
        const QImage view(stored.data(), width, height, width * 4, QImage::Format_RGB32);
        // The view merely borrows the resource's bytes; the copy owns its pixels, so callers may
        // paint on it.
        return view.copy();
    }
    return draw(rows, fareDigits);
}

} // namespace PanelPicture
