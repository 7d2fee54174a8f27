/*
 * Plays a ride on the board, by timetable or by GPS. The core in m_core decides what happens when;
 * take turns its events into queued actions, and pump carries them out one after another, waiting
 * while an announcement sounds. A single-shot timer leads back through onTimer to the next event
 * or the next look at the sound. Ride time is not counted in ticks but worked out from an anchor,
 * so the anchor must be renewed whenever speed, pause or hold changes.
 */
#include "ride/RideRunner.h"

#include <QElapsedTimer>
#include <QTime>

#include <algorithm>

namespace {

// How often a waiting ride looks whether the announcement it waits for has ended.
constexpr int SoundPollMs = 50;

} // namespace

RideRunner::RideRunner(RideBoard &board, QObject *parent)
    : QObject(parent)
    , m_board(board)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &RideRunner::onTimer);
    // The lambda shares ownership of the timer, which therefore lives as long as m_now does.
    // Elapsed time rather than the time of day drives the ride, so setting the system clock does
    // not make it jump.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_now = [clock] { return clock->elapsed(); };
    m_msOfDay = [] { return qint64(QTime::currentTime().msecsSinceStartOfDay()); };
}

const QList<int> &RideRunner::speeds()
{
    static const QList<int> list{1, 2, 5, 10, 30, 60};
    return list;
}

// The anchor holds a reading of the monotonic clock, so that clock should not be exchanged during
// a timetable ride: the readings of two clocks have no common zero.
void RideRunner::setClock(std::function<qint64()> monotonicMs, std::function<qint64()> msOfDay)
{
    m_now = std::move(monotonicMs);
    m_msOfDay = std::move(msOfDay);
}

// Puts a new core in place of the old one, whose ride state goes with it; settings belong before a
// start.
void RideRunner::setSettings(const Ride::Settings &settings)
{
    m_core = Ride::RideCore(settings);
}

// Milliseconds since the service day's midnight, or -1 without a timetable ride. Anchored at
// 8:00:00 with speed 10, three real seconds later it gives 8:00:30. While paused or holding it
// stands at the anchor.
qint64 RideRunner::rideMs() const
{
    if (m_core.mode() != Ride::Mode::Timetable)
        return -1;
    if (m_paused || m_holding)
        return m_anchorRide;
    return m_anchorRide + (m_now() - m_anchorWall) * m_speed;
}

void RideRunner::anchor(qint64 ride)
{
    m_anchorRide = ride;
    m_anchorWall = m_now();
}

// A new call replaces the wake that was pending. In manual mode the due time is only noted, and
// wake has to be called for it.
void RideRunner::schedule(qint64 delayMs)
{
    delayMs = std::max<qint64>(0, delayMs);
    if (m_manual) {
        m_wakeAt = m_now() + delayMs;
        return;
    }
    // The cap of a day keeps the value within int. Waking too early does no harm, since pump works
    // out the remaining wait again.
    m_timer.start(int(std::min<qint64>(delayMs, 24 * 3600 * 1000)));
}

void RideRunner::wake()
{
    // Cleared first, because onTimer may set the next wake.
    m_wakeAt = -1;
    onTimer();
}

bool RideRunner::startTimetable(const QString &baseName, const RideFile::RideData &data, int trip,
                                int speed, StartAt at, QString *why)
{
    const auto refuse = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    // The refusals come before stop, so a bad request leaves a running ride untouched.
    if (!speeds().contains(speed))
        return refuse(QStringLiteral("速度は ×1, ×2, ×5, ×10, ×30, ×60 のどれかです"));
    if (trip < 0 || trip >= int(data.trips.size()))
        return refuse(QStringLiteral("その便は運行データにありません"));
    stop();
    m_data = data;
    m_route = baseName;
    m_speed = speed;
    m_core.startTimetable(m_data, trip);
    const qint64 first = qint64(m_data.trips[std::size_t(trip)].firstDeparture()) * 1000;
    qint64 start = first;
    if (at == StartAt::Timetable) {
        // The clock of the day; a trip written past 24:00 is tonight's, after midnight.
        start = m_msOfDay();
        // For a trip at 25:10 (90600 s) and a clock at 0:50 (3000 s), 3000 + 43200 is less than
        // 90600, so a day is added and the ride starts at 24:50, twenty minutes ahead.
        if (start + 12 * 3600 * 1000 < first)
            start += 24 * 3600 * 1000;
        // A clock already past the departure starts the ride at the departure.
        start = std::min(start, first);
    }
    // The anchor has to stand before pump, which reads rideMs to plan the next wake.
    anchor(start);
    m_actions.emplace_back(Action::Kind::Lead);
    pump();
    Q_EMIT changed();
    return true;
}

