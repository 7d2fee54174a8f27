/*
 * Paints the display window's ×1 board enlarged by a whole factor and hands mouse input back to
 * that window. Placement and board size are kept here and decide the corner region and what is
 * repainted; the picture itself is fetched from the display window at each paint. Presses and
 * double clicks are turned into board coordinates first, while moves and releases go on as they
 * came.
 */
#include "app/BoardView.h"

#include "app/BoardScale.h"
#include "app/Form1.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>

BoardView::BoardView(Form1 *display)
    : QWidget(display)
    , m_display(display)
{
    // Qt does not clear the background then, so paintEvent must cover every pixel of its region.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("BoardView"));
}

void BoardView::setPlacement(int factor, const QPoint &origin, const QColor &surround)
{
    m_factor = factor;
    m_origin = origin;
    m_surround = surround;
    placeCorners();
    update();
}

// Depends on origin, factor and board size, so it has to run after a change to one of them. At
// factor 3 each corner is a 3 × 3 square.
void BoardView::placeCorners()
{
    const QRect board(m_origin, m_boardSize * m_factor);
    m_corners =
        QRegion(board) - BoardScale::roundedOutline(m_boardSize, m_factor).translated(m_origin);
}

void BoardView::setBoard(const QImage &board)
{
    m_boardSize = board.size();
    placeCorners();
    update();
}

// changed is in ×1 coordinates: with origin (100, 50) and factor 3, a 5 × 2 change at (10, 4)
// repaints 15 × 6 pixels at (130, 62).
void BoardView::setBoard(const QImage &board, const QRect &changed)
{
    if (board.size() != m_boardSize) {
        setBoard(board);
        return;
    }
    if (!changed.isEmpty())
        update(QRect(m_origin + changed.topLeft() * m_factor, changed.size() * m_factor));
}

QPoint BoardView::toBoard(const QPoint &p) const
{
    const QPoint q = p - m_origin;
    // Tested before dividing, because integer division rounds towards zero: at factor 3, -1 / 3
    // would count as column 0.
    if (q.x() < 0 || q.y() < 0 || q.x() >= m_boardSize.width() * m_factor ||
        q.y() >= m_boardSize.height() * m_factor)
        return QPoint(-1, -1);
    return QPoint(q.x() / m_factor, q.y() / m_factor);
}

void BoardView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect board(m_origin, m_boardSize * m_factor);
    for (const QRect &r : event->region() - board)
        p.fillRect(r, m_surround);
    const QImage &source = m_display->lastBoardImage();
    // The enlarged board is written straight into the window's backing store, each pixel
    // once, as a bare repaint of the area would copy it: no enlarged copy of the board is
    // kept and copied again. Any other device (a grab, a scaled screen) gets it through
    // the painter.
    auto *device = p.paintEngine() ? p.paintEngine()->paintDevice() : nullptr;
    auto *store =
        device && device->devType() == QInternal::Image ? static_cast<QImage *>(device) : nullptr;
    const QTransform &toDevice = p.deviceTransform();
    // Writing pixels directly bypasses the painter's transform, so only a plain shift is allowed,
    // which offset then adds by hand.
    const bool direct = store && source.format() == QImage::Format_RGB32 &&
                        store->devicePixelRatio() == 1.0 &&
                        toDevice.type() <= QTransform::TxTranslate &&
                        (store->format() == QImage::Format_RGB32 ||
                         store->format() == QImage::Format_ARGB32_Premultiplied) &&
                        source.size() == m_boardSize;
    const QPoint offset(qRound(toDevice.dx()), qRound(toDevice.dy()));
    for (const QRect &r : event->region() & board) {
        if (direct) {
            BoardScale::scaleNearestTo(source, m_factor, r.translated(-m_origin), *store,
                                       r.topLeft() + offset);
        } else {
            p.save();
            // The whole board is drawn each time; the clip limits it to r, and restore() lifts it
            // for the next rectangle.
            p.setClipRect(r);
            p.drawImage(board, source);
            p.restore();
        }
    }
    // Comes last, since the board's square corners have just been painted here.
    for (const QRect &r : m_corners & event->region())
        p.fillRect(r, m_surround);
}

void BoardView::mousePressEvent(QMouseEvent *event)
{
    m_display->boardMousePress(toBoard(event->position().toPoint()), event);
}

void BoardView::mouseMoveEvent(QMouseEvent *event)
{
    m_display->boardMouseMove(event);
}

void BoardView::mouseReleaseEvent(QMouseEvent *event)
{
    m_display->boardMouseRelease(event);
}

void BoardView::mouseDoubleClickEvent(QMouseEvent *event)
{
    m_display->boardDoubleClick(toBoard(event->position().toPoint()), event);
}

void BoardView::contextMenuEvent(QContextMenuEvent *event)
{
    m_display->popupBoardMenu(event->globalPos());
}
