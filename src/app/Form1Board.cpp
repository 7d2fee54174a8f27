// The board seen from outside the window's own surface: its picture, the enlarged view and
// full screen, and the mouse on an enlarged board.
#include "app/Form1.h"

#include "app/BoardScale.h"
#include "app/BoardView.h"
#include "base/ApiLib.h"
#include "settings/mdlIniIoEx.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

namespace {

// The enlarged board and a recording look at the board at most this often.
constexpr qint64 LookIntervalMs = 15;

} // namespace

QImage Form1::boardImage()
{
    const QRect board(QPoint(), boardSize());
    // The window's own surface (the panel picture, kept ready), then its controls in
    // stacking order, each from what it keeps drawn. The rounded outline is the window's,
    // not the board's: the picture keeps its corners.
    if (m_boardBase.size() != board.size())
        setPicture(m_picture);
    QImage image = m_boardBase;
    QPainter p(&image);
    for (QObject *o : children()) {
        auto *child = qobject_cast<QWidget *>(o);
        if (!child || child == m_view || child->isHidden() || child->isWindow() ||
            !child->property("boardOverlay").isNull())
            continue;
        child->render(&p, child->pos(), QRegion(),
                      QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return image;
}

QString Form1::boardSettingsPath()
{
    return BoardSettings::pathBeside(mdlIniIoEx::SettingsFilePath());
}

int Form1::boardFactor() const
{
    return m_view && !m_view->isHidden() ? m_view->factor() : 1;
}

QRect Form1::boardRect() const
{
    const QSize board = boardSize();
    if (m_view && !m_view->isHidden())
        return QRect(m_view->origin(), board * m_view->factor());
    return QRect(QPoint(), board);
}

void Form1::setZoom(int factor)
{
    factor = std::clamp(factor, BoardScale::MinZoom, BoardScale::MaxZoom);
    const bool wasFullScreen = m_fullScreen;
    m_settings->changeBoard([factor](BoardSettings &b) { b.zoom = factor; });
    if (wasFullScreen)
        leaveBoardFullScreen(); // lays out and saves
    else
        applyBoardLayout();
    saveBoardSettings();
}

void Form1::showBoardFullScreen(QScreen *screen)
{
    if (!screen)
        screen = this->screen();
    if (!screen)
        return;
    if (!m_fullScreen)
        m_normalPos = pos();
    if (m_fullScreenOn)
        disconnect(m_fullScreenOn, nullptr, this, nullptr);
    m_fullScreen = true;
    m_fullScreenOn = screen;
    // A screen that changes its size gets the board laid out again; one that goes away
    // takes the board back to its window.
    connect(screen, &QScreen::geometryChanged, this, [this] {
        if (m_fullScreen)
            applyBoardLayout();
    });
    connect(screen, &QObject::destroyed, this, [this] {
        if (m_fullScreen)
            leaveBoardFullScreen();
    });
    m_settings->changeBoard([screen](BoardSettings &b) {
        b.fullScreen = true;
        b.screen = screen->name();
    });
    if (QWindow *w = windowHandle())
        w->setScreen(screen);
    applyBoardLayout();
    setWindowState(windowState() | Qt::WindowFullScreen);
    show();
    raise();
    activateWindow();
    saveBoardSettings();
}

void Form1::leaveBoardFullScreen()
{
    if (!m_fullScreen)
        return;
    m_fullScreen = false;
    m_settings->changeBoard([](BoardSettings &b) { b.fullScreen = false; });
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    applyBoardLayout();
    move(m_normalPos);
    saveBoardSettings();
}

void Form1::setSurroundColour(const QColor &colour)
{
    if (!colour.isValid())
        return;
    m_settings->changeBoard([&colour](BoardSettings &b) { b.surround = colour; });
    if (m_view)
        m_view->setPlacement(m_view->factor(), m_view->origin(), colour);
    saveBoardSettings();
}

void Form1::applyBoardLayout()
{
    const QSize board = boardSize();
    if (!m_fullScreen && boardSettings().zoom <= 1) {
        if (m_view)
            m_view->hide();
        setFixedSize(board);
        applyRoundedRegion();
        return;
    }
    if (!m_view)
        m_view = new BoardView(this);
    if (m_fullScreen) {
        const QScreen *screen = m_fullScreenOn ? m_fullScreenOn.data() : this->screen();
        const QRect area = screen ? screen->geometry() : QRect(QPoint(), board);
        const int factor = BoardScale::fitFactor(board, area.size());
        setFixedSize(area.size());
        setGeometry(area);
        clearMask();
        m_view->setGeometry(QRect(QPoint(), area.size()));
        m_view->setPlacement(
            factor, BoardScale::centred(board, factor, QRect(QPoint(), area.size())).topLeft(),
            boardSettings().surround);
    } else {
        setFixedSize(board * boardSettings().zoom);
        applyRoundedRegion();
        m_view->setGeometry(rect());
        m_view->setPlacement(boardSettings().zoom, QPoint(), boardSettings().surround);
    }
    m_view->show();
    m_view->raise();
    for (QObject *o : children())
        if (auto *w = qobject_cast<QWidget *>(o); w && !w->property("boardOverlay").isNull())
            w->raise();
    // The surface may have missed changes while it was hidden.
    m_lastBoard = boardImage();
    m_view->setBoard(m_lastBoard);
}

bool Form1::event(QEvent *event)
{
    // Every change of a control of the board ends in a repaint request of this window;
    // while the board is shown enlarged (or recorded) that is the moment to look again.
    if (event->type() == QEvent::UpdateRequest &&
        ((m_view && !m_view->isHidden()) || m_observers > 0))
        queueBoardRefresh();
    return QWidget::event(event);
}

void Form1::setBoardObserved(bool observed)
{
    m_observers = std::max(0, m_observers + (observed ? 1 : -1));
}

void Form1::queueBoardRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    // At most one look a frame: the repaint that an enlarged picture itself asks for then
    // falls together with the next change instead of costing a look of its own. A change
    // after a quiet spell is looked at at once.
    const qint64 since = m_sinceLook.isValid() ? m_sinceLook.elapsed() : LookIntervalMs;
    QTimer::singleShot(int(std::max<qint64>(0, LookIntervalMs - since)), Qt::PreciseTimer, this,
                       [this] {
                           m_refreshQueued = false;
                           m_sinceLook.start();
                           refreshBoard();
                       });
}

void Form1::refreshBoard()
{
    const QImage board = boardImage();
    // One comparison tells both whether anything changed and what to enlarge again.
    const QRect changed = BoardScale::changedRect(m_lastBoard, board);
    if (changed.isEmpty())
        return;
    m_lastBoard = board;
    if (m_view && !m_view->isHidden())
        m_view->setBoard(board, changed);
    Q_EMIT boardChanged();
}

void Form1::saveBoardSettings()
{
    // Best effort: a folder that cannot be written keeps the choice for this run only.
    m_settings->saveBoard(boardSettingsPath());
}

QWidget *Form1::boardChildAt(const QPoint &boardPos) const
{
    if (boardPos.x() < 0)
        return nullptr;
    const QObjectList &kids = children();
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        auto *child = qobject_cast<QWidget *>(*it);
        if (!child || child == m_view || child->isHidden() || child->isWindow() ||
            !child->property("boardOverlay").isNull())
            continue;
        if (child->geometry().contains(boardPos)) {
            QWidget *inner = child->childAt(boardPos - child->pos());
            return inner ? inner : child;
        }
    }
    return nullptr;
}