bool RideRunner::startGps(const QString &baseName, const RideFile::RideData &data, QString *why)
{
    // The first stop without a position is named in the refusal, and the ride that was running
    // goes on.
    if (!data.positioned()) {
        for (const RideFile::Stop &s : data.stops)
            if (!s.hasPosition) {
                if (why)
                    *why = QStringLiteral("停留所「%1」に位置がないので GPS では走れません")
                               .arg(s.name);
                return false;
            }
    }
    stop();
    m_data = data;
    m_route = baseName;
    m_speed = 1;
    m_core.startGps(m_data);
    m_actions.emplace_back(Action::Kind::Lead);
    pump();
    Q_EMIT changed();
    return true;
}

void RideRunner::boardShownAgain()
{
    if (m_blankSteps <= 0 || m_core.mode() == Ride::Mode::None)
        return;
    // The missed steps go to the front, so the board catches up before later announcements are
    // spoken. They are cleared before pump, which collects them anew if the board is still blank.
    m_actions.emplace_front(Action::Kind::Depart, m_blankSteps, m_blankStop);
    m_blankSteps = 0;
    m_blankStop = -1;
    pump();
}

// Also the reset at the beginning of both starts. The lamp, the route and its data are left as
// they are, and changed is sent only if a ride was on.
void RideRunner::stop()
{
    m_timer.stop();
    m_wakeAt = -1;
    m_actions.clear();
    m_blankSteps = 0;
    m_blankStop = -1;
    m_paused = false;
    m_holding = false;
    m_loopPending = false;
    m_endSent = false;
    if (m_core.mode() != Ride::Mode::None) {
        m_core.stop();
        Q_EMIT changed();
    }
}

void RideRunner::pause()
{
    if (m_core.mode() == Ride::Mode::None || m_paused)
        return;
    // Must come before m_paused is set, since from then on rideMs returns the old anchor and the
    // time run since would be lost.
    if (m_core.mode() == Ride::Mode::Timetable)
        anchor(rideMs());
    m_paused = true;
    m_timer.stop();
    m_wakeAt = -1;
    Q_EMIT changed();
}

void RideRunner::resume()
{
    if (!m_paused)
        return;
    m_paused = false;
    // Same ride time, new wall time: the length of the pause does not count.
    if (m_core.mode() == Ride::Mode::Timetable)
        anchor(m_anchorRide);
    pump();
    Q_EMIT changed();
}

bool RideRunner::setSpeed(int speed)
{
    if (!speeds().contains(speed))
        return false;
    // Settles the time run at the old speed. Without it, 60 s run at speed 1 would turn into 600 s
    // on changing to 10.
    if (m_core.mode() == Ride::Mode::Timetable)
        anchor(rideMs());
    m_speed = speed;
    // The pending wake was computed for the old speed, so pump plans it again. A paused ride gets
    // that from resume, a holding one when the hold ends.
    if (!m_paused && !m_holding)
        pump();
    Q_EMIT changed();
    return true;
}

void RideRunner::fix(const Ride::Fix &fix)
{
    if (m_core.mode() != Ride::Mode::Gps || m_paused)
        return;
    take(m_core.position(fix));
    // The position and the metres to the next stop changed with the fix.
    Q_EMIT changed();
    pump();
}

