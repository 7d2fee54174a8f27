// Listing and importing from a large feed: 1,000 stops, about 100,000 fare rules, 32 routes
// of 80 stops with ten trips each; the import is of one 80-stop pattern. Prints the time of
// each step as the user waits for it, and the process's peak memory.
#include "BenchStats.h"
#include "FeedFixture.h"
#include "import/GtfsFeed.h"
#include "import/GtfsImport.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>

namespace {

constexpr int Stops = 1000;
// The timed steps check their results against these counts: one pattern for each route, and
// RouteStops rows in an import.
constexpr int Routes = 32;
constexpr int RouteStops = 80;
constexpr int TripsPerRoute = 10;

// Starts from the fixture's base feed and replaces seven of its tables; its other files stay as
// they are. The trips name service S, which none of the replaced tables defines.
FeedFixture::Files bigFeed()
{
    FeedFixture::Files f = FeedFixture::baseFeed();
    QByteArray stops = "stop_id,stop_code,stop_name,zone_id\n";
    QByteArray readings = "trans_id,lang,translation\n";
    for (int s = 0; s < Stops; ++s) {
        const QByteArray n = QByteArray::number(s);
        // Each stop has a zone of its own, so a fare rule between two zones prices exactly one
        // pair of stops.
        stops += "S" + n + "," + n + ",停留所" + n + "丁目,Z" + n + "\n";
        readings += "停留所" + n + "丁目,ja-Hrkt,ていりゅうじょ" + n + "ちょうめ\n";
    }
    QByteArray routes = "route_id,route_short_name,route_long_name\n";
    QByteArray trips = "route_id,service_id,trip_id,trip_headsign,direction_id\n";
    QByteArray times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n";
    QByteArray fares = "fare_id,price\n";
    QByteArray rules = "fare_id,route_id,origin_id,destination_id\n";
    // Forty fares, F0 at 150 to F39 at 540, in steps of 10.
    for (int p = 0; p < 40; ++p)
        fares += "F" + QByteArray::number(p) + "," + QByteArray::number(150 + 10 * p) + "\n";
    for (int r = 0; r < Routes; ++r) {
        const QByteArray id = "R" + QByteArray::number(r);
        routes += id + "," + QByteArray::number(r + 1) + ",路線" + QByteArray::number(r) + "\n";
        // Routes start 31 stops apart and take every seventh stop. Within a route, i * 7 reaches
        // at most 79 * 7 = 553, less than Stops, so no stop comes twice even when the modulo
        // wraps: route 31 ends at (961 + 553) % 1000 = 514.
        auto stopOf = [r](int i) { return (r * 31 + i * 7) % Stops; };
        for (int t = 0; t < TripsPerRoute; ++t) {
            const QByteArray trip = id + "_" + QByteArray::number(t);
            trips += id + ",S," + trip + ",終点,0\n";
            // All the trips of a route call at the same stops in the same order, which is why the
            // listing must find Routes patterns and not one per trip. Both time columns stay
            // empty.
            for (int i = 0; i < RouteStops; ++i)
                times += trip + ",,,S" + QByteArray::number(stopOf(i)) + "," +
                         QByteArray::number(i + 1) + "\n";
        }
        // One rule for each pair in the direction of travel: 80 * 79 / 2 = 3,160 a route, 101,120
        // in all. The fare rises every second stop: from stop 0 to stop 5 it is F2, 170. The
        // longest ride, 79 stops, gives 39, the last fare; min() keeps the number in range if
        // RouteStops grows.
        for (int o = 0; o < RouteStops; ++o)
            for (int d = o + 1; d < RouteStops; ++d)
                rules += "F" + QByteArray::number(std::min((d - o) / 2, 39)) + "," + id + ",Z" +
                         QByteArray::number(stopOf(o)) + ",Z" + QByteArray::number(stopOf(d)) +
                         "\n";
    }
    f["stops.txt"] = stops;
    f["translations.txt"] = readings;
    f["routes.txt"] = routes;
    f["trips.txt"] = trips;
    f["stop_times.txt"] = times;
    f["fare_attributes.txt"] = fares;
    f["fare_rules.txt"] = rules;
    return f;
}

// ru_maxrss is in KiB on Linux. It is a high-water mark that doesn't fall when memory is freed, so
// a later reading includes all earlier steps.
long peakKiB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const FeedFixture::Files files = bigFeed();
    const QString folder = dir.filePath(QStringLiteral("feed"));
    const QString zipPath = dir.filePath(QStringLiteral("feed.zip"));
    if (!FeedFixture::writeFolder(folder, files))
        return 1;
    QFile zip(zipPath);
    if (!zip.open(QIODevice::WriteOnly) || zip.write(FeedFixture::zip(files, QString(), true)) < 0)
        return 1;
    // Closed before its size is printed and the feed is loaded, so that no bytes are left in the
    // buffer.
    zip.close();
    std::printf(
        "feed: %d stops, %d routes of %d stops, %lld fare rules; zip %lld bytes\n", Stops, Routes,
        RouteStops,
        static_cast<long long>(files.value(QStringLiteral("fare_rules.txt")).count('\n') - 1),
        static_cast<long long>(QFile(zipPath).size()));
    // Building the feed in memory already raises the peak; this reading shows how much of the
    // final figure was reached before any import.
    const long before = peakKiB();

    for (const QString &path : {folder, zipPath}) {
        const char *form = path == folder ? "folder" : "zip";
        char what[80];
        std::snprintf(what, sizeof what, "list (%s): read and group the patterns", form);
        benchPrint(what, 5, [&] {
            GtfsFeed::Feed feed;
            QString error;
            // A failed or wrong listing aborts the program, so it can't pass for a fast run.
            if (!GtfsFeed::load(path, GtfsFeed::Part::Patterns, feed, error) ||
                GtfsImport::patterns(feed).size() != Routes)
                std::abort();
        });
        std::snprintf(what, sizeof what, "import (%s): read, build, write 80 stops", form);
        benchPrint(what, 5, [&] {
            GtfsFeed::Feed feed;
            QString error;
            if (!GtfsFeed::load(path, GtfsFeed::Part::All, feed, error))
                std::abort();
            GtfsImport::Options o;
            o.route = QStringLiteral("R7");
            o.keito = QStringLiteral("7");
            o.speech = GtfsImport::Speech::Kana;
            const GtfsImport::Result r = GtfsImport::build(feed, o);
            if (!r.ok || r.rows.size() != RouteStops || !GtfsImport::write(r, dir.path(), error))
                std::abort();
        });
    }

    // With Open JTalk's reading of the 80 names (the default, hybrid).
    if (auto engine = GtfsImport::openJTalkReadings()) {
        GtfsFeed::Feed feed;
        QString error;
        // Loaded once outside the timing, so the figure is for build() alone, unlike the import
        // above, which also reads and writes.
        GtfsFeed::load(folder, GtfsFeed::Part::All, feed, error);
        GtfsImport::Options o;
        o.route = QStringLiteral("R7");
        o.keito = QStringLiteral("7");
        o.machineReadings = engine;
        benchPrint("build with Open JTalk's readings of 80 names", 3,
                   [&] { GtfsImport::build(feed, o); });
    } else {
        std::printf("Open JTalk is not installed: hybrid speech not measured\n");
    }
    std::printf("peak memory: %ld KiB (%ld KiB after writing the feed)\n", peakKiB(), before);
    return 0;
}
