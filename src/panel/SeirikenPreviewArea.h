#pragma once

#include "base/ApiLib.h"

#include <QSize>

// Where the ticket preview stands on the control panel, in twips as designed. The panel
// places its controls by these numbers and the plugin checker warns by them, so a ticket
// that the panel cannot show whole is told to its author.
namespace SeirikenPreviewArea {

constexpr int Left = 5415;
constexpr int Top = 390;
// The panel's outer width with the preview folded out and in, and its frame.
constexpr int PanelOpenWidth = 9000;
constexpr int PanelClosedWidth = 5385;
constexpr int PanelFrameWidth = 90;
// The company list below the preview covers what is drawn lower.
constexpr int CompanyListLeft = 5430;
constexpr int CompanyListTop = 2160;

// The part of the preview that shows, in pixels: from its corner to the panel's right
// edge and down to the company list.
constexpr QSize visibleSize()
{
    return QSize(ApiLib::twipsToPx(PanelOpenWidth - PanelFrameWidth) - ApiLib::twipsToPx(Left),
                 ApiLib::twipsToPx(CompanyListTop) - ApiLib::twipsToPx(Top));
}
static_assert(visibleSize() == QSize(233, 118));

} // namespace SeirikenPreviewArea