void RideRunner::fixLost()
{
    if (m_core.mode() != Ride::Mode::Gps)
        return;
    m_core.fixLost();
    flushLog();
    Q_EMIT changed();
}

// forStop is the stop whose departure puts the lamp out; -1 means that the next forward step of
// the board does.
void RideRunner::lamp(bool on, int forStop)
{
    if (m_lamp == on && m_lampFor == forStop)
        return;
    m_lamp = on;
    m_lampFor = forStop;
    m_board.setStopRequestLamp(on);
    Q_EMIT changed();
}

// False means nothing was done, because the lamp is already lit or the next stop is the terminus.
bool RideRunner::requestStop()
{
    if (m_lamp)
        return false;
    int target = -1;
    if (m_core.mode() != Ride::Mode::None && !m_core.finished()) {
        const int at = m_core.atStop();
        // At a stop the request is for the one after it. With 10 stops, index 8 is the last that
        // can be requested.
        target = at >= 0 ? at + 1 : m_core.nextStop();
        // The terminus needs no request: everyone gets off there.
        if (target >= int(m_data.stops.size()) - 1)
            return false;
    }
    lamp(true, target);
    m_actions.emplace_back(Action::Kind::Speak, 0, -1, QStringLiteral("次、止まります。"), true);
    pump();
    return true;
}

void RideRunner::boardStepped(int delta)
{
    // pump sets m_selfPress around its own presses, so that a step reported during them is not
    // taken for the driver's.
    if (m_selfPress)
        return;
    if (m_lamp && m_lampFor < 0 && delta > 0)
        lamp(false);
    if (m_core.mode() == Ride::Mode::None)
        return;
    m_core.driverStepped(delta);
    Q_EMIT logged(QStringLiteral("運転士の操作に合わせます（%1）")
                      .arg(delta > 0 ? QStringLiteral("送り") : QStringLiteral("戻し")));
    Q_EMIT changed();
}

void RideRunner::flushLog()
{
    for (const QString &line : m_core.takeLog())
        Q_EMIT logged(line);
}

// Only queues what is to be shown or spoken; the caller has to run pump afterwards.
void RideRunner::take(const std::vector<Ride::Event> &events)
{
    flushLog();
    for (const Ride::Event &e : events) {
        switch (e.kind) {
        case Ride::EventKind::Departure:
            if (m_lamp && m_lampFor == e.stop)
                lamp(false);
            m_actions.emplace_back(Action::Kind::Depart, e.steps, e.stop);
            break;
        case Ride::EventKind::Approach:
            m_actions.emplace_back(Action::Kind::Speak, 0, e.stop,
                                   m_data.stops[std::size_t(e.stop)].approach);
            // Imitates a passenger's request in timetable rides, but not for the terminus and not
            // while the lamp is lit.
            if (m_core.mode() == Ride::Mode::Timetable && m_requestChance > 0 && !m_lamp &&
                e.stop < int(m_data.stops.size()) - 1 &&
                m_random.generateDouble() < m_requestChance) {
                lamp(true, e.stop);
                m_actions.emplace_back(Action::Kind::Speak, 0, -1,
                                       QStringLiteral("次、止まります。"), true);
            }
            break;
        case Ride::EventKind::Arrival:
            // An arrival plays nothing, so it is reported at once. Departures and approaches are
            // reported by pump when they are carried out.
            Q_EMIT eventDone(e.kind, e.stop);
            break;
        case Ride::EventKind::Terminus:
            if (m_lamp)
                lamp(false);
            m_actions.emplace_back(Action::Kind::Trail, 0, e.stop);
            break;
        }
    }
    if (!events.empty())
        Q_EMIT changed();
}

