#include "import/GtfsImport.h"

#include "base/ApiLib.h"
#include "base/SafeWrite.h"
#include "fare/FarePages.h"
#include "fare/Hy3Csv.h"
#include "fare/RouteNames.h"
#include "import/GtfsCsv.h"
#include "import/StopNames.h"
#include "ride/RideFile.h"
#include "ride/RideGeometry.h"
#include "sound/JTalkReading.h"
#include "sound/TapeFile.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace GtfsImport {

using GtfsFeed::Feed;

namespace {

constexpr int MaxTickets = DataIo::ColumnCount - 2;
constexpr int BoardCells = 6;
// The largest fare a cell holds (a signed 16-bit column).
constexpr int CellMax = 32767;
// The most fare columns the board's own settings (表示盤 → 運賃の列数) take.
constexpr int BoardMaxColumns = 140;

struct Prices
{
    std::vector<int> prices; // distinct, ascending
    int line = 0;            // the first fare_rules.txt line of a price; 0 without one
};

// Prices as the rules give them, made distinct and ascending once all are in.
void addPrice(Prices &p, int price, int line)
{
    if (p.prices.empty() || (line > 0 && (p.line == 0 || line < p.line)))
        p.line = line;
    p.prices.push_back(price);
}
void settle(Prices &p)
{
    std::sort(p.prices.begin(), p.prices.end());
    p.prices.erase(std::unique(p.prices.begin(), p.prices.end()), p.prices.end());
}

// The rules of one route (and those for every route), indexed for the lookup order. Zones
// are the feed's numbers, so that a pair of zones is a number; the zones of a station's
// poles are worked out once per station, and the prices between two stations once per
// pair, so the fallback to sibling poles costs what the rules from those zones are.
class FareIndex
{
public:
    FareIndex(const Feed &feed, int route)
        : m_feed(feed)
    {
        for (const GtfsFeed::FareRule &r : feed.fareRules) {
            if (r.contains >= 0) {
                ++containsRules;
                continue;
            }
            const bool forAll = r.route == GtfsFeed::FareRule::AnyRoute;
            if (!forAll && r.route != route)
                continue;
            const int price = feed.fares[std::size_t(r.fare)].price;
            if (r.origin < 0 && r.destination < 0) {
                addPrice(forAll ? m_feedFlat : m_routeFlat, price, r.line);
                continue;
            }
            // A rule with one zone of the two never matches a pair.
            if (r.origin < 0 || r.destination < 0)
                continue;
            addPrice(m_pairs[key(forAll, r.origin, r.destination)], price, r.line);
        }
        // A feed with one fare and no rules at all charges it everywhere.
        if (feed.fareRules.empty() && feed.fares.size() == 1)
            addPrice(m_feedFlat, feed.fares.front().price, feed.fares.front().line);
        settle(m_feedFlat);
        settle(m_routeFlat);
        for (auto &[k, p] : m_pairs) {
            settle(p);
            m_byOrigin[k >> 31].push_back({int(k & 0x7FFFFFFF), &p});
        }
    }

    int containsRules = 0;

    Prices lookup(int origin, int destination) const
    {
        const int zo = zoneNumber(zoneOf(origin));
        const int zd = zoneNumber(zoneOf(destination));
        for (bool forAll : {false, true})
            if (const Prices *p = exact(forAll, zo, zd))
                return *p;
        // Poles of one station often carry zones of their own while the rules name one
        // of them: try the other poles of the parent station.
        for (bool forAll : {false, true})
            if (Prices p = betweenStations(forAll, origin, destination); !p.prices.empty())
                return p;
        return m_routeFlat.prices.empty() ? m_feedFlat : m_routeFlat;
    }

    // A stop's own zone wins; only a stop without one takes the zone of its parent. The result is
    // empty when neither has a zone or the parent is not in the feed.
    QString zoneOf(int stop) const
    {
        const GtfsFeed::Stop &s = m_feed.stops[std::size_t(stop)];
        if (!s.zone.isEmpty() || s.parent.isEmpty())
            return s.zone;
        const auto it = m_feed.stopIndex.constFind(s.parent);
        return it == m_feed.stopIndex.cend() ? QString() : m_feed.stops[std::size_t(*it)].zone;
    }

private:
    // The rules of the route and those for every route, apart: (for all, origin) then the
    // destination, 31 bits each.
    static quint64 key(bool forAll, int origin, int destination)
    {
        return (quint64(forAll) << 62) | (quint64(quint32(origin)) << 31) | quint32(destination);
    }
    // The zone's number; -1 for none, or one that no rule names.
    int zoneNumber(const QString &zone) const
    {
        return zone.isEmpty() ? -1 : m_feed.zoneIndex.value(zone, -1);
    }

    const Prices *exact(bool forAll, int zo, int zd) const
    {
        if (zo < 0 || zd < 0)
            return nullptr;
        const auto it = m_pairs.find(key(forAll, zo, zd));
        return it == m_pairs.end() ? nullptr : &it->second;
    }

    // The zones (that rules name) of a stop's station: its own, its parent's and those of
    // every pole of the parent. A stop without a parent is a station of its own.
    struct Station
    {
        std::vector<int> zones;
        std::unordered_set<int> has;
    };
    const Station &stationOf(int stop, QString &key) const
    {
        const GtfsFeed::Stop &s = m_feed.stops[std::size_t(stop)];
        key = s.parent.isEmpty() ? QChar(0x1F) + QString::number(stop) : s.parent;
        if (const auto it = m_stations.find(key); it != m_stations.end())
            return it->second;
        Station &station = m_stations[key];
        auto add = [&](const QString &zone) {
            const int z = zoneNumber(zone);
            if (z >= 0 && station.has.insert(z).second)
                station.zones.push_back(z);
        };
        add(zoneOf(stop));
        if (!s.parent.isEmpty()) {
            if (m_children.empty())
                for (std::size_t i = 0; i < m_feed.stops.size(); ++i)
                    if (!m_feed.stops[i].parent.isEmpty())
                        m_children[m_feed.stops[i].parent].push_back(int(i));
            if (const auto it = m_children.find(s.parent); it != m_children.end())
                for (int child : it->second)
                    add(m_feed.stops[std::size_t(child)].zone);
            if (const auto p = m_feed.stopIndex.constFind(s.parent); p != m_feed.stopIndex.cend())
                add(m_feed.stops[std::size_t(*p)].zone);
        }
        return station;
    }

    // Every price of a rule from a zone of the origin's station to one of the
    // destination's, the line of the first such rule in the file.
    Prices betweenStations(bool forAll, int origin, int destination) const
    {
        QString ko, kd;
        const Station &from = stationOf(origin, ko);
        const Station &to = stationOf(destination, kd);
        const QString k = QString::number(int(forAll)) + QChar(0x1F) + ko + QChar(0x1F) + kd;
        if (const auto it = m_between.constFind(k); it != m_between.cend())
            return *it;
        Prices p;
        for (int zo : from.zones) {
            const auto rules = m_byOrigin.find(key(forAll, zo, 0) >> 31);
            if (rules == m_byOrigin.end())
                continue;
            for (const auto &[zd, prices] : rules->second)
                if (to.has.count(zd))
                    for (int price : prices->prices)
                        addPrice(p, price, prices->line);
        }
        settle(p);
        m_between.insert(k, p);
        return p;
    }

