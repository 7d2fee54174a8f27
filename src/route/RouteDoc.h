#pragma once

#include "fare/FareTable.h"
#include "fare/Hy3Csv.h"
#include "ride/RideFile.h"
#include "sound/TapeFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A route as the route editor holds it: its stops (the rows of K.hy3, with the lines of
// K.csv they came from), its announcements (the entries of Ktp.csv, with their lines),
// the readings of its announcement folder and, read only, its ride file. What is not
// edited is written back with the bytes it was read with, so that opening and saving a
// route changes no byte of what was not changed; what is edited is written the way
// mirasel-hy3 build and the route import write it.
namespace RouteDoc {

struct Stop
{
    DataIo::FareRow row;
    // The lines of K.csv before this stop's record that are no record (comments, blank
    // lines), and the record itself with its line end, as read. The record is emptied once
    // the row is edited, and is then written anew.
    QByteArray csvBefore;
    QByteArray csvLine;
};

struct TapeEntry
{
    mdlM_Tape::TapeRec rec;
    // The line as read, with its line end; empty once edited.
    QByteArray raw;
};

struct ReadingLine
{
    // Empty for a line that is no reading (a comment, a blank line).
    QString written;
    QString spoken;
    QByteArray raw;
};

// Where a problem stands, for the list of the window.
enum class Place { Route, Stop, Fare, Tape, Reading };

struct Problem
{
    Place place = Place::Route;
    // 0-based stop or tape entry; -1 where it does not apply.
    int index = -1;
    // For a fare: the data column (1..150); for a name: the 1-based character.
    int column = 0;
    QString text;
    // A route with an error would not load or would not be read back as written.
    bool error = true;
};

struct Route
{
    QString fareDir;
    QString tapeDir;
    // K of K.hy3: the route number without leading zeros.
    QString baseName;

    std::vector<Stop> stops;
    QByteArray csvTail;
    bool hasCsv = false;
    Hy3Csv::CsvEncoding csvEncoding = Hy3Csv::CsvEncoding::Utf8;
    bool csvCrLf = false;

    std::vector<TapeEntry> tape;
    QByteArray tapeTail;
    bool hasTape = false;
    bool tapeUtf8 = false;

    std::vector<ReadingLine> readings;
    bool hasReadings = false;
    bool readingsUtf8 = true;
    bool readingsCrLf = false;

    std::optional<RideFile::RideData> ride;

    // How many data columns (from column 1) hold fares, one per ticket number from the
    // first stop's; the columns after them are information (stop codes, step sounds).
    int fareColumns = 6;

    int stopCount() const { return int(stops.size()); }
    std::vector<DataIo::FareRow> rows() const;
    // The ticket number of fare column c (1-based) and the reverse (0 when outside).
    int firstTicket() const;
    int ticketOfColumn(int c) const { return firstTicket() + c - 1; }
    int columnOfTicket(int t) const;
    // The first stop (0-based) issuing ticket t, -1 when none does.
    int issuingStop(int t) const;
    // The tape entry's stop: the stop the board stands at once the entry was played
    // (entries that step move to the next stop).
    int stopOfTapeEntry(int entry) const;
    QString readingOf(const QString &written) const;
};

struct OpenResult
{
    bool ok = false;
    // Why the route could not be opened, in Japanese.
    QString error;
    // What was noticed and did not stop the opening.
    QStringList notes;
    Route route;
};

// The files of route K: K.hy3 and K.csv in fareDir, Ktp.csv and readings.csv in tapeDir,
// K-ride.csv in fareDir.
QString hy3Path(const Route &route);
QString csvPath(const Route &route);
QString tapePath(const Route &route);
QString readingsPath(const Route &route);

// Opens route keito (leading zeros dropped). A route with no .hy3 opens empty when
// allowNew; a .hy3 or a tape file that its reader refuses is not opened, with the reason.
OpenResult open(const QString &fareDir, const QString &tapeDir, const QString &keito,
                bool allowNew = true);

// The bytes of each file as saving writes them.
QByteArray encodeHy3(const Route &route);
QByteArray encodeCsv(const Route &route);
QByteArray encodeTape(const Route &route);
QByteArray encodeReadings(const Route &route);
// One announcement line as the route import writes it.
QByteArray tapeLine(const mdlM_Tape::TapeRec &rec, bool utf8);

// What mirasel-hy3 build and the tape reader would refuse, what the board would refuse
// to load, and what looks wrong in the fares (warnings). maxFare is the highest fare the
// board's digits show. readBack also reads back the CSV that saving would write (as
// saving does before it writes).
std::vector<Problem> validate(const Route &route, int maxFare = 999, bool readBack = false);
bool hasErrors(const std::vector<Problem> &problems);

struct SaveResult
{
    bool ok = false;
    QString error;
    // The files written (those that changed).
    QStringList written;
};
// Writes the files whose bytes differ from what is on the disk, as one set.
SaveResult save(const Route &route);

// Edits. Each keeps the fares triangle whole: a stop inserted issues its own ticket
// number (the later ones move up one, with their fare columns), a stop deleted takes its
// ticket with it when no other stop issues it.
void insertStop(Route &route, int at, const QString &name);
void deleteStop(Route &route, int at);
// Swaps the stop's name and information columns with the next (down) or previous one; the
// fares and ticket numbers stay where they are.
void moveStop(Route &route, int at, int by);
void setName(Route &route, int stop, const QString &name);
// The same, and the stop's own announcements that say the old name say the new one.
void renameStop(Route &route, int stop, const QString &name);
// A route's announcements from nothing, as the route import makes them: a greeting that
// does not step, one "次は、…です。" per stop after the first (the last one "次は、終点、…
// です。" with the chime of the end), and a thank-you at the terminus.
void makeTape(Route &route);
void setColumn(Route &route, int stop, int column, qint16 value);
void setTicket(Route &route, int stop, qint16 ticket);
// A tab-separated block (rows by line) into data columns from (stop, column) on; cells
// past the table are left out. Returns false, changing nothing, when a cell is no
// 16-bit number.
bool pasteBlock(Route &route, int stop, int column, const QString &text);
// The first row's (column's) value of the rectangle into the rest of it.
void fillDown(Route &route, int stop0, int stop1, int column0, int column1);
void fillRight(Route &route, int stop0, int stop1, int column0, int column1);
// Fares by sections: from a ticket's stop to a stop d stops later, base + step × (d − 1);
// before and at the ticket's stop 0.
void fillBySections(Route &route, int base, int step);
// Tickets t and t + 1 become one (t): the later ticket numbers move down one with their
// columns.
void mergeTickets(Route &route, int ticket);
// The entry "次は、NAMEです。" for stop (0-based), placed after the entries of the stop
// before it.
void addNextEntry(Route &route, int stop);
void setReading(Route &route, const QString &written, const QString &spoken);
void setTapeEntry(Route &route, int entry, const mdlM_Tape::TapeRec &rec);
void insertTapeEntry(Route &route, int at, const mdlM_Tape::TapeRec &rec);
void deleteTapeEntry(Route &route, int at);

} // namespace RouteDoc
