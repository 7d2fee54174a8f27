/*
 * Loads one route's fare rows, announcements, readings and ride data into an editable Route,
 * changes it in memory and writes it back so that untouched text lines keep their bytes. open
 * fills the Route and keeps, beside each parsed row or entry, the raw line it came from where the
 * two can be matched. Editing changes the parsed value and drops that raw line; the text encoders
 * then emit raw lines where they exist and build new ones where they do not. The .hy3 is the
 * master: a CSV that disagrees with it is rewritten. save compares the encoded bytes with the disk
 * and replaces what differs as one set.
 */
#include "route/RouteDoc.h"

#include "base/ApiLib.h"
#include "base/SafeWrite.h"
#include "fare/FarePages.h"
#include "fare/Hy3Reader.h"
#include "fare/RouteLoader.h"
#include "sound/Readings.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace RouteDoc {

namespace {

// Applies to the CSV and the tape; the .hy3 and the readings are read with limits of their own.
constexpr qint64 MaxTextFile = qint64(16) * 1024 * 1024;

// Missing is kept apart from Failed because an absent file is a normal state for open, except for
// the .hy3 when allowNew is false.
enum class Read { Missing, Ok, Failed };

// bytes is assigned only on Ok. open passes one buffer for every file, so after Missing it still
// holds the file read before and must not be used.
Read readFile(const QString &path, QByteArray &bytes, qint64 limit, QString &error)
{
    QFile file(path);
    if (!file.exists())
        return Read::Missing;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("%1 を読めません（%2）").arg(path, file.errorString());
        return Read::Failed;
    }
    // Checked before readAll, so an oversized file is refused without being loaded.
    if (file.size() > limit) {
        error = QStringLiteral("%1 は大きすぎます（%2 バイト）").arg(path).arg(file.size());
        return Read::Failed;
    }
    bytes = file.readAll();
    return Read::Ok;
}

// Splits text into lines, each with its line end; a quoted field may hold line ends, so a
// record runs on while a quote is open.
std::vector<QByteArray> csvRecords(const QByteArray &bytes)
{
    std::vector<QByteArray> out;
    qsizetype start = 0;
    bool quoted = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        // A doubled quote inside a quoted field flips the flag twice and leaves it as it was, so
        // "a""b" still counts as one quoted field.
        if (c == '"')
            quoted = !quoted;
        else if (c == '\n' && !quoted) {
            out.push_back(bytes.mid(start, i + 1 - start));
            start = i + 1;
        }
    }
    // A last record without a line end is kept as it is; empty input gives no records.
    if (start < bytes.size())
        out.push_back(bytes.mid(start));
    return out;
}

// Blank lines and lines starting with # carry no row; attachCsv keeps them as text belonging to
// the next record.
bool isCsvRecord(const QByteArray &line)
{
    const QByteArray t = line.trimmed();
    return !t.isEmpty() && !t.startsWith('#');
}

// A K.csv kept line by line: only when every record reads alone as it does in the whole,
// and the rows are the .hy3's.
bool attachCsv(Route &route, const QByteArray &bytes, const std::vector<DataIo::FareRow> &rows,
               QStringList &notes)
{
    const Hy3Csv::ParseResult whole = Hy3Csv::parseCsv(bytes);
    if (!whole.ok() || whole.rows != rows) {
        notes << QStringLiteral(
                     "%1 は %2 と内容が違います。保存するとこの CSV は %2 から書き直されます。")
                     .arg(QFileInfo(csvPath(route)).fileName(),
                          QFileInfo(hy3Path(route)).fileName());
        return false;
    }
    route.csvEncoding = whole.encoding;
    // One CRLF anywhere marks the whole file as CRLF; this only decides how new records end, as
    // kept lines carry their own ends.
    route.csvCrLf = bytes.contains("\r\n");
    QByteArray before;
    std::size_t next = 0;
    for (const QByteArray &line : csvRecords(bytes)) {
        if (!isCsvRecord(line)) {
            before += line;
            continue;
        }
        // Read in the encoding found for the whole file, since one line alone may hold too little
        // to tell it.
        const Hy3Csv::ParseResult one = Hy3Csv::parseCsv(line, whole.encoding);
        // Stops already filled keep their lines when this returns false; open clears them. No note
        // is added here, because the contents do agree and only the layout cannot be kept.
        if (!one.ok() || one.rows.size() != 1 || next >= route.stops.size() ||
            one.rows.front() != route.stops[next].row)
            return false;
        route.stops[next].csvBefore = before;
        route.stops[next].csvLine = line;
        before.clear();
        ++next;
    }
    // Fewer records than stops: the lines cannot be paired with the stops one to one.
    if (next != route.stops.size())
        return false;
    // What follows the last record belongs to no stop and is written back at the end.
    route.csvTail = before;
    return true;
}

// Unlike csvRecords, quotes do not matter here: each \n ends a line. Used for the tape and the
// readings, where an entry is one line.
std::vector<QByteArray> textLines(const QByteArray &bytes)
{
    std::vector<QByteArray> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i)
        if (bytes[i] == '\n') {
            out.push_back(bytes.mid(start, i + 1 - start));
            start = i + 1;
        }
    if (start < bytes.size())
        out.push_back(bytes.mid(start));
    return out;
}

bool sameRec(const mdlM_Tape::TapeRec &a, const mdlM_Tape::TapeRec &b)
{
    return a.strTapeText == b.strTapeText && a.nStep == b.nStep && a.nSnd == b.nSnd;
}

