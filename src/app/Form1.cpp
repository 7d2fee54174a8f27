#include "app/Form1.h"

#include "app/BoardRecorder.h"
#include "app/BoardScale.h"
#include "app/BoardView.h"
#include "app/PanelPicture.h"
#include "app/WindowPlace.h"
#include "app/mdlPanel.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "ticket/Zelk4ResDialogs.h"
#include "widgets/ChimeiCtl_DX.h"
#include "widgets/M_Degit.h"
#include "widgets/PropertyBag.h"

#include <QActionGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStandardPaths>
#include <QTime>
#include <QTimer>
#include <QWindow>

namespace {

using ApiLib::twipsRect;
using ApiLib::twipsToPx;

// The designed layout of the board, in twips.
constexpr int kWidth = 7980;
constexpr int kHeight = 2835;
constexpr std::array<int, 7> kDegitX{2100, 1995, 2925, 3870, 4830, 5775, 6720};
constexpr std::array<int, 7> kLabelX{1185, 2040, 2955, 3915, 4860, 5805, 6765};
// The enlarged board and a recording look at the board at most this often.
constexpr qint64 LookIntervalMs = 15;

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form1"));
    setFixedSize(twipsToPx(kWidth), twipsToPx(kHeight));
    setAttribute(Qt::WA_OpaquePaintEvent);

    ChimeiCtl = new ChimeiCtl_DX(this);
    ChimeiCtl->setObjectName(QStringLiteral("ChimeiCtl"));
    ChimeiCtl->setGeometry(twipsRect(1050, 285, 6480, 840));
    PropertyBag strip;
    strip.set(QStringLiteral("BackColor"), 0x404040u);
    strip.set(QStringLiteral("ForeColor"), 0x80C0FFu);
    ChimeiCtl->ReadProperties(strip);
    ChimeiCtl->setAccessibleName(QStringLiteral("停留所名"));

    PropertyBag fareCell;
    fareCell.set(QStringLiteral("keta"), 3);
    fareCell.set(QStringLiteral("degitsize"), 2);
    fareCell.set(QStringLiteral("degitstyle"), 1);
    for (int i = 0; i <= 6; ++i) {
        Degit[i] = new M_Degit(this);
        Degit[i]->setObjectName(QStringLiteral("Degit(%1)").arg(i));
        if (i == 0) {
            Degit[i]->setGeometry(twipsRect(kDegitX[i], 30, 780, 300));
            Degit[i]->hide();
        } else {
            Degit[i]->setGeometry(twipsRect(kDegitX[i], 1935, 855, 435));
            Degit[i]->ReadProperties(fareCell);
            Degit[i]->setAccessibleName(QStringLiteral("運賃 %1").arg(i));
        }
        connect(Degit[i], &M_Degit::DblClick, this, [this, i] { Degit_DblClick(i); });
    }

    PropertyBag clockCell;
    clockCell.set(QStringLiteral("keta"), 2);
    for (int i = 0; i < 2; ++i) {
        TimeDegit[i] = new M_Degit(this);
        TimeDegit[i]->setObjectName(QStringLiteral("TimeDegit(%1)").arg(i));
        TimeDegit[i]->setGeometry(twipsRect(i == 0 ? 5445 : 5850, 30, 390, 300));
        TimeDegit[i]->ReadProperties(clockCell);
        TimeDegit[i]->hide();
    }

    const QFont labelFont = ApiLib::DesignFont(QStringLiteral("ＭＳ Ｐゴシック"), 14.25, true);
    for (int i = 0; i <= 6; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblSeiriNum(%1)").arg(i));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(labelFont);
        label->setStyleSheet(QStringLiteral("QLabel { color: white; background: transparent; }"));
        label->setGeometry(i == 0 ? twipsRect(kLabelX[i], 45, 780, 240)
                                  : twipsRect(kLabelX[i], 1620, 780, 240));
        if (i == 0)
            label->hide();
        lblSeiriNum[i] = label;
    }

    imgRes[0] = PanelPicture::builtIn();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);
}

