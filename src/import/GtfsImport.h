#pragma once

#include "base/SafeWrite.h"
#include "fare/FareTable.h"
#include "import/GtfsFeed.h"
#include "import/ImportWarnings.h"
#include "import/StopNames.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <vector>

// One route of a feed made into the program's own files: the fare data (as the fare-data
// tool's CSV and the .hy3 built from it), the announcements and a review of the names.
//
// Fares: row j, ticket k holds the price of boarding at ticket k's first stop and alighting
// at stop j (0 before the ticket is issued). A price is looked up, in this order, by the
// rule for (route, origin zone, destination zone); by the rule without a route; by the
// zones of the parent station's other poles; by a flat fare of the route, then of the
// whole feed. Where a pair has several prices (a loop serves a zone twice), the smallest
// that keeps the fare from falling is taken. A pair without a price is written as 0.
namespace GtfsImport {

struct Pattern
{
    int route = -1;     // index into the feed's routes
    int number = 0;     // 1-based within the route, most trips first
    int direction = -1; // -1: not given
    int trip = -1;      // the first trip of the pattern (index into trips)
    int trips = 0;
    std::vector<int> stops; // stop indices, in order
};

// The stop patterns of every route, routes in feed order; with date (yyyymmdd) only trips
// that run that day count.
std::vector<Pattern> patterns(const GtfsFeed::Feed &feed, int date = 0);
// One line for a list: "ROUTE  N  dir D  first → last  S stops  T trips  name".
QString describe(const GtfsFeed::Feed &feed, const Pattern &pattern);
// The same line in another layout: %1 route_id, %2 number, %3 direction, %4 first and %5 last
// stop, %6 stops, %7 trips, %8 the route's name.
QString describe(const GtfsFeed::Feed &feed, const Pattern &pattern, const QString &layout);
// The route's number as the operator shows it: the short name, or the id.
QString routeNumber(const GtfsFeed::Route &route);
// True when the board's keypad takes the number as a route (系統): one to five digits.
bool fitsKeypad(const QString &number);

enum class Merge { Auto, On, Off };
enum class Speech { Hybrid, Kana, Kanji };
// The number of the first ticket: 1, 0, or none (printed "なし", then 1, 2, …).
enum class Numbering { One, Zero, None };
// The numbering that puts ticket 1's fare in column 1 under the board's numbering style
// (SeiriNumStyle): the styles counting column 1 as ticket 0 (0,1,2… and なし,1,2…) take Zero
// or None, the others (1,2,3… and なし,2,3…) One.
Numbering numberingFor(int seiriNumStyle);

struct Options
{
    QString route;
    int pattern = 1;
    QString trip; // instead of route and pattern
    int date = 0;
    int from = 0; // 1-based first and last stop of the section; 0 = the ends
    int to = 0;
    QString keito;
    Merge merge = Merge::Auto;
    Speech speech = Speech::Hybrid;
    Numbering numbering = Numbering::One;
    bool dropParen = false;
    // Import a route none of whose pairs has a fare (names and announcements only, every
    // fare cell 0); without it such a route is refused.
    bool noFares = false;
    // Text for the licence line when the feed names none.
    QString licence;
    // What Open JTalk says for each of the texts (stop names) inside the announcement
    // sentence, in katakana (one run for all); empty without the engine.
    StopNames::HeardFn machineReadings;
    // Spoken forms chosen by the user, by stop name.
    QHash<QString, QString> spoken;
    // Set by the caller to stop a build between its steps and within the long ones; the
    // build then fails with "cancelled".
    const std::atomic<bool> *cancel = nullptr;
};

struct StopName
{
    QString name;
    QString strip;
    QString reading; // as the feed gives it
    QString machine; // what Open JTalk says for the strip form in the announcement
    QString spoken;  // what the voice is given
    QString voiced;  // what Open JTalk says for the spoken form in the announcement
    QStringList flags;
    QString english; // the feed's English name; empty when it gives none
    // The voice says it as the feed's reading does, by the engine's pronunciation inside
    // the announcement where the engine was asked, else by what the voice is given.
    bool fromReading = false;
};

struct Result
{
    bool ok = false;
    QString error;
    // The same reason in Japanese, for the dialog.
    QString errorJa;
    QString baseName; // the keito without leading zeros: K of K.hy3
    Pattern pattern;
    std::vector<int> stops;
    std::vector<StopName> names;
    std::vector<DataIo::FareRow> rows;
    int tickets = 0;
    bool merged = false;
    QByteArray csv, hy3, tape, review;
    // K-ride.csv: the stops' positions and distances, every trip's times (empty when the
    // feed gives no times for the pattern).
    QByteArray ride;
    // K-names.csv: the English destination and stop names (empty when the feed gives no
    // English name for the section); Ktp-en.csv: an English entry for each entry of the
    // tape (empty unless every stop of the section has an English name).
    QString englishDestination;
    QByteArray englishNames, englishTape;
    std::vector<Warning> warnings;
    // The highest fare written; 0 for a route imported without fares.
    int highestFare = 0;
    // Which settings make the board use what was written.
    QStringList settings;
};

// Columns that carry the stop code and the step-sound choice (1 stop, 2 terminus).
constexpr int StopCodeColumn = 149;
constexpr int StepSoundColumn = 150;

Result build(const GtfsFeed::Feed &feed, const Options &options);
// The same for a pattern the caller already holds, one of patterns(feed, options.date):
// options.route, pattern and trip do not pick it (a trip given is still named in the
// comment of the fare data).
Result build(const GtfsFeed::Feed &feed, const Pattern &pattern, const Options &options);

// Open JTalk's pronunciation of names in the announcement for Options::machineReadings;
// empty when the engine, its dictionary or a voice is not installed.
StopNames::HeardFn openJTalkReadings();

// Writes K.csv, K.hy3, Ktp.csv and K-review.csv (and K-names.csv and Ktp-en.csv when the
// route has English names) into dir, replaced as one set (all old or
// all new after a kill at any moment); error names the file that could not be written.
bool write(const Result &result, const QString &dir, QString &error);
// The announcement file's folder may differ from the fare file's (FareDataDir and
// TapeDataDir); failure, when given, gets what went wrong for a window's message.
bool write(const Result &result, const QString &fareDir, const QString &tapeDir, QString &error,
           SafeWrite::Error *failure = nullptr);

// The journal of route baseName's set, in the fare folder.
QString journalPath(const QString &fareDir, const QString &baseName);
// Finishes what an import killed while writing into this folder left (see
// SafeWrite::recoverSets); the program's start and every import run it.
int recoverFolder(const QString &fareDir);

} // namespace GtfsImport