// The tape entries with their lines, where each line holds one entry alone.
void attachTape(Route &route, const QByteArray &bytes,
                const std::vector<mdlM_Tape::TapeRec> &entries)
{
    // The entries go in first with empty raw lines, so each early return below leaves a complete
    // tape that encodeTape writes afresh.
    for (const mdlM_Tape::TapeRec &rec : entries)
        route.tape.push_back({rec, {}});
    const std::vector<QByteArray> lines = textLines(bytes);
    if (lines.size() < entries.size())
        return;
    // Lines and entries are paired by position: line i read alone must give exactly entry i. One
    // line that yields no entry, or a different one, puts the rest out of step.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const mdlM_Tape::TapeFileContent one = mdlM_Tape::parseTapeFile(lines[i]);
        if (one.error != mdlM_Tape::TapeReadError::None || one.entries.size() != 1 ||
            !sameRec(one.entries.front(), entries[i])) {
            // All or nothing: the raw lines set so far are dropped too, so the tape is never part
            // kept on a pairing that proved wrong.
            for (TapeEntry &e : route.tape)
                e.raw.clear();
            return;
        }
        route.tape[i].raw = lines[i];
    }
    // Lines after the last entry are kept as a tail, so that saving does not lose them.
    for (std::size_t i = entries.size(); i < lines.size(); ++i)
        route.tapeTail += lines[i];
}

// Trims first, then takes off one outer pair of quotes. The size check keeps a single quote
// character from counting as both ends.
QString stripQuotes(QString s)
{
    s = s.trimmed();
    if (s.size() >= 2 && s.startsWith(u'"') && s.endsWith(u'"'))
        s = s.mid(1, s.size() - 2);
    return s;
}

// Each line becomes a ReadingLine, even one that gives no reading: it keeps its raw bytes with
// empty written and spoken, so encodeReadings can return the file unchanged.
void attachReadings(Route &route, const QByteArray &bytes)
{
    route.hasReadings = true;
    route.readingsUtf8 = mdlM_Tape::isUtf8TapeText(bytes);
    route.readingsCrLf = bytes.contains("\r\n");
    for (const QByteArray &raw : textLines(bytes)) {
        ReadingLine line;
        line.raw = raw;
        QStringList problems;
        const Readings one = Readings::parse(raw, QString(), &problems);
        if (!one.isEmpty()) {
            QString text = route.readingsUtf8 ? QString::fromUtf8(raw) : ApiLib::fromSjis(raw);
            text = text.trimmed();
            // Without a comma indexOf gives -1, and left(-1) is the whole text.
            const qsizetype comma = text.indexOf(u',');
            line.written = stripQuotes(text.left(comma));
            // The spoken form is asked of the parser rather than cut from the text, so its own
            // rules decide the value.
            line.spoken = one.spokenFor(line.written);
        }
        route.readings.push_back(line);
    }
}

// Estimates how many columns hold fares. If some row uses column 149 or 150, it is the larger of
// the highest used column up to 148 and the span of ticket numbers: tickets 1 to 5 with fares up
// to column 4 give 5. Otherwise it is the fixed minimum, whatever the rows hold.
int guessFareColumns(const std::vector<DataIo::FareRow> &rows)
{
    // The import's layout: tickets in columns 1..N, stop code and step sound in 149, 150.
    bool tail = false;
    int highest = 0;
    int tickets = 0;
    for (const DataIo::FareRow &r : rows) {
        tail = tail || r.nCol(149) != 0 || r.nCol(150) != 0;
        // Scans down only as far as the highest column found so far, so a row can raise the result
        // but not lower it.
        for (int c = 148; c > highest; --c)
            if (r.nCol(c) != 0) {
                highest = c;
                break;
            }
    }
    if (!rows.empty())
        tickets = rows.back().nSeiriNum - rows.front().nSeiriNum + 1;
    if (tail)
        return std::clamp(std::max(highest, tickets), 1, 148);
    return DataIo::MinFareColumns;
}

QByteArray lineEnd(bool crlf)
{
    return crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
}

// Builds one row in the loaded CSV's encoding and line ends, so that it can stand among kept
// lines.
QByteArray csvRecord(const Route &route, const DataIo::FareRow &row)
{
    QByteArray text = Hy3Csv::writeCsv({row});
    // Past the line naming the columns.
    text = text.mid(text.indexOf('\n') + 1);
    if (route.csvEncoding == Hy3Csv::CsvEncoding::Cp932)
        text = ApiLib::toSjis(QString::fromUtf8(text));
    // Replacing bytes after the conversion is sound: no second byte of a CP932 character is 0x0A.
    if (route.csvCrLf)
        text.replace("\n", "\r\n");
    return text;
}

// Must follow each change to a row, or encodeCsv would write the old line. csvBefore stays, so
// comments and blank lines above the stop survive the edit.
void touchRow(Stop &stop)
{
    stop.csvLine.clear();
}

