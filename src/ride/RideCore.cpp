/*
 * Runs a trip as a single count of milestones, m_done, three to a leg. advanceTo() and position()
 * work out how far the clock or the fix lets that count go, and catchUp() moves it there and makes
 * the events. The board's count, m_board, is changed by catchUp() and by driverStepped(). A start
 * must come first: without one the mode is None and input gives no events.
 */
#include "ride/RideCore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Ride {

RideCore::RideCore(Settings settings)
    : m_settings(settings)
{}

void RideCore::startTimetable(const RideFile::RideData &data, int trip)
{
    // Cleared before the checks, so a refused start leaves no ride at all, not the previous one.
    stop();
    if (trip < 0 || trip >= int(data.trips.size()))
        return;
    m_data = &data;
    m_mode = Mode::Timetable;
    m_trip = trip;
}

void RideCore::startGps(const RideFile::RideData &data)
{
    stop();
    if (!data.positioned())
        return;
    m_data = &data;
    m_mode = Mode::Gps;
    std::vector<RideGeometry::Line::Vertex> vertices;
    // A shape needs two points to make a line. With fewer, straight legs between the stops stand
    // in for it.
    if (data.shape.size() >= 2) {
        for (const RideFile::Point &p : data.shape)
            vertices.push_back({p.lat, p.lon, p.distM});
    } else {
        for (const RideFile::Stop &s : data.stops)
            vertices.push_back({s.lat, s.lon, s.distM});
    }
    // The vertices carry distM just as the stops do, because dueByPosition() compares the distance
    // along the line with the stops' distM.
    m_line.setVertices(vertices);
}

void RideCore::stop()
{
    // m_log is not cleared here, so the last lines of a ride can still be taken after it stops.
    m_data = nullptr;
    m_mode = Mode::None;
    m_trip = -1;
    m_done = 0;
    m_board = 0;
    m_lastMs = -1;
    m_line.setVertices({});
    m_gpsState = GpsState::NoFix;
    m_alongM = 0;
    m_bestAlongM = -1;
    m_offM = -1;
    m_lastFix.reset();
}

int RideCore::milestones() const
{
    // n stops make n - 1 legs, so 4 stops give 9 milestones. With no ride it is 0, which makes
    // finished() true.
    return m_data ? 3 * (int(m_data->stops.size()) - 1) : 0;
}

EventKind RideCore::kindOf(int m) const
{
    switch (m % 3) {
    case 0:
        return EventKind::Departure;
    case 1:
        return EventKind::Approach;
    default:
        return EventKind::Arrival;
    }
}

int RideCore::stopOf(int m) const
{
    // A departure belongs to the stop where its leg begins, the other two to the stop where it
    // ends: 3 is the departure from stop 1, 4 the approach to stop 2.
    return m % 3 == 0 ? m / 3 : m / 3 + 1;
}

qint64 RideCore::dueMs(int m) const
{
    const RideFile::Trip &t = m_data->trips[std::size_t(m_trip)];
    const int s = stopOf(m);
    switch (kindOf(m)) {
    case EventKind::Departure:
        return qint64(t.departure[std::size_t(s)]) * 1000;
    case EventKind::Approach: {
        // approachS before the arrival, but never in the first half of the leg, so that it
        // does not run into the departure's announcement.
        const qint64 left = qint64(t.departure[std::size_t(s - 1)]) * 1000;
        const qint64 arrive = qint64(t.arrival[std::size_t(s)]) * 1000;
        // With approachS at 20, a leg of 120 s is announced 100 s after departure. A leg of 30 s
        // is announced at its half, 15 s, and not at 10 s.
        return std::max(left + (arrive - left) / 2, arrive - qint64(m_settings.approachS) * 1000);
    }
    default:
        return qint64(t.arrival[std::size_t(s)]) * 1000;
    }
}

qint64 RideCore::nextEventMs() const
{
    // Checked before dueMs(), which would read past the last stop once the trip is finished.
    if (m_mode != Mode::Timetable || finished())
        return -1;
    return dueMs(m_done);
}

QString RideCore::stopName(int stop) const
{
    return m_data && stop >= 0 && stop < int(m_data->stops.size())
               ? m_data->stops[std::size_t(stop)].name
               : QString();
}

void RideCore::log(const QString &text)
{
    // A ride that runs for days with nobody reading the log keeps only its latest lines.
    if (m_log.size() >= 200)
        m_log.removeFirst();
    m_log << text;
}

QStringList RideCore::takeLog()
{
    // The swap leaves m_log empty, so a line is handed out once.
    QStringList taken;
    taken.swap(m_log);
    return taken;
}

QString RideCore::eventName(EventKind kind)
{
    switch (kind) {
    case EventKind::Departure:
        return QStringLiteral("発車");
    case EventKind::Approach:
        return QStringLiteral("接近");
    case EventKind::Arrival:
        return QStringLiteral("到着");
    case EventKind::Terminus:
        return QStringLiteral("終点");
    }
    return {};
}