    const Feed &m_feed;
    std::unordered_map<quint64, Prices> m_pairs;
    std::unordered_map<quint64, std::vector<std::pair<int, const Prices *>>> m_byOrigin;
    Prices m_routeFlat;
    Prices m_feedFlat;
    mutable std::map<QString, std::vector<int>> m_children;
    mutable std::map<QString, Station> m_stations;
    mutable QHash<QString, Prices> m_between;
};

// Trips with equal keys form one pattern. Route index 2 with no direction and stops 5, 6, 7 gives
// "2|-1|5|6|7"; the same stops in another direction make a separate pattern.
QString patternKey(const GtfsFeed::Trip &t)
{
    QString k = QString::number(t.route) + u'|' + QString::number(t.direction);
    for (const GtfsFeed::StopTime &st : t.stops)
        k += u'|' + QString::number(st.stop);
    return k;
}

// A name as a warning prints it: cut to 80 characters, so that one absurd name cannot
// flood the terminal.
QString shown(const QString &name)
{
    constexpr qsizetype MaxShown = 80;
    qsizetype end = 0;
    for (qsizetype chars = 0; end < name.size() && chars < MaxShown; ++chars)
        end += name[end].isHighSurrogate() && end + 1 < name.size() ? 2 : 1;
    return end < name.size() ? name.left(end) + QChar(0x2026) : name;
}

// Text without a comma, quote or line break passes unchanged. Otherwise it is wrapped in quotes
// and each inner quote is doubled, so a"b becomes "a""b".
QString csvQuoted(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    return u'"' + QString(text).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

// One announcement line: the text (quoted when it holds a comma; the tape file has no
// escape for a quote, so a quote becomes its full-width form), nStep, nSnd.
QByteArray tapeLine(const QString &text, int step, int sound)
{
    QString t = text;
    t.replace(u'"', QChar(0x201D));
    // A record ends at the line break, so breaks inside the text become spaces; otherwise one
    // announcement would split into two records. Only the ASCII comma calls for quoting, not the
    // Japanese 、 used in the fixed phrases.
    t.replace(u'\r', u' ');
    t.replace(u'\n', u' ');
    if (t.contains(u','))
        t = u'"' + t + u'"';
    return ApiLib::toSjis(t) + ',' + QByteArray::number(step) + ',' + QByteArray::number(sound) +
           "\r\n";
}

} // namespace

// Asks the fare-data code which column ticket 1 reads under this style. If it is column 1,
// numbering starts at 1; otherwise the first column belongs to ticket 0, which style 1 shows as a
// number and the remaining styles as no ticket.
Numbering numberingFor(int seiriNumStyle)
{
    if (DataIo::ticketColumn(1, seiriNumStyle) == 1)
        return Numbering::One;
    return seiriNumStyle == 1 ? Numbering::Zero : Numbering::None;
}

// The number passengers see, falling back to the route_id when the feed gives no short name. It
// may hold letters, so it does not always pass fitsKeypad().
QString routeNumber(const GtfsFeed::Route &route)
{
    return route.shortName.isEmpty() ? route.id : route.shortName;
}

// Accepts one to five ASCII digits: "7" and "00123" pass, while an empty text, "12A" and "123456"
// do not.
bool fitsKeypad(const QString &number)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    return digits.match(number).hasMatch();
}

// Groups the trips that run on the date (0 takes every trip) by route, direction and stop
// sequence, and numbers the groups from 1 within each route. The numbers follow from the trip
// counts, so the same pattern may have another number on another date. Each trip's route must be a
// valid index into routes.
std::vector<Pattern> patterns(const Feed &feed, int date)
{
    std::vector<Pattern> out;
    // Per route, patterns in the order their first trip appears.
    std::vector<std::vector<int>> byRoute(feed.routes.size());
    QHash<QString, int> index;
    for (std::size_t t = 0; t < feed.trips.size(); ++t) {
        const GtfsFeed::Trip &trip = feed.trips[t];
        // A trip with fewer than two stops has no pair to charge for, so it never forms a pattern.
        // The code that later takes the first and last stop counts on this.
        if (trip.stops.size() < 2 || (date != 0 && !feed.runsOn(trip.service, date)))
            continue;
        const QString k = patternKey(trip);
        const auto it = index.constFind(k);
        if (it != index.cend()) {
            ++out[std::size_t(*it)].trips;
            continue;
        }
        Pattern p;
        p.route = trip.route;
        p.direction = trip.direction;
        // The first trip found represents the pattern; build() reads its pickup types and
        // headsign.
        p.trip = int(t);
        p.trips = 1;
        for (const GtfsFeed::StopTime &st : trip.stops)
            p.stops.push_back(st.stop);
        index.insert(k, int(out.size()));
        byRoute[std::size_t(trip.route)].push_back(int(out.size()));
        out.push_back(std::move(p));
    }
    std::vector<Pattern> sorted;
    sorted.reserve(out.size());
    for (std::vector<int> &list : byRoute) {
        // The busiest pattern gets number 1, and the stable sort leaves ties in order of first
        // appearance: counts 3, 8, 8 are numbered 3, 1, 2. Only the index lists are sorted, so the
        // positions they hold in out stay valid.
        std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
            return out[std::size_t(a)].trips > out[std::size_t(b)].trips;
        });
        int number = 0;
        for (int i : list) {
            out[std::size_t(i)].number = ++number;
            sorted.push_back(out[std::size_t(i)]);
        }
    }
    return sorted;
}

QString describe(const Feed &feed, const Pattern &p)
{
    return describe(feed, p, QStringLiteral("%1\t%2\tdir %3\t%4 → %5\t%6 stops\t%7 trips\t%8"));
}

QString describe(const Feed &feed, const Pattern &p, const QString &layout)
{
    const GtfsFeed::Route &route = feed.routes[std::size_t(p.route)];
    const QString name = route.longName.isEmpty() ? route.shortName : route.longName;
    return layout.arg(route.id)
        .arg(p.number)
        .arg(p.direction < 0 ? QStringLiteral("-") : QString::number(p.direction))
        .arg(feed.stops[std::size_t(p.stops.front())].name,
             feed.stops[std::size_t(p.stops.back())].name)
        .arg(p.stops.size())
        .arg(p.trips)
        .arg(name);
}

