#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <vector>

// A route's English names (K-names.csv, UTF-8, beside K.hy3): the destination and one line
// a stop, in the order of the fare data's rows. The route import writes it from the feed's
// English translations; a user may edit it by hand. The board looks a name up by the
// Japanese text the strip shows, so a line whose row number is wrong still names its stop.
//
//   # comments
//   row,name,english
//   destination,京都駅,Kyoto Station
//   1,四条河原町,Shijo-Kawaramachi
//
// Fields are separated by commas and quoted with "" where they hold one; a line that is not
// three fields, or whose English is empty, is left out.
namespace RouteNames {

struct Name
{
    int row = 0; // 1-based row of the fare data; 0 for the destination
    QString name;
    QString english;
};

struct Names
{
    QString destination;        // the Japanese destination
    QString englishDestination; // empty when none is given
    std::vector<Name> stops;
    QHash<QString, QString> byName; // English by Japanese name

    bool isEmpty() const { return englishDestination.isEmpty() && stops.empty(); }
    QString englishOf(const QString &name) const { return byName.value(name); }
};

// The file's bytes; the first line is a comment naming the route.
QByteArray encode(const Names &names, const QString &route);
// Reads a file's bytes; what cannot be read is left out. The largest file read.
constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;
Names decode(const QByteArray &bytes);
// Reads the file of route baseName in folder dir; none when it is missing or too large.
Names load(const QString &dir, const QString &baseName);
QString filePath(const QString &dir, const QString &baseName);

} // namespace RouteNames