void Form1::forwardMouse(QWidget *child, const QPoint &boardPos, QMouseEvent *event)
{
    const QPointF local = child->mapFrom(this, boardPos);
    QMouseEvent copy(event->type(), local, event->globalPosition(), event->button(),
                     event->buttons(), event->modifiers());
    QCoreApplication::sendEvent(child, &copy);
}

void Form1::boardMousePress(const QPoint &boardPos, QMouseEvent *event)
{
    m_pressTarget = boardChildAt(boardPos);
    if (m_pressTarget) {
        forwardMouse(m_pressTarget, boardPos, event);
        return;
    }
    // The surround and the full-screen board do not move the window.
    if (event->button() == Qt::LeftButton && boardPos.x() >= 0 && !m_fullScreen)
        startDrag(event);
}

void Form1::boardMouseMove(QMouseEvent *event)
{
    if (m_pressTarget) {
        const QPoint boardPos = m_view->toBoard(event->position().toPoint());
        forwardMouse(m_pressTarget, boardPos, event);
        return;
    }
    mouseMoveEvent(event);
}

void Form1::boardMouseRelease(QMouseEvent *event)
{
    if (m_pressTarget) {
        const QPoint boardPos = m_view->toBoard(event->position().toPoint());
        forwardMouse(m_pressTarget, boardPos, event);
        m_pressTarget = nullptr;
        return;
    }
    mouseReleaseEvent(event);
}

void Form1::boardDoubleClick(const QPoint &boardPos, QMouseEvent *event)
{
    if (QWidget *child = boardChildAt(boardPos))
        forwardMouse(child, boardPos, event);
}

void Form1::contextMenuEvent(QContextMenuEvent *event)
{
    popupBoardMenu(event->globalPos());
}

void Form1::keyPressEvent(QKeyEvent *event)
{
    if (m_fullScreen && event->key() == Qt::Key_Escape) {
        leaveBoardFullScreen();
        return;
    }
    QWidget::keyPressEvent(event);
}
