#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// The ride data of a route, <K>-ride.csv beside its fare data: where its stops are and when
// its trips reach them (docs/riding.md). UTF-8 text, one record per line, its kind first;
// blank lines and lines starting with # are skipped; a field holding a comma or a quote is
// quoted as in CSV ("" for a quote).
//
//   stop,SEQ,NAME,LAT,LON,DIST,APPROACH   the pattern's stops in order (SEQ 1, 2, …): name,
//                                         position in degrees (both empty when unknown),
//                                         metres along the route (empty: straight lines
//                                         between the stops), the text spoken on approach
//                                         (empty: "まもなく、NAME です。")
//   point,LAT,LON,DIST                    the route's line between the stops (optional)
//   trip,ID,SERVICE,ARR1,DEP1,…,ARRn,DEPn one trip, every stop's arrival and departure
//   next,K                                the route whose trips follow at the terminus
//
// A time is H:MM or H:MM:SS of the service day, hours past 23 kept as the timetable writes
// them (25:10 is ten past one the next night). After the first stop's departure, a time may
// be +M or +M:SS, minutes from that departure. An empty arrival is the departure and an
// empty departure the arrival. Times never go backwards along a trip.
namespace RideFile {

// Limits of what a ride file may hold; a file beyond them is refused, not cut.
constexpr qint64 MaxFileBytes = 16 * 1024 * 1024;
constexpr int MaxStops = 300;
constexpr int MaxTrips = 5000;
constexpr int MaxPoints = 200000;
constexpr int MaxLineBytes = 64 * 1024;

struct Stop
{
    QString name;
    bool hasPosition = false;
    double lat = 0;
    double lon = 0;
    double distM = 0;
    QString approach;
};

struct Point
{
    double lat = 0;
    double lon = 0;
    double distM = 0;
};

struct Trip
{
    QString id;
    QString service;
    // Seconds from the service day's midnight, one per stop.
    std::vector<int> arrival;
    std::vector<int> departure;
    int firstDeparture() const { return departure.empty() ? 0 : departure.front(); }
};

struct RideData
{
    std::vector<Stop> stops;
    std::vector<Point> shape;
    std::vector<Trip> trips; // by first departure
    QString next;
    // Every stop has a position (a GPS ride needs them).
    bool positioned() const;
    // The trip of that id, else the first leaving its first stop at HH:MM; -1 when none.
    int findTrip(const QString &idOrTime) const;
};

struct ReadResult
{
    bool ok = false;
    QString error; // why it was refused, in the user's words, with the line
    RideData data;
};

// The ride file of route base name K in dir.
QString filePath(const QString &dir, const QString &baseName);
ReadResult read(const QString &path);
// name is what the messages call the text (the file's name).
ReadResult parse(const QByteArray &bytes, const QString &name);
QByteArray encode(const RideData &data);

// -1 when text is not a time of day as above.
int parseTime(QStringView text);
// H:MM:SS, hours past 23 kept.
QString formatTime(int seconds);
// The approach text of a stop whose spoken name is spoken.
QString approachText(const QString &spoken);

} // namespace RideFile