// Moves the fare columns from column c on one place right (a new ticket there) or left
// (ticket c gone), within the fare columns.
void shiftColumns(Route &route, int c, int by)
{
    // Column k is stored at index k - 1. With n = 5 and c = 3, a right shift copies 4 to 5, then 3
    // to 4; column 3 keeps its old value for the caller to overwrite, and the old column 5 is
    // lost.
    const int n = route.fareColumns;
    for (Stop &s : route.stops) {
        auto &cols = s.row.cols;
        // Runs from the right end down, so each value is copied before it is overwritten; the left
        // shift runs upwards for the same reason.
        if (by > 0) {
            for (int k = n; k > c; --k)
                cols[std::size_t(k - 1)] = cols[std::size_t(k - 2)];
        } else {
            for (int k = c; k < n; ++k)
                cols[std::size_t(k - 1)] = cols[std::size_t(k)];
            // The left shift empties the last fare column, which would otherwise repeat the one
            // before it.
            cols[std::size_t(n - 1)] = 0;
        }
        touchRow(s);
    }
}

// Lets insertStop take a column into the fare range only when no stop holds a value there.
bool columnFree(const Route &route, int c)
{
    return std::all_of(route.stops.begin(), route.stops.end(),
                       [c](const Stop &s) { return s.row.nCol(c) == 0; });
}

} // namespace

std::vector<DataIo::FareRow> Route::rows() const
{
    std::vector<DataIo::FareRow> out;
    out.reserve(stops.size());
    for (const Stop &s : stops)
        out.push_back(s.row);
    return out;
}

// Column 1 stands for this ticket, so it is the base for converting between tickets and columns.
// An empty route counts from 1.
int Route::firstTicket() const
{
    return stops.empty() ? 1 : stops.front().row.nSeiriNum;
}

// With first ticket 5, ticket 7 is in column 3. 0 means the ticket has no fare column.
int Route::columnOfTicket(int t) const
{
    const int c = t - firstTicket() + 1;
    return c >= 1 && c <= fareColumns ? c : 0;
}

// Several stops may share a ticket, as after mergeTickets; the earliest one counts as its issuer.
// -1 when no stop has it.
int Route::issuingStop(int t) const
{
    for (std::size_t i = 0; i < stops.size(); ++i)
        if (stops[i].row.nSeiriNum == t)
            return int(i);
    return -1;
}

// Counts the stepping entries up to and including this one, so an entry that steps belongs to the
// stop it leads to. Steps 0, 1, 0, 1 give stops 0, 1, 1, 2. The result never passes the last stop.
int Route::stopOfTapeEntry(int entry) const
{
    int stop = 0;
    for (int i = 0; i <= entry && i < int(tape.size()); ++i)
        if (tape[std::size_t(i)].rec.nStep == 1)
            ++stop;
    return std::min(stop, std::max(0, stopCount() - 1));
}

QString Route::readingOf(const QString &written) const
{
    for (const ReadingLine &l : readings)
        if (l.written == written)
            return l.spoken;
    return {};
}

QString hy3Path(const Route &route)
{
    return ApiLib::JoinPath(route.fareDir, route.baseName + QStringLiteral(".hy3"));
}

QString csvPath(const Route &route)
{
    return ApiLib::JoinPath(route.fareDir, route.baseName + QStringLiteral(".csv"));
}

QString tapePath(const Route &route)
{
    return mdlM_Tape::TapeFilePath(route.tapeDir, route.baseName);
}

// The name holds no route, so the routes of one tape directory share this file, and saving a
// reading changes it for them all.
QString readingsPath(const Route &route)
{
    return ApiLib::JoinPath(route.tapeDir, QStringLiteral("readings.csv"));
}

