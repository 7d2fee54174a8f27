#pragma once

#include <QList>
#include <QPoint>
#include <QRect>

class QEvent;
class QWindow;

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

// True at the first expose or move of a window that shows it on screen with its frame
// known. A window manager frames a window only after it is mapped, and the frame's size
// may reach the program after the first expose: until then a move takes the frame's place
// for the client area's. Without a window manager there is no frame, and it never holds.
bool framedOnScreen(const QWindow &window, const QEvent &event);

} // namespace WindowPlace
