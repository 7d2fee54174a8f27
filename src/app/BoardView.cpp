#include "app/BoardView.h"

#include "app/BoardScale.h"
#include "app/Form1.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

BoardView::BoardView(Form1 *display)
    : QWidget(display)
    , m_display(display)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setObjectName(QStringLiteral("BoardView"));
}

void BoardView::setPlacement(int factor, const QPoint &origin, const QColor &surround)
{
    const bool rescale = factor != m_factor;
    m_factor = factor;
    m_origin = origin;
    m_surround = surround;
    if (rescale && !m_board.isNull())
        m_scaled = BoardScale::scaleNearest(m_board, m_factor);
    placeCorners();
    update();
}

void BoardView::placeCorners()
{
    const QRect board(m_origin, m_board.size() * m_factor);
    m_corners =
        QRegion(board) - BoardScale::roundedOutline(m_board.size(), m_factor).translated(m_origin);
}

void BoardView::setBoard(const QImage &board)
{
    if (m_scaled.isNull() || board.size() != m_board.size() ||
        m_scaled.size() != board.size() * m_factor) {
        m_board = board;
        m_scaled = BoardScale::scaleNearest(board, m_factor);
        placeCorners();
        update();
        return;
    }
    setBoard(board, BoardScale::changedRect(m_board, board));
}

void BoardView::setBoard(const QImage &board, const QRect &changed)
{
    if (m_scaled.isNull() || board.size() != m_board.size() ||
        m_scaled.size() != board.size() * m_factor) {
        setBoard(board);
        return;
    }
    if (changed.isEmpty())
        return;
    m_board = board;
    BoardScale::scaleNearestInto(m_board, changed, m_factor, m_scaled);
    update(QRect(m_origin + changed.topLeft() * m_factor, changed.size() * m_factor));
}

QPoint BoardView::toBoard(const QPoint &p) const
{
    const QPoint q = p - m_origin;
    if (q.x() < 0 || q.y() < 0 || q.x() >= m_board.width() * m_factor ||
        q.y() >= m_board.height() * m_factor)
        return QPoint(-1, -1);
    return QPoint(q.x() / m_factor, q.y() / m_factor);
}

void BoardView::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    const QRect board(m_origin, m_scaled.size());
    const QRegion surround = QRegion(event->rect()) - board;
    for (const QRect &r : surround)
        p.fillRect(r, m_surround);
    const QRect part = event->rect() & board;
    if (!part.isEmpty())
        p.drawImage(part.topLeft(), m_scaled, part.translated(-m_origin));
    for (const QRect &r : m_corners & event->rect())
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
