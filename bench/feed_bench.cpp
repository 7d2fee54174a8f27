// The feed reader as the user meets it: mirasel-gtfs listing and importing a synthetic feed
// of 5,000 stops and 500,000 fare rules, next to a plain reading of the same files with
// Python's csv module (what a user would reach for first); and the import of a route
// through stations of many poles, each pole with a zone of its own that no rule names.
// Each figure is the wall time and the peak memory of a process of its own, the median of
// five runs. With --tool PATH another build of mirasel-gtfs is measured instead; with
// --write DIR the big feed is only written there (for a profiler).
#include "FeedFixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

struct Run
{
    double seconds = 0;
    double peakMiB = 0;
    int status = -1;
};

// Runs the program and waits for it; its own wall time and peak resident memory.
Run run(const QStringList &command)
{
    std::vector<QByteArray> args;
    for (const QString &a : command)
        args.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::fflush(stdout);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr ||
            std::freopen("/dev/null", "w", stderr) == nullptr)
            _exit(126);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    Run r;
    rusage usage{};
    int status = 0;
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid)
        return r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.peakMiB = double(usage.ru_maxrss) / 1024.0;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The median of five runs (time and memory each); the exit status of the last.
Run median(const QStringList &command)
{
    std::vector<Run> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back(run(command));
    std::vector<double> t, m;
    for (const Run &r : runs) {
        t.push_back(r.seconds);
        m.push_back(r.peakMiB);
    }
    std::sort(t.begin(), t.end());
    std::sort(m.begin(), m.end());
    return {t[2], m[2], runs.back().status};
}

constexpr int Stops = 5000;
constexpr int Routes = 100;
constexpr int RouteStops = 71;

// 5,000 stops, each its own zone and with a reading; 100 routes of 71 stops, two trips
// each way; a rule for every ordered pair of a route's stops (497,000) and 3,000 rules
// for every route.
FeedFixture::Files bigFeed()
{
    FeedFixture::Files f = FeedFixture::baseFeed();
    QByteArray stops = "stop_id,stop_code,stop_name,zone_id\n";
    QByteArray readings = "trans_id,lang,translation\n";
    for (int s = 0; s < Stops; ++s) {
        const QByteArray n = QByteArray::number(s);
        stops += "S" + n + "," + n + ",停留所" + n + "丁目,Z" + n + "\n";
        readings += "停留所" + n + "丁目,ja-Hrkt,ていりゅうじょ" + n + "ちょうめ\n";
    }
    QByteArray routes = "route_id,route_short_name,route_long_name\n";
    QByteArray trips = "route_id,service_id,trip_id,trip_headsign,direction_id\n";
    QByteArray times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n";
    QByteArray fares = "fare_id,price\n";
    QByteArray rules = "fare_id,route_id,origin_id,destination_id\n";
    for (int p = 0; p < 40; ++p)
        fares += "F" + QByteArray::number(p) + "," + QByteArray::number(150 + 10 * p) + "\n";
    for (int r = 0; r < Routes; ++r) {
        const QByteArray id = "R" + QByteArray::number(r);
        routes += id + "," + QByteArray::number(r + 1) + ",路線" + QByteArray::number(r) + "\n";
        auto stopOf = [r](int i) { return (r * 37 + i * 7) % Stops; };
        for (int t = 0; t < 4; ++t) {
            const QByteArray trip = id + "_" + QByteArray::number(t);
            trips += id + ",S," + trip + ",終点," + QByteArray::number(t % 2) + "\n";
            for (int i = 0; i < RouteStops; ++i) {
                const int at = t % 2 == 0 ? i : RouteStops - 1 - i;
                times += trip + ",08:00:00,08:00:00,S" + QByteArray::number(stopOf(at)) + "," +
                         QByteArray::number(i + 1) + "\n";
            }
        }
        for (int o = 0; o < RouteStops; ++o)
            for (int d = 0; d < RouteStops; ++d)
                if (o != d)
                    rules += "F" + QByteArray::number(std::min(std::abs(d - o) / 2, 39)) + "," +
                             id + ",Z" + QByteArray::number(stopOf(o)) + ",Z" +
                             QByteArray::number(stopOf(d)) + "\n";
    }
    for (int k = 0; k < 3000; ++k)
        rules += "F39,,Z" + QByteArray::number(k) + ",Z" + QByteArray::number(k + 1) + "\n";
    f["stops.txt"] = stops;
    f["translations.txt"] = readings;
    f["routes.txt"] = routes;
    f["trips.txt"] = trips;
    f["stop_times.txt"] = times;
    f["fare_attributes.txt"] = fares;
    f["fare_rules.txt"] = rules;
    return f;
}