// A file that exists but cannot be read ends the load with ok false and an error. Only a CSV that
// differs from the .hy3 and unreadable ride data are let through with a note.
OpenResult open(const QString &fareDir, const QString &tapeDir, const QString &keito, bool allowNew)
{
    OpenResult result;
    Route &route = result.route;
    route.fareDir = fareDir;
    route.tapeDir = tapeDir;
    route.baseName = DataIo::routeBaseName(keito);
    // Comes before the first read, because it works on the same directory whose files are about to
    // be loaded together.
    SafeWrite::recoverSets(fareDir);

    QByteArray bytes;
    QString error;
    const Read hy3 = readFile(hy3Path(route), bytes, DataIo::Hy3MaxUsefulSize, error);
    if (hy3 == Read::Failed) {
        result.error = error;
        return result;
    }
    // With allowNew a missing .hy3 gives a route without stops, and the other files are still
    // read.
    if (hy3 == Read::Missing && !allowNew) {
        result.error = QStringLiteral("%1 がありません").arg(hy3Path(route));
        return result;
    }
    std::vector<DataIo::FareRow> rows;
    if (hy3 == Read::Ok) {
        const DataIo::Hy3Data data = DataIo::readHy3(bytes);
        // The dump is made only to get a reason for the message; a general one stands in when it
        // names none.
        if (data.status != DataIo::Hy3Status::Ok || data.count < 0) {
            const Hy3Csv::DumpResult dumped = Hy3Csv::dumpCsv(bytes);
            result.error =
                QStringLiteral("%1 を読めません: %2")
                    .arg(hy3Path(route), dumped.problems.empty() ? QStringLiteral("壊れています")
                                                                 : dumped.problems.front().reason);
            return result;
        }
        // A name that is no Shift-JIS would be changed by saving: refused as build would.
        const Hy3Csv::DumpResult dumped = Hy3Csv::dumpCsv(bytes);
        if (!dumped.ok()) {
            result.error = QStringLiteral("%1 を読めません: %2")
                               .arg(hy3Path(route), dumped.problems.front().reason);
            return result;
        }
        rows = data.rows;
    }
    // Rows come from the .hy3 alone; the CSV adds only its text to them, through attachCsv.
    for (const DataIo::FareRow &r : rows)
        route.stops.push_back({r, {}, {}});
    route.fareColumns = guessFareColumns(rows);

    const Read csv = readFile(csvPath(route), bytes, MaxTextFile, error);
    if (csv == Read::Failed) {
        result.error = error;
        return result;
    }
    route.hasCsv = csv == Read::Ok;
    // hasCsv stays true when the lines cannot be kept, so save still writes the CSV. Clearing all
    // the kept text makes encodeCsv build the file from the rows.
    if (route.hasCsv && !attachCsv(route, bytes, rows, result.notes)) {
        for (Stop &s : route.stops) {
            s.csvBefore.clear();
            s.csvLine.clear();
        }
        route.csvTail.clear();
    }

    const Read tape = readFile(tapePath(route), bytes, MaxTextFile, error);
    if (tape == Read::Failed) {
        result.error = error;
        return result;
    }
    if (tape == Read::Ok) {
        const mdlM_Tape::TapeFileContent content = mdlM_Tape::parseTapeFile(bytes);
        // An empty file is no route's announcements yet; anything else must read whole.
        if (content.error != mdlM_Tape::TapeReadError::None &&
            content.error != mdlM_Tape::TapeReadError::NoLines) {
            result.error = QStringLiteral("%1 を読めません: %2 行目: %3")
                               .arg(tapePath(route))
                               .arg(content.failedLine)
                               .arg(mdlM_Tape::tapeErrorReasonJa(content));
            return result;
        }
        route.hasTape = true;
        route.tapeUtf8 = content.utf8;
        // The bytes of a file without entries become the tail, so they come back unchanged as long
        // as no entry is added.
        if (content.error == mdlM_Tape::TapeReadError::NoLines)
            route.tapeTail = bytes;
        else
            attachTape(route, bytes, content.entries);
    }

    const Read readings = readFile(readingsPath(route), bytes, Readings::MaxFileBytes, error);
    if (readings == Read::Failed) {
        result.error = error;
        return result;
    }
    if (readings == Read::Ok)
        attachReadings(route, bytes);

    const QString ride = RideFile::filePath(fareDir, route.baseName);
    // Ride data is optional: if it cannot be read, the route still opens with the ride left at its
    // default.
    if (QFileInfo::exists(ride)) {
        RideFile::ReadResult r = RideFile::read(ride);
        if (r.ok)
            route.ride = std::move(r.data);
        else
            result.notes << QStringLiteral("運行データ: %1").arg(r.error);
    }
    result.ok = true;
    return result;
}

QByteArray encodeHy3(const Route &route)
{
    return Hy3Csv::encodeHy3(route.rows());
}

// Once nothing of the loaded file is left, the whole CSV is written anew with a title. Otherwise
// each stop gives its preceding text and then its kept line, or a new record in the file's style.
QByteArray encodeCsv(const Route &route)
{
    const bool kept = std::all_of(route.stops.begin(), route.stops.end(),
                                  [](const Stop &s) { return !s.csvLine.isEmpty(); });
    const bool anyKept = std::any_of(route.stops.begin(), route.stops.end(), [](const Stop &s) {
        return !s.csvLine.isEmpty() || !s.csvBefore.isEmpty();
    });
    if (!kept && !anyKept && route.csvTail.isEmpty())
        return Hy3Csv::writeCsv(route.rows(), {QStringLiteral("系統%1").arg(route.baseName)});
    QByteArray out;
    for (const Stop &s : route.stops) {
        out += s.csvBefore;
        out += s.csvLine.isEmpty() ? csvRecord(route, s.row) : s.csvLine;
    }
    return out + route.csvTail;
}

QByteArray tapeLine(const mdlM_Tape::TapeRec &rec, bool utf8)
{
    QString t = rec.strTapeText;
    // The tape file has no escape for a quote; the import writes its full-width form.
    t.replace(u'"', QChar(0x201D));
    // A line break inside the text would end the entry early, so it becomes a space.
    t.replace(u'\r', u' ');
    t.replace(u'\n', u' ');
    // The comma separates the fields, so such text is quoted: A,B with step 1 and sound 2 gives
    // "A,B",1,2. This has to follow the quote replacement above, which would change these quotes
    // too.
    if (t.contains(u','))
        t = u'"' + t + u'"';
    return (utf8 ? t.toUtf8() : ApiLib::toSjis(t)) + ',' + QByteArray::number(rec.nStep) + ',' +
           QByteArray::number(rec.nSnd) + "\r\n";
}

// Kept lines go out byte for byte. A last line that had no line end still has none if it is still
// last, so an unedited tape encodes to the same bytes.
QByteArray encodeTape(const Route &route)
{
    QByteArray out;
    for (const TapeEntry &e : route.tape) {
        if (!e.raw.isEmpty()) {
            out += e.raw;
            // A last line without its end gets one when an entry follows.
            if (!e.raw.endsWith('\n') && &e != &route.tape.back())
                out += "\r\n";
        } else {
            if (!out.isEmpty() && !out.endsWith('\n'))
                out += "\r\n";
            out += tapeLine(e.rec, route.tapeUtf8);
        }
    }
    return out + route.tapeTail;
}

QByteArray encodeReadings(const Route &route)
{
    QByteArray out;
    for (const ReadingLine &l : route.readings) {
        if (!l.raw.isEmpty()) {
            out += l.raw;
            continue;
        }
        // Without this a new reading would run on from a kept last line that has no line end.
        if (!out.isEmpty() && !out.endsWith('\n'))
            out += lineEnd(route.readingsCrLf);
        const QString text = l.written + u',' + l.spoken;
        out += (route.readingsUtf8 ? text.toUtf8() : ApiLib::toSjis(text)) +
               lineEnd(route.readingsCrLf);
    }
    return out;
}