// Handles the milestones from m_done up to, but not including, due, and leaves m_done at due. For
// GPS, going from 0 to 4 marks only departure 0 as late; going from 0 to 3 marks none.
std::vector<Event> RideCore::catchUp(int due, qint64 nowMs)
{
    std::vector<Event> events;
    for (; m_done < due; ++m_done) {
        const int m = m_done;
        const int s = stopOf(m);
        // Passed over: by the timetable, due more than a second ago (stops a timetable gives
        // the same minute come together and are not late); by position, the bus is a whole
        // stop further on already.
        const bool late = nowMs >= 0 ? dueMs(m) + 1000 < nowMs : due > m + 3;
        switch (kindOf(m)) {
        case EventKind::Departure: {
            // After leaving stop s the board should stand at s + 1, and the steps are what is
            // missing. Leaving stop 2 with the board at 2 takes 1 step, at 1 it takes 2, and at 3
            // it takes 0.
            Event e{EventKind::Departure, s, late, std::max(0, s + 1 - m_board)};
            // The larger value wins, so a board the driver moved further ahead is not pulled back.
            m_board = std::max(m_board, s + 1);
            if (late)
                log(QStringLiteral("「%1」の発車を後から処理しました").arg(stopName(s)));
            if (e.steps == 0)
                log(QStringLiteral("「%1」の発車: 運転士がすでに送っています").arg(stopName(s)));
            else if (e.steps > 1)
                log(QStringLiteral("「%1」の発車: 戻された %2 停留所分を順に送ります")
                        .arg(stopName(s))
                        .arg(e.steps - 1));
            events.push_back(e);
            break;
        }
        case EventKind::Approach:
            // Said only while the bus has not left that stop yet.
            if (due > m + 2) {
                // due > m + 2 means this stop's departure is in the same batch. The last stop has
                // no departure, so its approach is never dropped here.
                log(QStringLiteral("「%1」の接近案内は通過後なので省きました").arg(stopName(s)));
                break;
            }
            events.push_back({EventKind::Approach, s, late, 0});
            break;
        default:
            if (late)
                log(QStringLiteral("「%1」の到着を後から処理しました").arg(stopName(s)));
            events.push_back({EventKind::Arrival, s, late, 0});
            // The terminus has no milestone of its own; it follows the last arrival as a second
            // event.
            if (s == int(m_data->stops.size()) - 1)
                events.push_back({EventKind::Terminus, s, late, 0});
            break;
        }
    }
    return events;
}

std::vector<Event> RideCore::advanceTo(qint64 rideMs)
{
    if (m_mode != Mode::Timetable)
        return {};
    if (m_lastMs >= 0 && rideMs < m_lastMs)
        log(QStringLiteral("時刻が %1 から %2 に戻りました。運行はそのまま続けます")
                .arg(RideFile::formatTime(int(m_lastMs / 1000)),
                     RideFile::formatTime(int(std::max<qint64>(0, rideMs) / 1000))));
    // Follows the clock backwards too, so one step back is logged once and not again on the calls
    // after it.
    m_lastMs = rideMs;
    int due = m_done;
    // Stops at the first milestone not yet due, which keeps the order. Milestones with the same
    // time are taken together.
    while (due < milestones() && dueMs(due) <= rideMs)
        ++due;
    return catchUp(due, rideMs);
}

bool RideCore::dueByPosition(int m, const Fix &fix, double along) const
{
    const int s = stopOf(m);
    const RideFile::Stop &stop = m_data->stops[std::size_t(s)];
    const double r = m_settings.stopRadiusM;
    const double near = RideGeometry::metresBetween(fix.lat, fix.lon, stop.lat, stop.lon);
    switch (kindOf(m)) {
    case EventKind::Departure:
        // Being outside the radius is not enough, as a bus still short of the stop is outside too.
        // With the stop at 1000 m and a radius of 30, a bus at 1010 m has left once it is over 30
        // m away in a straight line; beyond 1030 m it has left even if the road bends back near
        // the stop.
        return (along > stop.distM && near > r) || along > stop.distM + r;
    case EventKind::Approach: {
        const double left = stop.distM - along;
        // At 15 m/s the 20 s rule fires 300 m out, before the 200 m rule; below 10 m/s the
        // distance comes first. The speed test keeps out an unknown speed of -1 and a division by
        // nearly zero.
        return left <= m_settings.approachM || near <= r ||
               (fix.speedMps > 1 && left / fix.speedMps <= m_settings.approachS);
    }
    default:
        // The second test catches a stop passed between two fixes, with none of them inside the
        // radius.
        return near <= r || along >= stop.distM;
    }
}