void RideRunner::onTimer()
{
    if (m_core.mode() == Ride::Mode::None && !m_loopPending)
        return;
    // The wait between two rounds is over. This is tested before the ride's own events, as the
    // finished ride has none to play.
    if (m_loopPending && m_actions.empty()) {
        restartLoop();
        return;
    }
    if (m_paused)
        return;
    if (m_core.mode() == Ride::Mode::Timetable && !m_holding) {
        // An event come due while an announcement still sounds waits for it: the clock
        // holds at that event.
        const qint64 next = m_core.nextEventMs();
        const qint64 now = rideMs();
        if (next >= 0 && now >= next && (!m_actions.empty() || m_board.announcing())) {
            // If an event is due at 8:05:00 and the announcement lasts beyond it, the ride clock
            // stays at 8:05:00. The event is not taken from the core here; pump fetches it when it
            // releases the hold.
            anchor(next);
            m_holding = true;
        } else {
            take(m_core.advanceTo(now));
        }
    }
    pump();
}

// Runs until the queue is empty or a sound is playing, then plans the next wake. keep leaves the
// action at the front for another turn, so the sound check at the top comes between two presses.
void RideRunner::pump()
{
    if (m_paused)
        return;
    while (!m_actions.empty()) {
        if (m_board.announcing()) {
            schedule(SoundPollMs);
            return;
        }
        Action &a = m_actions.front();
        m_selfPress = true;
        bool keep = false;
        switch (a.kind) {
        case Action::Kind::Lead:
        case Action::Kind::Trail:
            // The tape's entries that step nothing (the welcome, the thanks at the end),
            // each spoken whole before the next.
            if (m_board.nextTapeStep() == 0 && m_board.pressTapeNext())
                keep = true;
            break;
        case Action::Kind::Depart: {
            if (a.steps <= 0)
                break;
            // The bus goes on while the board is blank; it is stepped when it shows again.
            if (m_board.boardBlank()) {
                // Several departures during one blank period add up: two of one step each become
                // one action of two steps.
                m_blankSteps += a.steps;
                m_blankStop = a.stop;
                Q_EMIT logged(QStringLiteral("表示消去中の発車: 表示が戻ったときに送ります"));
                break;
            }
            const int step = m_board.nextTapeStep();
            // An entry that steps nothing comes before the one that does. It is pressed without
            // counting against a.steps.
            if (step == 0 && m_board.pressTapeNext()) {
                keep = true;
                break;
            }
            // The tape is used when it moves the board by exactly one stop; if that press fails,
            // or the tape would move otherwise, the board is stepped by its data alone.
            const bool pressed = step == 1 ? m_board.pressTapeNext() || m_board.pressDataNext()
                                           : m_board.pressDataNext();
            if (!pressed) {
                Q_EMIT logged(
                    QStringLiteral("ボードを送れませんでした（表示消去中か、最後の停留所です）"));
                break;
            }
            Q_EMIT eventDone(Ride::EventKind::Departure, a.stop);
            // a refers to the queued action, so the remaining count survives until its next turn.
            keep = --a.steps > 0;
            break;
        }
        case Action::Kind::Speak:
            m_board.speakAnnouncement(a.text, a.chime);
            if (a.stop >= 0)
                Q_EMIT eventDone(Ride::EventKind::Approach, a.stop);
            break;
        }
        m_selfPress = false;
        if (!keep)
            m_actions.pop_front();
    }
    // Nothing left to say: the clock goes on.
    if (m_holding) {
        // The hold must end before rideMs is asked again. The clock restarts at the held event,
        // which advanceTo can now deliver.
        m_holding = false;
        anchor(m_anchorRide);
        take(m_core.advanceTo(rideMs()));
        if (!m_actions.empty()) {
            // The inner call plays the new actions and plans the next wake itself.
            pump();
            return;
        }
    }
    if (m_core.mode() == Ride::Mode::Timetable) {
        const qint64 next = m_core.nextEventMs();
        if (next >= 0) {
            const qint64 ahead = next - rideMs();
            // Rounded up so that the timer does not fire before the event: 1001 ms of ride at
            // speed 10 wait 101 ms, where 100 ms would reach only 1000.
            schedule(ahead <= 0 ? 0 : (ahead + m_speed - 1) / m_speed);
            return;
        }
    }
    if (m_core.mode() != Ride::Mode::None && m_core.finished() && !m_loopPending && !m_endSent) {
        // The last announcement is heard out before the ride counts as ended.
        if (m_board.announcing()) {
            schedule(SoundPollMs);
            return;
        }
        // Keeps later calls of pump from ending the same ride twice; stop resets it for the next
        // one.
        m_endSent = true;
        // A negative m_loopSeconds means no further round, and 0 starts the next one without a
        // break.
        if (m_loopSeconds >= 0) {
            m_loopPending = true;
            schedule(qint64(m_loopSeconds) * 1000);
            Q_EMIT changed();
        } else {
            Q_EMIT finished();
        }
    }
}

