#include "app/Form1.h"

#include "app/BoardRecorder.h"
#include "app/BoardScale.h"
#include "app/Form1Layout.h"
#include "app/PanelPicture.h"
#include "app/SettingsLoad.h"
#include "app/WindowPlace.h"
#include "app/mdlPanel.h"
#include "base/ApiLib.h"
#include "base/SafeWrite.h"
#include "panel/frmCtl.h"
#include "settings/Settings.h"
#include "settings/frmOption.h"
#include "widgets/ChimeiCtl_DX.h"
#include "widgets/DegitText.h"
#include "widgets/M_Degit.h"
#include "widgets/PropertyBag.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QTime>
#include <QTimer>
#include <QWindow>

namespace {

using ApiLib::twipsRect;
using ApiLib::twipsToPx;
using Form1Layout::kCellPitch;
using Form1Layout::kRowPitch;
using Form1Layout::MaxCells;

// The designed layout of the board, in twips; the cells of a further row sit one row pitch
// lower each, and the cells past the sixth of a row one cell pitch further right each.
constexpr std::array<int, 7> kDegitX{2100, 1995, 2925, 3870, 4830, 5775, 6720};
constexpr std::array<int, 7> kLabelX{1185, 2040, 2955, 3915, 4860, 5805, 6765};
constexpr int kDegitY = 1935;
constexpr int kLabelY = 1620;
constexpr QRect kStrip(1050, 285, 6480, 840);

// Where cell 1..MaxCells stands on a board of perRow cells a row: its column's left edge
// and its row's offset below the first.
int columnX(const std::array<int, 7> &x, int cell, int perRow)
{
    const int column = (cell - 1) % perRow + 1;
    return column < int(x.size()) ? x[std::size_t(column)]
                                  : x.back() + (column + 1 - int(x.size())) * kCellPitch;
}
int rowOffset(int cell, int perRow)
{
    return (cell - 1) / perRow * kRowPitch;
}
// The boxes of cell 1..MaxCells and of its ticket-number label, in pixels.
QRect cellBox(int cell, int perRow)
{
    return twipsRect(columnX(kDegitX, cell, perRow), kDegitY + rowOffset(cell, perRow), 855, 435);
}
QRect labelBox(int cell, int perRow)
{
    return twipsRect(columnX(kLabelX, cell, perRow), kLabelY + rowOffset(cell, perRow), 780, 240);
}
// Puts a new control right over another, under whatever was made after that one.
void stackAbove(QWidget *control, const QWidget *below)
{
    const QObjectList &siblings = control->parentWidget()->children();
    for (qsizetype k = siblings.indexOf(below) + 1; k > 0 && k < siblings.size(); ++k) {
        auto *next = qobject_cast<QWidget *>(siblings[k]);
        if (next && next != control) {
            control->stackUnder(next);
            return;
        }
    }
}

// The unit's cell (1..6) whose format a further cell takes.
int unitCell(int cell)
{
    return (cell - 1) % Form1Layout::CellsPerRow + 1;
}

} // namespace

Form1::Form1(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_settings(std::make_unique<Settings>())
{
    setObjectName(QStringLiteral("Form1"));
    setFixedSize(boardSize());
    setAttribute(Qt::WA_OpaquePaintEvent);

    ChimeiCtl = new ChimeiCtl_DX(this);
    ChimeiCtl->setObjectName(QStringLiteral("ChimeiCtl"));
    ChimeiCtl->setGeometry(twipsRect(kStrip.x(), kStrip.y(), kStrip.width(), kStrip.height()));
    PropertyBag strip;
    strip.set(QStringLiteral("BackColor"), 0x404040u);
    strip.set(QStringLiteral("ForeColor"), 0x80C0FFu);
    ChimeiCtl->ReadProperties(strip);
    ChimeiCtl->setAccessibleName(QStringLiteral("停留所名"));
    connect(ChimeiCtl, &ChimeiCtl_DX::languageShown, this, [this](bool english) {
        m_nextShown = english;
        setPicture(m_picture);
    });

    PropertyBag clockCell;
    clockCell.set(QStringLiteral("keta"), 2);
    for (int i = 0; i < 2; ++i) {
        TimeDegit[i] = new M_Degit(this);
        TimeDegit[i]->setObjectName(QStringLiteral("TimeDegit(%1)").arg(i));
        TimeDegit[i]->setGeometry(twipsRect(i == 0 ? 5445 : 5850, 30, 390, 300));
        TimeDegit[i]->ReadProperties(clockCell);
        TimeDegit[i]->hide();
    }

    // The unit's six cells and their labels; a wider board builds its further ones as it
    // is shaped.
    m_labelFont = ApiLib::DesignFont(QStringLiteral("ＭＳ Ｐゴシック"), 14.25, true);
    m_labelPalette = palette();
    m_labelPalette.setColor(QPalette::WindowText, Qt::white);
    // Drawn into the board picture (zoom, recording) a label leaves the panel picture under
    // it, as on the window.
    m_labelPalette.setBrush(QPalette::Window, Qt::transparent);
    buildCells(Form1Layout::CellsPerRow);

    imgRes[0] = PanelPicture::builtIn();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &Form1::Timer1_Timer);

    m_pageTimer = new QTimer(this);
    m_pageTimer->setObjectName(QStringLiteral("PageTimer"));
    m_pageTimer->setInterval(boardSettings().pageSeconds * 1000);
    connect(m_pageTimer, &QTimer::timeout, this, &Form1::turnFarePage);

    watchBoardControl(ChimeiCtl);
    for (M_Degit *cell : TimeDegit)
        watchBoardControl(cell);
}