namespace {

// Names the files after the options' route number; false with the reason when the
// keypad cannot take it.
bool nameFiles(Result &result, const Options &options)
{
    if (!fitsKeypad(options.keito)) {
        result.error = QStringLiteral("the route number (系統) \"%1\" must be 1 to 5 digits")
                           .arg(options.keito);
        return false;
    }
    // Going through an integer drops leading zeros, so "007" names the files 7. The check above
    // guarantees that the conversion succeeds.
    result.baseName = QString::number(options.keito.toInt());
    return true;
}

// The pattern the options name: a trip's own stops, or one pattern of a route; false with
// the reason in error.
bool choosePattern(const Feed &feed, const Options &options, Pattern &pattern, QString &error)
{
    const std::vector<Pattern> all = patterns(feed, options.date);
    if (!options.trip.isEmpty()) {
        const auto t = feed.tripIndex.constFind(options.trip);
        if (t == feed.tripIndex.cend()) {
            error = QStringLiteral("no trip %1 in trips.txt").arg(options.trip);
            return false;
        }
        const GtfsFeed::Trip &trip = feed.trips[std::size_t(*t)];
        if (trip.stops.size() < 2) {
            error = QStringLiteral("trip %1 has fewer than two stops").arg(options.trip);
            return false;
        }
        pattern.route = trip.route;
        pattern.direction = trip.direction;
        pattern.trip = *t;
        pattern.trips = 1;
        for (const GtfsFeed::StopTime &st : trip.stops)
            pattern.stops.push_back(st.stop);
        for (const Pattern &p : all)
            if (p.route == trip.route && p.stops == pattern.stops)
                pattern.number = p.number;
        return true;
    }
    const auto r = feed.routeIndex.constFind(options.route);
    if (r == feed.routeIndex.cend()) {
        error = QStringLiteral("no route %1 in routes.txt").arg(options.route);
        return false;
    }
    bool found = false;
    for (const Pattern &p : all)
        if (p.route == *r && p.number == options.pattern) {
            pattern = p;
            found = true;
        }
    if (!found)
        error = QStringLiteral("route %1 has no pattern %2%3")
                    .arg(options.route)
                    .arg(options.pattern)
                    .arg(options.date ? QStringLiteral(" on %1").arg(options.date) : QString());
    return found;
}

// What the steps of one build share. Each step reads what the earlier ones worked out and
// adds its own part; a step that cannot go on says why in result.error and returns false.
struct Work
{
    const Feed &feed;
    const Options &options;
    Result &result;
    const GtfsFeed::Route &route;
    const GtfsFeed::Trip &trip;

    // The section: pickup_type of each of result.stops.
    std::vector<int> pickup;
    // The section's stops that can be boarded (indices into result.stops), and
    // fare[b][j]: the price from boarding stop b to stop j (0 up to b's own stop).
    std::vector<int> boarding;
    std::vector<std::vector<int>> fare;
    // The ticket numbers: each the boarding stops (indices into boarding) it is issued at.
    std::vector<std::vector<std::size_t>> tickets;
    // How many pairs have a price; none means the route has no fares at all.
    int priced = 0;

