// The control panel's fare handlers: reset, data steps, showing a row, route entry, display
// clear, preview fold-out, version box, scroll sliders and the preview's copy menu.
#include "panel/frmCtl.h"

#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "base/SafeWrite.h"
#include "fare/DispPlan.h"
#include "fare/FarePages.h"
#include "fare/RouteEntry.h"
#include "fare/RouteLoader.h"
#include "fare/RouteNames.h"
#include "panel/EntryFrame.h"
#include "panel/SeirikenPreview.h"
#include "panel/SeirikenPreviewArea.h"
#include "settings/Settings.h"
#include "sound/mdlM_Tape.h"
#include "sound/mdlSndAPI.h"
#include "ticket/Zelk4ResDialogs.h"
#include "ticket/Zelk4ResPlugin.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFocusEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>

#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTime>
#include <QTimer>
#include <cstdio>

#include <functional>
#include <memory>

namespace {

// The lamp test keeps every segment lit this long.
constexpr int LampTestMs = 3000;
// The keypad keys' inner shape, in the key's pixels: left, top, right, bottom (exclusive)
// and the corner size.
constexpr int KeyLeft = 2, KeyTop = 2, KeyRight = 28, KeyBottom = 25;

const QString RouteSettingText = QStringLiteral("系統選別中");

QString selectedDigit(const QListWidget *list)
{
    // A list with nothing selected adds no digit.
    const QListWidgetItem *item = list->currentItem();
    return item && item->isSelected() ? item->text() : QString();
}

// A rounded rectangle with corner ellipses of 2 x 2 pixels: only the corner pixel of each
// corner falls outside.
QRegion roundKeyRegion()
{
    QRegion r(QRect(QPoint(KeyLeft, KeyTop), QPoint(KeyRight - 1, KeyBottom - 1)));
    for (const QPoint corner :
         {QPoint(KeyLeft, KeyTop), QPoint(KeyRight - 1, KeyTop), QPoint(KeyLeft, KeyBottom - 1),
          QPoint(KeyRight - 1, KeyBottom - 1)})
        r -= QRegion(corner.x(), corner.y(), 1, 1);
    return r;
}

// A list that gets the focus without a current line makes its first line current; that
// is no choice of the user's. The focus is let in, the line it chose is taken back, and
// no sound is played for it.
class FocusWithoutChoice : public QObject
{
public:
    FocusWithoutChoice(QListWidget *list, std::shared_ptr<bool> focusing)
        : QObject(list)
        , m_list(list)
        , m_focusing(std::move(focusing))
    {
        list->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A click gives the focus without choosing a line; the click itself chooses one.
        if (m_inside || event->type() != QEvent::FocusIn || m_list->currentItem() ||
            static_cast<QFocusEvent *>(event)->reason() == Qt::MouseFocusReason)
            return false;
        // The list's own handling of the focus, with its choice marked and then undone.
        m_inside = true;
        *m_focusing = true;
        QCoreApplication::sendEvent(m_list, event);
        *m_focusing = false;
        m_inside = false;
        if (m_list->currentItem()) {
            const QSignalBlocker quiet(m_list);
            m_list->setCurrentItem(nullptr);
            m_list->clearSelection();
            m_list->viewport()->update();
        }
        return true;
    }

private:
    QListWidget *m_list;
    std::shared_ptr<bool> m_focusing;
    bool m_inside = false;
};

// Calls onClick once for every change of the list's selection, by mouse or by keyboard,
// and for a click on the line already selected.
void connectListClick(QListWidget *list, QObject *context, const std::function<void()> &onClick)
{
    struct State
    {
        QListWidgetItem *changedNow = nullptr;
        bool pressChanged = false;
        std::shared_ptr<bool> focusing = std::make_shared<bool>(false);
    };
    auto state = std::make_shared<State>();
    new FocusWithoutChoice(list, state->focusing);
    QObject::connect(list, &QListWidget::currentItemChanged, context,
                     [list, state, onClick](QListWidgetItem *current) {
                         if (!current || *state->focusing)
                             return;
                         onClick();
                         // A mouse press changes the line and reports the press in the
                         // same event; anything later is a click of its own.
                         state->changedNow = current;
                         QTimer::singleShot(0, list, [state] { state->changedNow = nullptr; });
                     });
    QObject::connect(list, &QListWidget::itemPressed, context, [state](QListWidgetItem *item) {
        state->pressChanged = state->changedNow == item;
        state->changedNow = nullptr;
    });
    QObject::connect(list, &QListWidget::itemClicked, context, [state, onClick] {
        if (!state->pressChanged)
            onClick();
        state->pressChanged = false;
    });
}

} // namespace