Form1::~Form1()
{
    // A recording still running is finished before the board goes.
    m_recorder.reset();
}

void Form1::startUp()
{
    m_option = std::make_unique<frmOption>();
    m_ctl = std::make_unique<frmCtl>(this, m_option.get());
    m_option->attach(this, m_ctl.get());

    mdlPanel::ClearFare(*this);
    mdlPanel::InitPanel(*this, *m_option);

    m_ctl->Form_Load();
    m_ctl->show();
    m_ctl->raise();

    move(0, 0);
    show();
    placeControlPanelInCorner();
    // A window manager frames the panel only once it is mapped, so the frame is not known
    // yet: at its first expose, a panel still where it was put goes into the corner again,
    // frame and all. A panel that the settings have moved stays where they put it.
    if (QWindow *window = m_ctl->windowHandle()) {
        m_ctlCorner = window->geometry().topLeft();
        window->installEventFilter(this);
    }
    applyRoundedRegion();
    update();
    mdlIniIoEx::LoadSettings(*this);

    // The board's own settings, after the window has its saved place.
    m_board = BoardSettings::load(boardSettingsPath());
    if (m_board.fullScreen) {
        QScreen *on = nullptr;
        for (QScreen *s : QGuiApplication::screens())
            if (s->name() == m_board.screen)
                on = s;
        showBoardFullScreen(on ? on : QGuiApplication::primaryScreen());
    } else {
        applyBoardLayout();
    }
}

void Form1::placeControlPanelInCorner()
{
    if (QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        const QSize outer = m_ctl->frameGeometry().size();
        m_ctl->move(area.right() + 1 - outer.width(), area.bottom() + 1 - outer.height());
    }
}

bool Form1::eventFilter(QObject *watched, QEvent *event)
{
    if (QWindow *window = m_ctl ? m_ctl->windowHandle() : nullptr;
        window && watched == window && WindowPlace::framedOnScreen(*window, *event)) {
        watched->removeEventFilter(this);
        // The widget learns the frame only at its next move and would still take a place
        // for the client area's: the client area is placed inside the frame as it is now.
        QScreen *screen = this->screen();
        if (screen && window->geometry().topLeft() == m_ctlCorner) {
            const QRect area = screen->availableGeometry();
            const QMargins frame = window->frameMargins();
            const QRect outer = window->frameGeometry();
            m_ctl->setGeometry(QRect(QPoint(area.right() + 1 - outer.width() + frame.left(),
                                            area.bottom() + 1 - outer.height() + frame.top()),
                                     m_ctl->size()));
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Form1::applyRoundedRegion()
{
    // A rounded rectangle over the client area with a 3 × 3 corner ellipse: at this size
    // the ellipse takes exactly the corner pixel off each corner. Enlarged, each pixel of
    // that outline grows with the board.
    setMask(BoardScale::roundedOutline(QSize(twipsToPx(kWidth), twipsToPx(kHeight)),
                                       m_fullScreen ? 1 : m_board.zoom));
}

void Form1::DeleteRgn() {}

QStringList Form1::fareTexts() const
{
    QStringList out;
    for (int i = 1; i <= 6; ++i)
        out << Degit[std::size_t(i)]->shownText();
    return out;
}

QStringList Form1::ticketTexts() const
{
    QStringList out;
    for (int i = 1; i <= 6; ++i)
        out << lblSeiriNum[std::size_t(i)]->text();
    return out;
}

void Form1::setPicture(const QImage &picture)
{
    m_picture = picture;
    // The board picture starts from this, as the window's own painting would draw it:
    // grey where the picture does not reach.
    const QSize board(twipsToPx(kWidth), twipsToPx(kHeight));
    m_boardBase = QImage(board, QImage::Format_RGB32);
    m_boardBase.fill(QColor(0x80, 0x80, 0x80));
    QPainter p(&m_boardBase);
    p.drawImage(0, 0, m_picture);
    p.end();
    update();
}

void Form1::GetFormInfo(qint32 &displayLeft, qint32 &displayTop) const
{
    // Full screen is a passing state: the file keeps where the window stands without it.
    const QPoint at = m_fullScreen ? m_normalPos : pos();
    displayLeft = ApiLib::pxToTwips(at.x());
    displayTop = ApiLib::pxToTwips(at.y());
}

void Form1::SetFormInfo(qint32 displayLeft, qint32 displayTop)
{
    const QPoint stored(ApiLib::twipsToPxRounded(displayLeft),
                        ApiLib::twipsToPxRounded(displayTop));
    // A place that would leave the board mostly off the screens (a screen since removed or
    // made smaller) is brought onto one.
    const QPoint at =
        WindowPlace::onScreen(QRect(stored, frameGeometry().size()), WindowPlace::availableAreas());
    if (m_fullScreen)
        m_normalPos = at;
    else
        move(at);
}

void Form1::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // A picture smaller than the window leaves the rest grey; a larger one is cut off.
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    p.drawImage(0, 0, m_picture);
}

void Form1::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || childAt(event->position().toPoint())) {
        QWidget::mousePressEvent(event);
        return;
    }
    startDrag(event);
}

