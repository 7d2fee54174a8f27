#pragma once

#include <QByteArray>
#include <QDateTime>

#include <optional>

// NMEA 0183 sentences as a GPS receiver writes them: "$GPRMC,…*hh". Only RMC (position,
// speed, validity, time and date) and GGA (fix quality, time) are read; other sentences,
// sentences with a wrong or missing checksum and garbage are ignored.
namespace Nmea {

// Longest sentence taken (the standard allows 82 characters); a longer line is garbage.
constexpr int MaxSentenceBytes = 200;

struct Sentence
{
    enum class Kind { Rmc, Gga } kind = Kind::Rmc;
    bool valid = false; // RMC status A, GGA quality > 0
    double lat = 0;
    double lon = 0;
    double speedMps = -1; // RMC only; -1 when empty
    int msOfDay = -1;     // UTC time of the fix, -1 when empty
    QDate date;           // RMC only
};

// The checksum of the characters between '$' and '*'.
quint8 checksum(const QByteArray &body);
// One line, without its line end. Empty when the line is not a well-formed RMC or GGA.
std::optional<Sentence> parse(const QByteArray &line);
// A sentence with its '$', checksum and CR LF, for writing logs.
QByteArray sentence(const QByteArray &body);
// An RMC sentence of a fix (used to make logs of a route's line for tests and demos).
QByteArray rmc(const QDateTime &utc, double lat, double lon, double speedMps, bool valid = true);

} // namespace Nmea