// Works on encoded bytes in memory and changes nothing. The last field of a Problem tells errors
// (true) from warnings (false). readBack adds the comparison of the CSV as it would be saved.
std::vector<Problem> validate(const Route &route, int maxFare, bool readBack)
{
    std::vector<Problem> out;
    const int n = route.stopCount();
    if (n == 0)
        out.push_back({Place::Route, -1, 0,
                       QStringLiteral("停留所がありません。盤は「指定した系統はデータの数が0(未登"
                                      "録)の可能性があります...」と言って読みません。"),
                       true});
    else if (n == 1)
        out.push_back({Place::Route, -1, 0,
                       QStringLiteral("停留所が1つだけです。最後の停留所は区間にできないので、盤"
                                      "は「指定した区間はデータの数よりも多いです...」と言って読み"
                                      "ません。"),
                       true});
    // What mirasel-hy3 build says of the CSV the tool would be given (one line of column
    // names, then one line per stop).
    const Hy3Csv::ParseResult parsed = Hy3Csv::parseCsv(Hy3Csv::writeCsv(route.rows()));
    for (const Hy3Csv::Problem &p : parsed.problems)
        out.push_back({p.line >= 2 ? (p.column == 1 ? Place::Stop : Place::Fare) : Place::Route,
                       p.line >= 2 ? p.line - 2 : -1, p.column == 1 ? p.character : p.column - 2,
                       p.reason, true});
    for (const Hy3Csv::Problem &p : parsed.warnings)
        out.push_back({Place::Stop, p.line >= 2 ? p.line - 2 : -1, p.character, p.reason, false});
    // Checks that kept lines mixed with new records still read as the same rows. Skipped when the
    // rows themselves do not parse, as those errors are listed already.
    if (readBack && parsed.ok() && route.hasCsv) {
        const Hy3Csv::ParseResult back = Hy3Csv::parseCsv(encodeCsv(route));
        if (!back.ok() || back.rows != route.rows())
            out.push_back({Place::Route, -1, 0,
                           QStringLiteral("%1 を読み直すと運賃データと合いません")
                               .arg(QFileInfo(csvPath(route)).fileName()),
                           true});
    }

    // The announcements as the tape reader reads what would be written.
    if (!route.tape.empty()) {
        const mdlM_Tape::TapeFileContent content = mdlM_Tape::parseTapeFile(encodeTape(route));
        for (const mdlM_Tape::TapeFault &f : content.faults)
            out.push_back({Place::Tape, int(f.line) - 1, 0, mdlM_Tape::tapeFaultReasonJa(f), true});
        // Only without faults: a faulty line already explains a differing count.
        if (content.faults.empty() && content.entries.size() != route.tape.size())
            out.push_back(
                {Place::Tape, -1, 0, QStringLiteral("放送の行数が読み直した数と合いません"), true});
        for (std::size_t i = 0; i < route.tape.size(); ++i)
            if (!route.tapeUtf8 && !ApiLib::fitsSjis(route.tape[i].rec.strTapeText))
                out.push_back({Place::Tape, int(i), 0,
                               QStringLiteral("Shift-JIS にない文字があります（? になります）"),
                               true});
    }

    // The fares: warnings in place.
    const int first = route.firstTicket();
    // The first stop issuing each column's ticket (-1: none), found in one pass.
    std::vector<int> issuers(std::size_t(route.fareColumns) + 1, -1);
    // Runs backwards so that the earliest stop writes last and wins, which agrees with
    // issuingStop. Slot 0 is unused, as columns count from 1.
    for (int j = n - 1; j >= 0; --j) {
        const int c = route.stops[std::size_t(j)].row.nSeiriNum - first + 1;
        if (c >= 1 && c <= route.fareColumns)
            issuers[std::size_t(c)] = j;
    }
    for (int j = 0; j < n; ++j) {
        const DataIo::FareRow &row = route.stops[std::size_t(j)].row;
        for (int c = 1; c <= route.fareColumns; ++c) {
            const int fare = row.nCol(c);
            // 0 and -1 are not taken as amounts, so none of the checks below apply to them.
            if (fare == 0 || fare == -1)
                continue;
            const int issuer = issuers[std::size_t(c)];
            // A fare is expected only after the stop that issues its ticket: for a ticket issued
            // at stop 2, fares at stops 0 to 2 are reported and those from stop 3 on are not.
            if (issuer < 0 || issuer >= j)
                out.push_back(
                    {Place::Fare, j, c,
                     QStringLiteral("整理券 %1 はまだ発行されていません").arg(first + c - 1),
                     false});
            if (fare > maxFare)
                out.push_back({Place::Fare, j, c,
                               QStringLiteral("%1 円は盤の桁数で表示できません（最大 %2）")
                                   .arg(fare)
                                   .arg(maxFare),
                               false});
            // Looks only at the stop just before: 200 followed by 180 is reported, but a 0 or -1
            // in between ends the comparison.
            if (j > 0) {
                const int before = route.stops[std::size_t(j - 1)].row.nCol(c);
                if (before > 0 && fare < before)
                    out.push_back(
                        {Place::Fare, j, c,
                         QStringLiteral("運賃が前の停留所（%1 円）より下がっています").arg(before),
                         false});
            }
        }
    }
    return out;
}

