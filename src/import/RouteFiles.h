#pragma once

#include <QString>

// The files a route is kept in, K.hy3, K.csv and K-review.csv in the fare data folder and
// Ktp.csv in the announcement folder: whether a route number is taken, what the files
// hold now, and the next number that is free, so that an import never replaces a route
// without asking.
namespace RouteFiles {

// True when any of the route's files is there.
bool taken(const QString &fareDir, const QString &tapeDir, const QString &baseName);

// What the files of a taken number hold, for the question before replacing them: the
// route named in the CSV's first comment (系統 12: テスト線 (route_id R1, pattern 1)), the
// first and last stop and the stop count of the .hy3, and the files there are.
QString describe(const QString &fareDir, const QString &tapeDir, const QString &baseName);

// The first route number after keito (as the keypad takes it, up to 99999) whose files
// are all absent; empty when none is left.
QString nextFree(const QString &fareDir, const QString &tapeDir, int keito);

} // namespace RouteFiles