    int n() const { return int(result.stops.size()); }
    const GtfsFeed::Stop &stopOf(int j) const
    {
        return feed.stops[std::size_t(result.stops[std::size_t(j)])];
    }
    void warn(WarningKind kind, const QString &file, int line, const QStringList &args)
    {
        result.warnings.push_back({kind, file, line, args});
    }
    // The reason in English, and in Japanese for the dialog when it differs.
    bool fail(const QString &text, const QString &japanese = QString())
    {
        result.ok = false;
        result.error = text;
        result.errorJa = japanese.isEmpty() ? text : japanese;
        return false;
    }
    // True, with the build failed, once the caller asked it to stop.
    bool cancelled()
    {
        if (!options.cancel || !options.cancel->load())
            return false;
        fail(QStringLiteral("cancelled"), QStringLiteral("中止しました"));
        return true;
    }
};

// The stops of the section and who can board there.
bool takeSection(Work &w)
{
    const Pattern &pattern = w.result.pattern;
    const int total = int(pattern.stops.size());
    const int from = w.options.from > 0 ? w.options.from : 1;
    const int to = w.options.to > 0 ? w.options.to : total;
    if (from < 1 || to > total || to - from < 1)
        return w.fail(QStringLiteral("the section %1..%2 is not within the pattern's %3 stops "
                                     "(at least two stops)")
                          .arg(from)
                          .arg(to)
                          .arg(total),
                      QStringLiteral("区間 %1〜%2 がパターンの %3 停留所に収まりません（2 停留所"
                                     "以上にしてください）")
                          .arg(from)
                          .arg(to)
                          .arg(total));
    if (to - from + 1 > DataIo::MaxRows)
        return w.fail(QStringLiteral("%1 stops: a fare data file holds at most %2")
                          .arg(to - from + 1)
                          .arg(DataIo::MaxRows),
                      QStringLiteral("%1 停留所は運賃データに入りません（%2 停留所まで）。区間を"
                                     "狭めてください")
                          .arg(to - from + 1)
                          .arg(DataIo::MaxRows));
    for (int i = from - 1; i < to; ++i) {
        w.result.stops.push_back(pattern.stops[std::size_t(i)]);
        w.pickup.push_back(w.trip.stops[std::size_t(i)].pickupType);
    }

    const QString number = routeNumber(w.route);
    static const QRegularExpression allDigits(QStringLiteral("^[0-9]+$"));
    if (allDigits.match(number).hasMatch() && number.size() > 5)
        w.warn(WarningKind::LongRouteNumber, QStringLiteral("routes.txt"), 0,
               {number, w.options.keito});
    return true;
}

// The price of one pair taken from the prices the rules give it (the smallest that keeps
// the fare from falling), with what is odd about it warned. It is the feed's price, which
// the next stop is compared with; the cell may hold less (cellOf).
int takePrice(Work &w, const Prices &p, int previous, const QString &pair, bool loop)
{
    int price = p.prices.back();
    for (int candidate : p.prices)
        if (candidate >= previous) {
            price = candidate;
            break;
        }
    const int line = p.line;
    if (p.prices.size() > 1 && !loop) {
        QStringList list;
        for (int v : p.prices)
            list << QString::number(v);
        w.warn(WarningKind::SeveralPrices, QStringLiteral("fare_rules.txt"), line,
               {QString::number(p.prices.size()), list.join(u'/'), pair, QString::number(price)});
    }
    const QString file = QStringLiteral("fare_rules.txt");
    const QString yen = QString::number(price);
    if (price < previous)
        w.warn(WarningKind::FareFalls, file, line, {QString::number(previous), yen, pair});
    if (price > CellMax)
        w.warn(WarningKind::FareClamped, file, line, {yen, pair});
    else if (price > 999)
        w.warn(WarningKind::OverThreeDigits, file, line, {yen, pair});
    else if (price > 499)
        w.warn(WarningKind::Over499, file, line, {yen, pair});
    return price;
}

// Fares of every pair, for every stop that can be boarded.
bool priceSection(Work &w)
{
    const int n = w.n();
    const std::vector<int> &stops = w.result.stops;
    const FareIndex index(w.feed, w.result.pattern.route);
    if (index.containsRules > 0)
        w.warn(WarningKind::ContainsRules, QStringLiteral("fare_rules.txt"), 0,
               {QString::number(index.containsRules)});
    // A zone the section passes twice (a loop) has a price for each way round.
    std::set<QString> zoneSeen, zoneTwice;
    for (int j = 0; j < n; ++j) {
        const QString z = index.zoneOf(stops[std::size_t(j)]);
        if (!z.isEmpty() && !zoneSeen.insert(z).second)
            zoneTwice.insert(z);
    }
    for (int j = 0; j + 1 < n; ++j)
        if (w.pickup[std::size_t(j)] != 1)
            w.boarding.push_back(j);
    if (w.boarding.empty())
        return w.fail(
            QStringLiteral("nobody can board on this section (pickup_type 1 everywhere)"),
            QStringLiteral("この区間には乗車できる停留所がありません（pickup_type がすべて 1）"));

    w.fare.assign(w.boarding.size(), std::vector<int>(std::size_t(n), 0));
    std::vector<Warning> missing;
    for (std::size_t b = 0; b < w.boarding.size(); ++b) {
        if (w.cancelled())
            return false;
        const int i = w.boarding[b];
        int previous = 0;
        for (int j = i + 1; j < n; ++j) {
            const int origin = stops[std::size_t(i)];
            const int destination = stops[std::size_t(j)];
            const Prices p = index.lookup(origin, destination);
            const QString pair =
                QStringLiteral("%1 (%2) → %3 (%4)")
                    .arg(shown(w.stopOf(i).name), shown(index.zoneOf(origin)),
                         shown(w.stopOf(j).name), shown(index.zoneOf(destination)));
            if (p.prices.empty()) {
                missing.push_back(
                    {WarningKind::NoFare, QStringLiteral("fare_rules.txt"), 0, {pair}});
                continue;
            }
            ++w.priced;
            const bool loop =
                zoneTwice.count(index.zoneOf(origin)) || zoneTwice.count(index.zoneOf(destination));
            // The feed's price stays the one the next stop is compared with, so that a
            // clamped cell does not make a later fare look as if it fell.
            previous = takePrice(w, p, previous, pair, loop);
            const int cell = std::min(previous, CellMax);
            w.fare[b][std::size_t(j)] = cell;
            w.result.highestFare = std::max(w.result.highestFare, cell);
        }
    }
    // A route without a single fare would show blank cells from the first stop to the
    // last: that is no fare data, unless only the names and announcements are wanted.
    if (w.priced == 0 && !w.options.noFares) {
        const bool noFareFiles = w.feed.fares.empty();
        return w.fail(
            QStringLiteral("no pair of stops of route %1 has a fare (%2); nothing is written "
                           "(--no-fares imports the names and announcements with every fare 0)")
                .arg(w.route.id, noFareFiles
                                     ? QStringLiteral("the feed has no fare_attributes.txt")
                                     : QStringLiteral("no rule of fare_rules.txt applies to it")),
            QStringLiteral(
                "この系統（%1）には運賃がひとつもありません（%2）。取り込むと運賃がすべて"
                "空欄になります。停留所名と放送だけを取り込むときは「運賃なしで取り込む"
                "」を選んでください。")
                .arg(w.route.id,
                     noFareFiles ? QStringLiteral("fare_attributes.txt がありません")
                                 : QStringLiteral("fare_rules.txt にこの系統の運賃がありません")));
    }
    if (w.priced > 0)
        w.result.warnings.insert(w.result.warnings.end(), missing.begin(), missing.end());
    return true;
}

// Tickets: one per boarding stop, or runs of boarding stops whose fares to every later
// stop are equal.
bool issueTickets(Work &w)
{
    const int n = w.n();
    const std::vector<int> &boarding = w.boarding;
    std::vector<std::vector<std::size_t>> merged;
    for (std::size_t b = 0; b < boarding.size(); ++b) {
        if (!merged.empty()) {
            const std::size_t first = merged.back().front();
            bool same = true;
            for (int j = boarding[b] + 1; j < n && same; ++j)
                same = w.fare[first][std::size_t(j)] == w.fare[b][std::size_t(j)];
            if (same) {
                merged.back().push_back(b);
                continue;
            }
        }
        merged.push_back({b});
    }
    const Merge option = w.options.merge;
    // Without fares every stop "has the same fares": auto does not merge then.
    const bool merge = option == Merge::On ||
                       (option == Merge::Auto && w.priced > 0 && boarding.size() > BoardCells &&
                        merged.size() <= std::size_t(BoardCells));
    if (merge) {
        w.tickets = merged;
    } else {
        for (std::size_t b = 0; b < boarding.size(); ++b)
            w.tickets.push_back({b});
    }
    Result &result = w.result;
    result.merged = merge && merged.size() < boarding.size();
    result.tickets = int(w.tickets.size());
    if (result.tickets > MaxTickets) {
        // What would bring it within a row: merging, or the longest section from the same
        // first stop, which ends where the first ticket that does not fit is issued.
        const int from = w.options.from > 0 ? w.options.from : 1;
        const int sectionTo = from + boarding[w.tickets[std::size_t(MaxTickets)].front()];
        const bool mergeFits = merged.size() <= std::size_t(MaxTickets);
        const QString mergeEn =
            merge ? QString()
                  : QStringLiteral("--merge-zones on gives %1 ticket numbers%2; ")
                        .arg(merged.size())
                        .arg(mergeFits ? QString() : QStringLiteral(", still too many"));
        const QString mergeJa = merge ? QString()
                                      : QStringLiteral("運賃の同じ停留所をまとめると %1 枚%2。")
                                            .arg(merged.size())
                                            .arg(mergeFits ? QStringLiteral("になります")
                                                           : QStringLiteral("で、まだ多すぎます"));
        return w.fail(QStringLiteral("%1 ticket numbers: a row holds at most %2 besides the "
                                     "stop code and the step sound; %3a section --from %4 --to "
                                     "%5 holds %2")
                          .arg(result.tickets)
                          .arg(MaxTickets)
                          .arg(mergeEn)
                          .arg(from)
                          .arg(sectionTo),
                      QStringLiteral("整理券番号が %1 枚になり、運賃データの %2 列に入りません。"
                                     "%3区間を停留所 %4〜%5 にすると %2 枚に収まります。")
                          .arg(result.tickets)
                          .arg(MaxTickets)
                          .arg(mergeJa)
                          .arg(from)
                          .arg(sectionTo));
    }
    if (result.tickets > BoardCells)
        w.warn(WarningKind::ManyTickets, QString(), 0,
               {QString::number(result.tickets),
                option == Merge::Off ? QStringLiteral(" (try --merge-zones auto)") : QString()});
    return true;
}

// One stop's name as the strip shows it and its reading as the feed gives it, with what
// is odd about them flagged and warned.
StopName nameOf(Work &w, int j)
{
    const GtfsFeed::Stop &s = w.stopOf(j);
    StopName name;
    name.name = s.name;
    if (s.cleaned)
        name.flags << QStringLiteral("control characters removed");
    const QString folded = StopNames::stripForm(s.name, w.options.dropParen);
    if (folded != s.name)
        name.flags << QStringLiteral("folded");
    // What Shift-JIS cannot hold takes its nearest form, listed in the review.
    std::vector<StopNames::Replacement> replaced;
    name.strip = StopNames::sjisForm(folded, &replaced);
    for (const StopNames::Replacement &r : replaced) {
        name.flags << QStringLiteral("replaced %1→%2").arg(r.from, r.to);
        w.warn(WarningKind::NotSjis, QStringLiteral("stops.txt"), s.line,
               {shown(s.name), r.from,
                QStringLiteral("U+%1").arg(QString::number(r.from.toUcs4().value(0), 16).toUpper(),
                                           4, u'0'),
                r.to});
    }
    if (StopNames::scrolls(name.strip, /*prefix=*/true)) {
        name.flags << QStringLiteral("scrolls");
        w.warn(WarningKind::Scrolls, QStringLiteral("stops.txt"), s.line,
               {shown(name.strip), QString::number(ApiLib::toSjis(name.strip).size() / 2),
                QString::number(StopNames::StripCells - StopNames::PrefixCells),
                QString::number(StopNames::StripCells)});
    }
    name.english = w.feed.englishOf(w.result.stops[std::size_t(j)]);
    const GtfsFeed::Reading *r = w.feed.readingOf(w.result.stops[std::size_t(j)]);
    if (!r) {
        name.flags << QStringLiteral("no reading");
        return name;
    }
    name.reading = r->text;
    const QString kana = StopNames::katakanaOf(r->text);
    const qsizetype bad = StopNames::firstNonKana(kana, s.name.contains(QChar(0x30FB)));
    if (kana.isEmpty() || bad >= 0) {
        name.flags << QStringLiteral("bad reading");
        if (kana.isEmpty())
            w.warn(WarningKind::EmptyReading, QStringLiteral("translations.txt"), r->line,
                   {shown(s.name)});
        else
            w.warn(WarningKind::BadReading, QStringLiteral("translations.txt"), r->line,
                   {shown(r->text), shown(s.name), kana.mid(bad, 1)});
        name.reading.clear();
    } else {
        name.reading = kana;
    }
    return name;
}

// What the voice is given for a name: the user's own choice, else as the speech option
// and, for the hybrid form, what Open JTalk says (StopNames::voicings).
void chooseSpoken(StopName &name, const Options &options, const StopNames::Voicing *voicing)
{
    if (const auto it = options.spoken.constFind(name.name); it != options.spoken.cend()) {
        name.spoken = *it;
        name.flags << QStringLiteral("edited");
    } else if (options.speech == Speech::Kanji || name.reading.isEmpty()) {
        name.spoken = name.strip;
    } else if (options.speech == Speech::Kana || !voicing) {
        name.spoken = name.reading;
    } else {
        name.spoken = voicing->spoken;
        name.voiced = voicing->voiced;
        if (name.spoken != name.strip && !name.machine.isEmpty())
            name.flags << QStringLiteral("Open JTalk differs");
        if (voicing->adjusted)
            name.flags << QStringLiteral("respelled to be voiced as read");
        if (!voicing->asRead)
            name.flags << QStringLiteral("not voiced as read");
        name.fromReading = voicing->asRead;
        return;
    }
    if (name.spoken == name.strip)
        name.voiced = name.machine;
    // Without the engine's word, the voice says what the reading says when it is given
    // the reading.
    name.fromReading = !name.reading.isEmpty() &&
                       (name.voiced.isEmpty() ? name.spoken == name.reading
                                              : JTalkReading::sameSound(name.voiced, name.reading));
}

// Names and readings of the section's stops, and what the voice says for each.
void nameStops(Work &w)
{
    std::vector<StopName> &names = w.result.names;
    for (int j = 0; j < w.n(); ++j)
        names.push_back(nameOf(w, j));
    std::vector<StopNames::Voicing> voicings;
    if (w.options.machineReadings && w.options.speech == Speech::Hybrid) {
        QStringList texts, readings;
        for (const StopName &name : names) {
            texts << name.strip;
            readings << name.reading;
        }
        voicings = StopNames::voicings(texts, readings, w.options.machineReadings);
        for (std::size_t j = 0; j < names.size() && j < voicings.size(); ++j)
            names[j].machine = voicings[j].writtenVoiced;
    }
    for (std::size_t j = 0; j < names.size(); ++j)
        chooseSpoken(names[j], w.options, j < voicings.size() ? &voicings[j] : nullptr);
}

// The fare rows: the strip name, the ticket issued at the stop, the fare of each ticket,
// the stop code and the step sound.
void fareRows(Work &w)
{
    const int n = w.n();
    auto ticketNumber = [&](std::size_t k) {
        return w.options.numbering == Numbering::One ? int(k) + 1 : int(k);
    };
    for (int j = 0; j < n; ++j) {
        DataIo::FareRow row;
        row.strChimei = w.result.names[std::size_t(j)].strip;
        int issued = 0;
        for (std::size_t k = 0; k < w.tickets.size(); ++k) {
            const int first = w.boarding[w.tickets[k].front()];
            if (first <= j)
                issued = ticketNumber(k);
            for (std::size_t b : w.tickets[k])
                if (w.boarding[b] == j)
                    issued = ticketNumber(k);
            row.cols[k] =
                j > first ? qint16(w.fare[w.tickets[k].front()][std::size_t(j)]) : qint16(0);
        }
        row.nSeiriNum = qint16(issued);
        bool ok = false;
        const int code = w.stopOf(j).code.toInt(&ok);
        row.cols[StopCodeColumn - 1] = qint16(ok && code >= 0 && code <= 32767 ? code : j + 1);
        row.cols[StepSoundColumn - 1] = qint16(j == n - 1 ? 2 : 1);
        w.result.rows.push_back(row);
    }
}

// The fare data, through the fare-data tool's CSV and its checks: the CSV with its
// comments (route, agency, feed, licence) and the .hy3 built from it.
bool fareData(Work &w)
{
    const Feed &feed = w.feed;
    const Options &options = w.options;
    Result &result = w.result;
    const QString licence = !feed.licence.isEmpty() ? feed.licence
                            : !options.licence.isEmpty()
                                ? options.licence
                                : QStringLiteral("(the feed names none; see its publisher)");
    QStringList comments = {
        QStringLiteral("系統 %1: %2 (route_id %3, pattern %4%5)")
            .arg(options.keito, w.route.longName.isEmpty() ? w.route.shortName : w.route.longName,
                 w.route.id)
            .arg(result.pattern.number)
            .arg(options.trip.isEmpty() ? QString() : QStringLiteral(", trip ") + options.trip),
        // The route's own agency, which attribution under CC BY names.
        QStringLiteral("agency: %1").arg(feed.agencyOf(w.route)),
        QStringLiteral("feed: %1, version %2")
            .arg(feed.feedPublisher.isEmpty()
                     ? GtfsCsv::withoutControls(QFileInfo(feed.path).fileName())
                     : feed.feedPublisher,
                 feed.feedVersion.isEmpty() ? QStringLiteral("-") : feed.feedVersion),
        QStringLiteral("licence: %1").arg(GtfsCsv::withoutControls(licence)),
        QStringLiteral("imported from GTFS-JP by mirasel-gtfs " MIRASEL_VERSION),
    };
    if (w.priced == 0)
        comments << QStringLiteral("fares: none in the feed for this route; every fare cell is 0");
    result.csv = Hy3Csv::writeCsv(result.rows, comments);
    const Hy3Csv::ParseResult parsed = Hy3Csv::parseCsv(result.csv, Hy3Csv::CsvEncoding::Utf8);
    // What the CSV's checks find in a row is the stop's, and is told at its line of
    // stops.txt: the CSV holds the comment lines, the column line, then a row a line (no
    // name holds a line break).
    const int firstRowLine = int(comments.size()) + 2;
    auto stopLine = [&](const Hy3Csv::Problem &p) {
        const int j = p.line - firstRowLine;
        return j >= 0 && j < w.n() ? w.stopOf(j).line : 0;
    };
    const QString csvName = result.baseName + QStringLiteral(".csv");
    if (!parsed.ok()) {
        QStringList reasons;
        for (const Hy3Csv::Problem &p : parsed.problems)
            reasons << (stopLine(p) > 0
                            ? QStringLiteral("stops.txt:%1: %2").arg(stopLine(p)).arg(p.reason)
                            : Hy3Csv::describe(csvName, p));
        return w.fail(reasons.join(u'\n'));
    }
    for (const Hy3Csv::Problem &p : parsed.warnings) {
        if (stopLine(p) > 0)
            w.warn(WarningKind::FareData, QStringLiteral("stops.txt"), stopLine(p), {p.reason});
        else
            w.warn(WarningKind::FareData, csvName, p.line, {p.reason});
    }
    result.rows = parsed.rows;
    result.hy3 = Hy3Csv::encodeHy3(parsed.rows);
    return true;
}

// Announcements: the welcome naming the destination, 次は at every later stop (終点 at the
// last), the thanks.
QByteArray tapeOf(const Work &w)
{
    const int n = w.n();
    const std::vector<StopName> &names = w.result.names;
    QString destination = w.route.jpDestination;
    if (destination.isEmpty())
        destination = w.trip.headsign;
    if (destination.isEmpty() || w.options.from > 0 || w.options.to > 0)
        destination = w.stopOf(n - 1).name;
    // A headsign often says 行き already (前橋駅行); a stop's own name is kept whole, so
    // that a stop named 第四銀行 keeps its last character.
    bool isStop = false;
    for (const StopName &name : names)
        isStop = isStop || name.name == destination.trimmed();
    if (!isStop)
        destination = StopNames::withoutYuki(destination);
    QString destinationSpoken =
        StopNames::sjisForm(StopNames::stripForm(destination, w.options.dropParen));
    for (const StopName &name : names)
        if (name.name == destination)
            destinationSpoken = name.spoken;
    QByteArray tape =
        tapeLine(QStringLiteral("毎度ご乗車ありがとうございます。このバスは、%1行きです。")
                     .arg(destinationSpoken),
                 0, 0);
    for (int j = 1; j < n; ++j) {
        const QString &spoken = names[std::size_t(j)].spoken;
        tape += j == n - 1 ? tapeLine(QStringLiteral("次は、終点、%1です。").arg(spoken), 1, 2)
                           : tapeLine(QStringLiteral("次は、%1です。").arg(spoken), 1, 1);
    }
    tape += tapeLine(QStringLiteral("ご乗車ありがとうございました。"), 0, 0);
    return tape;
}

// The route's English destination: the trip's headsign's, the destination's or the last
// stop's English name, as the Japanese announcement chooses its destination.
QString englishDestinationOf(const Work &w)
{
    const int n = w.n();
    const std::vector<StopName> &names = w.result.names;
    if (w.options.from > 0 || w.options.to > 0)
        return names[std::size_t(n - 1)].english;
    if (!w.route.jpDestination.isEmpty())
        if (const QString en = w.feed.englishByText.value(w.route.jpDestination); !en.isEmpty())
            return en;
    if (const QString en = w.feed.englishHeadsignByTrip.value(w.trip.id); !en.isEmpty())
        return en;
    if (!w.trip.headsign.isEmpty())
        if (const QString en = w.feed.englishByText.value(w.trip.headsign); !en.isEmpty())
            return en;
    return names[std::size_t(n - 1)].english;
}

// English names: the destination and every stop's, by the rows of the fare data.
QByteArray englishNamesOf(const Work &w, const QString &destination)
{
    RouteNames::Names names;
    bool any = !destination.isEmpty();
    names.englishDestination = destination;
    names.destination = w.route.jpDestination.isEmpty()
                            ? w.result.names[std::size_t(w.n() - 1)].strip
                            : StopNames::sjisForm(w.route.jpDestination);
    for (std::size_t j = 0; j < w.result.names.size(); ++j) {
        const StopName &name = w.result.names[j];
        any = any || !name.english.isEmpty();
        names.stops.push_back({int(j) + 1, name.strip, name.english});
    }
    return any ? RouteNames::encode(names, w.result.baseName) : QByteArray();
}

// One English entry after each entry of the tape, in the same order: a greeting naming the
// destination, "The next stop is …" (", the last stop" at the end), the closing. Only a
// section whose every stop and destination has an English name gets one.
QByteArray englishTapeOf(const Work &w, const QString &destination)
{
    const int n = w.n();
    const std::vector<StopName> &names = w.result.names;
    if (destination.isEmpty())
        return {};
    for (int j = 1; j < n; ++j)
        if (names[std::size_t(j)].english.isEmpty())
            return {};
    const auto line = [](const QString &text) {
        QString t = text;
        t.replace(u'"', QChar(0x201D));
        if (t.contains(u','))
            t = u'"' + t + u'"';
        return t.toUtf8() + ",0,0\r\n";
    };
    QByteArray tape = "\xEF\xBB\xBF" +
                      line(QStringLiteral("Thank you for riding with us. This bus is bound for %1.")
                               .arg(destination));
    for (int j = 1; j < n; ++j) {
        const QString &english = names[std::size_t(j)].english;
        tape += j == n - 1
                    ? line(QStringLiteral("The next stop is %1, the last stop.").arg(english))
                    : line(QStringLiteral("The next stop is %1.").arg(english));
    }
    tape += line(QStringLiteral("Thank you for riding with us."));
    return tape;
}

// Where each stop of the section lies along a line of points, in metres: the nearest point of
// the line at or after the previous stop's, the first within 50 m, so that a loop takes the
// right pass.
std::vector<double> alongLine(const std::vector<RideFile::Point> &line,
                              const std::vector<RideFile::Stop> &stops)
{
    std::vector<double> along;
    RideGeometry::Line l;
    std::vector<RideGeometry::Line::Vertex> v;
    for (const RideFile::Point &p : line)
        v.push_back({p.lat, p.lon, p.distM});
    l.setVertices(v);
    double from = 0;
    for (const RideFile::Stop &s : stops) {
        RideGeometry::Line::Projection best = l.project(s.lat, s.lon, from, from + 3000);
        if (best.offM > 50) {
            const RideGeometry::Line::Projection far = l.project(s.lat, s.lon, from, 1e12);
            if (far.offM >= 0 && far.offM < best.offM)
                best = far;
        }
        from = std::max(from, best.alongM);
        along.push_back(from);
    }
    return along;
}

// Ride data: the section's stops with their positions and distances along the route, and the
// times of every trip of the pattern. Distances are shape_dist_traveled made metres, else
// measured along shapes.txt, else straight lines between the stops.
QByteArray rideOf(Work &w)
{
    const int n = w.n();
    const int from = w.options.from > 0 ? w.options.from - 1 : 0;
    RideFile::RideData d;
    bool positioned = true;
    for (int j = 0; j < n; ++j) {
        const GtfsFeed::Stop &fs = w.stopOf(j);
        RideFile::Stop s;
        s.name = w.result.names[std::size_t(j)].name;
        s.hasPosition = fs.hasPosition;
        s.lat = fs.lat;
        s.lon = fs.lon;
        s.approach = RideFile::approachText(w.result.names[std::size_t(j)].spoken);
        positioned = positioned && fs.hasPosition;
        d.stops.push_back(s);
    }
    const auto warn = [&w](const QString &english, const QString &japanese) {
        w.warn(WarningKind::RideData, QStringLiteral("%1-ride.csv").arg(w.result.baseName), 0,
               {english, japanese});
    };
    if (positioned) {
        // The straight lines first; the shape's line where the feed has one.
        std::vector<RideFile::Point> line;
        double along = 0;
        for (int j = 0; j < n; ++j) {
            if (j > 0)
                along += RideGeometry::metresBetween(
                    d.stops[std::size_t(j - 1)].lat, d.stops[std::size_t(j - 1)].lon,
                    d.stops[std::size_t(j)].lat, d.stops[std::size_t(j)].lon);
            line.push_back({d.stops[std::size_t(j)].lat, d.stops[std::size_t(j)].lon, along});
        }
        const auto shape = w.feed.shapes.constFind(w.trip.shapeId);
        if (!w.trip.shapeId.isEmpty() && shape != w.feed.shapes.cend() && shape->size() >= 2) {
            std::vector<RideFile::Point> points;
            double run = 0;
            for (std::size_t i = 0; i < shape->size(); ++i) {
                const GtfsFeed::ShapePoint &p = (*shape)[i];
                if (i > 0)
                    run += RideGeometry::metresBetween((*shape)[i - 1].lat, (*shape)[i - 1].lon,
                                                       p.lat, p.lon);
                points.push_back({p.lat, p.lon, run});
            }
            line = points;
        }
        std::vector<double> along2 = alongLine(line, d.stops);
        // shape_dist_traveled, where every stop of the section has it, spaced as the feed says
        // and scaled to the metres measured.
        bool haveDist = true;
        for (int j = 0; j < n; ++j)
            haveDist = haveDist && w.trip.stops[std::size_t(from + j)].shapeDist >= 0;
        if (haveDist) {
            const double d0 = w.trip.stops[std::size_t(from)].shapeDist;
            const double d1 = w.trip.stops[std::size_t(from + n - 1)].shapeDist;
            const double m0 = along2.front(), m1 = along2.back();
            bool rising = d1 > d0;
            for (int j = 1; j < n; ++j)
                rising = rising && w.trip.stops[std::size_t(from + j)].shapeDist >=
                                       w.trip.stops[std::size_t(from + j - 1)].shapeDist;
            if (rising && m1 > m0)
                for (int j = 0; j < n; ++j)
                    along2[std::size_t(j)] =
                        m0 + (w.trip.stops[std::size_t(from + j)].shapeDist - d0) * (m1 - m0) /
                                 (d1 - d0);
        }
        // Distances from the section's first stop; the line between its ends.
        const double start = along2.front();
        for (int j = 0; j < n; ++j)
            d.stops[std::size_t(j)].distM = along2[std::size_t(j)] - start;
        if (line.size() > std::size_t(n))
            for (const RideFile::Point &p : line)
                if (p.distM >= start - 1 && p.distM <= along2.back() + 1 &&
                    d.shape.size() < std::size_t(RideFile::MaxPoints))
                    d.shape.push_back({p.lat, p.lon, p.distM - start});
    } else {
        warn(
            QStringLiteral("stops without a position: the route rides by timetable only"),
            QStringLiteral("位置のない停留所があるので、GPS では走れません（時刻表では走れます）"));
    }

    // Every trip of the pattern, by its times at the section's stops; a stop without times
    // (not a timepoint) takes them from its neighbours, in proportion to the distance.
    const QString key = patternKey(w.trip);
    int skipped = 0;
    for (const GtfsFeed::Trip &t : w.feed.trips) {
        if (t.route != w.trip.route || patternKey(t) != key)
            continue;
        if (int(d.trips.size()) >= RideFile::MaxTrips)
            break;
        RideFile::Trip trip;
        trip.id = t.id;
        trip.service = t.service;
        std::vector<int> arr(std::size_t(n), -1), dep(std::size_t(n), -1);
        for (int j = 0; j < n; ++j) {
            const GtfsFeed::StopTime &st = t.stops[std::size_t(from + j)];
            arr[std::size_t(j)] = st.arrival >= 0 ? st.arrival : st.departure;
            dep[std::size_t(j)] = st.departure >= 0 ? st.departure : st.arrival;
        }
        bool ok = dep.front() >= 0 && arr.back() >= 0;
        for (int j = 1; ok && j < n - 1; ++j) {
            if (arr[std::size_t(j)] >= 0)
                continue;
            int k = j + 1;
            while (arr[std::size_t(k)] < 0)
                ++k;
            const double a = d.stops[std::size_t(j - 1)].distM, b = d.stops[std::size_t(k)].distM;
            const double x = d.stops[std::size_t(j)].distM;
            const double f = b > a ? (x - a) / (b - a) : double(j - (j - 1)) / (k - (j - 1));
            arr[std::size_t(j)] = dep[std::size_t(j)] =
                dep[std::size_t(j - 1)] +
                int(std::lround(f * (arr[std::size_t(k)] - dep[std::size_t(j - 1)])));
        }
        for (int j = 0; ok && j < n; ++j)
            ok = dep[std::size_t(j)] >= arr[std::size_t(j)] &&
                 (j == 0 || arr[std::size_t(j)] >= dep[std::size_t(j - 1)]);
        if (!ok) {
            ++skipped;
            continue;
        }
        trip.arrival = arr;
        trip.departure = dep;
        d.trips.push_back(std::move(trip));
    }
    if (skipped > 0)
        warn(QStringLiteral("%1 trips without usable times are left out").arg(skipped),
             QStringLiteral("時刻の使えない便 %1 本は入れません").arg(skipped));
    if (d.trips.empty()) {
        warn(QStringLiteral("no trip has times: no ride data is written"),
             QStringLiteral("時刻のある便がないので、運行データは作りません"));
        return {};
    }
    std::stable_sort(d.trips.begin(), d.trips.end(),
                     [](const RideFile::Trip &a, const RideFile::Trip &b) {
                         return a.firstDeparture() < b.firstDeparture();
                     });
    return RideFile::encode(d);
}

// The review of the names: one line a stop, what the feed says, what the strip shows and
// what the voice is given, and the flags.
QByteArray reviewOf(const std::vector<StopName> &names)
{
    QString review = QStringLiteral("name,strip,reading,jtalk,spoken,voiced,flags\n");
    for (const StopName &name : names)
        review += QStringList{csvQuoted(name.name),
                              csvQuoted(name.strip),
                              csvQuoted(name.reading),
                              csvQuoted(name.machine),
                              csvQuoted(name.spoken),
                              csvQuoted(name.voiced),
                              csvQuoted(name.flags.join(u';'))}
                      .join(u',') +
                  u'\n';
    return review.toUtf8();
}

// What the settings must say for the board to use what was written, by the labels the
// user sees in 設定...
QStringList settingsFor(const Result &result, const Options &options)
{
    QStringList settings;
    if (result.tickets > BoardMaxColumns)
        settings << QStringLiteral("設定... → 表示盤 → 運賃の列数（整理券番号の数）: %1, the most "
                                   "it takes (the route has %2 ticket numbers; the board pages "
                                   "through them)")
                        .arg(BoardMaxColumns)
                        .arg(result.tickets);
    else if (result.tickets > BoardCells)
        settings << QStringLiteral("設定... → 表示盤 → 運賃の列数（整理券番号の数）: %1 (the route "
                                   "has %1 ticket numbers; a board of six columns pages through "
                                   "them)")
                        .arg(result.tickets);
    if (result.highestFare > 999)
        settings << QStringLiteral("設定... → 表示盤 → 運賃の桁数: 4桁 (fares up to %1 yen)")
                        .arg(result.highestFare);
    else if (result.highestFare > 499)
        settings << QStringLiteral("設定... → 表示盤 → 運賃の桁数: 4桁 when 深夜料金 is used "
                                   "(fares up to %1 yen, doubled past three digits)")
                        .arg(result.highestFare);
    const QString style = QStringLiteral("設定... → パネルと整理券番号表示 → 整理券番号表示設定: ");
    settings << (options.numbering == Numbering::One
                     ? style + QStringLiteral("1,2,3... (ticket numbers start at 1)")
                 : options.numbering == Numbering::Zero
                     ? style + QStringLiteral("0,1,2... (ticket numbers start at 0)")
                     : style + QStringLiteral("「なし」、1,2... (the first ticket is なし)"));
    settings << QStringLiteral("column %1 holds the stop code: 設定... → デジタル部品と情報用数字 "
                               "→ 「データの %1 列目の値を、… コマ目に表示する。」 shows it")
                    .arg(StopCodeColumn);
    settings << QStringLiteral("column %1 holds the step sound (1 stop, 2 terminus): 設定... → "
                               "サウンド → 送り・戻し時のサウンド... → 「運賃データ(*.hy3)の特定"
                               "の列のデータから判断して…」 with 運賃データの %1 列目 plays "
                               "「1」の場合 at stops and 「2」の場合 at the terminus")
                    .arg(StepSoundColumn);
    return settings;
}

} // namespace