void Form1::buildCells(int count)
{
    if (count <= m_builtCells)
        return;
    PropertyBag fareCell;
    fareCell.set(QStringLiteral("keta"), 3);
    fareCell.set(QStringLiteral("degitsize"), 2);
    fareCell.set(QStringLiteral("degitstyle"), 1);
    // Label 1 may have a face of its own (its caption's size); a new label takes the
    // design face.
    const int from = m_builtCells == 0 ? 0 : m_builtCells + 1;
    for (int i = from; i <= count; ++i) {
        auto *cell = new M_Degit(this);
        Degit[std::size_t(i)] = cell;
        cell->setObjectName(QStringLiteral("Degit(%1)").arg(i));
        if (i == 0) {
            cell->setGeometry(twipsRect(kDegitX[0], 30, 780, 300));
            cell->hide();
        } else {
            cell->setGeometry(cellBox(i, Form1Layout::CellsPerRow));
            cell->ReadProperties(fareCell);
            cell->setAccessibleName(QStringLiteral("運賃 %1").arg(i));
            if (m_digitColours) {
                cell->setBackColor((*m_digitColours)[0]);
                cell->setBaseForeColor((*m_digitColours)[1]);
                cell->setDegitForeColor((*m_digitColours)[2]);
            }
            if (i > Form1Layout::CellsPerRow) {
                // A further cell takes the format of the unit's cell it repeats, and waits
                // hidden for its shape to place it.
                const M_Degit *first = Degit[std::size_t(unitCell(i))];
                cell->setShift(first->Shift());
                cell->setFillZero(first->FillZero());
                cell->setZeroMode(first->ZeroMode());
                cell->hide();
            }
        }
        // The cells stand under the clock and the labels, as if all were made at once.
        cell->stackUnder(TimeDegit[0]);
        connect(cell, &M_Degit::DblClick, this, [this, i] { Degit_DblClick(i); });
        watchBoardControl(cell);
    }
    for (int i = from; i <= count; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblSeiriNum(%1)").arg(i));
        label->setAlignment(Qt::AlignCenter);
        label->setFont(m_labelFont);
        label->setPalette(m_labelPalette);
        label->setGeometry(i == 0 ? twipsRect(kLabelX[0], 45, 780, 240)
                                  : labelBox(i, Form1Layout::CellsPerRow));
        if (i == 0 || i > Form1Layout::CellsPerRow)
            label->hide();
        if (i > 0)
            stackAbove(label, lblSeiriNum[std::size_t(i - 1)]);
        lblSeiriNum[std::size_t(i)] = label;
        watchBoardControl(label);
    }
    m_builtCells = count;
}

void Form1::watchBoardControl(QWidget *control)
{
    // What a control shows is drawn again for the enlarged board and a recording only
    // when it says it changed, or its place, look or visibility did.
    control->installEventFilter(this);
    if (auto *cell = qobject_cast<M_Degit *>(control))
        connect(cell, &M_Degit::pictureChanged, this, [this, cell] { markBoardChanged(cell); });
    else if (auto *strip = qobject_cast<ChimeiCtl_DX *>(control))
        connect(strip, &ChimeiCtl_DX::pictureChanged, this,
                [this, strip] { markBoardChanged(strip); });
}

void Form1::markBoardChanged(const QWidget *control)
{
    m_boardDirty |= control->geometry();
}

Form1::~Form1()
{
    // A recording still running is finished before the board goes.
    m_recorder.reset();
}