void RideRunner::restartLoop()
{
    m_loopPending = false;
    // Mode, trip and end time are read now, because the start below resets the core. Route and
    // data are copied for the same reason: the start overwrites the members.
    const Ride::Mode mode = m_core.mode();
    const int trip = m_core.trip();
    const qint64 endedAt = trip >= 0 ? qint64(m_data.trips[std::size_t(trip)].arrival.back()) : 0;
    QString route = m_route;
    RideFile::RideData data = m_data;
    int next = trip;
    if (!m_data.next.isEmpty() && m_loader) {
        const RideFile::ReadResult r = m_loader(m_data.next);
        // If the return route cannot be loaded, the same trip is run again on the same route.
        if (!r.ok) {
            Q_EMIT logged(r.error);
        } else {
            route = m_data.next;
            data = r.data;
            // The return trip that leaves first after this one ended, else the day's first.
            next = 0;
            // The trips are sorted, so the first match leaves earliest. After an end at 9:40,
            // trips at 9:30, 9:55 and 10:20 give the one at 9:55.
            for (std::size_t i = 0; i < data.trips.size(); ++i)
                if (data.trips[i].firstDeparture() >= endedAt) {
                    next = int(i);
                    break;
                }
        }
    }
    // The board has to be back at the start of the route before the ride begins to step it; if
    // that fails, the looping ends here.
    if (!m_board.restartRoute(route)) {
        Q_EMIT logged(QStringLiteral("系統 %1 に戻せなかったので運行を終えます").arg(route));
        stop();
        Q_EMIT finished();
        return;
    }
    ++m_loops;
    const int loops = m_loops;
    if (mode == Ride::Mode::Gps)
        startGps(route, data);
    else
        startTimetable(route, data, next, m_speed, StartAt::FirstStop);
    m_loops = loops;
}

RideRunner::Status RideRunner::status() const
{
    Status s;
    s.mode = m_core.mode();
    s.route = m_route;
    s.speed = m_speed;
    s.paused = m_paused;
    s.requested = m_lamp;
    s.finished = m_core.finished();
    s.loops = m_loops;
    // Without a ride the fields below keep their defaults, while route, speed, lamp and rounds
    // above are still reported.
    if (s.mode == Ride::Mode::None)
        return s;
    if (m_core.trip() >= 0) {
        const RideFile::Trip &t = m_data.trips[std::size_t(m_core.trip())];
        s.trip = t.id;
        s.service = t.service;
    }
    s.rideMs = rideMs();
    s.atStop = m_core.atStop();
    s.nextStop = m_core.nextStop();
    if (s.nextStop >= 0)
        s.nextName = m_data.stops[std::size_t(s.nextStop)].name;
    // Uses the ride time read above, so both values belong to the same moment.
    s.secondsToNext = m_core.secondsTo(s.rideMs);
    s.metresToNext = m_core.metresToNext();
    s.gps = m_core.gpsState();
    if (const auto f = m_core.lastFix()) {
        // After the signal is lost the last coordinates are still filled in, so haveFix must be
        // checked before taking them as current.
        s.haveFix = s.gps != Ride::GpsState::NoFix;
        s.lat = f->lat;
        s.lon = f->lon;
        s.speedMps = f->speedMps;
    }
    return s;
}
