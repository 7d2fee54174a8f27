/*
 * Loads a transit feed into a Feed and answers lookups on it. load() hands the work to a Loader,
 * whose run() reads the files in an order where each one finds the ids it refers to already
 * indexed: stops and routes before trips, trips before stop times, fares before their rules. The
 * file methods go through table(), which opens the file and feeds its records to a visitor, while
 * keep() counts the memory they take against one budget. Errors travel back as false with the
 * reason in m_error; shapes, translations and routes_jp may instead be dropped and listed in
 * Feed::skipped.
 */
#include "import/GtfsFeed.h"

#include "import/FeedArchive.h"
#include "import/GtfsCsv.h"

#include <QDate>

#include <QFile>
#include <QRegularExpression>
#include <cmath>

#include <algorithm>

namespace GtfsFeed {

namespace {

// A whole number in 0..max; false for anything else.
bool wholeNumber(const QString &text, int max, int &out)
{
    // Parsed as 64 bits first, so that a number too big for an int is refused by the comparison
    // with max instead of being cut down. On failure out is left as it was, which callers use to
    // keep a default.
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 10);
    if (!ok || v < 0 || v > max)
        return false;
    out = int(v);
    return true;
}

// A price in yen: a whole number, or one written with zero decimals ("210.0").
bool yen(const QString &text, int &out)
{
    // "210.0" is cut to "210" and gives 210; "210.5" is refused, not rounded. ".0" leaves an empty
    // text, which wholeNumber() refuses.
    QString t = text.trimmed();
    const qsizetype dot = t.indexOf(u'.');
    if (dot >= 0) {
        const QString decimals = t.mid(dot + 1);
        for (QChar c : decimals)
            if (c != u'0')
                return false;
        t.truncate(dot);
    }
    return wholeNumber(t, 10000000, out);
}

// A finite decimal number; false for an empty or unreadable text.
bool decimal(const QString &text, double &out)
{
    bool ok = false;
    out = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(out);
}

// Degrees within -limit..limit.
bool degrees(const QString &text, double limit, double &out)
{
    return decimal(text, out) && std::abs(out) <= limit;
}

// H:MM:SS of the service day (hours may pass 24), in seconds; -1 when empty or unreadable.
int timeOfDay(const QString &text)
{
    // "25:10:00" gives 25 * 3600 + 10 * 60 = 90600, ten past one in the night after the service
    // day. Minutes and seconds need two characters each, hours may have one, and hours above 99
    // are refused.
    const QStringList parts = text.trimmed().split(u':');
    if (parts.size() != 3)
        return -1;
    int h = 0, m = 0, sec = 0;
    if (parts[1].size() != 2 || parts[2].size() != 2 || !wholeNumber(parts[0], 99, h) ||
        !wholeNumber(parts[1], 59, m) || !wholeNumber(parts[2], 59, sec))
        return -1;
    return h * 3600 + m * 60 + sec;
}

// The day is kept as the number its eight digits form, such as 20240401. Such numbers sort in
// calendar order, so runsOn() can compare them directly; the check by QDate keeps out days that do
// not exist, such as 20240231.
bool date(const QString &text, int &out)
{
    const QString t = text.trimmed();
    if (t.size() != 8 || !QDate::fromString(t, QStringLiteral("yyyyMMdd")).isValid())
        return false;
    out = t.toInt();
    return true;
}

// What a text costs kept in memory: its characters and the string's own header.
qint64 textBytes(const QString &text)
{
    // An estimate: five characters count as 32 + 2 * 5 = 42 bytes, as QString holds two bytes for
    // each UTF-16 unit. An empty text counts as nothing.
    return text.isEmpty() ? 0 : 32 + 2 * qint64(text.size());
}
// An element of a vector that grows by doubling may have as much again reserved.
template <typename T> constexpr qint64 elementBytes = 2 * qint64(sizeof(T));
// A hash entry besides its key and value.
constexpr qint64 HashEntryBytes = 48;

// Serves one load: m_kept and m_overBudget are never reset, and the feed, the error text and the
// progress are held by reference, so they have to outlive the Loader. The visitors inside the file
// methods write straight into m_feed, which therefore holds a partial feed after a failure.
class Loader
{
public:
    Loader(Feed &feed, QString &error, const Progress &progress, Damaged damaged)
        : m_feed(feed)
        , m_error(error)
        , m_progress(progress)
        , m_damaged(damaged)
        , m_budget(progress.memoryBudget > 0 ? progress.memoryBudget : defaultMemoryBudget())
    {}

