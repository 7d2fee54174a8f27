#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

// Where a window goes at start when its stored place would leave it mostly off the
// screens: a window that shows less than half of itself on the screens' available areas
// is moved onto the screen its centre is nearest to, as little as it takes; a window at
// least half on a screen stays exactly where it was stored.
namespace WindowPlace {

// frame: the window's outer rectangle at its stored place. screens: the available areas
// of the screens (empty: nothing is known, the place is kept).
QPoint onScreen(const QRect &frame, const QList<QRect> &screens);

// The available areas of the screens now attached.
QList<QRect> availableAreas();

} // namespace WindowPlace
