#pragma once

#include <QImage>

// The built-in panel picture of the display window.
namespace PanelPicture {

constexpr int Width = 532;
constexpr int Height = 189;

// Light grey bezel around a black board: the white outlined "次は" arrow, the grey
// stop-name area, the 整理券番号 / 運賃 caption block and six columns with white
// separators, each showing an unlit 888.
QImage draw();

// The picture stored with the program: draw()'s picture, made once when the program is
// built (by the mirasel-panel-picture tool) and kept as raw pixels among its resources,
// so that starting loads no font for it. A build without the resource draws it.
QImage builtIn();

// The stored form: Format_RGB32 pixels, Width × Height, rows without padding.
QByteArray storedBytes(const QImage &picture);
inline const char *const ResourcePath = ":/mirasel/panel.rgb";

} // namespace PanelPicture