    bool run(const QString &path, Part part);

private:
    bool cancelled()
    {
        // cancel is optional. Setting the reason here means that a caller only has to return
        // false, and that a cancel replaces whatever message was there before.
        if (m_progress.cancel && m_progress.cancel->load()) {
            m_error = QStringLiteral("cancelled");
            return true;
        }
        return false;
    }
    void step(int percent, const QString &stage)
    {
        if (m_progress.report)
            m_progress.report(percent, stage);
    }
    // Within a long file: every so many records, the share of the file read mapped into
    // from..to; false when the reading is to stop.
    bool within(const GtfsCsv::Reader &r, int record, int from, int to, const QString &stage)
    {
        // Reporting and the look at the cancel flag are spread out to keep them cheap on files
        // with millions of rows. Halfway through a file mapped to 20..60 the report is 20 + 40 *
        // 50 / 100 = 40.
        if (record % 20000 != 0)
            return true;
        step(from + (to - from) * r.percentRead() / 100, stage);
        return !cancelled();
    }
    // Reads a file and walks it; a missing optional file is no error (the archive names a
    // missing required one).
    bool table(const QString &name, bool required,
               const std::function<bool(GtfsCsv::Reader &)> &body)
    {
        // Each file starts with a look at the cancel flag, so files too short for within() to
        // matter still let a cancel through between them.
        if (cancelled())
            return false;
        if (!required && !m_archive.has(name))
            return true;
        // The file is counted as held whole while it is read, though it is read in pieces;
        // what is kept of it stays.
        m_fileBytes = m_archive.size(name);
        // Checked before the file is opened, so a file that cannot fit beside what is already kept
        // fails at once and not after a long read.
        if (m_kept + m_fileBytes > m_budget) {
            m_overBudget = true;
            m_error = QStringLiteral("%1: %2").arg(name, overBudget());
            return false;
        }
        FeedArchive::Stream stream;
        if (!stream.open(m_archive, name, m_error))
            return false;
        // The reader calls back into stream for every piece, so stream has to be declared before
        // it and live as long.
        GtfsCsv::Reader reader(
            [&stream](char *to, qint64 max, QString &error) { return stream.read(to, max, error); },
            m_fileBytes, name);
        const bool read = reader.start() && body(reader);
        // From here on only what the visitor kept counts against the budget; the room of the file
        // itself is given back for the next one.
        m_fileBytes = 0;
        if (!read) {
            // A failure has one of two sources. fail(), keep() and cancelled() write m_error and
            // leave reader.error empty, while a malformed record or a missing column sets
            // reader.error alone. m_error has to be empty when a file starts, or an old message
            // would hide the reader's; load() and skip() see to that.
            if (m_error.isEmpty())
                m_error = reader.error;
            return false;
        }
        return true;
    }
    QString overBudget() const
    {
        return QStringLiteral("reading the feed takes more than the %1 MiB of memory it may use")
            .arg(m_budget >> 20);
    }
    // Counts what a record adds to the feed in memory; false past the budget.
    bool keep(const GtfsCsv::Reader &r, int line, qint64 bytes)
    {
        // Visitors call this before they store the record, so the one that breaks the budget is
        // not added. The bytes are estimates made of sizes, not measured allocations.
        m_kept += bytes;
        if (m_kept + m_fileBytes <= m_budget)
            return true;
        m_overBudget = true;
        m_error = r.at(line, overBudget());
        return false;
    }
    // Reads an optional file whose loss costs only words: a damaged one is left out with
    // what it left behind undone, unless the load is to stop at it; a cancel still stops.
    bool skippable(const QString &name, const std::function<bool(GtfsCsv::Reader &)> &body,
                   const std::function<void()> &undo)
    {
        if (table(name, false, body))
            return true;
        // A feed too big for memory is no damaged file to do without.
        if (m_damaged == Damaged::Stop || m_overBudget || cancelled())
            return false;
        return skip(name, undo);
    }
    bool skip(const QString &name, const std::function<void()> &undo)
    {
        // A file can fail in its middle, after many records have been stored. undo takes those
        // back, so the feed holds either all of an optional file or nothing of it.
        undo();
        Skipped s{name, 0, m_error};
        static const QRegularExpression where(QStringLiteral("^([^:]+):([0-9]+): (.*)$"));
        if (const QRegularExpressionMatch m = where.match(m_error); m.hasMatch()) {
            s.line = m.captured(2).toInt();
            s.reason = m.captured(3);
        }
        m_feed.skipped.push_back(std::move(s));
        // Cleared so that the next file's table() does not take this message for its own.
        m_error.clear();
        return true;
    }
    bool fail(const GtfsCsv::Reader &r, int line, const QString &reason)
    {
        // Returns false in every case, so a visitor can end with "return fail(...)", which stops
        // forEach() and with it the file.
        m_error = r.at(line, reason);
        return false;
    }

    bool agency();
    bool feedInfo();
    bool shapes();
    bool stops();
    bool routes();
    bool routesJp();
    bool trips();
    bool stopTimes();
    bool calendar();
    bool calendarDates();
    bool fareAttributes();
    bool fareRules();
    bool translations();
    // An English row of the newer translations layout: stop names, headsigns and
    // destinations are kept.
    bool englishRow(GtfsCsv::Reader &r, const GtfsCsv::Record &rec, int tableName, int fieldName,
                    int text, int recordId, int fieldValue);