void Form1::startUp()
{
    m_ctl = std::make_unique<frmCtl>(this);

    // The board's own settings first: its shape decides the cells everything else fills.
    m_settings->loadBoard(boardSettingsPath());
    applyBoardShape();
    setFixedSize(boardSize());
    // From here on the board follows its shape wherever it is changed in the model.
    connect(m_settings.get(), &Settings::changed, this, &Form1::settingsChanged);

    mdlPanel::ClearFare(*this);
    mdlPanel::InitPanel(*this);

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
    // A route import killed while it replaced a route's files is finished before any route
    // is read (each reset does the same).
    SafeWrite::recoverSets(m_settings->FareDataDir());

    // Full screen and zoom after the window has its saved place.
    if (boardSettings().fullScreen) {
        QScreen *on = nullptr;
        for (QScreen *s : QGuiApplication::screens())
            if (s->name() == boardSettings().screen)
                on = s;
        showBoardFullScreen(on ? on : QGuiApplication::primaryScreen());
    } else {
        applyBoardLayout();
    }
}

frmOption *Form1::options()
{
    if (!m_option)
        m_option = std::make_unique<frmOption>(*m_settings, m_ctl.get());
    return m_option.get();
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
    if (auto *control = qobject_cast<QWidget *>(watched); control && control->parent() == this) {
        switch (event->type()) {
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::EnabledChange:
            markBoardChanged(control);
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize:
            // What it leaves or covers is not known here.
            m_boardAllDirty = true;
            break;
        default:
            break;
        }
        return false;
    }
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
    setMask(BoardScale::roundedOutline(boardSize(), m_fullScreen ? 1 : boardSettings().zoom));
}

void Form1::DeleteRgn() {}

QStringList Form1::fareTexts() const
{
    QStringList out;
    const int n = m_fares.fareColumns();
    for (int c = 1; c <= n; ++c) {
        const int cell = (c - 1) % cells() + 1;
        const M_Degit *d = Degit[std::size_t(cell)];
        // What the cells show now (the lamp test and the display clear for every page),
        // and for a fare of another page what its cell will show.
        if (m_faresReset || (c - 1) / cells() == m_fares.page()) {
            out << d->shownText();
            continue;
        }
        QVariant v = m_fares.columnShown(c);
        if (m_fares.columnShowsFare(c))
            v = DegitFitFare(v, d->ZeroMode(), d->FillZero(), d->Shift(), d->Keta());
        out << DegitText(v, d->ZeroMode(), d->FillZero(), d->Shift(), d->Keta()).trimmed();
    }
    return out;
}

QStringList Form1::ticketTexts() const
{
    QStringList out;
    for (int i = 1; i <= cells(); ++i)
        out << lblSeiriNum[std::size_t(i)]->text();
    return out;
}

QSize Form1::boardSize() const
{
    return {twipsToPx(Form1Layout::widthForCells(boardSettings().cellsPerRow())),
            twipsToPx(Form1Layout::heightForRows(boardSettings().rows))};
}

static_assert(BoardSettings::MinFareColumns == DataIo::MinFareColumns &&
              BoardSettings::MaxFareColumns == DataIo::MaxFareColumns);

void Form1::settingsChanged(Settings::Parts parts)
{
    if (!parts.testFlag(Settings::Board))
        return;
    // Every change of the board's choices is kept at once, whoever made it.
    saveBoardSettings();
    // The board lays itself out again only for a shape it does not show yet; its zoom,
    // full screen and surround are applied where they are chosen.
    if (boardSettings().sameShape(m_shaped))
        return;
    applyBoardShape();
    applyBoardLayout();
    Q_EMIT reshaped();
}