// Two stations of n poles each, every pole with a zone of its own; a route of 20 stops
// that goes from pole to pole between them, and rules that name none of those zones: every
// pair is looked up among the poles' zones before the route's flat fare is taken.
FeedFixture::Files polesFeed(int n)
{
    FeedFixture::Files f = FeedFixture::baseFeed();
    QByteArray stops = "stop_id,stop_name,zone_id,parent_station,location_type\n"
                       "A,東駅,,,1\nB,西駅,,,1\n";
    for (const char *station : {"A", "B"})
        for (int k = 0; k < n; ++k) {
            const QByteArray pole = QByteArray(station) + QByteArray::number(k);
            stops += pole + "," + (station[0] == 'A' ? "東駅" : "西駅") + ",Z" + pole + "," +
                     station + ",0\n";
        }
    QByteArray times = "trip_id,arrival_time,departure_time,stop_id,stop_sequence\n";
    for (int i = 0; i < 20; ++i)
        times += "T1,,," + QByteArray(i % 2 ? "B" : "A") + QByteArray::number(i * 37 % n) + "," +
                 QByteArray::number(i + 1) + "\n";
    f["stops.txt"] = stops;
    f["trips.txt"] = "route_id,service_id,trip_id\nR1,S,T1\n";
    f["stop_times.txt"] = times;
    f["fare_rules.txt"] = "fare_id,route_id,origin_id,destination_id\nF150,R1,X1,X2\nF200,R1,,\n";
    f.remove(QStringLiteral("translations.txt"));
    return f;
}

// The five-stop route with 40,000 prices on its first pair (a rule each).
FeedFixture::Files manyPricesFeed()
{
    FeedFixture::Files f = FeedFixture::baseFeed();
    QByteArray fares = f.value(QStringLiteral("fare_attributes.txt"));
    QByteArray rules = f.value(QStringLiteral("fare_rules.txt"));
    for (int k = 0; k < 40000; ++k) {
        const QByteArray id = "M" + QByteArray::number(k);
        fares += id + "," + QByteArray::number(100 + k) + ",JPY,0,0\n";
        rules += id + ",R1,Z1,Z2,\n";
    }
    f["fare_attributes.txt"] = fares;
    f["fare_rules.txt"] = rules;
    return f;
}

qint64 unpackedBytes(const FeedFixture::Files &files)
{
    qint64 n = 0;
    for (const QByteArray &b : files)
        n += b.size();
    return n;
}

