#pragma once

#include <QImage>
#include <QString>

// The built-in panel picture of the display window, for every shape of board: one to three
// rows of fare cells of three or four digits, six a row (ten on a wide board of four
// digits).
namespace PanelPicture {

constexpr int Width = 532;
constexpr int Height = 189;
// Each further row of cells adds this many pixels below.
constexpr int RowPitch = 59;
// Each cell of a row past the unit's six adds this many pixels to the right.
constexpr int CellPitch = 63;

constexpr int heightForRows(int rows)
{
    return Height + (rows - 1) * RowPitch;
}
int widthFor(int rows, int fareDigits);

// Light grey bezel around a black board: the white outlined "次は" arrow, the grey
// stop-name area, and for each row of cells the 整理券番号 / 運賃 caption block and the
// columns with white separators, each showing an unlit 888 (8888 for four digits).
QImage draw(int rows = 1, int fareDigits = 3);

// The picture stored with the program: draw()'s picture, made once when the program is
// built (by the mirasel-panel-picture tool) and kept as raw pixels among its resources,
// so that starting loads no font for it. A build without the resource draws it.
QImage builtIn(int rows = 1, int fareDigits = 3);

// The stored form: Format_RGB32 pixels, width × height, rows without padding.
QByteArray storedBytes(const QImage &picture);
inline const char *const ResourcePath = ":/mirasel/panel.rgb";
// The resource of a shape; the board as built is ResourcePath.
QString resourcePath(int rows, int fareDigits);

} // namespace PanelPicture