std::vector<Event> RideCore::position(const Fix &fix)
{
    if (m_mode != Mode::Gps || m_line.isEmpty())
        return {};
    // Read before m_lastFix is replaced, so the first fix of a ride is not logged as one regained.
    const bool wasLost = m_gpsState == GpsState::NoFix && m_lastFix;
    m_lastFix = fix;
    constexpr double Everywhere = std::numeric_limits<double>::max();
    // Near where the bus was first, so that a road the route takes twice is taken the right
    // time; farther on when that fails (after a gap in the fixes).
    RideGeometry::Line::Projection p;
    if (m_bestAlongM < 0) {
        p = m_line.project(fix.lat, fix.lon, -Everywhere, Everywhere);
    } else {
        // The 500 m behind let a reversing bus still match the road it is on, which the wrong-way
        // test below needs.
        p = m_line.project(fix.lat, fix.lon, m_bestAlongM - 500, m_bestAlongM + 3000);
        if (p.offM > m_settings.offRouteM)
            p = m_line.project(fix.lat, fix.lon, m_bestAlongM - 500, Everywhere);
    }
    m_offM = p.offM;
    if (p.offM > m_settings.offRouteM) {
        // The old state is tested before it is overwritten, so leaving the route is logged once
        // and not at every fix.
        if (m_gpsState != GpsState::OffRoute)
            log(QStringLiteral("経路から %1 m 離れました。ボードはこのまま止めます")
                    .arg(qRound(p.offM)));
        m_gpsState = GpsState::OffRoute;
        return {};
    }
    if (m_gpsState == GpsState::OffRoute)
        log(QStringLiteral("経路に戻りました"));
    else if (wasLost)
        log(QStringLiteral("GPS の測位が戻りました"));
    m_alongM = p.alongM;
    // Measured from the farthest point reached. With that at 1200 m and a limit of 50, 1149 m is
    // the wrong way, while 1160 m passes as jitter and the farthest point stays at 1200.
    if (m_bestAlongM >= 0 && p.alongM < m_bestAlongM - m_settings.wrongWayM) {
        if (m_gpsState != GpsState::WrongWay)
            log(QStringLiteral("経路を逆に進んでいます。ボードはこのまま止めます"));
        m_gpsState = GpsState::WrongWay;
        return {};
    }
    m_gpsState = GpsState::OnRoute;
    m_bestAlongM = std::max(m_bestAlongM, p.alongM);
    int due = m_done;
    // Uses the farthest point and not the current one, so a fix that slips back a little does not
    // undo progress.
    while (due < milestones() && dueByPosition(due, fix, m_bestAlongM))
        ++due;
    return catchUp(due, -1);
}

std::vector<Event> RideCore::fixLost()
{
    if (m_mode == Mode::Gps && m_gpsState != GpsState::NoFix)
        log(QStringLiteral("GPS の測位が途切れました"));
    // Only the state changes. The progress along the route stays, so the next fix is matched from
    // where the bus was.
    m_gpsState = GpsState::NoFix;
    return {};
}

void RideCore::driverStepped(int delta)
{
    if (m_mode == Mode::None)
        return;
    const int last = int(m_data->stops.size()) - 1;
    // Presses past either end are dropped: with 5 stops the board stays within 0 and 4.
    m_board = std::clamp(m_board + delta, 0, last);
}

int RideCore::atStop() const
{
    if (m_mode == Mode::None)
        return -1;
    // Nothing handled yet means the bus still waits at the first stop, which has no arrival
    // milestone.
    if (m_done == 0)
        return 0;
    return kindOf(m_done - 1) == EventKind::Arrival ? stopOf(m_done - 1) : -1;
}

int RideCore::nextStop() const
{
    if (m_mode == Mode::None || finished())
        return -1;
    // Moves on at the arrival, not at the departure: with 2 milestones handled it is stop 1, and
    // with 3, while the bus stands at stop 1, it is already stop 2.
    return m_done / 3 + 1;
}

qint64 RideCore::secondsTo(qint64 rideMs) const
{
    const int next = nextStop();
    if (m_mode != Mode::Timetable || next < 0)
        return 0;
    const qint64 at = qint64(m_data->trips[std::size_t(m_trip)].arrival[std::size_t(next)]) * 1000;
    // Rounded up, so 1 ms left still counts as 1 second and 0 means the arrival time is reached.
    return std::max<qint64>(0, (at - rideMs + 999) / 1000);
}

double RideCore::metresToNext() const
{
    const int next = nextStop();
    if (m_mode != Mode::Gps || next < 0)
        return 0;
    // Before the first fix on the route m_bestAlongM is -1 and counts as 0, the start of the
    // route.
    return std::max(0.0, m_data->stops[std::size_t(next)].distM - std::max(0.0, m_bestAlongM));
}

} // namespace Ride
