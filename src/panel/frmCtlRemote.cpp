// The control panel operated from outside the window: every operation presses the panel's
// own control, as a mouse click would.
#include "panel/frmCtl.h"

#include "app/Form1.h"
#include "panel/SeirikenPreview.h"
#include "panel/frmGtfsImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>

namespace {

// A click that only a usable control takes, as with the mouse.
bool clickIfEnabled(QAbstractButton *button)
{
    if (!button || !button->isEnabled() || !button->isVisibleTo(button->window()))
        return false;
    button->click();
    return true;
}

} // namespace

bool frmCtl::pressControl(Control control)
{
    switch (control) {
    case Control::DataBack:
        return clickIfEnabled(Command2[0]);
    case Control::DataNext:
        return clickIfEnabled(Command2[1]);
    case Control::TapeBack:
        return clickIfEnabled(cmdTapeBack);
    case Control::TapeNext:
        return clickIfEnabled(cmdTapeNext);
    case Control::TapeStop:
        return clickIfEnabled(cmdTapeStop);
    }
    return false;
}

bool frmCtl::enterRoute(const QString &route, const QString &section)
{
    // The whole entry is checked first, so a refused one presses no key at all.
    for (int k : {10, 11})
        if (!CommandButton1[std::size_t(k)]->isEnabled())
            return false;
    if (!Command1[1]->isEnabled())
        return false;
    const auto digits = [this](const QString &text) {
        for (QChar c : text)
            CommandButton1[std::size_t(c.digitValue())]->click();
    };
    CommandButton1[10]->click();
    digits(route);
    CommandButton1[11]->click();
    digits(section);
    Command1[1]->click();
    return true;
}

bool frmCtl::setDisplayClear(bool on)
{
    if (!Check1->isEnabled())
        return false;
    if (Check1->isChecked() != on)
        Check1->click();
    return true;
}

bool frmCtl::setNightFare(bool on)
{
    if (!Check2->isEnabled())
        return false;
    // The switch has no handler of its own: the next row shown reads it.
    Check2->setTristate(false);
    Check2->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    return true;
}

bool frmCtl::selectBacklight(int index)
{
    if (index < 0 || index > 2 || !Option4[std::size_t(index)]->isEnabled())
        return false;
    Option4[std::size_t(index)]->click();
    return true;
}

void frmCtl::contextMenuEvent(QContextMenuEvent *event)
{
    // The ticket preview has its own menu (コピー), popped up by its press.
    for (QWidget *w = childAt(event->pos()); w; w = w->parentWidget())
        if (w == picSeirikenPrev)
            return;
    // The board's own menu, and the route import.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    m_display->fillBoardMenu(menu);
    menu->addSeparator();
    QAction *import = menu->addAction(QStringLiteral("路線データの取り込み…"));
    import->setObjectName(QStringLiteral("gtfsImport"));
    connect(import, &QAction::triggered, this, [this] { openGtfsImport(); });
    QAction *editor = menu->addAction(QStringLiteral("路線データの編集…"));
    editor->setObjectName(QStringLiteral("routeEditor"));
    connect(editor, &QAction::triggered, this, [this] { openRouteEditor(); });
    QAction *ride = menu->addAction(QStringLiteral("運行…"));
    ride->setObjectName(QStringLiteral("ride"));
    connect(ride, &QAction::triggered, this, [this] { openRide(); });
    menu->popup(event->globalPos());
}

frmGtfsImport *frmCtl::openGtfsImport()
{
    if (!m_gtfsImport) {
        m_gtfsImport = new frmGtfsImport(m_settings, this);
        m_gtfsImport->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_gtfsImport->show();
    m_gtfsImport->raise();
    m_gtfsImport->activateWindow();
    return m_gtfsImport;
}

RemoteProtocol::BoardState frmCtl::boardState() const
{
    RemoteProtocol::BoardState s;
    s.route = m_fare.strKeito;
    s.section = m_fare.nKukan;
    // Display clear is enabled by the first successful reset and stays so.
    s.ready = Check1->isEnabled();
    if (s.ready) {
        s.row = m_fare.nDataPos + 1;
        s.stop = m_fare.row(qint16(s.row)).strChimei;
    }
    s.night = Check2->checkState() == Qt::Checked;
    s.clear = Check1->isChecked();
    for (int i = 0; i < 3; ++i)
        if (Option4[std::size_t(i)]->isChecked())
            s.backlight = i;
    s.fares = m_display->fareTexts();
    s.tickets = m_display->ticketTexts();
    s.page = m_display->farePage();
    const RideRunner::Status ride = m_ride->status();
    s.ride.requested = ride.requested;
    if (ride.mode != Ride::Mode::None) {
        s.ride.mode =
            ride.mode == Ride::Mode::Gps ? QStringLiteral("gps") : QStringLiteral("timetable");
        s.ride.trip = ride.trip;
        s.ride.speed = ride.speed;
        s.ride.paused = ride.paused;
        s.ride.next = ride.nextName;
        if (ride.mode == Ride::Mode::Timetable)
            s.ride.seconds = int(ride.secondsToNext);
        else {
            s.ride.metres = qRound(ride.metresToNext);
            static const char *gps[] = {"nofix", "fix", "offroute", "wrongway"};
            s.ride.gps = QLatin1String(gps[int(ride.gps)]);
        }
    }
    return s;
}

bool frmCtl::waitingForUser() const
{
    return QApplication::activeModalWidget() != nullptr;
}

void frmCtl::whenBoardChanges(std::function<void()> changed)
{
    connect(this, &frmCtl::displayChanged, this, changed);
    // A page that turns by itself changes what the board shows too.
    connect(m_display, &Form1::pageTurned, this, std::move(changed));
}
