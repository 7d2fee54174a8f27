#pragma once

#include <QImage>

// The built-in panel picture of the display window.
namespace PanelPicture {

constexpr int Width = 532;
constexpr int Height = 189;

// Light grey bezel around a black board: the white outlined "次は" arrow, the grey
// stop-name area, the 整理券番号 / 運賃 caption block and six columns with white
// separators, each showing an unlit 888.
QImage builtIn();

} // namespace PanelPicture