bool hasErrors(const std::vector<Problem> &problems)
{
    return std::any_of(problems.begin(), problems.end(), [](const Problem &p) { return p.error; });
}

// Writes only files whose bytes differ from the disk and lists them in written. It does not call
// validate; that is for the caller to do.
SaveResult save(const Route &route)
{
    SaveResult result;
    std::vector<SafeWrite::SetFile> files;
    // A file that is missing or cannot be opened counts as different. The size is compared first,
    // which saves reading a file that cannot match.
    auto add = [&](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() == bytes.size() &&
            file.readAll() == bytes)
            return;
        files.push_back({path, bytes});
        result.written << path;
    };
    add(hy3Path(route), encodeHy3(route));
    // A route that is not on disk yet gets a CSV as well. The test works because nothing is
    // replaced until replaceSet below, so it still sees the state before this save.
    if (route.hasCsv || !QFileInfo::exists(hy3Path(route)))
        add(csvPath(route), encodeCsv(route));
    // hasTape makes sure that a tape emptied by editing is written too, instead of leaving the old
    // entries on disk.
    if (route.hasTape || !route.tape.empty())
        add(tapePath(route), encodeTape(route));
    if (route.hasReadings || !route.readings.empty())
        add(readingsPath(route), encodeReadings(route));
    if (files.empty()) {
        result.ok = true;
        return result;
    }
    SafeWrite::recoverSets(route.fareDir);
    SafeWrite::Error error;
    // The files go in one call under one journal named after the route, since fares and
    // announcements have to match each other.
    if (!SafeWrite::replaceSet(
            ApiLib::JoinPath(route.fareDir,
                             route.baseName + QLatin1String(SafeWrite::JournalSuffix)),
            files, &error)) {
        result.error = error.message();
        // The list was filled before the write, so on failure it must not claim that files were
        // written.
        result.written.clear();
        return result;
    }
    result.ok = true;
    return result;
}

// Gives the new stop the ticket after that of the stop before and raises each later ticket by one:
// inserting at 1 into tickets 1, 2, 3 gives 1, 2, 3, 4 with the new stop holding 2. at is clamped
// to the route, and nothing happens once MaxRows is reached.
void insertStop(Route &route, int at, const QString &name)
{
    at = std::clamp(at, 0, route.stopCount());
    if (route.stopCount() >= DataIo::MaxRows)
        return;
    Stop stop;
    stop.row.strChimei = name;
    if (route.stops.empty()) {
        stop.row.nSeiriNum = 1;
        route.stops.push_back(stop);
        return;
    }
    // At the front this gives the old first ticket again, so the new stop takes it over and the
    // others move up.
    const int prevTicket =
        at > 0 ? route.stops[std::size_t(at - 1)].row.nSeiriNum : route.firstTicket() - 1;
    const int ticket = prevTicket + 1;
    // A new ticket number: the later ones move up, and so do their columns.
    const int lastTicket = route.stops.back().row.nSeiriNum;
    // Widens the fare range when the tickets already fill it, for example tickets 1 to 8 in 8
    // columns. It has to happen before shiftColumns, which drops the value of the last column.
    if (lastTicket - route.firstTicket() + 1 >= route.fareColumns && route.fareColumns < 148 &&
        columnFree(route, route.fareColumns + 1))
        ++route.fareColumns;
    for (std::size_t i = std::size_t(at); i < route.stops.size(); ++i) {
        ++route.stops[i].row.nSeiriNum;
        touchRow(route.stops[i]);
    }
    // For an insertion at the front the first stop has just been raised by the loop above, so
    // firstTicket() would be one too high; the new ticket is the base instead.
    const int first = at == 0 ? ticket : route.firstTicket();
    const int c = ticket - first + 1;
    if (c >= 1 && c <= route.fareColumns) {
        // Opens column c, which is then filled from column c - 1. For c = 1 there is none, so
        // column 2 is used, which after the shift holds the old column 1.
        shiftColumns(route, c, +1);
        // Boarding here costs what boarding one stop before does.
        for (std::size_t i = std::size_t(at); i < route.stops.size(); ++i)
            route.stops[i].row.cols[std::size_t(c - 1)] =
                route.stops[i].row.cols[std::size_t(c >= 2 ? c - 2 : c)];
    }
    stop.row.nSeiriNum = qint16(ticket);
    // The new stop starts with the fares of the stop before for tickets issued earlier. Its own
    // column stays 0, as nobody has travelled yet.
    if (at > 0) {
        const DataIo::FareRow &prev = route.stops[std::size_t(at - 1)].row;
        for (int k = 1; k < c && k <= route.fareColumns; ++k)
            stop.row.cols[std::size_t(k - 1)] = prev.cols[std::size_t(k - 1)];
    }
    // Inserted last, because the loops above rely on index at still being the first of the later
    // stops.
    route.stops.insert(route.stops.begin() + at, stop);
}