void Form1::startDrag(QMouseEvent *event)
{
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void Form1::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    else
        QWidget::mouseMoveEvent(event);
}

void Form1::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

void Form1::Timer1_Timer()
{
    const QString now = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    TimeDegit[0]->setValue(now.mid(0, 2).toDouble());
    TimeDegit[1]->setValue(now.mid(3, 2).toDouble());
}

void Form1::Degit_DblClick(int index)
{
    M_Degit *cell = Degit[index];
    if (!cell->UserSet())
        return;
    if (m_ctl)
        m_ctl->setEnabled(false);
    if (cell->ShowSetDlg() == 1) {
        const qint16 zeroMode = cell->ZeroMode();
        const qint16 shift = cell->Shift();
        const qint16 fillZero = cell->FillZero();
        for (int i = 1; i <= 6; ++i) {
            const QVariant value = Degit[i]->Value();
            Degit[i]->setShift(shift);
            Degit[i]->setFillZero(fillZero);
            Degit[i]->setZeroMode(zeroMode);
            Degit[i]->setValue(value);
        }
    }
    if (m_ctl)
        m_ctl->setEnabled(true);
}

QImage Form1::boardImage()
{
    const QRect board(0, 0, twipsToPx(kWidth), twipsToPx(kHeight));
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
    const QSize board(twipsToPx(kWidth), twipsToPx(kHeight));
    if (m_view && !m_view->isHidden())
        return QRect(m_view->origin(), board * m_view->factor());
    return QRect(QPoint(), board);
}

void Form1::setZoom(int factor)
{
    factor = std::clamp(factor, BoardScale::MinZoom, BoardScale::MaxZoom);
    const bool wasFullScreen = m_fullScreen;
    m_board.zoom = factor;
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
    m_board.fullScreen = true;
    m_board.screen = screen->name();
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
    m_board.fullScreen = false;
    setWindowState(windowState() & ~Qt::WindowFullScreen);
    applyBoardLayout();
    move(m_normalPos);
    saveBoardSettings();
}

void Form1::setSurroundColour(const QColor &colour)
{
    if (!colour.isValid())
        return;
    m_board.surround = colour;
    if (m_view)
        m_view->setPlacement(m_view->factor(), m_view->origin(), colour);
    saveBoardSettings();
}

