#pragma once

#include <QHash>
#include <QString>

#include <atomic>
#include <functional>
#include <vector>

// A GTFS-JP feed, read into the parts a route import needs: stops and their poles,
// routes (with routes_jp), trips with their stop sequences, services, fares and the
// kana readings of the names.
namespace GtfsFeed {

struct Stop
{
    QString id;
    QString code;
    QString name;
    QString zone;
    QString parent;
    int line = 0;
    // Control characters were taken out of the name.
    bool cleaned = false;
    // stop_lat, stop_lon: where the pole stands, when the feed says.
    bool hasPosition = false;
    double lat = 0;
    double lon = 0;
};

struct Route
{
    QString id;
    QString shortName;
    QString longName;
    // The agency that runs it; empty when the feed has one agency and leaves it out.
    QString agencyId;
    // From routes_jp.txt: the destination the bus shows.
    QString jpDestination;
};

struct StopTime
{
    int stop = -1; // index into stops
    int sequence = 0;
    int pickupType = 0;
    // Seconds from the service day's midnight (past 24:00 as written); -1 when empty.
    int arrival = -1;
    int departure = -1;
    // shape_dist_traveled in the feed's own unit; -1 when empty.
    double shapeDist = -1;
};

struct Trip
{
    QString id;
    int route = -1; // index into routes
    QString service;
    QString headsign;
    int direction = -1;          // -1: not given
    std::vector<StopTime> stops; // by stop_sequence
    QString shapeId;
};

// A point of shapes.txt, by shape_pt_sequence.
struct ShapePoint
{
    double lat = 0;
    double lon = 0;
    double dist = -1; // shape_dist_traveled; -1 when empty
    int sequence = 0;
};

// A rule as numbers, so that a feed of a million rules takes a few dozen bytes each.
struct FareRule
{
    int fare = -1;        // index into fares
    int route = AnyRoute; // index into routes, AnyRoute or UnknownRoute
    int origin = -1;      // index into Feed::zones; -1 when none is given
    int destination = -1;
    int contains = -1;
    int line = 0;
    static constexpr int AnyRoute = -1;     // no route_id: every route
    static constexpr int UnknownRoute = -2; // a route_id that routes.txt does not have
};

struct Fare
{
    QString id;
    int price = 0; // whole yen
    int line = 0;
};

struct Service
{
    bool days[7] = {}; // Monday first
    int start = 0;     // yyyymmdd
    int end = 0;
    std::vector<std::pair<int, int>> exceptions; // date, 1 added / 2 removed
};

// A kana reading from translations.txt, and where it stands.
struct Reading
{
    QString text;
    int line = 0;
};

// An optional file that could not be read and was left out, and why ("FILE:LINE: reason").
struct Skipped
{
    QString file;
    int line = 0;
    QString reason;
};

struct Feed
{
    QString path;
    std::vector<Stop> stops;
    std::vector<Route> routes;
    std::vector<Trip> trips;
    std::vector<Fare> fares;
    std::vector<FareRule> fareRules;
    QHash<QString, int> stopIndex;
    QHash<QString, int> routeIndex;
    QHash<QString, int> tripIndex;
    QHash<QString, int> fareIndex;
    // The zone_ids the fare rules name, numbered as they first appear.
    std::vector<QString> zones;
    QHash<QString, int> zoneIndex;
    QHash<QString, Service> services;
    // ja-Hrkt readings of stop names: by stop_id (record_id) and by the Japanese text
    // (the older trans_id layout, or field_value).
    QHash<QString, Reading> readingById;
    QHash<QString, Reading> readingByText;
    // English (en) names: stop names by stop_id, headsigns by trip_id, and any of these
    // and routes_jp's destinations by the Japanese text.
    QHash<QString, QString> englishById;
    QHash<QString, QString> englishHeadsignByTrip;
    QHash<QString, QString> englishByText;
    // The first agency's name, and every agency's by agency_id.
    QString agencyName;
    QHash<QString, QString> agencyNames;
    QString feedPublisher;
    QString feedVersion;
    QString licence;
    // shapes.txt (read with Part::All), by shape_id, each by sequence.
    QHash<QString, std::vector<ShapePoint>> shapes;
    // Optional files left out because they are damaged (see Damaged::Skip).
    std::vector<Skipped> skipped;

    // The name of the agency that runs a route: its agency_id's, else the feed's first.
    QString agencyOf(const Route &route) const;
    // The reading of a stop's name: by its id, its parent's id, then its text.
    const Reading *readingOf(int stop) const;
    // The English name of a stop: by its id, its parent's id, then its text; empty when
    // the feed gives none.
    QString englishOf(int stop) const;
    // True when the service runs on the date (yyyymmdd).
    bool runsOn(const QString &service, int date) const;
};

enum class Part {
    // Stops, routes, trips and stop times: enough to list the patterns.
    Patterns,
    // Everything an import needs besides: fares and readings.
    All,
};

// Progress from 0 to 100, and a flag the caller may set to stop reading.
struct Progress
{
    std::function<void(int percent, const QString &stage)> report;
    const std::atomic<bool> *cancel = nullptr;
    // The memory the reading may take, in bytes: the file being read and what is kept of
    // the feed. 0: defaultMemoryBudget().
    qint64 memoryBudget = 0;
    // For an import of one route: only its fare rules (the route of faresOfTrip when that
    // is given, else faresOfRoute) and those for every route are kept. Empty: every rule.
    QString faresOfRoute;
    QString faresOfTrip;
};

// 1 GiB, or the memory the system has available when that is less.
qint64 defaultMemoryBudget();

// What a damaged file whose loss costs only words does: translations.txt (the readings:
// names are then spoken as written) and routes_jp.txt (the destination: the headsign is
// then taken). Skip leaves it out and lists it in Feed::skipped; Stop fails the load, as
// every other damaged file does.
enum class Damaged { Skip, Stop };

// Reads the feed at path (a folder or a .zip). False with error "FILE:LINE: reason" for a
// malformed feed, or a plain reason for an unreadable one. Every text is read without its
// control characters (GtfsCsv). A feed that would take more memory than the budget stops
// being read at the file and line where it went over, whichever file it is.
bool load(const QString &path, Part part, Feed &feed, QString &error, const Progress &progress = {},
          Damaged damaged = Damaged::Skip);

} // namespace GtfsFeed