void deleteStop(Route &route, int at)
{
    if (at < 0 || at >= route.stopCount())
        return;
    const int ticket = route.stops[std::size_t(at)].row.nSeiriNum;
    // Taken before the erase: removing stop 0 would change the base that the column is counted
    // from.
    const int first = route.firstTicket();
    QByteArray before = route.stops[std::size_t(at)].csvBefore;
    route.stops.erase(route.stops.begin() + at);
    // Comments and blank lines above the deleted stop pass to the next stop, or to the tail when
    // there is none.
    if (at < route.stopCount())
        route.stops[std::size_t(at)].csvBefore.prepend(before);
    else
        route.csvTail.prepend(before);
    // Another stop still issues this ticket, so its column and the numbering stay.
    if (route.issuingStop(ticket) >= 0)
        return;
    const int c = ticket - first + 1;
    // Deleting the second of tickets 1, 2, 3, 4 drops column 2, and tickets 3 and 4 become 2 and
    // 3, so tickets and columns stay in step.
    if (c >= 1 && c <= route.fareColumns)
        shiftColumns(route, c, -1);
    for (Stop &s : route.stops)
        if (s.row.nSeiriNum > ticket) {
            --s.row.nSeiriNum;
            touchRow(s);
        }
}

// Swaps the two stops and leaves those between them alone. Tickets and fares stay at their
// positions, so the numbering still follows the order of the route.
void moveStop(Route &route, int at, int by)
{
    const int to = at + by;
    if (at < 0 || to < 0 || at >= route.stopCount() || to >= route.stopCount())
        return;
    DataIo::FareRow &a = route.stops[std::size_t(at)].row;
    DataIo::FareRow &b = route.stops[std::size_t(to)].row;
    std::swap(a.strChimei, b.strChimei);
    // Columns past the fares, such as the stop code in 149, describe the stop itself and travel
    // with its name.
    for (int k = route.fareColumns + 1; k <= DataIo::ColumnCount; ++k)
        std::swap(a.cols[std::size_t(k - 1)], b.cols[std::size_t(k - 1)]);
    touchRow(route.stops[std::size_t(at)]);
    touchRow(route.stops[std::size_t(to)]);
}

void setName(Route &route, int stop, const QString &name)
{
    if (stop < 0 || stop >= route.stopCount())
        return;
    route.stops[std::size_t(stop)].row.strChimei = name;
    touchRow(route.stops[std::size_t(stop)]);
}

// Also replaces the old name in the announcements that step to this stop. Other entries that
// mention it, such as the opening one naming the terminus, are left as they are.
void renameStop(Route &route, int stop, const QString &name)
{
    if (stop < 0 || stop >= route.stopCount())
        return;
    const QString old = route.stops[std::size_t(stop)].row.strChimei;
    setName(route, stop, name);
    // An empty old name would be found in every text, so it must not reach the replacement.
    if (old.isEmpty() || old == name)
        return;
    for (int i = 0; i < int(route.tape.size()); ++i) {
        TapeEntry &e = route.tape[std::size_t(i)];
        if (route.stopOfTapeEntry(i) == stop && e.rec.nStep == 1 &&
            e.rec.strTapeText.contains(old)) {
            e.rec.strTapeText.replace(old, name);
            e.raw.clear();
        }
    }
}

// Discards the present entries and builds an opening, one stepping entry for each stop after the
// first, and a closing: 3 stops give 4 entries. With fewer than two stops the tape is left empty.
void makeTape(Route &route)
{
    route.tape.clear();
    const int n = route.stopCount();
    if (n < 2)
        return;
    route.tape.push_back(
        {{QStringLiteral("毎度ご乗車ありがとうございます。このバスは、%1行きです。")
              .arg(route.stops.back().row.strChimei),
          0, 0},
         {}});
    // Goes upwards because addNextEntry places each entry after those of the earlier stops; the
    // closing is added only afterwards, so it stays behind the last step.
    for (int j = 1; j < n; ++j)
        addNextEntry(route, j);
    route.tape.push_back({{QStringLiteral("ご乗車ありがとうございました。"), 0, 0}, {}});
}

// column counts from 1 and may lie beyond the fare columns. Positions outside the route or the row
// are ignored.
void setColumn(Route &route, int stop, int column, qint16 value)
{
    if (stop < 0 || stop >= route.stopCount() || !DataIo::FareRow::isColumn(column))
        return;
    route.stops[std::size_t(stop)].row.cols[std::size_t(column - 1)] = value;
    touchRow(route.stops[std::size_t(stop)]);
}

// Changes this number alone, with no renumbering or column shift. On stop 0 it also changes which
// ticket every column stands for.
void setTicket(Route &route, int stop, qint16 ticket)
{
    if (stop < 0 || stop >= route.stopCount())
        return;
    route.stops[std::size_t(stop)].row.nSeiriNum = ticket;
    touchRow(route.stops[std::size_t(stop)]);
}

// Parses all the cells before writing one, so a cell that is no 16-bit number returns false with
// the route unchanged. stop must be 0 or more.
bool pasteBlock(Route &route, int stop, int column, const QString &text)
{
    QStringList lines = text.split(u'\n');
    // Copied tables often end in a line break, which would otherwise overwrite a cell of one more
    // stop with 0. Blank lines in the middle still count as rows.
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty())
        lines.removeLast();
    std::vector<std::vector<qint16>> cells;
    for (QString line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        std::vector<qint16> row;
        for (const QString &field : line.split(u'\t')) {
            QString f = field.trimmed();
            // Thousands separators are dropped, so 1,200 reads as 1200. An empty cell is written
            // as 0 rather than skipped.
            f.remove(u',');
            qint16 v = 0;
            if (!f.isEmpty() && !DataIo::toInt16(QVariant(f), v))
                return false;
            row.push_back(v);
        }
        cells.push_back(row);
    }
    for (std::size_t r = 0; r < cells.size(); ++r) {
        const int j = stop + int(r);
        // Rows past the last stop are dropped, and so are cells past the last column, without
        // making the paste fail.
        if (j >= route.stopCount())
            break;
        for (std::size_t k = 0; k < cells[r].size(); ++k)
            if (DataIo::FareRow::isColumn(column + int(k)))
                route.stops[std::size_t(j)].row.cols[std::size_t(column) + k - 1] = cells[r][k];
        touchRow(route.stops[std::size_t(j)]);
    }
    return true;
}