void Form1::applyBoardLayout()
{
    const QSize board(twipsToPx(kWidth), twipsToPx(kHeight));
    if (!m_fullScreen && m_board.zoom <= 1) {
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
            m_board.surround);
    } else {
        setFixedSize(board * m_board.zoom);
        applyRoundedRegion();
        m_view->setGeometry(rect());
        m_view->setPlacement(m_board.zoom, QPoint(), m_board.surround);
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
    m_board.save(boardSettingsPath());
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

void Form1::popupBoardMenu(const QPoint &globalPos)
{
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillBoardMenu(menu);
    menu->popup(globalPos);
}

void Form1::fillBoardMenu(QMenu *menu)
{
    QMenu *zoomMenu = menu->addMenu(QStringLiteral("表示倍率"));
    auto *zoomGroup = new QActionGroup(zoomMenu);
    for (int f = BoardScale::MinZoom; f <= BoardScale::MaxZoom; ++f) {
        QAction *a = zoomMenu->addAction(QStringLiteral("×%1").arg(f));
        a->setObjectName(QStringLiteral("zoom%1").arg(f));
        a->setCheckable(true);
        a->setChecked(!m_fullScreen && m_board.zoom == f);
        zoomGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, f] { setZoom(f); });
    }

    QMenu *screenMenu = menu->addMenu(QStringLiteral("全画面表示"));
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (int i = 0; i < screens.size(); ++i) {
        QScreen *screen = screens[i];
        const QSize size = screen->geometry().size();
        QAction *a = screenMenu->addAction(QStringLiteral("画面%1：%2（%3×%4）")
                                               .arg(i + 1)
                                               .arg(screen->name())
                                               .arg(size.width())
                                               .arg(size.height()));
        a->setObjectName(QStringLiteral("fullScreen%1").arg(i + 1));
        a->setCheckable(true);
        a->setChecked(m_fullScreen && m_fullScreenOn == screen);
        QPointer<QScreen> target(screen);
        connect(a, &QAction::triggered, this, [this, target] {
            if (target)
                showBoardFullScreen(target);
        });
    }
    screenMenu->addSeparator();
    QAction *leave = screenMenu->addAction(QStringLiteral("全画面表示を終了\tEsc"));
    leave->setObjectName(QStringLiteral("leaveFullScreen"));
    leave->setEnabled(m_fullScreen);
    connect(leave, &QAction::triggered, this, &Form1::leaveBoardFullScreen);

    QMenu *surround = menu->addMenu(QStringLiteral("全画面の周囲の色"));
    const std::array<std::pair<QString, QColor>, 3> presets{{
        {QStringLiteral("グリーン（クロマキー）"), QColor(0x00, 0xB1, 0x40)},
        {QStringLiteral("ブルー（クロマキー）"), QColor(0x00, 0x47, 0xBB)},
        {QStringLiteral("黒"), QColor(Qt::black)},
    }};
    for (const auto &[name, colour] : presets) {
        QAction *a = surround->addAction(name);
        a->setCheckable(true);
        a->setChecked(m_board.surround == colour);
        const QColor c = colour;
        connect(a, &QAction::triggered, this, [this, c] { setSurroundColour(c); });
    }
    QAction *other = surround->addAction(QStringLiteral("その他の色..."));
    other->setObjectName(QStringLiteral("surroundOther"));
    connect(other, &QAction::triggered, this, &Form1::chooseSurroundColour);

    menu->addSeparator();
    QAction *still = menu->addAction(QStringLiteral("静止画を保存（PNG・クリップボード）"));
    still->setObjectName(QStringLiteral("saveStill"));
    connect(still, &QAction::triggered, this, &Form1::menuSaveStill);
    const bool recording = isRecording();
    QAction *record =
        menu->addAction(recording ? QStringLiteral("録画を停止") : QStringLiteral("録画を開始"));
    record->setObjectName(QStringLiteral("record"));
    connect(record, &QAction::triggered, this, [this] {
        if (isRecording())
            stopRecording();
        else
            menuStartRecording();
    });
    QMenu *how = menu->addMenu(QStringLiteral("録画の設定"));
    how->setEnabled(!recording);
    auto *formats = new QActionGroup(how);
    for (const auto &[name, key] :
         {std::pair{QStringLiteral("MP4（H.264／AAC）"), QStringLiteral("mp4")},
          std::pair{QStringLiteral("WebM（VP9／Opus）"), QStringLiteral("webm")}}) {
        QAction *a = how->addAction(name);
        a->setObjectName(QStringLiteral("format_") + key);
        a->setCheckable(true);
        a->setChecked(m_board.recordFormat == key);
        formats->addAction(a);
        const QString k = key;
        connect(a, &QAction::triggered, this,
                [this, k] { setRecordingChoice(m_board.recordFps, k); });
    }
    how->addSeparator();
    auto *rates = new QActionGroup(how);
    for (int fps : {30, 60}) {
        QAction *a = how->addAction(QStringLiteral("%1 fps").arg(fps));
        a->setObjectName(QStringLiteral("fps%1").arg(fps));
        a->setCheckable(true);
        a->setChecked(m_board.recordFps == fps);
        rates->addAction(a);
        connect(a, &QAction::triggered, this,
                [this, fps] { setRecordingChoice(fps, m_board.recordFormat); });
    }
    how->addSeparator();
    QAction *folder = how->addAction(QStringLiteral("保存先フォルダ..."));
    connect(folder, &QAction::triggered, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(
            this, QStringLiteral("保存先フォルダ"), recordingFolder(true));
        if (!dir.isEmpty())
            setRecordingFolder(dir);
    });
}

