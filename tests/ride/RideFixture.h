#pragma once

#include "ride/RideFile.h"

#include <QByteArray>
#include <QString>

#include <cmath>

// A small route for rides: stops 400 m apart due north of 41.77 N 140.72 E, and two trips.
namespace RideFixture {

constexpr double Lat0 = 41.77;
constexpr double Lon0 = 140.72;
// Degrees of latitude per metre.
constexpr double LatPerM = 1.0 / 111195.0;

inline double latAt(double alongM)
{
    return Lat0 + alongM * LatPerM;
}

// n stops; trip "T1" leaves the first stop at 08:05:00, each leg two minutes with half a
// minute at each stop; trip "T2" an hour later.
inline QByteArray rideCsv(int n = 5)
{
    QByteArray out = "# test route\n";
    for (int i = 0; i < n; ++i)
        out += QStringLiteral("stop,%1,停留所%1,%2,%3,%4,\n")
                   .arg(i + 1)
                   .arg(latAt(400.0 * i), 0, 'f', 7)
                   .arg(Lon0, 0, 'f', 7)
                   .arg(400 * i)
                   .toUtf8();
    for (int trip = 1; trip <= 2; ++trip) {
        QString line = QStringLiteral("trip,T%1,weekday").arg(trip);
        const int start = 8 * 3600 + 5 * 60 + (trip - 1) * 3600;
        for (int i = 0; i < n; ++i) {
            const int arrive = start + i * 150;
            line += u',' + RideFile::formatTime(arrive) + u',' +
                    RideFile::formatTime(i == 0 ? arrive : arrive + 30);
        }
        out += line.toUtf8() + '\n';
    }
    return out;
}

} // namespace RideFixture
