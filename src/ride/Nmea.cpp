/*
 * Reads RMC and GGA lines into Sentence values and writes RMC lines. parse() checks the framing
 * and the checksum before it looks at a field, then takes coordinates through angle() and times
 * through timeOfDay(). rmc() goes the other way and leaves the '$', the checksum and the line end
 * to sentence(), so reading and writing share checksum(). Nothing is kept between calls.
 */
#include "ride/Nmea.h"

#include <QList>

#include <cmath>

namespace Nmea {

quint8 checksum(const QByteArray &body)
{
    // XOR over the bytes, so an empty body gives 0.
    quint8 sum = 0;
    for (char c : body)
        sum ^= quint8(c);
    return sum;
}

QByteArray sentence(const QByteArray &body)
{
    return '$' + body + '*' +
           QByteArray::number(checksum(body), 16).rightJustified(2, '0').toUpper() + "\r\n";
}

namespace {

// ddmm.mmmm with its hemisphere; false when malformed.
bool angle(const QByteArray &value, const QByteArray &hemisphere, int degreeDigits, double &out)
{
    // At least two characters of minutes must follow the degrees. With two degree digits,
    // "4807.038" gives 48 + 7.038 / 60 = 48.1173.
    if (value.size() < degreeDigits + 2)
        return false;
    bool okDeg = false, okMin = false;
    const int degrees = value.left(degreeDigits).toInt(&okDeg);
    const double minutes = value.mid(degreeDigits).toDouble(&okMin);
    if (!okDeg || !okMin || minutes < 0 || minutes >= 60)
        return false;
    out = degrees + minutes / 60.0;
    if (hemisphere == "S" || hemisphere == "W")
        out = -out;
    else if (hemisphere != "N" && hemisphere != "E")
        return false;
    // Two degree digits mean a latitude, so the limit is 90 there and 180 for a longitude.
    return std::abs(out) <= (degreeDigits == 2 ? 90 : 180);
}

int timeOfDay(const QByteArray &value)
{
    if (value.size() < 6)
        return -1;
    bool ok1 = false, ok2 = false, ok3 = false;
    const int h = value.left(2).toInt(&ok1);
    const int m = value.mid(2, 2).toInt(&ok2);
    const double s = value.mid(4).toDouble(&ok3);
    // Seconds up to just under 61 pass, to let a leap second through: 235960.5 gives 86400500,
    // which lies past the end of a day.
    if (!ok1 || !ok2 || !ok3 || h > 23 || m > 59 || s < 0 || s >= 61)
        return -1;
    return (h * 3600 + m * 60) * 1000 + int(std::lround(s * 1000));
}

} // namespace

std::optional<Sentence> parse(const QByteArray &raw)
{
    QByteArray line = raw.trimmed();
    if (line.size() > MaxSentenceBytes || !line.startsWith('$'))
        return std::nullopt;
    const qsizetype star = line.lastIndexOf('*');
    // Exactly two characters must follow the star, so a line cut off in its checksum is refused.
    if (star < 0 || star + 3 != line.size())
        return std::nullopt;
    const QByteArray body = line.mid(1, star - 1);
    bool ok = false;
    const uint sum = line.mid(star + 1, 2).toUInt(&ok, 16);
    if (!ok || sum != checksum(body))
        return std::nullopt;
    const QList<QByteArray> f = body.split(',');
    // Two characters of talker and three of type. Only the type is compared, so GPRMC and GNRMC
    // are read alike.
    if (f.isEmpty() || f[0].size() != 5)
        return std::nullopt;
    const QByteArray type = f[0].mid(2);
    Sentence s;
    if (type == "RMC") {
        if (f.size() < 10)
            return std::nullopt;
        s.kind = Sentence::Kind::Rmc;
        s.msOfDay = f[1].isEmpty() ? -1 : timeOfDay(f[1]);
        s.valid = f[2] == "A";
        // Coordinates are read only with a valid fix. Without one the sentence is still returned
        // with its time, and lat and lon stay 0.
        if (s.valid && (!angle(f[3], f[4], 2, s.lat) || !angle(f[5], f[6], 3, s.lon)))
            return std::nullopt;
        if (!f[7].isEmpty()) {
            const double knots = f[7].toDouble(&ok);
            if (!ok || knots < 0)
                return std::nullopt;
            // A knot is 1852 m an hour, so 10 knots give about 5.14 m/s.
            s.speedMps = knots * 1852.0 / 3600.0;
        }
        // The field is ddmmyy and the century is fixed, so 24 is read as 2024. Digits that make no
        // real day leave an invalid QDate, but the sentence still counts.
        if (f[9].size() == 6)
            s.date =
                QDate(2000 + f[9].mid(4, 2).toInt(), f[9].mid(2, 2).toInt(), f[9].left(2).toInt());
        return s;
    }
    if (type == "GGA") {
        if (f.size() < 7)
            return std::nullopt;
        s.kind = Sentence::Kind::Gga;
        s.msOfDay = f[1].isEmpty() ? -1 : timeOfDay(f[1]);
        s.valid = f[6].toInt() > 0;
        if (s.valid && (!angle(f[2], f[3], 2, s.lat) || !angle(f[4], f[5], 3, s.lon)))
            return std::nullopt;
        return s;
    }
    return std::nullopt;
}

QByteArray rmc(const QDateTime &utc, double lat, double lon, double speedMps, bool valid)
{
    const auto coordinate = [](double v, int degreeDigits) {
        const double a = std::abs(v);
        int degrees = int(a);
        double minutes = (a - degrees) * 60.0;
        // Minutes that four decimals would round up to 60.0000 are carried into the degrees,
        // because angle() refuses 60.
        if (minutes >= 59.99995) {
            minutes = 0;
            ++degrees;
        }
        return QByteArray::number(degrees).rightJustified(degreeDigits, '0') +
               QByteArray::number(minutes, 'f', 4).rightJustified(7, '0');
    };
    const QTime t = utc.time();
    // The first nine characters keep hundredths of a second and cut the last digit. The time is
    // written as given, so the caller must pass UTC. An unknown speed of -1 is written as 0.00.
    QByteArray body = "GPRMC," + t.toString(QStringLiteral("HHmmss.zzz")).left(9).toLatin1() + ',' +
                      (valid ? "A" : "V") + ',' + coordinate(lat, 2) + ',' + (lat < 0 ? "S" : "N") +
                      ',' + coordinate(lon, 3) + ',' + (lon < 0 ? "W" : "E") + ',' +
                      QByteArray::number(std::max(0.0, speedMps) * 3600.0 / 1852.0, 'f', 2) +
                      ",0.0," + utc.date().toString(QStringLiteral("ddMMyy")).toLatin1() + ",,,A";
    return sentence(body);
}

} // namespace Nmea