void frmCtl::connectFareHandlers()
{
    for (int i = 0; i < 2; ++i) {
        connect(Command1[i], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        connect(Command2[i], &QPushButton::clicked, this, [this, i] { Command2_Click(i); });
        connect(HScroll1[i], &QScrollBar::valueChanged, this, [this, i] { HScroll1_Change(i); });
    }
    for (int k = 0; k < 12; ++k)
        connect(CommandButton1[k], &QPushButton::clicked, this,
                [this, k] { CommandButton1_Click(k); });
    connect(this, &frmCtl::frameDoubleClicked, this, &frmCtl::Frame1_DblClick);
    connect(Check1, &QPushButton::clicked, this, &frmCtl::Check1_Click);
    connect(Check4, &QPushButton::clicked, this, &frmCtl::Check4_Click);
    connect(Command8, &QPushButton::clicked, this, &frmCtl::Command8_Click);
    connect(picSeirikenPrev, &SeirikenPreview::contextMenuRequested, this,
            [this](const QPoint &globalPos) { MnuHide->popup(globalPos); });
    connect(MnuHideCopy, &QAction::triggered, this, &frmCtl::MnuHideCopy_Click);
    connect(Combo1, &QComboBox::activated, this, &frmCtl::Combo1_Click);
}

void frmCtl::connectDigitLists()
{
    for (int i = 0; i < 5; ++i)
        connectListClick(List2.m_lists[std::size_t(i)], this, [this, i] { List2_Click(i); });
    for (int i = 0; i < 3; ++i)
        connectListClick(List3.m_lists[std::size_t(i)], this, [this, i] { List3_Click(i); });
}

void frmCtl::MakeKeyShapes()
{
    for (int i = 0; i < 12; ++i) {
        hKeyRgn[i] = roundKeyRegion();
        CommandButton1[i]->setMask(hKeyRgn[i]);
        CommandButton1[i]->update();
    }
}

void frmCtl::Command1_Click(int index)
{
    // A reset the ride did not ask for starts the route again under the driver's hand: the
    // ride ends there.
    if (m_ride && !m_rideResetting && m_ride->status().mode != Ride::Mode::None) {
        std::fprintf(stderr, "mirasel: 運行: リセットされたので運行を終えます\n");
        rideStop();
    }
    Settings &opt = m_settings;
    Form1 &disp = *m_display;
    const QString fareDir = opt.FareDataDir();
    const QString tapeDir = opt.TapeDataDir();

    mdlSndAPI::SndPlay(opt.RouteSetSound(), QStringLiteral("S1"), 0, 0);

    // A route set again replaces what the route editor put on the board.
    m_fareBeforeEdit.reset();
    m_fare.strKeito.clear();
    QString section;
    if (index == 1) {
        m_fare.strKeito = Label2[0]->text();
        section = Label2[2]->text();
    } else {
        for (const QListWidget *list : List2)
            m_fare.strKeito += selectedDigit(list);
        for (const QListWidget *list : List3)
            section += selectedDigit(list);
    }
    m_fare.nKukan = DataIo::sectionFromText(section);
    const QString baseName = DataIo::routeBaseName(m_fare.strKeito);

    // A route import killed while it replaced the route's files is finished before they are
    // read, so that they are all of one import.
    SafeWrite::recoverSets(fareDir);
    // The announcements of the route are loaded whether or not its fare file is usable.
    mdlM_Tape::TapeLoad(tapeDir, baseName);
    disp.setEnglishNames(RouteNames::load(fareDir, baseName));

    const QString path = ApiLib::JoinPath(fareDir, baseName + QStringLiteral(".hy3"));
    const DataIo::LoadResult loaded = DataIo::LoadFareFile(m_fare, path);
    if (loaded.status != DataIo::LoadStatus::Ok) {
        ApiLib::MsgBox(dialogOwner(), loaded.message, ApiLib::vbOKOnly);
        Q_EMIT displayChanged();
        return;
    }

    nTsugiwaSave = disp.stripPrefixMode();
    disp.showStopName(RouteSettingText, false);

    disp.resetFares(true);
    // The lamp test is meant to hold the panel: nothing is handled until it ends.
    ApiLib::DoEvents();
    ApiLib::Sleep(LampTestMs);
    disp.setFares(0);

    Command2[0]->setEnabled(true);
    Command2[1]->setEnabled(true);
    Check1->setEnabled(true);

    // Held until the next route setting: today, or the fixed date when that mode is chosen.
    strSeiriDate = DataIo::seirikenDate(opt.SeiriDateMode() == 2 ? 2 : 0, QDate::currentDate(),
                                        QString(), opt.SeiriFixedDate());

    DispData(qint16(m_fare.nDataPos + 1));
}

void frmCtl::DispData(qint16 nIndex)
{
    if (nIndex < 1 || nIndex > DataIo::MaxRows)
        return;
    const Settings &opt = m_settings;
    Form1 &disp = *m_display;
    const DataIo::FareRow &row = m_fare.row(nIndex);

    DataIo::InfoSettings info;
    info.stopOrder = opt.InfoStopOrder();
    info.stopOrderCell = opt.InfoStopOrderCell();
    info.countFromZero = opt.InfoCountFromZero();
    info.seiriNum = opt.InfoSeiriNum();
    info.seiriNumCell = opt.InfoSeiriNumCell();
    info.routeNum = opt.InfoRouteNum();
    info.routeNumCell = opt.InfoRouteNumCell();
    info.column = opt.InfoColumn();
    info.columnIndex = opt.InfoColumnIndex();
    info.columnCell = opt.InfoColumnCell();
    // The fares of tickets 1..N; the board pages through them when they outnumber its cells.
    const int fareColumns = disp.boardSettings().fareColumns;
    disp.showRow(DataIo::rowWrites(row, nIndex, m_fare.nKukan, m_fare.strKeito, Check2->isChecked(),
                                   info, fareColumns),
                 DataIo::newestTicketColumn(m_fare, nIndex, opt.SeiriNumStyle(), fareColumns));

    drawSeirikenPreview(nIndex);

    ApiLib::DoEvents();

    const qint16 tsugiwa = qint16(opt.TsugiwaMode());
    disp.setStripPrefixMode(tsugiwa);
    // The first stop of a route is never announced as "next".
    if (nIndex < 2)
        nTsugiwaSave = tsugiwa;
    disp.showStopName(row.strChimei, nIndex >= 2);
    Q_EMIT displayChanged();
}

void frmCtl::drawSeirikenPreview(qint16 nIndex, const QString &pluginFile)
{
    const Settings &opt = m_settings;
    const DataIo::FareRow &row = m_fare.row(nIndex);
    const QString date = DataIo::seirikenDate(opt.SeiriDateMode(), QDate::currentDate(),
                                              strSeiriDate, opt.SeiriFixedDate());
    picSeirikenPrev->clearPicture();
    if (opt.UseSeiriPreview() != 1)
        return;
    Zelk4Res::Zk4_DrawSeiriken(pluginFile.isNull() ? opt.SeiriPluginFile() : pluginFile,
                               &picSeirikenPrev->image(), row.strChimei, date,
                               QTime::currentTime().toString(QStringLiteral("HH:mm:ss")),
                               DataIo::routeNumber(m_fare.strKeito), row.nSeiriNum, nIndex,
                               qint16(Combo1->currentIndex()));
    picSeirikenPrev->update();
}

void frmCtl::setSeirikenPreviewSize(const QSize &size)
{
    picSeirikenPrev->setPictureSize(size);
}

void frmCtl::clearSeirikenCompanies()
{
    Combo1->clear();
}

void frmCtl::loadSeirikenCompanies(const QString &pluginFile)
{
    Zelk4Res::Zk4_SetCorpAddList(pluginFile, Combo1);
}

const QImage &frmCtl::seirikenPicture() const
{
    return picSeirikenPrev->image();
}

void frmCtl::Combo1_Click()
{
    // Another company shows on the ticket of the stop on the display at once; with no stop
    // shown (before the first reset, or while the display is cleared) the next stop shows it.
    if (Check1->isEnabled() && !Check1->isChecked())
        drawSeirikenPreview(qint16(m_fare.nDataPos + 1));
}

void frmCtl::Command2_Click(int index)
{
    const std::optional<qint16> to = DataIo::stepPosition(m_fare.nDataPos, m_fare.nRowsHeld, index);
    if (!to)
        return;
    m_fare.nDataPos = *to;

    const Settings &opt = m_settings;
    const DataIo::StepSoundSettings sounds{opt.StepSoundByColumn(), opt.StepSound(),
                                           opt.StepSoundColumn(),   opt.StepSound1(),
                                           opt.StepSound2(),        opt.StepSound3()};
    if (const std::optional<QString> file =
            DataIo::chooseStepSound(sounds, m_fare.row(m_fare.nDataPos + 1))) {
        if (m_keepStepChime)
            m_keptStepChime = *file;
        else
            mdlSndAPI::SndPlay(*file, QStringLiteral("S2"), opt.StepSoundSync() ? 1 : 0, 0);
    }

    DispData(qint16(m_fare.nDataPos + 1));
    // A ride follows a step it did not make itself: the driver's.
    if (m_ride)
        m_ride->boardStepped(index == 1 ? 1 : -1);
}

void frmCtl::CommandButton1_Click(int index)
{
    mdlSndAPI::SndPlay(m_settings.ResetSound(), QStringLiteral("S1"), 0, 0);
    if (index >= 0 && index <= 9) {
        const bool route = DataIo::keysGoToRoute(nKeyTarget);
        QLabel *readout = route ? Label2[0] : Label2[2];
        readout->setText(DataIo::keypadAppend(readout->text(), index, route));
    } else if (index == 10) {
        nKeyTarget = -1;
        Label2[0]->clear();
    } else if (index == 11) {
        nKeyTarget = 0;
        Label2[2]->clear();
    }
}

void frmCtl::List2_Click(int)
{
    mdlSndAPI::SndPlay(m_settings.ResetSound(), QStringLiteral("S1"), 0, 0);
}

void frmCtl::List3_Click(int)
{
    mdlSndAPI::SndPlay(m_settings.RouteSetSound(), QStringLiteral("S1"), 0, 0);
}

void frmCtl::Frame1_DblClick(int index)
{
    if (index != 0 && index != 1)
        return;
    // The list frame comes forward with its lists made.
    if (index == 1)
        showListFrame();
    nEntryPanel = qint16(index);
    Frame1[index]->lower();
    applyEntryFrameKeys();
    keepCtrlData();
}

void frmCtl::Check1_Click()
{
    Form1 &disp = *m_display;
    const bool cleared = Check1->isChecked();
    if (cleared) {
        disp.blankBoard();
        for (QWidget *w : std::initializer_list<QWidget *>{Frame1[0], Frame1[1], Command2[0],
                                                           Command2[1], grpM_Tape, Frame6})
            w->setEnabled(false);
        Q_EMIT displayChanged();
        return;
    }
    for (QWidget *w :
         std::initializer_list<QWidget *>{Frame1[0], Frame1[1], Command2[0], Command2[1], Frame6})
        w->setEnabled(true);
    disp.resumeClock();
    grpM_Tape->setEnabled(mdlM_Tape::bVoiceUse());
    DispData(qint16(m_fare.nDataPos + 1));
    if (m_ride)
        m_ride->boardShownAgain();
}

void frmCtl::Check4_Click()
{
    const bool open = Check4->isChecked();
    const QScreen *screen = this->screen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const bool wasOnScreen = area.contains(frameGeometry());
    // The window's widths with the preview open and closed are frame included.
    setFixedWidth(ApiLib::twipsToPx(
        (open ? SeirikenPreviewArea::PanelOpenWidth : SeirikenPreviewArea::PanelClosedWidth) -
        SeirikenPreviewArea::PanelFrameWidth));
    // The panel starts at the screen's right edge, so the preview would open off the screen:
    // a panel that was wholly on the screen moves left just enough to keep the preview in
    // view. One placed elsewhere on purpose (a saved position off the screen) stays put.
    if (open && wasOnScreen) {
        const int overflow = frameGeometry().right() - area.right();
        if (overflow > 0)
            move(std::max(area.left(), x() - overflow), y());
    }
    Check4->setText(open ? QStringLiteral("<<") : QStringLiteral(">>"));
    Check4->setToolTip(open ? QStringLiteral("整理券プレビューを隠します")
                            : QStringLiteral("整理券プレビューを開きます"));
}

void frmCtl::Command8_Click()
{
    const QString crlf = QStringLiteral("\r\n");
    const QString text =
        QStringLiteral("機種：") + ApiLib::ProgramBaseName() + crlf +
        QStringLiteral("バージョン：%1.%2.%3  ServiceRelease 1")
            .arg(MIRASEL_VERSION_MAJOR)
            .arg(MIRASEL_VERSION_MINOR)
            .arg(MIRASEL_VERSION_PATCH) +
        crlf + crlf + QStringLiteral("路線バス運賃表示器シミュレータ ミラセル") + crlf +
        QStringLiteral("Copyright (C) ミラセル開発者一同 %1").arg(QDate::currentDate().year()) +
        crlf;
    m_display->setEnabled(false);
    Zelk4Res::Call_dlg110(this, 1, text);
    m_display->setEnabled(true);
}

void frmCtl::HScroll1_Change(int index)
{
    if (index != 0 && index != 1)
        return;
    Label1[index]->setText(QString::number(HScroll1[index]->value()));
    m_display->setStripScroll(qint16(HScroll1[0]->value()), HScroll1[1]->value());
    keepCtrlData();
}

void frmCtl::MnuHideCopy_Click()
{
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setImage(picSeirikenPrev->image());
}