void Form1::applyBoardShape()
{
    const int shown = cells();
    const int perRow = boardSettings().cellsPerRow();
    const bool narrow = boardSettings().fareDigits == 4;
    const qint16 keta = narrow ? 4 : 3;
    // The strip stands at the middle of a wider top, or widens with the board.
    const BoardSettings &shape = boardSettings();
    const bool wideStrip = shape.wideStrip && perRow > Form1Layout::CellsPerRow;
    const int dx = wideStrip ? 0 : Form1Layout::topShift(perRow);
    const int stripWidth =
        kStrip.width() +
        (wideStrip ? ApiLib::pxToTwips(PanelPicture::wideStripExtra(shape.rows, shape.fareDigits))
                   : 0);
    buildCells(shown);
    ChimeiCtl->setViewportWidth(twipsToPx(stripWidth));
    ChimeiCtl->setGeometry(twipsRect(kStrip.x() + dx, kStrip.y(), stripWidth, kStrip.height()));
    for (int k = 1; k <= m_builtCells; ++k) {
        M_Degit *d = Degit[std::size_t(k)];
        if (d->Keta() != keta)
            d->setKeta(keta);
        d->setNarrow(narrow);
        // Four narrow figures end where three wide ones do.
        const QRect box = cellBox(k, perRow);
        const QSize cell = d->sizeHint();
        d->setGeometry(QRect(QPoint(box.right() + 1 - cell.width(), box.top()), cell));
        d->setVisible(k <= shown);
        if (QLabel *label = lblSeiriNum[std::size_t(k)]) {
            label->setGeometry(labelBox(k, perRow));
            label->setVisible(k <= shown && m_ticketsShown);
        }
    }
    // New cells start where the others are: the same format, colours and face.
    for (int k = Form1Layout::CellsPerRow + 1; k <= m_builtCells; ++k) {
        M_Degit *d = Degit[std::size_t(k)];
        const M_Degit *first = Degit[std::size_t(unitCell(k))];
        d->setShift(first->Shift());
        d->setFillZero(first->FillZero());
        d->setZeroMode(first->ZeroMode());
    }

    // The built-in pictures follow the size; a user's picture stays.
    const QImage old = imgRes[0];
    QImage picture = PanelPicture::builtIn(shape.rows, shape.fareDigits);
    if (wideStrip)
        picture = PanelPicture::withWideStrip(picture, shape.rows, shape.fareDigits);
    m_shapePicture = picture;
    m_usedCells = -1;
    for (QImage &slot : imgRes)
        if (slot.isNull() || slot == old)
            slot = picture;
    if (m_picture.isNull() || m_picture == old)
        setPicture(picture);
    else
        setPicture(m_picture);

    m_fares = DataIo::FarePages(boardSettings().fareColumns, shown);
    m_pageTimer->stop();
    m_pageTimer->setInterval(boardSettings().pageSeconds * 1000);
    m_labelsFrom = 0; // the labels are written again
    m_shaped = boardSettings();
    showFarePage();
}