void Form1::chooseSurroundColour()
{
    quint32 colour = ApiLib::ToOleColor(m_board.surround);
    if (Zelk4Res::Zk3ChooseColor(this, colour, mdlIniIoEx::CustColors()) != 0)
        setSurroundColour(ApiLib::OleColor(colour));
}

void Form1::applyDigitColours(quint32 back, quint32 base, quint32 lit)
{
    for (int i = 1; i <= 6; ++i) {
        Degit[std::size_t(i)]->setBackColor(back);
        Degit[std::size_t(i)]->setBaseForeColor(base);
        Degit[std::size_t(i)]->setDegitForeColor(lit);
    }
    for (M_Degit *clock : TimeDegit) {
        clock->setBackColor(back);
        clock->setBaseForeColor(base);
        clock->setDegitForeColor(lit);
    }
}

std::array<mdlIniIoEx::DegitFormatEntry, 6> Form1::digitFormats() const
{
    std::array<mdlIniIoEx::DegitFormatEntry, 6> formats{};
    for (std::size_t i = 1; i <= 6; ++i) {
        formats[i - 1].ZeroMode = Degit[i]->ZeroMode();
        formats[i - 1].Shift = Degit[i]->Shift();
        formats[i - 1].FillZero = Degit[i]->FillZero();
    }
    return formats;
}

void Form1::applyDigitFormats(const std::array<mdlIniIoEx::DegitFormatEntry, 6> &formats)
{
    for (std::size_t i = 1; i <= 6; ++i) {
        Degit[i]->setZeroMode(formats[i - 1].ZeroMode);
        Degit[i]->setShift(formats[i - 1].Shift);
        Degit[i]->setFillZero(formats[i - 1].FillZero);
    }
}

void Form1::setFareCell(int cell, const QVariant &value)
{
    if (cell >= 1 && cell <= 6)
        Degit[std::size_t(cell)]->setValue(value);
}

void Form1::setFares(const QVariant &value)
{
    for (int i = 1; i <= 6; ++i)
        Degit[std::size_t(i)]->setValue(value);
}

void Form1::resetFares(bool lit)
{
    for (int i = 1; i <= 6; ++i)
        Degit[std::size_t(i)]->ResetDegit(lit);
}

void Form1::blankBoard()
{
    ChimeiCtl->SetChimei(QString());
    resetFares(false);
    Timer1->stop();
    TimeDegit[0]->setValue(QString());
    TimeDegit[1]->setValue(QString());
}

void Form1::resumeClock()
{
    if (!TimeDegit[0]->isHidden())
        Timer1->start();
}

Form1::StripLook Form1::stripLook() const
{
    StripLook look;
    look.backColor = ChimeiCtl->BackColor();
    look.foreColor = ChimeiCtl->ForeColor();
    look.fontMode = ChimeiCtl->FontMode();
    look.fontBold = ChimeiCtl->FontBold();
    look.tsugiwaMode = ChimeiCtl->TsugiwaMode();
    look.tsugiwaColor = ChimeiCtl->TsugiwaColor();
    look.tsugiwaFontMode = ChimeiCtl->TsugiwaFontMode();
    look.tsugiwaBold = ChimeiCtl->TsugiwaBold();
    return look;
}