Result build(const Feed &feed, const Options &options)
{
    Result result;
    if (!nameFiles(result, options))
        return result;
    Pattern pattern;
    if (!choosePattern(feed, options, pattern, result.error))
        return result;
    return build(feed, pattern, options);
}

Result build(const Feed &feed, const Pattern &chosen, const Options &options)
{
    Result result;
    if (!nameFiles(result, options))
        return result;
    for (const GtfsFeed::Skipped &skipped : feed.skipped)
        result.warnings.push_back({skipped.file == QLatin1String("translations.txt")
                                       ? WarningKind::ReadingsSkipped
                                       : WarningKind::RoutesJpSkipped,
                                   skipped.file,
                                   skipped.line,
                                   {skipped.reason}});
    result.pattern = chosen;
    Work w{feed,
           options,
           result,
           feed.routes[std::size_t(chosen.route)],
           feed.trips[std::size_t(chosen.trip)],
           {},
           {},
           {},
           {},
           0};
    if (!takeSection(w) || !priceSection(w) || !issueTickets(w) || w.cancelled())
        return result;
    nameStops(w);
    if (w.cancelled())
        return result;
    fareRows(w);
    if (!fareData(w) || w.cancelled())
        return result;
    result.tape = tapeOf(w);
    result.ride = rideOf(w);
    result.englishDestination = englishDestinationOf(w);
    result.englishNames = englishNamesOf(w, result.englishDestination);
    result.englishTape = englishTapeOf(w, result.englishDestination);
    result.review = reviewOf(result.names);
    result.settings = settingsFor(result, options);
    result.ok = true;
    return result;
}

