// The board seen from outside the window's own surface: its picture, the enlarged view and
// full screen, and the mouse on an enlarged board.
#include "app/Form1.h"

#include "app/BoardScale.h"
#include "app/BoardView.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "settings/mdlIniIoEx.h"
#include "widgets/ChimeiCtl_DX.h"

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <cstring>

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
        auto *child = boardControl(o);
        if (!child)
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

QScreen *Form1::boardScreen() const
{
    if (m_fullScreen && m_fullScreenOn)
        return m_fullScreenOn;
    if (QScreen *under = QGuiApplication::screenAt(geometry().center()))
        return under;
    return screen();
}

int Form1::largestZoomThatFits(const QScreen *screen) const
{
    if (!screen)
        return BoardScale::MinZoom;
    return std::clamp(BoardScale::fitFactor(boardSize(), screen->availableGeometry().size()),
                      BoardScale::MinZoom, BoardScale::MaxZoom);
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
        leaveBoardFullScreen(); // lays out
    else
        applyBoardLayout();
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
}

void Form1::leaveBoardFullScreen()
{
    if (!m_fullScreen)
        return;
    m_fullScreen = false;
    // Back in its window the board takes its zoom again, or the largest that fits the screen
    // it goes back to (a zoom kept from a larger screen would run off this one's edge).
    QScreen *back = QGuiApplication::screenAt(m_normalPos);
    const int fits = largestZoomThatFits(back ? back : screen());
    m_settings->changeBoard([fits](BoardSettings &b) {
        b.fullScreen = false;
        b.zoom = std::min(b.zoom, fits);
    });
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    applyBoardLayout();
    move(m_normalPos);
}

void Form1::setSurroundColour(const QColor &colour)
{
    if (!colour.isValid())
        return;
    m_settings->changeBoard([&colour](BoardSettings &b) { b.surround = colour; });
    if (m_view)
        m_view->setPlacement(m_view->factor(), m_view->origin(), colour);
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
    m_boardAllDirty = true;
    lookAgain();
    m_view->setBoard(m_lastBoard);
}

bool Form1::event(QEvent *event)
{
    // Every change of a control of the board ends in a repaint request of this window;
    // while the board is shown enlarged, that is the moment to look again: what changed
    // is then painted enlarged in the same repaint. A recording looks for itself, once a
    // frame.
    if (event->type() == QEvent::UpdateRequest && m_view && !m_view->isHidden())
        refreshBoard();
    return QWidget::event(event);
}

void Form1::setBoardObserved(bool observed)
{
    m_observers = std::max(0, m_observers + (observed ? 1 : -1));
    // What was marked while nobody looked is not worth trusting.
    if (observed)
        m_boardAllDirty = true;
}

void Form1::refreshBoard()
{
    const QRect changed = lookAgain();
    if (changed.isEmpty())
        return;
    if (m_view && !m_view->isHidden())
        m_view->setBoard(m_lastBoard, changed);
    Q_EMIT boardChanged();
}

const QImage &Form1::currentBoardImage()
{
    const QRect changed = lookAgain();
    if (!changed.isEmpty() && m_view && !m_view->isHidden())
        m_view->setBoard(m_lastBoard, changed);
    return m_lastBoard;
}