    Feed &m_feed;
    QString &m_error;
    const Progress &m_progress;
    const Damaged m_damaged;
    FeedArchive m_archive;
    const qint64 m_budget;
    // Grows over the whole load; m_fileBytes is the size of the file being read and is added on
    // top in each check.
    qint64 m_kept = 0;
    qint64 m_fileBytes = 0;
    // Tells running out of memory apart from a damaged file, so that skippable() does not pass
    // over it.
    bool m_overBudget = false;
};

bool Loader::agency()
{
    return table(QStringLiteral("agency.txt"), false, [&](GtfsCsv::Reader &r) {
        const int id = r.column(QStringLiteral("agency_id"));
        const int name = r.column(QStringLiteral("agency_name"));
        return r.forEach([&](const GtfsCsv::Record &rec) {
            const QString agency = rec.field(name).trimmed();
            // The first name that is not empty becomes the feed's general one, which agencyOf()
            // falls back on. Both columns may be absent: column() then gives -1 and field() an
            // empty text. Rows without an id add nothing to agencyNames, and of two rows with the
            // same id the first counts.
            if (m_feed.agencyName.isEmpty())
                m_feed.agencyName = agency;
            const QString key = rec.field(id).trimmed();
            if (!key.isEmpty() && !m_feed.agencyNames.contains(key))
                m_feed.agencyNames.insert(key, agency);
            return true;
        });
    });
}

bool Loader::feedInfo()
{
    return table(QStringLiteral("feed_info.txt"), false, [&](GtfsCsv::Reader &r) {
        const int publisher = r.column(QStringLiteral("feed_publisher_name"));
        const int version = r.column(QStringLiteral("feed_version"));
        int licence = r.column(QStringLiteral("feed_license"));
        // Both spellings of the column are accepted, the one with s first.
        if (licence < 0)
            licence = r.column(QStringLiteral("feed_licence"));
        return r.forEach([&](const GtfsCsv::Record &rec) {
            // Each row overwrites the one before, so with several rows the last one stands.
            m_feed.feedPublisher = rec.field(publisher).trimmed();
            m_feed.feedVersion = rec.field(version).trimmed();
            m_feed.licence = rec.field(licence).trimmed();
            return true;
        });
    });
}

bool Loader::stops()
{
    return table(QStringLiteral("stops.txt"), true, [&](GtfsCsv::Reader &r) {
        int id = 0, name = 0;
        if (!r.need(QStringLiteral("stop_id"), id) || !r.need(QStringLiteral("stop_name"), name))
            return false;
        const int code = r.column(QStringLiteral("stop_code"));
        const int zone = r.column(QStringLiteral("zone_id"));
        const int parent = r.column(QStringLiteral("parent_station"));
        const int lat = r.column(QStringLiteral("stop_lat"));
        const int lon = r.column(QStringLiteral("stop_lon"));
        return r.forEach([&](const GtfsCsv::Record &rec) {
            Stop s;
            // A position that does not read is no position: rides need it, fares do not.
            s.hasPosition =
                degrees(rec.field(lat), 90, s.lat) && degrees(rec.field(lon), 180, s.lon);
            s.id = rec.field(id).trimmed();
            if (s.id.isEmpty())
                return fail(r, rec.line, QStringLiteral("stop_id is empty"));
            // A second stop with the same id would make stopIndex ambiguous for stop_times.txt and
            // the translations, so it ends the load.
            if (m_feed.stopIndex.contains(s.id))
                return fail(r, rec.line, QStringLiteral("stop_id %1 appears twice").arg(s.id));
            s.name = rec.field(name).trimmed();
            s.cleaned = rec.wasCleaned(name);
            s.code = rec.field(code).trimmed();
            s.zone = rec.field(zone).trimmed();
            s.parent = rec.field(parent).trimmed();
            s.line = rec.line;
            if (!keep(r, rec.line,
                      elementBytes<Stop> + HashEntryBytes + textBytes(s.id) + textBytes(s.name) +
                          textBytes(s.code) + textBytes(s.zone) + textBytes(s.parent)))
                return false;
            // Inserted before the push_back, when the size is still the index the new stop is
            // about to get, and before the move empties s.id. The other tables with an index
            // follow the same order.
            m_feed.stopIndex.insert(s.id, int(m_feed.stops.size()));
            m_feed.stops.push_back(std::move(s));
            return true;
        });
    });
}

bool Loader::routes()
{
    return table(QStringLiteral("routes.txt"), true, [&](GtfsCsv::Reader &r) {
        int id = 0;
        if (!r.need(QStringLiteral("route_id"), id))
            return false;
        const int shortName = r.column(QStringLiteral("route_short_name"));
        const int longName = r.column(QStringLiteral("route_long_name"));
        const int agency = r.column(QStringLiteral("agency_id"));
        return r.forEach([&](const GtfsCsv::Record &rec) {
            Route route;
            route.id = rec.field(id).trimmed();
            if (route.id.isEmpty())
                return fail(r, rec.line, QStringLiteral("route_id is empty"));
            // trips.txt, fare_rules.txt and routes_jp.txt find their route through routeIndex, so
            // an id may stand for one route only.
            if (m_feed.routeIndex.contains(route.id))
                return fail(r, rec.line, QStringLiteral("route_id %1 appears twice").arg(route.id));
            route.shortName = rec.field(shortName).trimmed();
            route.longName = rec.field(longName).trimmed();
            route.agencyId = rec.field(agency).trimmed();
            if (!keep(r, rec.line,
                      elementBytes<Route> + HashEntryBytes + textBytes(route.id) +
                          textBytes(route.shortName) + textBytes(route.longName) +
                          textBytes(route.agencyId)))
                return false;
            m_feed.routeIndex.insert(route.id, int(m_feed.routes.size()));
            m_feed.routes.push_back(std::move(route));
            return true;
        });
    });
}

bool Loader::routesJp()
{
    // Only one field of the routes comes from this file, so undoing it clears that field and
    // leaves the routes in place.
    const auto undo = [this] {
        for (Route &route : m_feed.routes)
            route.jpDestination.clear();
    };
    return skippable(
        QStringLiteral("routes_jp.txt"),
        [&](GtfsCsv::Reader &r) {
            int id = 0;
            if (!r.need(QStringLiteral("route_id"), id))
                return false;
            const int destination = r.column(QStringLiteral("destination_stop"));
            return r.forEach([&](const GtfsCsv::Record &rec) {
                // Needs routes() to have run, as the row only adds to a route that exists.
                const auto it = m_feed.routeIndex.constFind(rec.field(id).trimmed());
                if (it == m_feed.routeIndex.cend())
                    return true; // a route the feed no longer runs
                Route &route = m_feed.routes[std::size_t(*it)];
                route.jpDestination = rec.field(destination).trimmed();
                return keep(r, rec.line, textBytes(route.jpDestination));
            });
        },
        undo);
}

bool Loader::trips()
{
    return table(QStringLiteral("trips.txt"), true, [&](GtfsCsv::Reader &r) {
        int route = 0, service = 0, id = 0;
        if (!r.need(QStringLiteral("route_id"), route) ||
            !r.need(QStringLiteral("service_id"), service) ||
            !r.need(QStringLiteral("trip_id"), id))
            return false;
        const int headsign = r.column(QStringLiteral("trip_headsign"));
        const int direction = r.column(QStringLiteral("direction_id"));
        const int shape = r.column(QStringLiteral("shape_id"));
        return r.forEach([&](const GtfsCsv::Record &rec) {
            Trip t;
            t.shapeId = rec.field(shape).trimmed();
            t.id = rec.field(id).trimmed();
            if (t.id.isEmpty())
                return fail(r, rec.line, QStringLiteral("trip_id is empty"));
            if (m_feed.tripIndex.contains(t.id))
                return fail(r, rec.line, QStringLiteral("trip_id %1 appears twice").arg(t.id));
            const QString routeId = rec.field(route).trimmed();
            // Resolved to an index at once, so that a Trip with a dangling route never gets into
            // the feed; routes.txt has to be read before.
            const auto it = m_feed.routeIndex.constFind(routeId);
            if (it == m_feed.routeIndex.cend())
                return fail(r, rec.line,
                            QStringLiteral("route_id %1 is not in routes.txt").arg(routeId));
            t.route = *it;
            t.service = rec.field(service).trimmed();
            t.headsign = rec.field(headsign).trimmed();
            const QString d = rec.field(direction).trimmed();
            // An empty direction_id leaves the value a new Trip starts with, while a text that is
            // neither 0 nor 1 ends the load.
            if (!d.isEmpty() && !wholeNumber(d, 1, t.direction))
                return fail(r, rec.line,
                            QStringLiteral("direction_id \"%1\" is not 0 or 1").arg(d));
            if (!keep(r, rec.line,
                      elementBytes<Trip> + HashEntryBytes + textBytes(t.id) + textBytes(t.service) +
                          textBytes(t.headsign) + textBytes(t.shapeId)))
                return false;
            m_feed.tripIndex.insert(t.id, int(m_feed.trips.size()));
            m_feed.trips.push_back(std::move(t));
            return true;
        });
    });
}

bool Loader::stopTimes()
{
    return table(QStringLiteral("stop_times.txt"), true, [&](GtfsCsv::Reader &r) {
        int trip = 0, stop = 0, sequence = 0;
        if (!r.need(QStringLiteral("trip_id"), trip) || !r.need(QStringLiteral("stop_id"), stop) ||
            !r.need(QStringLiteral("stop_sequence"), sequence))
            return false;
        const int pickup = r.column(QStringLiteral("pickup_type"));
        const int dropOff = r.column(QStringLiteral("drop_off_type"));
        const int arrival = r.column(QStringLiteral("arrival_time"));
        const int departure = r.column(QStringLiteral("departure_time"));
        const int shapeDist = r.column(QStringLiteral("shape_dist_traveled"));
        // Consecutive rows usually belong to one trip; the last lookup is kept.
        QString lastTrip;
        int lastIndex = -1;
        int count = 0;
        return r.forEach([&](const GtfsCsv::Record &rec) {
            if (!within(r, ++count, 20, 60, QStringLiteral("stop_times")))
                return false;
            const QString tripId = rec.field(trip).trimmed();
            // The test of lastIndex matters for the first row: an empty trip_id there equals the
            // still empty lastTrip and would otherwise go on with index -1. It is looked up
            // instead and refused, since trips() lets no empty id into the index.
            if (tripId != lastTrip || lastIndex < 0) {
                const auto it = m_feed.tripIndex.constFind(tripId);
                if (it == m_feed.tripIndex.cend())
                    return fail(r, rec.line,
                                QStringLiteral("trip_id %1 is not in trips.txt").arg(tripId));
                lastTrip = tripId;
                lastIndex = *it;
            }
            StopTime st;
            const QString stopId = rec.field(stop).trimmed();
            const auto s = m_feed.stopIndex.constFind(stopId);
            if (s == m_feed.stopIndex.cend())
                return fail(r, rec.line,
                            QStringLiteral("stop_id %1 is not in stops.txt").arg(stopId));
            st.stop = *s;
            // The bound is the largest int. Gaps and repeated numbers are let through, as only the
            // order matters and run() sorts by it later.
            if (!wholeNumber(rec.field(sequence), 0x7FFFFFFF, st.sequence))
                return fail(r, rec.line,
                            QStringLiteral("stop_sequence \"%1\" is not a whole number")
                                .arg(rec.field(sequence)));
            const QString p = rec.field(pickup).trimmed();
            if (!p.isEmpty() && !wholeNumber(p, 3, st.pickupType))
                return fail(r, rec.line, QStringLiteral("pickup_type \"%1\" is not 0..3").arg(p));
            const QString d = rec.field(dropOff).trimmed();
            // Checked for its range only; the value is not stored with the stop time.
            int dropOffType = 0;
            if (!d.isEmpty() && !wholeNumber(d, 3, dropOffType))
                return fail(r, rec.line, QStringLiteral("drop_off_type \"%1\" is not 0..3").arg(d));
            // Times and distances serve rides only: one that does not read is left empty.
            st.arrival = timeOfDay(rec.field(arrival));
            st.departure = timeOfDay(rec.field(departure));
            // A missing column gives an empty text, which decimal() refuses, so shapeDist then
            // keeps its default, as it does for a negative distance.
            if (double travelled = 0; decimal(rec.field(shapeDist), travelled) && travelled >= 0)
                st.shapeDist = travelled;
            if (!keep(r, rec.line, elementBytes<StopTime>))
                return false;
            // Appended in file order, and the rows of one trip may lie scattered over the file;
            // run() puts each trip's stops in sequence once everything is read.
            m_feed.trips[std::size_t(lastIndex)].stops.push_back(st);
            return true;
        });
    });
}

bool Loader::calendar()
{
    return table(QStringLiteral("calendar.txt"), false, [&](GtfsCsv::Reader &r) {
        // The order matters: runsOn() uses the day of the week, counted from Monday, as the index
        // into the array filled from these names.
        static const char *const dayNames[7] = {"monday", "tuesday",  "wednesday", "thursday",
                                                "friday", "saturday", "sunday"};
        int id = 0, start = 0, end = 0;
        int days[7] = {};
        if (!r.need(QStringLiteral("service_id"), id) ||
            !r.need(QStringLiteral("start_date"), start) ||
            !r.need(QStringLiteral("end_date"), end))
            return false;
        for (int d = 0; d < 7; ++d)
            if (!r.need(QString::fromLatin1(dayNames[d]), days[d]))
                return false;
        return r.forEach([&](const GtfsCsv::Record &rec) {
            if (!keep(r, rec.line, HashEntryBytes + sizeof(Service) + textBytes(rec.field(id))))
                return false;
            // Creates the service on first sight. A second row with the same service_id finds the
            // same entry and overwrites its days and dates.
            Service &s = m_feed.services[rec.field(id).trimmed()];
            for (int d = 0; d < 7; ++d) {
                int v = 0;
                if (!wholeNumber(rec.field(days[d]), 1, v))
                    return fail(r, rec.line,
                                QStringLiteral("%1 \"%2\" is not 0 or 1")
                                    .arg(QString::fromLatin1(dayNames[d]), rec.field(days[d])));
                s.days[d] = v == 1;
            }
            if (!date(rec.field(start), s.start) || !date(rec.field(end), s.end))
                return fail(r, rec.line, QStringLiteral("a date is not YYYYMMDD"));
            return true;
        });
    });
}

bool Loader::calendarDates()
{
    return table(QStringLiteral("calendar_dates.txt"), false, [&](GtfsCsv::Reader &r) {
        int id = 0, day = 0, type = 0;
        if (!r.need(QStringLiteral("service_id"), id) || !r.need(QStringLiteral("date"), day) ||
            !r.need(QStringLiteral("exception_type"), type))
            return false;
        return r.forEach([&](const GtfsCsv::Record &rec) {
            int d = 0, t = 0;
            if (!date(rec.field(day), d))
                return fail(r, rec.line,
                            QStringLiteral("date \"%1\" is not YYYYMMDD").arg(rec.field(day)));
            // wholeNumber() lets 0 through, hence the separate test. The type is stored as read,
            // and runsOn() takes 1 as running and 2 as not running on that day.
            if (!wholeNumber(rec.field(type), 2, t) || t == 0)
                return fail(
                    r, rec.line,
                    QStringLiteral("exception_type \"%1\" is not 1 or 2").arg(rec.field(type)));
            if (!keep(r, rec.line, elementBytes<std::pair<int, int>>))
                return false;
            // A service that appears in this file alone is created here without a weekly calendar,
            // so it runs only on the days its exceptions add.
            m_feed.services[rec.field(id).trimmed()].exceptions.emplace_back(d, t);
            return true;
        });
    });
}

bool Loader::fareAttributes()
{
    return table(QStringLiteral("fare_attributes.txt"), false, [&](GtfsCsv::Reader &r) {
        int id = 0, price = 0;
        if (!r.need(QStringLiteral("fare_id"), id) || !r.need(QStringLiteral("price"), price))
            return false;
        return r.forEach([&](const GtfsCsv::Record &rec) {
            Fare f;
            f.id = rec.field(id).trimmed();
            if (f.id.isEmpty())
                return fail(r, rec.line, QStringLiteral("fare_id is empty"));
            // fareRules() turns each fare_id into the index of one fare, which needs the ids to be
            // unique.
            if (m_feed.fareIndex.contains(f.id))
                return fail(r, rec.line, QStringLiteral("fare_id %1 appears twice").arg(f.id));
            if (!yen(rec.field(price), f.price))
                return fail(r, rec.line,
                            QStringLiteral("price \"%1\" is not a whole number of yen")
                                .arg(rec.field(price)));
            // The line is kept with the fare, so that it can still be traced back to its row after
            // loading.
            f.line = rec.line;
            if (!keep(r, rec.line, elementBytes<Fare> + HashEntryBytes + textBytes(f.id)))
                return false;
            m_feed.fareIndex.insert(f.id, int(m_feed.fares.size()));
            m_feed.fares.push_back(std::move(f));
            return true;
        });
    });
}

bool Loader::fareRules()
{
    return table(QStringLiteral("fare_rules.txt"), false, [&](GtfsCsv::Reader &r) {
        int id = 0;
        if (!r.need(QStringLiteral("fare_id"), id))
            return false;
        const int route = r.column(QStringLiteral("route_id"));
        const int origin = r.column(QStringLiteral("origin_id"));
        const int destination = r.column(QStringLiteral("destination_id"));
        const int contains = r.column(QStringLiteral("contains_id"));
        // An import of one route needs only its own rules and those for every route.
        int only = FareRule::AnyRoute;
        // A trip named in the progress settings comes before a route and stands for the route it
        // runs on. An id the feed does not have leaves AnyRoute, which means that all rules are
        // kept.
        if (!m_progress.faresOfTrip.isEmpty()) {
            if (const auto t = m_feed.tripIndex.constFind(m_progress.faresOfTrip);
                t != m_feed.tripIndex.cend())
                only = m_feed.trips[std::size_t(*t)].route;
        } else if (!m_progress.faresOfRoute.isEmpty()) {
            only = m_feed.routeIndex.value(m_progress.faresOfRoute, FareRule::AnyRoute);
        }
        // When every rule is kept, at most one in every two bytes: the rules are put in place
        // once, not moved as they grow (room never filled is never touched). One route's
        // rules are few.
        if (only == FareRule::AnyRoute)
            m_feed.fareRules.reserve(std::size_t(std::min<qint64>(
                r.size() / 2,
                std::max<qint64>(0, m_budget - m_kept - m_fileBytes) / qint64(sizeof(FareRule)))));
        int count = 0;
        return r.forEach([&](const GtfsCsv::Record &rec) {
            if (!within(r, ++count, 65, 90, QStringLiteral("fares")))
                return false;
            FareRule rule;
            const QString fareId = rec.field(id).trimmed();
            const auto it = m_feed.fareIndex.constFind(fareId);
            if (it == m_feed.fareIndex.cend())
                return fail(r, rec.line,
                            QStringLiteral("fare_id %1 is not in fare_attributes.txt").arg(fareId));
            rule.fare = *it;
            const QString routeId = rec.field(route).trimmed();
            if (!routeId.isEmpty())
                rule.route = m_feed.routeIndex.value(routeId, FareRule::UnknownRoute);
            qint64 bytes = elementBytes<FareRule>;
            // Zones are replaced by numbers given in order of first appearance, so rules compare
            // ints instead of texts. An empty or absent zone gives -1. Only a zone not seen before
            // adds to bytes, which is why keep() has to come after all three calls.
            auto zone = [&](int column) {
                const QString z = rec.field(column).trimmed();
                if (z.isEmpty())
                    return -1;
                if (const auto at = m_feed.zoneIndex.constFind(z); at != m_feed.zoneIndex.cend())
                    return *at;
                const int n = int(m_feed.zones.size());
                m_feed.zoneIndex.insert(z, n);
                m_feed.zones.push_back(z);
                bytes += HashEntryBytes + elementBytes<QString> + textBytes(z);
                return n;
            };
            rule.origin = zone(origin);
            rule.destination = zone(destination);
            rule.contains = zone(contains);
            rule.line = rec.line;
            // With only set to route 3, a rule for route 5 is dropped, while one for route 3 or
            // for every route stays. A rule that names a contains zone stays whatever its route
            // is.
            if (only != FareRule::AnyRoute && rule.route != only &&
                rule.route != FareRule::AnyRoute && rule.contains < 0)
                return true;
            if (!keep(r, rec.line, bytes))
                return false;
            m_feed.fareRules.push_back(rule);
            return true;
        });
    });
}

bool Loader::shapes()
{
    return skippable(
        QStringLiteral("shapes.txt"),
        [&](GtfsCsv::Reader &r) {
            int id = 0, lat = 0, lon = 0, sequence = 0;
            if (!r.need(QStringLiteral("shape_id"), id) ||
                !r.need(QStringLiteral("shape_pt_lat"), lat) ||
                !r.need(QStringLiteral("shape_pt_lon"), lon) ||
                !r.need(QStringLiteral("shape_pt_sequence"), sequence))
                return false;
            const int dist = r.column(QStringLiteral("shape_dist_traveled"));
            QString lastId;
            // Points at the vector of the shape being read, inside m_feed.shapes. It is set again
            // whenever the id changes, and nothing is inserted between two such changes, so it
            // stays valid while it is used.
            std::vector<ShapePoint> *last = nullptr;
            return r.forEach([&](const GtfsCsv::Record &rec) {
                ShapePoint p;
                // Stricter than for stops: a point without a position would bend the line drawn
                // through its neighbours, so one bad point gives up the whole file, which
                // skippable() may then leave out.
                if (!degrees(rec.field(lat), 90, p.lat) || !degrees(rec.field(lon), 180, p.lon))
                    return fail(r, rec.line,
                                QStringLiteral("shape_pt_lat or shape_pt_lon is not a position"));
                if (!wholeNumber(rec.field(sequence), 0x7FFFFFFF, p.sequence))
                    return fail(r, rec.line,
                                QStringLiteral("shape_pt_sequence \"%1\" is not a whole number")
                                    .arg(rec.field(sequence)));
                if (double travelled = 0; decimal(rec.field(dist), travelled) && travelled >= 0)
                    p.dist = travelled;
                const QString shapeId = rec.field(id).trimmed();
                if (!last || shapeId != lastId) {
                    // A shape whose rows are interrupted by another is counted here again on its
                    // return, so the estimate errs on the high side. Its points still go to the
                    // same vector.
                    if (!keep(r, rec.line, HashEntryBytes + textBytes(shapeId)))
                        return false;
                    lastId = shapeId;
                    last = &m_feed.shapes[shapeId];
                }
                if (!keep(r, rec.line, elementBytes<ShapePoint>))
                    return false;
                last->push_back(p);
                return true;
            });
        },
        [this] { m_feed.shapes.clear(); });
}

bool Loader::translations()
{
    const auto undo = [this] {
        // Every table that either layout can fill is emptied, since the failure may come after any
        // of them has received rows.
        m_feed.readingById.clear();
        m_feed.readingByText.clear();
        m_feed.englishById.clear();
        m_feed.englishByText.clear();
        m_feed.englishHeadsignByTrip.clear();
    };
    // English is "en" or a regional form of it (en-US, en-GB).
    const auto english = [](const QString &lang) {
        const QString l = lang.trimmed();
        // The comparison includes the separator, so that a longer language code that merely begins
        // with "en" is not taken for English.
        return l.compare(u"en", Qt::CaseInsensitive) == 0 ||
               l.startsWith(u"en-", Qt::CaseInsensitive) ||
               l.startsWith(u"en_", Qt::CaseInsensitive);
    };
    return skippable(
        QStringLiteral("translations.txt"),
        [&](GtfsCsv::Reader &r) {
            // The two layouts are told apart by their header. In the older one trans_id holds the
            // text being translated, so its rows can be found by text alone; the newer one names a
            // table and a field and points to a record by id, by text or both.
            const bool older = r.column(QStringLiteral("trans_id")) >= 0;
            if (older) {
                int key = 0, lang = 0, text = 0;
                if (!r.need(QStringLiteral("lang"), lang) ||
                    !r.need(QStringLiteral("translation"), text))
                    return false;
                key = r.column(QStringLiteral("trans_id"));
                return r.forEach([&](const GtfsCsv::Record &rec) {
                    if (english(rec.field(lang))) {
                        const QString name = rec.field(key).trimmed();
                        const QString en = rec.field(text).trimmed();
                        // An empty translation is passed over, so that englishOf() does not find
                        // an entry and return nothing where another source may have a name.
                        if (name.isEmpty() || en.isEmpty())
                            return true;
                        if (!keep(r, rec.line, HashEntryBytes + textBytes(name) + textBytes(en)))
                            return false;
                        m_feed.englishByText.insert(name, en);
                        return true;
                    }
                    // ja-Hrkt is Japanese written in kana, so these rows give the reading of a
                    // name; rows in other languages are skipped without being counted.
                    if (rec.field(lang).trimmed().compare(u"ja-Hrkt", Qt::CaseInsensitive) != 0)
                        return true;
                    const QString name = rec.field(key).trimmed();
                    const Reading reading{rec.field(text).trimmed(), rec.line};
                    if (!keep(r, rec.line,
                              HashEntryBytes + sizeof(Reading) + textBytes(name) +
                                  textBytes(reading.text)))
                        return false;
                    m_feed.readingByText.insert(name, reading);
                    return true;
                });
            }
            int tableName = 0, fieldName = 0, language = 0, text = 0;
            if (!r.need(QStringLiteral("table_name"), tableName) ||
                !r.need(QStringLiteral("field_name"), fieldName) ||
                !r.need(QStringLiteral("language"), language) ||
                !r.need(QStringLiteral("translation"), text))
                return false;
            const int recordId = r.column(QStringLiteral("record_id"));
            const int fieldValue = r.column(QStringLiteral("field_value"));
            if (recordId < 0 && fieldValue < 0)
                return fail(r, 1, QStringLiteral("no column record_id or field_value"));
            return r.forEach([&](const GtfsCsv::Record &rec) {
                if (english(rec.field(language)))
                    return englishRow(r, rec, tableName, fieldName, text, recordId, fieldValue);
                if (rec.field(tableName).trimmed() != u"stops" ||
                    rec.field(fieldName).trimmed() != u"stop_name" ||
                    rec.field(language).trimmed().compare(u"ja-Hrkt", Qt::CaseInsensitive) != 0)
                    return true;
                const Reading reading{rec.field(text).trimmed(), rec.line};
                const QString id = rec.field(recordId).trimmed();
                const QString value = rec.field(fieldValue).trimmed();
                // Counts an entry in both tables even when the row fills only one, which keeps the
                // estimate on the high side.
                if (!keep(r, rec.line,
                          2 * (HashEntryBytes + sizeof(Reading)) + textBytes(id) +
                              textBytes(value) + textBytes(reading.text)))
                    return false;
                if (!id.isEmpty())
                    m_feed.readingById.insert(id, reading);
                // Not an alternative to the id: a row that has both is stored in both tables, so
                // that readingOf() can find it either way.
                if (!value.isEmpty())
                    m_feed.readingByText.insert(value, reading);
                return true;
            });
        },
        undo);
}

bool Loader::englishRow(GtfsCsv::Reader &r, const GtfsCsv::Record &rec, int tableName,
                        int fieldName, int text, int recordId, int fieldValue)
{
    // Absent columns arrive as -1 and read as empty texts, so a feed with only one of record_id
    // and field_value takes the same path. Rows for other tables or fields end here with true, as
    // they are no error.
    const QString table = rec.field(tableName).trimmed();
    const QString field = rec.field(fieldName).trimmed();
    const QString en = rec.field(text).trimmed();
    const QString id = rec.field(recordId).trimmed();
    const QString value = rec.field(fieldValue).trimmed();
    if (en.isEmpty())
        return true;
    const bool stopName = table == u"stops" && field == u"stop_name";
    const bool headsign = table == u"trips" && field == u"trip_headsign";
    const bool destination = table == u"routes_jp" && field == u"jp_destination";
    if (!stopName && !headsign && !destination)
        return true;
    if (!keep(r, rec.line,
              2 * HashEntryBytes + textBytes(id) + textBytes(value) + 2 * textBytes(en)))
        return false;
    // A record_id means a stop for a stop name and a trip for a headsign, so each goes to its own
    // table; for a destination the id is not used.
    if (!id.isEmpty() && stopName)
        m_feed.englishById.insert(id, en);
    if (!id.isEmpty() && headsign)
        m_feed.englishHeadsignByTrip.insert(id, en);
    // The three kinds share this table by text: the same Japanese words have one English form,
    // whether they came from a stop, a headsign or a destination.
    if (!value.isEmpty())
        m_feed.englishByText.insert(value, en);
    return true;
}

bool Loader::run(const QString &path, Part part)
{
    // Starts from an empty feed, so nothing of an earlier load in the same object mixes with this
    // one.
    m_feed = Feed{};
    m_feed.path = path;
    if (!m_archive.open(path, m_error))
        return false;
    step(0, QStringLiteral("stops"));
    // Stops and routes come before everything that refers to them, and routesJp() after routes(),
    // as it only adds to routes already there. The || chain ends at the first failure and keeps
    // its message in m_error.
    if (!agency() || !feedInfo() || !stops() || !routes() || !routesJp())
        return false;
    step(10, QStringLiteral("trips"));
    if (!trips())
        return false;
    step(20, QStringLiteral("stop_times"));
    if (!stopTimes())
        return false;
    // Done once after the whole file, as the rows of a trip need not be in order or together. The
    // sort is stable, so stops with the same number stay in file order.
    for (Trip &t : m_feed.trips)
        std::stable_sort(t.stops.begin(), t.stops.end(), [](const StopTime &a, const StopTime &b) {
            return a.sequence < b.sequence;
        });
    step(60, QStringLiteral("calendar"));
    if (!calendar() || !calendarDates())
        return false;
    // The files below are the ones a partial load leaves unread; their tables in the feed then
    // stay empty.
    if (part == Part::All) {
        step(65, QStringLiteral("fares"));
        if (!fareAttributes() || !fareRules())
            return false;
        step(80, QStringLiteral("shapes"));
        if (!shapes())
            return false;
        // Same rule as for the stop times: points of one shape may come in any order, and equal
        // numbers keep the order of the file.
        for (auto it = m_feed.shapes.begin(); it != m_feed.shapes.end(); ++it)
            std::stable_sort(it->begin(), it->end(), [](const ShapePoint &a, const ShapePoint &b) {
                return a.sequence < b.sequence;
            });
        step(90, QStringLiteral("translations"));
        if (!translations())
            return false;
    }
    step(100, QString());
    return true;
}

} // namespace