void Form1::applyStripLook(const StripLook &look)
{
    ChimeiCtl_DX *strip = ChimeiCtl;
    strip->setBackColor(look.backColor);
    strip->setForeColor(look.foreColor);
    strip->setFontMode(look.fontMode);
    strip->setFontBold(look.fontBold);
    strip->setTsugiwaMode(look.tsugiwaMode);
    strip->setTsugiwaColor(look.tsugiwaColor);
    strip->setTsugiwaFontMode(look.tsugiwaFontMode);
    strip->setTsugiwaBold(look.tsugiwaBold);
}

void Form1::setStripScroll(qint16 speed, qint32 startWait)
{
    ChimeiCtl->setSpeed(speed);
    ChimeiCtl->setScrollStartWait(startWait);
}

qint16 Form1::stripPrefixMode() const
{
    return ChimeiCtl->TsugiwaMode();
}

void Form1::setStripPrefixMode(qint16 mode)
{
    ChimeiCtl->setTsugiwaMode(mode);
}

void Form1::showStopName(const QString &name, bool withPrefix)
{
    if (withPrefix) {
        ChimeiCtl->SetChimei(name);
        return;
    }
    const qint16 mode = ChimeiCtl->TsugiwaMode();
    ChimeiCtl->setTsugiwaMode(0);
    ChimeiCtl->SetChimei(name);
    ChimeiCtl->setTsugiwaMode(mode);
}

void Form1::showTicketNumbers(bool shown)
{
    for (int i = 1; i <= 6; ++i) {
        if (QLabel *label = lblSeiriNum[std::size_t(i)])
            label->setVisible(shown);
    }
}

void Form1::setTicketLabelStyle(const QString &styleSheet)
{
    for (int i = 1; i <= 6; ++i) {
        // Setting a style sheet polishes the label again even when nothing changed, and
        // the start sets the same look several times over.
        QLabel *label = lblSeiriNum[std::size_t(i)];
        if (label && label->styleSheet() != styleSheet)
            label->setStyleSheet(styleSheet);
    }
}

bool Form1::setTicketCaptions(const SeirikenLabels &labels)
{
    for (int i = 1; i <= 6; ++i) {
        if (!lblSeiriNum[std::size_t(i)])
            return false;
    }
    QLabel *first = lblSeiriNum[1];
    QFont font = first->font();
    font.setFamily(ApiLib::InstalledFamily(QStringLiteral("ＭＳ Ｐゴシック")));
    first->setFont(font);
    for (std::size_t i = 1; i <= 6; ++i) {
        if (labels.caption[i])
            lblSeiriNum[i]->setText(*labels.caption[i]);
    }
    font = ApiLib::DesignFont(QStringLiteral("ＭＳ Ｐゴシック"), labels.label1Points, font.bold());
    first->setFont(font);
    return true;
}

void Form1::setBuiltInPicture(int state, const QImage &picture)
{
    imgRes.at(std::size_t(state)) = picture;
}

QString Form1::recordingFolder(bool forVideo) const
{
    if (!m_board.recordFolder.isEmpty())
        return m_board.recordFolder;
    QString dir = QStandardPaths::writableLocation(forVideo ? QStandardPaths::MoviesLocation
                                                            : QStandardPaths::PicturesLocation);
    return dir.isEmpty() ? QDir::homePath() : dir;
}

void Form1::setRecordingChoice(int fps, const QString &format)
{
    m_board.recordFps = fps == 60 ? 60 : 30;
    m_board.recordFormat = format == u"webm" ? QStringLiteral("webm") : QStringLiteral("mp4");
    saveBoardSettings();
}

void Form1::setRecordingFolder(const QString &folder)
{
    m_board.recordFolder = folder;
    saveBoardSettings();
}

