#pragma once

#include "ride/RideFile.h"
#include "ride/RideGeometry.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Where the bus is on a trip, from the timetable's clock or from GPS positions, and what
// happens as it goes: departure from a stop (the board steps to the next stop), approach to
// the next one, arrival, the terminus. No clock of its own and no widgets: the caller hands
// in the ride time or a position and acts on the events returned.
//
// Along a trip of n stops the events come in one order, which the input only moves on:
//   departure(0), approach(1), arrival(1), departure(1), approach(2), …, arrival(n-1)
// and the last arrival is the terminus. Input that moves on by more than one event at once
// (a jump in time, a GPS gap, a stop passed at speed) gives every event it passed, in that
// order, marked late and logged; an approach already passed is logged and not spoken. Input
// that goes back (time set back, a bus reversing) changes nothing: no stop is left twice.
//
// The board's own position is kept apart from the input's: a departure steps the board from
// where it stands, so a driver's press in between (taken with driverStepped) is followed: a
// stop the driver already stepped past is not stepped again, and one he stepped back over is
// stepped again, in order, at the next departure.
namespace Ride {

enum class EventKind { Departure, Approach, Arrival, Terminus };

struct Event
{
    EventKind kind = EventKind::Departure;
    int stop = 0;      // the stop left, approached or reached (0-based)
    bool late = false; // passed over by the input and caught up
    // For a departure: how many board steps it takes (0 when the driver stepped already,
    // more than 1 after the driver stepped back).
    int steps = 1;
};

struct Settings
{
    double stopRadiusM = 30; // a bus within this of a stop is at it
    double approachM = 200;  // approach at this distance from the next stop
    int approachS = 20;      // or this many seconds before it (timetable, GPS speed)
    double offRouteM = 300;  // farther from the route than this, the board holds
    double wrongWayM = 50;   // going back along the route farther than this is reported
};

struct Fix
{
    double lat = 0;
    double lon = 0;
    double speedMps = -1; // -1: not known
};

enum class Mode { None, Timetable, Gps };
enum class GpsState { NoFix, OnRoute, OffRoute, WrongWay };

class RideCore
{
public:
    explicit RideCore(Settings settings = {});

    // A timetable ride of trip (index into data.trips); data must outlive the ride.
    void startTimetable(const RideFile::RideData &data, int trip);
    // A GPS ride; data must hold every stop's position (RideFile::RideData::positioned).
    void startGps(const RideFile::RideData &data);
    void stop();

    Mode mode() const { return m_mode; }
    bool finished() const { return m_done >= milestones(); }
    const RideFile::RideData *data() const { return m_data; }
    int trip() const { return m_trip; }

    // Timetable: the ride time now, seconds (and milliseconds) from the service day's
    // midnight. Returns the events come due since the last call.
    std::vector<Event> advanceTo(qint64 rideMs);
    // The ride time of the next event, or -1 when there is none (the trip is done).
    qint64 nextEventMs() const;

    // GPS: a position, or the fix lost.
    std::vector<Event> position(const Fix &fix);
    std::vector<Event> fixLost();
    GpsState gpsState() const { return m_gpsState; }
    // Along the route and off it, metres, of the last fix on the route.
    double alongM() const { return m_alongM; }
    double offRouteM() const { return m_offM; }
    std::optional<Fix> lastFix() const { return m_lastFix; }

    // The board was stepped by hand: +1 forward, -1 back.
    void driverStepped(int delta);
    // Departures the board stands at now (0: it shows the first stop).
    int boardDepartures() const { return m_board; }

    // The stop the bus is at (arrived, not left), -1 between stops.
    int atStop() const;
    // The stop it heads to next (-1 at the terminus).
    int nextStop() const;
    // Seconds (timetable) to the next stop's arrival at ride time rideMs.
    qint64 secondsTo(qint64 rideMs) const;
    // Metres along the route to the next stop (GPS).
    double metresToNext() const;

    // What the ride logged since the last call: events caught up, time set back, the fix
    // lost and regained, leaving and rejoining the route.
    QStringList takeLog();

    static QString eventName(EventKind kind);

private:
    int milestones() const;
    // Milestone m: 3k departure(k), 3k+1 approach(k+1), 3k+2 arrival(k+1).
    EventKind kindOf(int m) const;
    int stopOf(int m) const;
    qint64 dueMs(int m) const;
    bool dueByPosition(int m, const Fix &fix, double along) const;
    // nowMs: the ride time of a timetable ride, -1 for GPS.
    std::vector<Event> catchUp(int due, qint64 nowMs);
    QString stopName(int stop) const;
    void log(const QString &text);

    Settings m_settings;
    const RideFile::RideData *m_data = nullptr;
    Mode m_mode = Mode::None;
    int m_trip = -1;
    int m_done = 0;  // milestones handled
    int m_board = 0; // departures the board has made
    qint64 m_lastMs = -1;
    RideGeometry::Line m_line;
    GpsState m_gpsState = GpsState::NoFix;
    double m_alongM = 0;
    double m_bestAlongM = -1;
    double m_offM = -1;
    std::optional<Fix> m_lastFix;
    QStringList m_log;
};

} // namespace Ride