qint64 defaultMemoryBudget()
{
    // 1 GiB is both the upper bound and the value used where /proc/meminfo cannot be read, as on
    // systems other than Linux.
    qint64 budget = qint64(1) << 30;
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (meminfo.open(QIODevice::ReadOnly))
        for (const QByteArray &line : meminfo.readAll().split('\n'))
            if (line.startsWith("MemAvailable:")) {
                bool ok = false;
                // 13 is the length of "MemAvailable:". From "MemAvailable:  524288 kB" the number
                // 524288 is taken, and shifted by 10 it gives 536870912 bytes, or 512 MiB, which
                // is below 1 GiB and becomes the budget.
                const qint64 kib = line.mid(13).trimmed().split(' ').value(0).toLongLong(&ok);
                if (ok && kib > 0)
                    budget = std::min(budget, kib << 10);
            }
    return budget;
}

// Goes from the most exact match to the loosest: the stop's own id, then its parent station, then
// any entry with the same name. The result points into the feed's tables, so it holds only while
// they are not changed; nullptr means no reading or an index out of range.
const Reading *Feed::readingOf(int stop) const
{
    if (stop < 0 || stop >= int(stops.size()))
        return nullptr;
    const Stop &s = stops[std::size_t(stop)];
    if (auto it = readingById.constFind(s.id); it != readingById.cend())
        return &*it;
    if (!s.parent.isEmpty())
        if (auto it = readingById.constFind(s.parent); it != readingById.cend())
            return &*it;
    if (auto it = readingByText.constFind(s.name); it != readingByText.cend())
        return &*it;
    return nullptr;
}