const char *const PythonReading = R"(import csv, os, sys
feed = sys.argv[1]
tables = {}
for name in sorted(os.listdir(feed)):
    with open(os.path.join(feed, name), newline='', encoding='utf-8-sig') as f:
        tables[name] = list(csv.reader(f))
)";

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString tool = QStringLiteral(MIRASEL_GTFS);
    const QStringList args = app.arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--tool")); at > 0 && at + 1 < args.size())
        tool = args[at + 1];
    if (const qsizetype at = args.indexOf(QStringLiteral("--write"));
        at > 0 && at + 1 < args.size())
        return FeedFixture::writeFolder(args[at + 1], bigFeed()) ? 0 : 1;
    QTemporaryDir dir;
    const QString feed = dir.filePath(QStringLiteral("feed"));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    const FeedFixture::Files files = bigFeed();
    if (!FeedFixture::writeFolder(feed, files))
        return 1;
    const double unpackedMiB = double(unpackedBytes(files)) / (1 << 20);
    std::printf("tool: %s\n", qPrintable(tool));
    std::printf(
        "feed: %d stops, %lld fare rules, %lld stop times; %.1f MiB unpacked\n", Stops,
        static_cast<long long>(files.value(QStringLiteral("fare_rules.txt")).count('\n') - 1),
        static_cast<long long>(files.value(QStringLiteral("stop_times.txt")).count('\n') - 1),
        unpackedMiB);

    const QString script = dir.filePath(QStringLiteral("read.py"));
    QFile py(script);
    if (!py.open(QIODevice::WriteOnly) || py.write(PythonReading) < 0)
        return 1;
    py.close();
    const Run python = median({QStringLiteral("python3"), script, feed});
    // What the tool takes before it reads anything: the libraries and Qt's own start.
    const Run bare = median({tool, QStringLiteral("--version")});
    const Run list = median({tool, QStringLiteral("list"), feed});
    const Run import =
        median({tool, QStringLiteral("import"), feed, QStringLiteral("--route"),
                QStringLiteral("R7"), QStringLiteral("--keito"), QStringLiteral("7"),
                QStringLiteral("--speech"), QStringLiteral("kana"), QStringLiteral("--out"), out});
    if (python.status == 0)
        std::printf("python csv, every file read:  %6.3f s  %7.1f MiB\n", python.seconds,
                    python.peakMiB);
    else
        std::printf("python csv: did not run (status %d)\n", python.status);
    std::printf("mirasel-gtfs list:             %6.3f s  %7.1f MiB  (exit %d)\n", list.seconds,
                list.peakMiB, list.status);
    std::printf("mirasel-gtfs import (71 stops): %5.3f s  %7.1f MiB  (exit %d)\n", import.seconds,
                import.peakMiB, import.status);
    const double both = list.seconds + import.seconds;
    const double peak = std::max(list.peakMiB, import.peakMiB);
    std::printf("list + import: %.3f s, %.2f of python's time (goal: at most 0.5)\n", both,
                python.status == 0 ? both / python.seconds : 0.0);
    std::printf("peak memory: %.1f MiB, %.2f times the unpacked feed (goal: at most 2); "
                "%.1f MiB of it the tool's own start (--version), %.2f times the feed beyond it\n",
                peak, peak / unpackedMiB, bare.peakMiB, (peak - bare.peakMiB) / unpackedMiB);

    const QString many = dir.filePath(QStringLiteral("many"));
    if (!FeedFixture::writeFolder(many, manyPricesFeed()))
        return 1;
    const Run prices =
        run({tool, QStringLiteral("import"), many, QStringLiteral("--route"), QStringLiteral("R1"),
             QStringLiteral("--keito"), QStringLiteral("1"), QStringLiteral("--speech"),
             QStringLiteral("kana"), QStringLiteral("--out"), out});
    std::printf("40,000 prices on one pair: import %.3f s  %.1f MiB  (exit %d)\n", prices.seconds,
                prices.peakMiB, prices.status);

    for (int n : {250, 500, 1000}) {
        const QString poles = dir.filePath(QStringLiteral("poles%1").arg(n));
        if (!FeedFixture::writeFolder(poles, polesFeed(n)))
            return 1;
        const Run r =
            run({tool, QStringLiteral("import"), poles, QStringLiteral("--route"),
                 QStringLiteral("R1"), QStringLiteral("--keito"), QStringLiteral("1"),
                 QStringLiteral("--speech"), QStringLiteral("kana"), QStringLiteral("--out"), out});
        std::printf("two stations of %4d poles, a 20-stop route: import %7.3f s  %6.1f MiB  "
                    "(exit %d; goal at 1000: under 1 s)\n",
                    n, r.seconds, r.peakMiB, r.status);
        if (r.seconds > 60)
            break;
    }
    return 0;
}