namespace {

// A name of its own for every still and recording: the program's name and the moment.
QString stampedName(const QString &folder, const QString &extension)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = QDir(folder).filePath(
        QStringLiteral("%1-%2.%3").arg(ApiLib::ProgramBaseName(), stamp, extension));
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = QDir(folder).filePath(QStringLiteral("%1-%2-%3.%4")
                                         .arg(ApiLib::ProgramBaseName(), stamp)
                                         .arg(n)
                                         .arg(extension));
    return path;
}

} // namespace

QString Form1::saveStill(QString *error)
{
    const QImage still = BoardScale::scaleNearest(boardImage(), boardFactor());
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setImage(still);
    const QString folder = recordingFolder(false);
    QDir().mkpath(folder);
    const QString path = stampedName(folder, QStringLiteral("png"));
    if (!still.save(path, "PNG")) {
        if (error)
            *error = QStringLiteral("静止画を保存できません：") + path;
        return {};
    }
    return path;
}

void Form1::menuSaveStill()
{
    QString why;
    if (saveStill(&why).isEmpty())
        ApiLib::MsgBox(this, why, ApiLib::vbExclamation);
}

bool Form1::isRecording() const
{
    return m_recorder && m_recorder->isRecording();
}

bool Form1::startRecording(QString *error, int durationMs)
{
    if (isRecording())
        return true;
    if (!m_recorder) {
        m_recorder = std::make_unique<BoardRecorder>(*this);
        connect(m_recorder.get(), &BoardRecorder::finished, this, &Form1::onRecordingFinished);
    }
    BoardRecorder::Options o;
    o.format = m_board.recordFormat == u"webm" ? Recording::Format::WebM : Recording::Format::Mp4;
    o.fps = m_board.recordFps;
    o.factor = boardFactor();
    o.pad = m_board.surround;
    o.ffmpeg = m_ffmpegProgram;
    o.durationMs = durationMs;
    const QString folder = recordingFolder(true);
    QDir().mkpath(folder);
    o.file = stampedName(folder, Recording::extension(o.format));
    if (!m_recorder->start(o, error))
        return false;
    showRecordingMark();
    return true;
}

void Form1::menuStartRecording()
{
    QString why;
    if (!startRecording(&why))
        ApiLib::MsgBox(this, why, ApiLib::vbExclamation);
}

void Form1::stopRecording()
{
    if (m_recorder)
        m_recorder->stop(false);
    if (m_recordMark)
        m_recordMark->hide();
    if (m_recordMarkTimer)
        m_recordMarkTimer->stop();
}

void Form1::showRecordingMark()
{
    // On the window, above the board but not in its pictures: never in the recording.
    if (!m_recordMark) {
        m_recordMark = new QLabel(this);
        m_recordMark->setObjectName(QStringLiteral("RecordingMark"));
        m_recordMark->setProperty("boardOverlay", true);
        m_recordMark->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_recordMark->setStyleSheet(QStringLiteral(
            "QLabel { color: white; background: rgba(200, 0, 0, 210); border-radius: 3px; "
            "padding: 1px 4px; font-weight: bold; }"));
        m_recordMarkTimer = new QTimer(this);
        m_recordMarkTimer->setInterval(500);
        connect(m_recordMarkTimer, &QTimer::timeout, this, [this] {
            const qint64 s = m_recorder ? m_recorder->elapsedMs() / 1000 : 0;
            m_recordMark->setText(
                QStringLiteral("● REC %1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0')));
            m_recordMark->adjustSize();
        });
    }
    m_recordMark->setText(QStringLiteral("● REC 0:00"));
    m_recordMark->adjustSize();
    const QRect board = boardRect();
    m_recordMark->move(board.topLeft() + QPoint(4, 3));
    m_recordMark->show();
    m_recordMark->raise();
    m_recordMarkTimer->start();
}

void Form1::onRecordingFinished(bool ok, const QString &, const QString &message)
{
    if (m_recordMark)
        m_recordMark->hide();
    if (m_recordMarkTimer)
        m_recordMarkTimer->stop();
    if (!ok)
        ApiLib::MsgBox(this, message, ApiLib::vbExclamation);
}