void Form1::setPicture(const QImage &picture)
{
    m_picture = picture;
    // The board picture starts from this, as the window's own painting would draw it:
    // grey where the picture does not reach.
    const QSize board = boardSize();
    m_boardBase = QImage(board, QImage::Format_RGB32);
    m_boardBase.fill(QColor(0x80, 0x80, 0x80));
    QPainter p(&m_boardBase);
    p.drawImage(0, 0, m_picture);
    p.end();
    // Cells left off take their place on the built-in picture with them; a picture of the
    // user's own is shown as it is.
    if (m_usedCells >= 0 && m_usedCells < cells() && m_picture == m_shapePicture)
        PanelPicture::leaveOffCells(m_boardBase, boardSettings().rows, boardSettings().fareDigits,
                                    m_usedCells + 1);
    // The built-in picture's arrow says "Next" while the strip shows an English name.
    if (m_nextShown && m_picture == m_shapePicture) {
        static const QImage next = PanelPicture::nextArrowBuiltIn();
        const BoardSettings &b = boardSettings();
        QPainter arrow(&m_boardBase);
        arrow.drawImage(
            PanelPicture::arrowArea(b.rows, b.fareDigits,
                                    b.wideStrip && b.cellsPerRow() > Form1Layout::CellsPerRow)
                .topLeft(),
            next);
    }
    m_boardAllDirty = true;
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
    // The board's base is the picture with the cells left off painted over.
    p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
    p.drawImage(0, 0, m_boardBase.size() == boardSize() ? m_boardBase : m_picture);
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
        for (int i = 1; i <= m_builtCells; ++i) {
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

void Form1::applyDigitColours(quint32 back, quint32 base, quint32 lit)
{
    m_digitColours = std::array<quint32, 3>{back, base, lit};
    for (int i = 1; i <= m_builtCells; ++i) {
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
    // The cells past the unit's six take the formats of the six in turn (on a board of six
    // a row, the format of the cell above them).
    for (int i = 1; i <= m_builtCells; ++i) {
        const auto &f = formats[std::size_t(unitCell(i) - 1)];
        Degit[std::size_t(i)]->setZeroMode(f.ZeroMode);
        Degit[std::size_t(i)]->setShift(f.Shift);
        Degit[std::size_t(i)]->setFillZero(f.FillZero);
    }
}

void Form1::showRow(const DataIo::RowWrites &writes, int newestColumn)
{
    m_fares.apply(writes, newestColumn);
    showFarePage();
    // A step starts the turn again, so the newest ticket's page stays its full time.
    if (m_fares.issuedPages() > 1)
        m_pageTimer->start();
    else
        m_pageTimer->stop();
}

void Form1::setFares(const QVariant &value)
{
    m_pageTimer->stop();
    m_fares.setAll(value);
    showFarePage();
}

void Form1::resetFares(bool lit)
{
    m_pageTimer->stop();
    m_faresReset = true;
    for (int i = 1; i <= cells(); ++i)
        Degit[std::size_t(i)]->ResetDegit(lit);
}

void Form1::showFarePage()
{
    m_faresReset = false;
    for (int k = 1; k <= cells(); ++k) {
        M_Degit *d = Degit[std::size_t(k)];
        QVariant v = m_fares.cellValue(k);
        if (m_fares.cellShowsFare(k))
            v = DegitFitFare(v, d->ZeroMode(), d->FillZero(), d->Shift(), d->Keta());
        d->setValue(v);
    }
    if (m_numbering && m_labelsFrom != m_fares.columnOf(1))
        setTicketNumbering(m_numbering->first, m_numbering->second);
    showUsedCells();
}

int Form1::usedCells() const
{
    if (!boardSettings().hideUnusedCells)
        return cells();
    return std::clamp(m_fares.fareColumns() - m_fares.columnOf(1) + 1, 0, cells());
}

void Form1::showUsedCells()
{
    const int used = usedCells();
    if (used == m_usedCells)
        return;
    m_usedCells = used;
    for (int k = 1; k <= cells(); ++k) {
        Degit[std::size_t(k)]->setVisible(k <= used);
        if (QLabel *label = lblSeiriNum[std::size_t(k)])
            label->setVisible(k <= used && m_ticketsShown);
    }
    setPicture(m_picture);
}

void Form1::turnFarePage()
{
    if (m_faresReset || !m_fares.turnPage()) {
        m_pageTimer->stop();
        return;
    }
    showFarePage();
    Q_EMIT pageTurned();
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
        const BoardSettings &board = boardSettings();
        const QString english = board.englishStrip ? m_englishNames.englishOf(name) : QString();
        if (english.isEmpty())
            ChimeiCtl->SetChimei(name);
        else
            ChimeiCtl->SetChimeiPair(name, english, board.englishSeconds * 1000);
        return;
    }
    const qint16 mode = ChimeiCtl->TsugiwaMode();
    ChimeiCtl->setTsugiwaMode(0);
    ChimeiCtl->SetChimei(name);
    ChimeiCtl->setTsugiwaMode(mode);
}

void Form1::setEnglishNames(RouteNames::Names names)
{
    m_englishNames = std::move(names);
}

void Form1::showTicketNumbers(bool shown)
{
    m_ticketsShown = shown;
    for (int i = 1; i <= MaxCells; ++i) {
        if (QLabel *label = lblSeiriNum[std::size_t(i)])
            label->setVisible(shown && i <= (m_usedCells >= 0 ? m_usedCells : cells()));
    }
}

void Form1::setTicketLabelColour(const QColor &colour)
{
    // A palette, not a style sheet: the start sets the same colour several times over, and
    // a sheet on every label would be parsed and polished each time.
    m_labelPalette.setColor(QPalette::WindowText, colour);
    for (int i = 1; i <= m_builtCells; ++i) {
        QLabel *label = lblSeiriNum[std::size_t(i)];
        if (label && label->palette().color(QPalette::WindowText) != colour)
            label->setPalette(m_labelPalette);
    }
}

bool Form1::setTicketNumbering(qint16 nStyle, qint16 nZeroPad)
{
    m_numbering = std::pair(nStyle, nZeroPad);
    const int from = m_fares.columnOf(1);
    if (!setTicketCaptions(
            seirikenLabelsFrom(nStyle, nZeroPad, from, cells(), m_fares.fareColumns())))
        return false;
    m_labelsFrom = from;
    return true;
}

bool Form1::setTicketCaptions(const SeirikenLabels &labels)
{
    const std::size_t count = std::min(labels.caption.size(), lblSeiriNum.size());
    for (std::size_t i = 1; i < count; ++i) {
        if (!lblSeiriNum[i])
            return false;
    }
    QLabel *first = lblSeiriNum[1];
    QFont font = first->font();
    font.setFamily(ApiLib::InstalledFamily(QStringLiteral("ＭＳ Ｐゴシック")));
    first->setFont(font);
    for (std::size_t i = 1; i < count; ++i) {
        if (labels.caption[i])
            lblSeiriNum[i]->setText(*labels.caption[i]);
        markBoardChanged(lblSeiriNum[i]);
    }
    font = ApiLib::DesignFont(QStringLiteral("ＭＳ Ｐゴシック"), labels.label1Points, font.bold());
    first->setFont(font);
    return true;
}

void Form1::setBuiltInPicture(int state, const QImage &picture)
{
    imgRes.at(std::size_t(state)) = picture;
}