// Bounds are inclusive. Row stop0 is read directly, so it must exist; setColumn only guards the
// cells written.
void fillDown(Route &route, int stop0, int stop1, int column0, int column1)
{
    for (int j = stop0 + 1; j <= stop1; ++j)
        for (int c = column0; c <= column1; ++c)
            setColumn(route, j, c, route.stops[std::size_t(stop0)].row.nCol(c));
}

// Starts one column past the source, so column0 itself is never overwritten. The rows must exist,
// as each is read before setColumn checks it.
void fillRight(Route &route, int stop0, int stop1, int column0, int column1)
{
    for (int j = stop0; j <= stop1; ++j)
        for (int c = column0 + 1; c <= column1; ++c)
            setColumn(route, j, c, route.stops[std::size_t(j)].row.nCol(column0));
}

// Overwrites every fare cell by distance from the issuing stop. With base 200 and step 30 the
// following stops cost 200, 230 and 260; the issuing stop, those before it and columns nobody
// issues get 0.
void fillBySections(Route &route, int base, int step)
{
    const int first = route.firstTicket();
    for (int c = 1; c <= route.fareColumns; ++c) {
        const int issuer = route.issuingStop(first + c - 1);
        for (int j = 0; j < route.stopCount(); ++j) {
            const int d = issuer < 0 ? 0 : j - issuer;
            // Clamped to what qint16 holds, so the cast below cannot wrap.
            const int fare = d <= 0 ? 0 : std::clamp(base + step * (d - 1), -32768, 32767);
            setColumn(route, j, c, qint16(fare));
        }
    }
}

// Stops that issued ticket + 1 now issue ticket, and higher numbers drop by one: merging 2 in 1,
// 2, 3, 4 gives 1, 2, 2, 3. The fares in the column of ticket stay; those of ticket + 1 are
// dropped. Both tickets must be issued.
void mergeTickets(Route &route, int ticket)
{
    if (route.issuingStop(ticket) < 0 || route.issuingStop(ticket + 1) < 0)
        return;
    // Looked up before the renumbering, while ticket + 1 still has its own column.
    const int c = route.columnOfTicket(ticket + 1);
    if (c >= 1)
        shiftColumns(route, c, -1);
    for (Stop &s : route.stops)
        if (s.row.nSeiriNum > ticket) {
            --s.row.nSeiriNum;
            touchRow(s);
        }
}

void addNextEntry(Route &route, int stop)
{
    // Stop 0 has no entry of its own, since the board starts there without a step.
    if (stop < 1 || stop >= route.stopCount())
        return;
    const QString name = route.stops[std::size_t(stop)].row.strChimei;
    const bool last = stop == route.stopCount() - 1;
    mdlM_Tape::TapeRec rec;
    rec.strTapeText = last ? QStringLiteral("次は、終点、%1です。").arg(name)
                           : QStringLiteral("次は、%1です。").arg(name);
    rec.nStep = 1;
    rec.nSnd = last ? 3 : 1;
    // After the entries that bring the board to the stop before.
    int at = 0;
    // Stops never decrease along the tape, so the last match marks the place: entries at stops 0,
    // 1, 1, 2 put a new one for stop 2 at index 3, ahead of the entry already there.
    for (int i = 0; i < int(route.tape.size()); ++i)
        if (route.stopOfTapeEntry(i) <= stop - 1)
            at = i + 1;
    route.tape.insert(route.tape.begin() + at, {rec, {}});
}

// Changes the first line with this written form, or appends a new one. An empty spoken form
// deletes the line, or does nothing when there is none.
void setReading(Route &route, const QString &written, const QString &spoken)
{
    for (auto it = route.readings.begin(); it != route.readings.end(); ++it)
        if (it->written == written) {
            if (spoken.isEmpty()) {
                // erase invalidates the iterator, so the loop must not go on; the return below
                // sees to that.
                route.readings.erase(it);
            } else {
                it->spoken = spoken;
                it->raw.clear();
            }
            return;
        }
    if (!spoken.isEmpty() && !written.isEmpty())
        route.readings.push_back({written, spoken, {}});
}

void setTapeEntry(Route &route, int entry, const mdlM_Tape::TapeRec &rec)
{
    if (entry < 0 || entry >= int(route.tape.size()))
        return;
    // The empty raw line makes encodeTape write the entry from rec.
    route.tape[std::size_t(entry)] = {rec, {}};
}

void insertTapeEntry(Route &route, int at, const mdlM_Tape::TapeRec &rec)
{
    at = std::clamp(at, 0, int(route.tape.size()));
    route.tape.insert(route.tape.begin() + at, {rec, {}});
}

// Removing an entry that steps also moves the later entries one stop back, as stopOfTapeEntry
// counts the steps before them.
void deleteTapeEntry(Route &route, int at)
{
    if (at < 0 || at >= int(route.tape.size()))
        return;
    route.tape.erase(route.tape.begin() + at);
}

} // namespace RouteDoc
