/*
 * Turns the CSV text of a ride into checked stops, line points and trips, and writes such data
 * back as text. read checks the file itself and hands its bytes to parse, which gives up at the
 * first bad record and returns the reason in a ReadResult. Trip rows wait until the whole text has
 * been read, because their column count depends on the number of stops. What parse accepts has
 * distances that do not fall, times that do not run backwards and trips sorted by first departure,
 * and findTrip builds on that order.
 */
#include "ride/RideFile.h"

#include "ride/RideGeometry.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RideFile {

namespace {

// One CSV record: fields split at commas, quotes removed. False when a quote is left open.
bool splitFields(QStringView line, QStringList &fields)
{
    // The caller reuses one list for its lines, so the fields of the line before must go first.
    fields.clear();
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c == u'"') {
                // A doubled quote inside quotes stands for one quote; a single one ends the quoted
                // part, and text after it up to the comma still joins the same field.
                if (i + 1 < line.size() && line[i + 1] == u'"') {
                    field += u'"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field.trimmed();
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no comma behind it. Adding it here also means that the list holds at
    // least one field, so the caller may read fields[0] unchecked.
    fields << field.trimmed();
    return !quoted;
}

QString quoted(const QString &text)
{
    if (!text.contains(u',') && !text.contains(u'"') && text.trimmed() == text)
        return text;
    QString q = text;
    // The inner quotes are doubled before the outer pair is added, or the outer pair would be
    // doubled too: a"b,c becomes "a""b,c".
    q.replace(u'"', QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

bool number(const QString &text, double &value)
{
    bool ok = false;
    value = text.toDouble(&ok);
    return ok && std::isfinite(value);
}

// Rounds to a tenth of a metre: 1234.56 becomes 1234.6.
QString metres(double value)
{
    return QString::number(std::round(value * 10) / 10, 'f', 1);
}

} // namespace

bool RideData::positioned() const
{
    // all_of is true for an empty list, so a ride without stops has to be ruled out separately.
    return !stops.empty() &&
           std::all_of(stops.begin(), stops.end(), [](const Stop &s) { return s.hasPosition; });
}

// An id wins over a time: a trip whose id reads like 7:05 is found by that id before departures
// are compared.
int RideData::findTrip(const QString &idOrTime) const
{
    for (std::size_t i = 0; i < trips.size(); ++i)
        if (trips[i].id == idOrTime)
            return int(i);
    const int at = parseTime(idOrTime);
    if (at < 0)
        return -1;
    // Both sides are cut to whole minutes, so 7:05 (25500 s) finds a trip leaving at 7:05:30
    // (25530 s), both being minute 425. Of several matches the first in the list wins.
    for (std::size_t i = 0; i < trips.size(); ++i)
        if (trips[i].firstDeparture() / 60 == at / 60)
            return int(i);
    return -1;
}

QString filePath(const QString &dir, const QString &baseName)
{
    return QDir(dir.isEmpty() ? QStringLiteral(".") : dir)
        .filePath(baseName + QStringLiteral("-ride.csv"));
}

int parseTime(QStringView text)
{
    const auto parts = text.split(u':');
    if (parts.size() < 2 || parts.size() > 3)
        return -1;
    // The seconds stay 0 when the text has only hours and minutes.
    int value[3] = {0, 0, 0};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QStringView p = parts[i];
        // Hours take one or two digits, minutes and seconds exactly two: 8:05 is read, 8:5 is
        // refused.
        if (p.isEmpty() || p.size() > 2 || (i > 0 && p.size() != 2))
            return -1;
        // toInt would accept a sign, so the digits are checked by hand. This keeps +5:30 from
        // passing as a time of day; parse tries this function first and takes the text for an
        // offset only after it fails.
        for (QChar c : p)
            if (c < u'0' || c > u'9')
                return -1;
        value[i] = p.toInt();
    }
    // The hours have no check at 23: 25:10 gives 90600 seconds.
    if (value[1] > 59 || value[2] > 59)
        return -1;
    return value[0] * 3600 + value[1] * 60 + value[2];
}

// Expects seconds that are not negative. The hours are not wrapped at 24, so 90600 gives 25:10:00,
// which parseTime reads back to the same number.
QString formatTime(int seconds)
{
    const QChar zero(u'0');
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, zero)
        .arg(seconds / 60 % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

QString approachText(const QString &spoken)
{
    return QStringLiteral("まもなく、%1です。").arg(spoken);
}

// +M or +M:SS: seconds after the first departure, -1 when not an offset.
static int parseOffset(QStringView text)
{
    if (!text.startsWith(u'+'))
        return -1;
    text = text.mid(1);
    const auto parts = text.split(u':');
    // Four digits at most keep the product below small: 9999 minutes are 599940 seconds.
    if (parts.size() > 2 || parts[0].isEmpty() || parts[0].size() > 4)
        return -1;
    for (const QStringView p : parts)
        for (QChar c : p)
            if (c < u'0' || c > u'9')
                return -1;
    // +12:30 gives 12 * 60 + 30 = 750 seconds.
    int seconds = parts[0].toInt() * 60;
    if (parts.size() == 2) {
        if (parts[1].size() != 2 || parts[1].toInt() > 59)
            return -1;
        seconds += parts[1].toInt();
    }
    return seconds;
}

// Works in two passes: the first reads stops, points and next and sets the trip rows aside, the
// second reads those rows against the finished list of stops. A trip row may therefore stand above
// the stops in the text.
ReadResult parse(const QByteArray &bytes, const QString &name)
{
    ReadResult r;
    const auto fail = [&r, &name](int line, const QString &why) {
        r.ok = false;
        r.error = line > 0
                      ? QStringLiteral("運行データ %1 の %2 行目: %3").arg(name).arg(line).arg(why)
                      : QStringLiteral("運行データ %1: %2").arg(name, why);
        return r;
    };
    if (bytes.size() > MaxFileBytes)
        return fail(0, QStringLiteral("大きすぎます（%1 バイトまで）").arg(MaxFileBytes));
    QStringDecoder decode(QStringDecoder::Utf8);
    // The decoding happens when the result becomes a QString, so hasError has an answer only after
    // this line.
    const QString text = decode(bytes);
    if (decode.hasError())
        return fail(0, QStringLiteral("UTF-8 の文字でないバイトがあります"));

    // A trip row kept for the second pass, with its line number so that a late error still points
    // to the right place.
    struct PendingTrip
    {
        int line;
        QStringList fields;
    };
    std::vector<PendingTrip> pendingTrips;
    RideData &d = r.data;
    // Both flags are needed to tell three cases apart: distances at all stops, at none, or at
    // some, which is refused after the loop.
    bool anyDistance = false, allDistances = true;
    QStringList fields;
    int lineNo = 0;
    for (QStringView line : QStringView(text).split(u'\n')) {
        // Counted before blank lines and comments are skipped, so that the number in a message
        // matches what an editor shows.
        ++lineNo;
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.startsWith(u'\xfeff'))
            line = line.mid(1);
        // The limit is in UTF-8 bytes while the view counts UTF-16 units: a kana is one unit but
        // three bytes.
        if (line.toUtf8().size() > MaxLineBytes)
            return fail(lineNo, QStringLiteral("行が長すぎます"));
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        if (!splitFields(line, fields))
            return fail(lineNo, QStringLiteral("引用符が閉じていません"));
        for (const QString &f : std::as_const(fields))
            for (QChar c : f)
                if (c.category() == QChar::Other_Control)
                    return fail(lineNo, QStringLiteral("制御文字があります"));
        const QString kind = fields[0].toLower();
        if (kind == u"stop") {
            if (fields.size() < 7)
                return fail(lineNo, QStringLiteral("stop の行は 7 列です（%1 列しかありません）")
                                        .arg(fields.size()));
            if (int(d.stops.size()) >= MaxStops)
                return fail(lineNo, QStringLiteral("停留所が多すぎます（%1 まで）").arg(MaxStops));
            // toInt gives 0 for text that is no number, which cannot match because the expected
            // number starts at 1.
            if (fields[1].toInt() != int(d.stops.size()) + 1)
                return fail(lineNo,
                            QStringLiteral("停留所の番号 %1 が順になっていません（%2 のはず）")
                                .arg(fields[1])
                                .arg(d.stops.size() + 1));
            Stop s;
            s.name = fields[2];
            if (s.name.isEmpty())
                return fail(lineNo, QStringLiteral("停留所名がありません"));
            // One coordinate without the other is an error: the empty one fails in number.
            if (!fields[3].isEmpty() || !fields[4].isEmpty()) {
                if (!number(fields[3], s.lat) || !number(fields[4], s.lon) ||
                    std::abs(s.lat) > 90 || std::abs(s.lon) > 180)
                    return fail(lineNo,
                                QStringLiteral("停留所「%1」の緯度・経度が読めません").arg(s.name));
                s.hasPosition = true;
            }
            if (!fields[5].isEmpty()) {
                if (!number(fields[5], s.distM) || s.distM < 0)
                    return fail(lineNo,
                                QStringLiteral("停留所「%1」の距離が読めません").arg(s.name));
                // Equal distances are accepted, falling ones are not.
                if (!d.stops.empty() && s.distM < d.stops.back().distM)
                    return fail(lineNo,
                                QStringLiteral("停留所「%1」の距離が前の停留所より短くなっています")
                                    .arg(s.name));
                anyDistance = true;
            } else {
                allDistances = false;
            }
            s.approach = fields[6].isEmpty() ? approachText(s.name) : fields[6];
            d.stops.push_back(s);
        } else if (kind == u"point") {
            if (fields.size() < 4)
                return fail(lineNo, QStringLiteral("point の行は 4 列です（%1 列しかありません）")
                                        .arg(fields.size()));
            if (int(d.shape.size()) >= MaxPoints)
                return fail(lineNo,
                            QStringLiteral("経路の点が多すぎます（%1 まで）").arg(MaxPoints));
            Point p;
            if (!number(fields[1], p.lat) || !number(fields[2], p.lon) ||
                !number(fields[3], p.distM) || std::abs(p.lat) > 90 || std::abs(p.lon) > 180)
                return fail(lineNo, QStringLiteral("経路の点が読めません"));
            if (!d.shape.empty() && p.distM < d.shape.back().distM)
                return fail(lineNo, QStringLiteral("経路の点の距離が戻っています"));
            d.shape.push_back(p);
        } else if (kind == u"trip") {
            if (int(pendingTrips.size()) >= MaxTrips)
                return fail(lineNo, QStringLiteral("便が多すぎます（%1 まで）").arg(MaxTrips));
            // Only stored: the number of columns cannot be checked until the last stop is known.
            pendingTrips.push_back({lineNo, fields});
        } else if (kind == u"next") {
            if (fields.size() < 2 || fields[1].isEmpty())
                return fail(lineNo, QStringLiteral("next の行に路線がありません"));
            // When several next rows occur, the last one stands.
            d.next = fields[1];
        } else {
            return fail(lineNo,
                        QStringLiteral("知らない行の種類「%1」です（stop, point, trip, next）")
                            .arg(fields[0].left(20)));
        }
    }
    const int n = int(d.stops.size());
    if (n < 2)
        return fail(0, QStringLiteral("停留所が 2 つ以上必要です"));
    if (anyDistance && !allDistances)
        return fail(0, QStringLiteral("距離は全部の停留所に書くか、どれにも書かないかです"));
    // Without written distances, the straight lines from stop to stop are added up, the first stop
    // staying at 0. If a stop lacks its position, the distances all remain 0.
    if (!anyDistance) {
        if (d.positioned()) {
            double along = 0;
            for (int i = 1; i < n; ++i) {
                along += RideGeometry::metresBetween(
                    d.stops[std::size_t(i - 1)].lat, d.stops[std::size_t(i - 1)].lon,
                    d.stops[std::size_t(i)].lat, d.stops[std::size_t(i)].lon);
                d.stops[std::size_t(i)].distM = along;
            }
        }
    }

    for (const PendingTrip &t : pendingTrips) {
        const QStringList &f = t.fields;
        // With 3 stops a row has 3 + 2 * 3 = 9 columns: the kind, the id, the service and three
        // pairs of times.
        if (f.size() != 3 + 2 * n)
            return fail(t.line,
                        QStringLiteral("trip の行は 3 + 停留所数×2 = %1 列です（%2 列あります）")
                            .arg(3 + 2 * n)
                            .arg(f.size()));
        Trip trip;
        trip.id = f[1];
        trip.service = f[2];
        if (trip.id.isEmpty())
            return fail(t.line, QStringLiteral("便の ID がありません"));
        // Ids must be unique, or findTrip could reach just the first of two trips with the same
        // id.
        for (const Trip &other : d.trips)
            if (other.id == trip.id)
                return fail(t.line, QStringLiteral("便 %1 が二度あります").arg(trip.id));
        // first is the departure that offsets count from, last the departure from the stop before.
        // Both are -1 until known, which also lets the first stop pass the order check.
        int first = -1, last = -1;
        for (int i = 0; i < n; ++i) {
            int times[2];
            for (int k = 0; k < 2; ++k) {
                const QString &cell = f[3 + 2 * i + k];
                if (cell.isEmpty()) {
                    // -2 marks an empty cell, apart from the -1 of an unreadable one, and is
                    // filled from the other half of the pair below.
                    times[k] = -2;
                    continue;
                }
                int at = parseTime(cell);
                // Offsets are tried only once first is known, so the first stop itself needs a
                // time of day. With a first departure of 8:00 (28800 s), +12:30 becomes 28800 +
                // 750 = 29550, which is 8:12:30.
                if (at < 0 && first >= 0) {
                    const int offset = parseOffset(cell);
                    at = offset < 0 ? -1 : first + offset;
                }
                if (at < 0)
                    return fail(t.line,
                                QStringLiteral("便 %1、停留所「%2」の時刻「%3」が読めません")
                                    .arg(trip.id, d.stops[std::size_t(i)].name, cell.left(20)));
                times[k] = at;
                if (first < 0 && k == 1)
                    first = at;
            }
            if (times[0] == -2 && times[1] == -2)
                return fail(t.line, QStringLiteral("便 %1、停留所「%2」に時刻がありません")
                                        .arg(trip.id, d.stops[std::size_t(i)].name));
            if (times[0] == -2)
                times[0] = times[1];
            if (times[1] == -2)
                times[1] = times[0];
            // The first stop gave only an arrival, which has just been copied to its departure;
            // later offsets count from that.
            if (first < 0)
                first = times[1];
            // Equal times are fine, as for a bus that leaves in the second it arrives.
            if (times[1] < times[0] || times[0] < last)
                return fail(t.line, QStringLiteral("便 %1、停留所「%2」で時刻が戻っています")
                                        .arg(trip.id, d.stops[std::size_t(i)].name));
            last = times[1];
            trip.arrival.push_back(times[0]);
            trip.departure.push_back(times[1]);
        }
        d.trips.push_back(std::move(trip));
    }
    // Trips with the same first departure keep their order in the text. RideRunner's restartLoop
    // relies on the sorting when it takes the first trip that leaves late enough.
    std::stable_sort(d.trips.begin(), d.trips.end(), [](const Trip &a, const Trip &b) {
        return a.firstDeparture() < b.firstDeparture();
    });
    r.ok = true;
    return r;
}

ReadResult read(const QString &path)
{
    ReadResult r;
    const QString name = QFileInfo(path).fileName();
    // A FIFO or a device would block the open or never end: only a plain file is read.
    struct stat st
    {};
    // The POSIX calls below need the path as bytes in the encoding of the file system.
    const QByteArray local = QFile::encodeName(path);
    if (::stat(local.constData(), &st) != 0) {
        r.error = QStringLiteral("運行データ %1 がありません").arg(name);
        return r;
    }
    if (!S_ISREG(st.st_mode)) {
        r.error = QStringLiteral("運行データ %1 は普通のファイルではありません").arg(name);
        return r;
    }
    if (st.st_size > MaxFileBytes) {
        r.error = QStringLiteral("運行データ %1: 大きすぎます（%2 バイトまで）")
                      .arg(name)
                      .arg(MaxFileBytes);
        return r;
    }
    // O_NONBLOCK keeps the open from waiting should the path have become a FIFO since the stat.
    // With AutoCloseHandle the QFile closes the descriptor when it goes out of scope.
    const int fd = ::open(local.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QFile file;
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        r.error = QStringLiteral("運行データ %1 を開けません").arg(name);
        return r;
    }
    // Read one byte past the limit so that a file grown since the stat is still refused.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        r.error = QStringLiteral("運行データ %1 を読めません: %2").arg(name, file.errorString());
        return r;
    }
    return parse(bytes, name);
}

// The text can differ from the one parsed: offsets come out as full times, an empty arrival or
// departure as the time it was filled with, and computed distances and default approach texts are
// written out.
QByteArray encode(const RideData &data)
{
    QString out = QStringLiteral("# ミラセルの運行データ (docs/riding.md)\n"
                                 "# stop,SEQ,NAME,LAT,LON,DIST,APPROACH / point,LAT,LON,DIST / "
                                 "trip,ID,SERVICE,ARR1,DEP1,... / next,K\n");
    for (std::size_t i = 0; i < data.stops.size(); ++i) {
        const Stop &s = data.stops[i];
        // A distance is written for each stop, even 0.0, so parse will not meet a mix of given and
        // empty distances. Unknown positions become two empty fields.
        out += QStringList{QStringLiteral("stop"),
                           QString::number(i + 1),
                           quoted(s.name),
                           s.hasPosition ? QString::number(s.lat, 'f', 7) : QString(),
                           s.hasPosition ? QString::number(s.lon, 'f', 7) : QString(),
                           metres(s.distM),
                           quoted(s.approach)}
                   .join(u',') +
               u'\n';
    }
    for (const Point &p : data.shape)
        out += QStringLiteral("point,%1,%2,%3\n")
                   .arg(QString::number(p.lat, 'f', 7), QString::number(p.lon, 'f', 7),
                        metres(p.distM));
    // Expects arrival and departure to be of equal length, as parse builds them.
    for (const Trip &t : data.trips) {
        QStringList f{QStringLiteral("trip"), quoted(t.id), quoted(t.service)};
        for (std::size_t i = 0; i < t.arrival.size(); ++i)
            f << formatTime(t.arrival[i]) << formatTime(t.departure[i]);
        out += f.join(u',') + u'\n';
    }
    if (!data.next.isEmpty())
        out += QStringLiteral("next,%1\n").arg(quoted(data.next));
    return out.toUtf8();
}

} // namespace RideFile
