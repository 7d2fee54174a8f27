#pragma once

#include <QString>
#include <QStringList>

#include <vector>

// What a route import warns about. A warning is a kind and its values; its text, in
// English for the command line or in Japanese for the dialog, comes from the kind's row
// of one table, so that the two never say different things. A long feed warns thousands
// of times about one thing (every pair over 499 yen): summarise() gives one line per kind
// with the count and the first few places.
namespace GtfsImport {

enum class WarningKind {
    NoFare,          // pair
    SeveralPrices,   // count, prices, pair, taken
    FareFalls,       // from, to, pair
    OverThreeDigits, // fare, pair
    Over499,         // fare, pair
    FareClamped,     // fare, pair
    Scrolls,         // name, characters, after 次は, alone
    EmptyReading,    // name
    BadReading,      // reading, name, character
    NotSjis,         // name, character, code point, replacement
    LongRouteNumber, // number, keito
    ContainsRules,   // count
    ManyTickets,     // count, hint
    ReadingsSkipped, // reason (a damaged translations.txt)
    RoutesJpSkipped, // reason (a damaged routes_jp.txt)
    FareData,        // text (the fare-data CSV's own warning)
    RideData,        // text, text in Japanese (what the ride data leaves out)
};

struct Warning
{
    WarningKind kind = WarningKind::FareData;
    QString file; // feed file or output file; empty when none applies
    int line = 0;
    QStringList args;

    // "FILE:LINE: warning: text", in English.
    QString format() const;
    // The same in Japanese, for the dialog.
    QString formatJa() const;
    // The text alone.
    QString text() const;
};

enum class Language { English, Japanese };

// Every warning (verbose), or one line per kind in the order the kinds first appear: a
// kind seen once keeps its own line; a kind seen more often says how many, the first
// places and that --verbose lists them all.
QStringList summarise(const std::vector<Warning> &warnings, Language language, bool verbose);

// How many places a summary line names.
constexpr int SummaryPlaces = 3;

} // namespace GtfsImport
