/*
 * Passes a whole feed around in memory as a map from file name to bytes. baseFeed() gives a small
 * complete feed, with() changes files in a copy, and writeFolder() or zip() turns the map into
 * something an importer can read. PlainFares takes the same map, parses it with table() and
 * fields(), and works out fares without the importer. As both sides start from one map, a
 * difference between them comes from the reading and not from the data.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>

#include <zlib.h>

#include <algorithm>
#include <vector>

// Feeds written file by file for the tests, a zip writer, and a second, plain reading of
// a feed's fares that the imported fare data are checked against.
namespace FeedFixture {

using Files = QMap<QString, QByteArray>;

// Five poles in a row, each its own zone, and fares of 150 yen plus 50 for each stop
// after the next, all on route R1.
inline Files baseFeed()
{
    Files f;
    f["agency.txt"] = "agency_id,agency_name,agency_url,agency_timezone,agency_lang\n"
                      "A1,テストバス,http://example.invalid/,Asia/Tokyo,ja\n";
    f["feed_info.txt"] = "feed_publisher_name,feed_publisher_url,feed_lang,feed_version\n"
                         "テスト市,http://example.invalid/,ja,2024.1\n";
    f["stops.txt"] = "stop_id,stop_code,stop_name,zone_id,parent_station,location_type\n"
                     "P1,101,駅前,Z1,,0\n"
                     "P2,102,市役所前,Z2,,0\n"
                     "P3,103,中央,Z3,,0\n"
                     "P4,104,病院,Z4,,0\n"
                     "P5,105,終点,Z5,,0\n";
    f["routes.txt"] = "route_id,agency_id,route_short_name,route_long_name,route_type\n"
                      "R1,A1,12,テスト線,3\n";
    // Both trips call at the same five stops in the same order, an hour apart.
    f["trips.txt"] = "route_id,service_id,trip_id,trip_headsign,direction_id\n"
                     "R1,S,T1,終点,0\n"
                     "R1,S,T2,終点,0\n";
    f["stop_times.txt"] = "trip_id,arrival_time,departure_time,stop_id,stop_sequence,pickup_type\n"
                          "T1,08:00:00,08:00:00,P1,1,0\n"
                          "T1,08:05:00,08:05:00,P2,2,0\n"
                          "T1,08:10:00,08:10:00,P3,3,0\n"
                          "T1,08:15:00,08:15:00,P4,4,0\n"
                          "T1,08:20:00,08:20:00,P5,5,0\n"
                          "T2,09:00:00,09:00:00,P1,1,0\n"
                          "T2,09:05:00,09:05:00,P2,2,0\n"
                          "T2,09:10:00,09:10:00,P3,3,0\n"
                          "T2,09:15:00,09:15:00,P4,4,0\n"
                          "T2,09:20:00,09:20:00,P5,5,0\n";
    f["calendar.txt"] = "service_id,monday,tuesday,wednesday,thursday,friday,saturday,sunday,"
                        "start_date,end_date\n"
                        "S,1,1,1,1,1,0,0,20240101,20251231\n";
    // The longest ride is four stops, 150 + 50 * 3 = 300, so four prices cover all pairs.
    f["fare_attributes.txt"] = "fare_id,price,currency_type,payment_method,transfers\n"
                               "F150,150,JPY,0,0\n"
                               "F200,200,JPY,0,0\n"
                               "F250,250,JPY,0,0\n"
                               "F300,300,JPY,0,0\n";
    QByteArray rules = "fare_id,route_id,origin_id,destination_id,contains_id\n";
    // Only forward pairs get a rule, ten in all: Z1 to Z2 is F150 and Z1 to Z5 is F300. A price
    // computed here must exist in fare_attributes.txt. The comma at the end leaves contains_id
    // empty.
    for (int o = 1; o <= 5; ++o)
        for (int d = o + 1; d <= 5; ++d)
            rules += "F" + QByteArray::number(150 + 50 * (d - o - 1)) + ",R1,Z" +
                     QByteArray::number(o) + ",Z" + QByteArray::number(d) + ",\n";
    f["fare_rules.txt"] = rules;
    // trans_id is the stop name itself, so a test that renames a stop must add a row here for the
    // new name to have a reading.
    f["translations.txt"] = "trans_id,lang,translation\n"
                            "駅前,ja-Hrkt,えきまえ\n"
                            "市役所前,ja-Hrkt,しやくしょまえ\n"
                            "中央,ja-Hrkt,ちゅうおう\n"
                            "病院,ja-Hrkt,びょういん\n"
                            "終点,ja-Hrkt,しゅうてん\n";
    return f;
}

// Pairs of file name and new content; an empty content removes the file.
inline Files with(Files f, const QStringList &changes)
{
    // The map is taken by value, so the caller's feed stays as it was. A name not yet in the feed
    // is added, and a last name without content is ignored.
    for (qsizetype i = 0; i + 1 < changes.size(); i += 2) {
        if (changes[i + 1].isEmpty())
            f.remove(changes[i]);
        else
            f[changes[i]] = changes[i + 1].toUtf8();
    }
    return f;
}

// Files already in the folder are not cleared, so a feed with a file removed needs a fresh folder.
// A failed mkpath() shows when the first file cannot be opened.
inline bool writeFolder(const QString &dir, const Files &files)
{
    QDir().mkpath(dir);
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        QFile file(QDir(dir).filePath(it.key()));
        if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

// Low byte first, as zip wants; bits above the lowest 16 are dropped.
inline void put16(QByteArray &b, quint32 v)
{
    b += char(v & 0xFF);
    b += char((v >> 8) & 0xFF);
}
// The low half goes first, so 0x04034b50 becomes the bytes 50 4B 03 04.
inline void put32(QByteArray &b, quint32 v)
{
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

// A zip of the files under folder/ (none when empty); deflated when compress is set,
// stored otherwise.
inline QByteArray zip(const Files &files, const QString &folder, bool compress)
{
    // Each file's header and data go straight to out, while its directory record collects in
    // central, which can only follow after the last file. The map is sorted by name and the times
    // are written as 0, so the same files give the same order on each run.
    QByteArray out, central;
    int count = 0;
    for (auto it = files.cbegin(); it != files.cend(); ++it, ++count) {
        const QByteArray name = (folder.isEmpty() ? it.key() : folder + u'/' + it.key()).toUtf8();
        const QByteArray &data = it.value();
        // The checksum is taken over the plain data, also when the entry is deflated.
        const auto crc =
            quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
        QByteArray packed = data;
        if (compress) {
            z_stream z{};
            // Negative window bits give a raw deflate stream; zip entries have no zlib header
            // around the data.
            deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
            // With room for deflateBound() bytes, a single deflate() call with Z_FINISH completes
            // the stream. The buffer is cut to the real length afterwards, because that size goes
            // into the header.
            packed.resize(qsizetype(deflateBound(&z, uLong(data.size()))));
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
            z.avail_in = uInt(data.size());
            z.next_out = reinterpret_cast<Bytef *>(packed.data());
            z.avail_out = uInt(packed.size());
            deflate(&z, Z_FINISH);
            packed.resize(qsizetype(z.total_out));
            deflateEnd(&z);
        }
        // Taken before the header is appended, since the directory must point at the start of the
        // entry's header.
        const auto offset = quint32(out.size());
        // Writes both kinds of header, as their middle fields are the same. The central one has an
        // extra version in front and more fields behind, ending with the offset. The order of the
        // calls is the file format, so none may be moved.
        auto header = [&](QByteArray &b, bool isCentral) {
            put32(b, isCentral ? 0x02014b50 : 0x04034b50);
            if (isCentral)
                put16(b, 20);
            put16(b, 20);
            put16(b, 0);
            put16(b, compress ? 8 : 0);
            put16(b, 0);
            put16(b, 0);
            put32(b, crc);
            put32(b, quint32(packed.size()));
            put32(b, quint32(data.size()));
            put16(b, quint32(name.size()));
            put16(b, 0);
            if (isCentral) {
                put16(b, 0);
                put16(b, 0);
                put16(b, 0);
                put32(b, 0);
                put32(b, offset);
            }
            b += name;
        };
        header(out, false);
        out += packed;
        header(central, true);
    }
    // Must be read before central is appended, or it would point past the directory.
    const auto centralOffset = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    // The count is written twice, for this disk and for the whole archive. It has 16 bits, so
    // 65535 files are the limit.
    put16(out, quint32(count));
    put16(out, quint32(count));
    put32(out, quint32(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

// Fields of one CSV line (quotes as RFC 4180, no line breaks inside fields).
inline QStringList fields(const QString &line)
{
    // Inside quotes a comma is text and a doubled quote stands for one. The line a,"b,""c""",
    // gives three fields: a, then b,"c" and an empty one.
    QStringList out;
    QString f;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
                f += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                f += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            out << f;
            f.clear();
        } else {
            f += c;
        }
    }
    // The last field has no comma after it and is added here, so even an empty line gives one
    // field.
    out << f;
    return out;
}

// A file as rows of named fields.
inline std::vector<QHash<QString, QString>> table(const QByteArray &bytes)
{
    // A byte order mark left in place would become part of the first column's name, and lookups
    // such as "stop_id" would find nothing.
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = text.split(u'\n', Qt::SkipEmptyParts);
    std::vector<QHash<QString, QString>> rows;
    // A file that is not in the feed arrives as empty bytes and ends here with no rows.
    if (lines.isEmpty())
        return rows;
    const QStringList header = fields(lines[0]);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList v = fields(lines[i]);
        QHash<QString, QString> row;
        // A row shorter than the header gets empty strings for the rest, and fields beyond the
        // header are dropped.
        for (qsizetype k = 0; k < header.size(); ++k)
            row[header[k].trimmed()] = v.value(k).trimmed();
        rows.push_back(row);
    }
    return rows;
}

// The fares of a feed read a second way: the prices for one pair of stops, in the
// documented order of lookup.
class PlainFares
{
public:
    explicit PlainFares(const Files &files)
    {
        for (const auto &s : table(files.value("stops.txt"))) {
            zone[s["stop_id"]] = s["zone_id"];
            parent[s["stop_id"]] = s["parent_station"];
        }
        // Digits after the decimal point are cut off, so 150.00 becomes 150.
        for (const auto &a : table(files.value("fare_attributes.txt")))
            price[a["fare_id"]] = int(a["price"].toDouble());
        const auto all = table(files.value("fare_rules.txt"));
        for (const auto &r : all)
            rules[r.value("route_id")].push_back(r);
        // A feed with one price and no rules charges that price everywhere; prices() uses it as
        // its last resort.
        single = price.size() == 1 && all.empty();
    }

    // Each step runs only when the ones before found nothing: rules for both zones with the route,
    // then without it, the same two with the zones of sibling stops, rules with no zones, and the
    // single price. In baseFeed() P1 to P3 on R1 gives 200 at the first step, while P3 to P1
    // passes through all of them and stays empty.
    std::vector<int> prices(const QString &route, const QString &from, const QString &to) const
    {
        const QString zo = zoneOf(from), zd = zoneOf(to);
        std::vector<int> p = match(route, {zo}, {zd}, false);
        if (p.empty())
            p = match(QString(), {zo}, {zd}, false);
        for (const QString &r : {route, QString()})
            if (p.empty())
                p = match(r, siblings(from), siblings(to), false);
        if (p.empty())
            p = match(route, {}, {}, true);
        if (p.empty())
            p = match(QString(), {}, {}, true);
        if (p.empty() && single)
            p.push_back(price.cbegin().value());
        // std::unique removes only neighbours that are equal, so the sort must come first. fare()
        // also relies on the rising order.
        std::sort(p.begin(), p.end());
        p.erase(std::unique(p.begin(), p.end()), p.end());
        return p;
    }

    // The price a passenger pays, given the fare at the stop before on the same ticket.
    int fare(const QString &route, const QString &from, const QString &to, int before) const
    {
        // Takes the lowest price that is not below the fare before, so fares do not fall along the
        // way while such a price exists. With prices 150 and 200, a fare before of 160 gives 200,
        // and one of 250 gives 200 too, the highest there is. Without a price the result is 0.
        const std::vector<int> p = prices(route, from, to);
        if (p.empty())
            return 0;
        for (int v : p)
            if (v >= before)
                return v;
        return p.back();
    }

private:
    QString zoneOf(const QString &stop) const
    {
        // The stop's own zone comes first; the parent's is used only when the stop has none.
        const QString z = zone.value(stop);
        return z.isEmpty() && !parent.value(stop).isEmpty() ? zone.value(parent.value(stop)) : z;
    }
    QStringList siblings(const QString &stop) const
    {
        // Collects the zones of the stop, of the stops with the same parent and of the parent
        // itself. Empty zones are taken out at the end. A stop without a parent yields at most its
        // own zone, so this step then finds nothing new.
        QStringList z{zoneOf(stop)};
        const QString p = parent.value(stop);
        if (!p.isEmpty()) {
            for (auto it = parent.cbegin(); it != parent.cend(); ++it)
                if (it.value() == p)
                    z << zone.value(it.key());
            z << zone.value(p);
        }
        z.removeAll(QString());
        return z;
    }
    std::vector<int> match(const QString &route, const QStringList &os, const QStringList &ds,
                           bool flat) const
    {
        std::vector<int> out;
        // A null and an empty QString are equal as keys, so a search with QString() finds the
        // rules stored without a route.
        for (const auto &r : rules.value(route)) {
            if (!r.value("contains_id").isEmpty())
                continue;
            const QString o = r.value("origin_id"), d = r.value("destination_id");
            // A flat rule has neither zone, and a zone rule needs both. A rule with only one of
            // them matches in neither mode.
            const bool ok = flat ? o.isEmpty() && d.isEmpty()
                                 : !o.isEmpty() && !d.isEmpty() && os.contains(o) && ds.contains(d);
            if (ok)
                out.push_back(price.value(r.value("fare_id")));
        }
        return out;
    }

    // Both are keyed by stop_id, and the value is empty where the feed gives none.
    QHash<QString, QString> zone, parent;
    QMap<QString, int> price;
    // By route_id ("" for the rules without one).
    QHash<QString, std::vector<QHash<QString, QString>>> rules;
    bool single = false;
};

} // namespace FeedFixture
