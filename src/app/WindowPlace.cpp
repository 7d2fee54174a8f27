#include "app/WindowPlace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <limits>

namespace WindowPlace {

namespace {

qint64 area(const QRect &r)
{
    return r.isEmpty() ? 0 : qint64(r.width()) * r.height();
}

qint64 distanceSquared(const QRect &r, const QPoint &p)
{
    const qint64 dx =
        p.x() < r.left() ? r.left() - p.x() : (p.x() > r.right() ? p.x() - r.right() : 0);
    const qint64 dy =
        p.y() < r.top() ? r.top() - p.y() : (p.y() > r.bottom() ? p.y() - r.bottom() : 0);
    return dx * dx + dy * dy;
}

} // namespace

QPoint onScreen(const QRect &frame, const QList<QRect> &screens)
{
    if (screens.isEmpty() || frame.isEmpty())
        return frame.topLeft();
    // Screens do not overlap, so the parts on each add up.
    qint64 shown = 0;
    for (const QRect &s : screens)
        shown += area(s.intersected(frame));
    if (2 * shown >= area(frame))
        return frame.topLeft();

    const QPoint centre = frame.center();
    const QRect *nearest = &screens.front();
    qint64 best = std::numeric_limits<qint64>::max();
    for (const QRect &s : screens) {
        const qint64 d = distanceSquared(s, centre);
        if (d < best) {
            best = d;
            nearest = &s;
        }
    }
    // Moved in as little as it takes; a window larger than the screen keeps its top-left
    // corner on it, where its title bar and first controls are.
    const QRect &s = *nearest;
    const int x = std::max(s.left(), std::min(frame.left(), s.right() + 1 - frame.width()));
    const int y = std::max(s.top(), std::min(frame.top(), s.bottom() + 1 - frame.height()));
    return {x, y};
}

QList<QRect> availableAreas()
{
    QList<QRect> areas;
    const auto screens = QGuiApplication::screens();
    for (const QScreen *s : screens)
        areas << s->availableGeometry();
    return areas;
}

bool framedOnScreen(const QWindow &window, const QEvent &event)
{
    return (event.type() == QEvent::Expose || event.type() == QEvent::Move) && window.isExposed() &&
           !window.frameMargins().isNull();
}

} // namespace WindowPlace