QRect Form1::lookAgain()
{
    // Now and then the whole board is drawn again, so that a change no control told of
    // shows within a second all the same.
    constexpr qint64 WholeLookMs = 1000;
    const QSize size = boardSize();
    if (m_boardAllDirty || m_lastBoard.size() != size || !m_sinceWholeLook.isValid() ||
        m_sinceWholeLook.elapsed() >= WholeLookMs) {
        m_boardAllDirty = false;
        m_boardDirty = QRect();
        m_sinceWholeLook.start();
        // The scrolling strip, the change of every frame, may be taken straight from its
        // retained picture (it paints every pixel of its own) while no other control
        // stands over it; that holds until a control moves, shows or hides, which makes
        // the next look a whole one.
        const QRect strip = ChimeiCtl->geometry();
        m_stripAlone = !ChimeiCtl->isHidden();
        for (QObject *o : children()) {
            const QWidget *child = boardControl(o);
            if (m_stripAlone && child && child != ChimeiCtl && child->geometry().intersects(strip))
                m_stripAlone = false;
        }
        const QImage board = boardImage();
        const QRect changed = BoardScale::changedRect(m_lastBoard, board);
        m_lastBoard = board;
        return changed;
    }
    const QRect rect = m_boardDirty & QRect(QPoint(), size);
    m_boardDirty = QRect();
    if (rect.isEmpty())
        return {};
    const QRect strip = ChimeiCtl->geometry();
    const bool stripAlone = m_stripAlone && strip.contains(rect);
    const QImage part = stripAlone ? QImage() : composeBoard(rect);
    const QImage &from = stripAlone ? ChimeiCtl->viewPicture() : part;
    const QPoint origin = stripAlone ? rect.topLeft() - strip.topLeft() : QPoint();
    // Only the rows that differ are written into the last look: a picture still shared
    // (a frame on its way to a recording) is copied once, not the board each time.
    const qsizetype rowBytes = qsizetype(rect.width()) * qsizetype(sizeof(QRgb));
    QRect changed;
    for (int y = 0; y < rect.height(); ++y) {
        const auto *fresh =
            reinterpret_cast<const QRgb *>(from.constScanLine(origin.y() + y)) + origin.x();
        const auto *old =
            reinterpret_cast<const QRgb *>(m_lastBoard.constScanLine(rect.top() + y)) + rect.left();
        if (std::memcmp(fresh, old, std::size_t(rowBytes)) == 0)
            continue;
        int l = 0;
        while (fresh[l] == old[l])
            ++l;
        int r = rect.width() - 1;
        while (fresh[r] == old[r])
            --r;
        changed |= QRect(rect.left() + l, rect.top() + y, r - l + 1, 1);
        std::memcpy(reinterpret_cast<QRgb *>(m_lastBoard.scanLine(rect.top() + y)) + rect.left(),
                    fresh, std::size_t(rowBytes));
    }
    return changed;
}

QImage Form1::composeBoard(const QRect &rect)
{
    // As boardImage() draws the board, within rect only; the strip, which changes every
    // frame while it scrolls, straight from its retained picture.
    QImage part(rect.size(), QImage::Format_RGB32);
    QPainter p(&part);
    p.drawImage(QPoint(), m_boardBase, rect);
    for (QObject *o : children()) {
        QWidget *child = boardControl(o);
        if (!child || !child->geometry().intersects(rect))
            continue;
        const QPoint at = child->pos() - rect.topLeft();
        if (child == ChimeiCtl)
            p.drawImage(at, ChimeiCtl->viewPicture());
        else
            child->render(&p, at, QRegion(), QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return part;
}

void Form1::saveBoardSettings()
{
    // A folder that cannot be written keeps the choice for this run only; a write that
    // failed (a full disk) is said, and the old file stays.
    SafeWrite::Error error;
    if (!m_settings->saveBoard(boardSettingsPath(), &error) && error && !error.folderRefused())
        ApiLib::MsgBox(this, error.message(), ApiLib::vbExclamation);
}

QWidget *Form1::boardControl(QObject *o) const
{
    // A shown control of the board itself: not the enlarged view, a window of its own or a
    // mark laid over the board (such as the recording's).
    auto *child = qobject_cast<QWidget *>(o);
    if (!child || child == m_view || child->isHidden() || child->isWindow() ||
        !child->property("boardOverlay").isNull())
        return nullptr;
    return child;
}

QWidget *Form1::boardChildAt(const QPoint &boardPos) const
{
    if (boardPos.x() < 0)
        return nullptr;
    const QObjectList &kids = children();
    for (auto it = kids.crbegin(); it != kids.crend(); ++it) {
        QWidget *child = boardControl(*it);
        if (!child)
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
