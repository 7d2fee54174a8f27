#pragma once

#include "app/Form1Layout.h"
#include "base/ApiLib.h"

#include <QImage>
#include <QString>

// The built-in panel picture of the display window, for every shape of board: one to three
// rows of fare cells of three or four digits, six a row (ten on a wide board of four
// digits).
namespace PanelPicture {

// The board's designed layout in pixels: the unit's size, a further row of cells below, a
// further cell of a row to the right.
constexpr int Width = ApiLib::twipsToPx(Form1Layout::kWidth);
constexpr int Height = ApiLib::twipsToPx(Form1Layout::kHeight);
constexpr int RowPitch = ApiLib::twipsToPx(Form1Layout::kRowPitch);
constexpr int CellPitch = ApiLib::twipsToPx(Form1Layout::kCellPitch);
static_assert(Width == 532 && Height == 189 && RowPitch == 59 && CellPitch == 63);

constexpr int heightForRows(int rows)
{
    return ApiLib::twipsToPx(Form1Layout::heightForRows(rows));
}
constexpr int widthFor(int rows, int fareDigits)
{
    return ApiLib::twipsToPx(Form1Layout::widthForCells(
        BoardSettings::cellsPerRow(std::clamp(rows, 1, BoardSettings::MaxRows), fareDigits)));
}

// Light grey bezel around a black board: the white outlined "次は" arrow, the grey
// stop-name area, and for each row of cells the 整理券番号 / 運賃 caption block and the
// columns with white separators, each showing an unlit 888 (8888 for four digits).
QImage draw(int rows = 1, int fareDigits = 3);

// The picture stored with the program: draw()'s picture, made once when the program is
// built (by the mirasel-panel-picture tool) and kept as raw pixels among its resources,
// so that starting loads no font for it. A build without the resource draws it.
QImage builtIn(int rows = 1, int fareDigits = 3);

// The picture of a wide board whose stop-name strip widens with it: the arrow back at the
// unit's place on the left and the strip's area as wide as the strip. Other shapes keep
// the picture as it is.
QImage withWideStrip(QImage picture, int rows, int fareDigits);
// The strip's area on that picture: x grows by twice the shift of the top.
int wideStripExtra(int rows, int fareDigits);

// The board's cells from firstLeftOff (1-based, counted row by row) on left off the
// picture: their columns painted over with the board's black, and a row left off whole
// loses its captions too.
void leaveOffCells(QImage &picture, int rows, int fareDigits, int firstLeftOff);

// The "次は" arrow with its surround, where it stands on the built-in picture of a shape, and
// the same arrow saying "Next" (drawn when the program is built, like the pictures), shown
// there while the strip shows a stop's English name.
QRect arrowArea(int rows, int fareDigits, bool wideStrip);
QImage drawNextArrow();
QImage nextArrowBuiltIn();
inline const char *const NextArrowPath = ":/mirasel/next-arrow.rgb";

// The stored form: Format_RGB32 pixels, width × height, rows without padding.
QByteArray storedBytes(const QImage &picture);
inline const char *const ResourcePath = ":/mirasel/panel.rgb";
// The resource of a shape; the board as built is ResourcePath.
QString resourcePath(int rows, int fareDigits);

} // namespace PanelPicture