// Searches in the same order as readingOf() but returns a copy; an empty text means that no
// English name was found.
QString Feed::englishOf(int stop) const
{
    if (stop < 0 || stop >= int(stops.size()))
        return {};
    const Stop &s = stops[std::size_t(stop)];
    if (auto it = englishById.constFind(s.id); it != englishById.cend())
        return *it;
    if (!s.parent.isEmpty())
        if (auto it = englishById.constFind(s.parent); it != englishById.cend())
            return *it;
    return englishByText.value(s.name);
}

// day is a number such as 20240401, the form in which date() stored the days. Exceptions come
// before the weekly calendar, and the first one for the day decides, so a service can be added on
// a day outside its dates or taken off a day within them.
bool Feed::runsOn(const QString &service, int day) const
{
    const auto it = services.constFind(service);
    if (it == services.cend())
        return false;
    for (const auto &[d, type] : it->exceptions)
        if (d == day)
            return type == 1;
    // A start of 0 means that calendar.txt had no row for the service, so without an exception it
    // does not run. Both the first and the last day belong to the range.
    if (it->start == 0 || day < it->start || day > it->end)
        return false;
    const QDate date = QDate::fromString(QString::number(day), QStringLiteral("yyyyMMdd"));
    // dayOfWeek() counts from 1 for Monday and the array from 0: 20240401 is a Monday, gives 1 and
    // reads days[0]. The validity test comes first, as an invalid date gives 0 and would read
    // before the array.
    return date.isValid() && it->days[date.dayOfWeek() - 1];
}

QString Feed::agencyOf(const Route &route) const
{
    // Feeds with one agency often leave agency_id out, in the routes or altogether; such routes
    // get the feed's first agency name.
    if (const auto it = agencyNames.constFind(route.agencyId); it != agencyNames.cend())
        return *it;
    return agencyName;
}

bool load(const QString &path, Part part, Feed &feed, QString &error, const Progress &progress,
          Damaged damaged)
{
    // Cleared before anything is read, as table() takes a text already in error for the reason of
    // its own failure.
    error.clear();
    Loader loader(feed, error, progress, damaged);
    return loader.run(path, part);
}

} // namespace GtfsFeed