StopNames::HeardFn openJTalkReadings()
{
    const JTalkSetup setup = JTalkSetup::find();
    if (!JTalkReading::available(setup))
        return {};
    return
        [setup](const QStringList &texts) { return JTalkReading::nameWordsAsVoiced(texts, setup); };
}

bool write(const Result &result, const QString &dir, QString &error)
{
    return write(result, dir, dir, error);
}

bool write(const Result &result, const QString &fareDir, const QString &tapeDir, QString &error,
           SafeWrite::Error *failure)
{
    if (!result.ok) {
        error = result.error;
        return false;
    }
    // One route's files are replaced as a set: after a kill at any moment they are all of
    // the old import or all of the new one, never a mix of two.
    const std::vector<SafeWrite::SetFile> files = {
        {ApiLib::JoinPath(fareDir, result.baseName + QStringLiteral(".csv")), result.csv},
        {ApiLib::JoinPath(fareDir, result.baseName + QStringLiteral(".hy3")), result.hy3},
        {mdlM_Tape::TapeFilePath(tapeDir, result.baseName), result.tape},
        {ApiLib::JoinPath(fareDir, result.baseName + QStringLiteral("-review.csv")), result.review},
    };
    // A feed without times has no ride data: the ride file of an older import goes with the
    // set, since its stops need not be this route's any more.
    std::vector<SafeWrite::SetFile> all = files;
    QStringList removals;
    if (const QString ride = RideFile::filePath(fareDir, result.baseName); !result.ride.isEmpty())
        all.push_back({ride, result.ride});
    else
        removals << ride;
    // Likewise the English names and announcements of an older import with English.
    if (const QString names = RouteNames::filePath(fareDir, result.baseName);
        !result.englishNames.isEmpty())
        all.push_back({names, result.englishNames});
    else
        removals << names;
    if (const QString english = mdlM_Tape::EnglishTapeFilePath(tapeDir, result.baseName);
        !result.englishTape.isEmpty())
        all.push_back({english, result.englishTape});
    else
        removals << english;
    recoverFolder(fareDir);
    SafeWrite::Error e;
    if (!SafeWrite::replaceSet(journalPath(fareDir, result.baseName), all, removals, &e)) {
        error = e.describe();
        if (failure)
            *failure = e;
        return false;
    }
    return true;
}

QString journalPath(const QString &fareDir, const QString &baseName)
{
    return ApiLib::JoinPath(fareDir, baseName + QLatin1String(SafeWrite::JournalSuffix));
}

int recoverFolder(const QString &fareDir)
{
    return SafeWrite::recoverSets(fareDir);
}

} // namespace GtfsImport
