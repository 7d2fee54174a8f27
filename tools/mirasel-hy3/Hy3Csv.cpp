/*
 * Converts fare data between CSV text and the binary hy3 format, in both directions. On the way
 * in, parseCsv cuts the bytes into records, splits each into fields, checks them and gathers rows,
 * which encodeHy3 then lays out as bytes. On the way out, dumpCsv reads the binary and writes text
 * that parseCsv accepts. Neither parseCsv nor dumpCsv hands over partial data: they collect
 * problems with their places, and a single one empties the output. encodeHy3 checks nothing itself
 * and relies on rows that keep the limits parseCsv enforces.
 */
#include "mirasel-hy3/Hy3Csv.h"

#include "base/ApiLib.h"
#include "fare/Hy3Reader.h"

#include <QStringConverter>

namespace Hy3Csv {

namespace {

// Limits only what is stored: the parser goes on past the 50th problem, and later ones are
// dropped.
constexpr int MaxProblems = 50;
// The stop name, the ticket number and 150 data columns: 152 fields.
constexpr int MaxFields = 2 + DataIo::ColumnCount;
// Far more than the longest row the file format can hold (a 65535-byte name is at most
// three times that in UTF-8, then 151 numbers), so a runaway line is refused unread.
constexpr qsizetype MaxRecordBytes = qsizetype(1) << 20;

struct Field
{
    QString text;
    int column = 0;
};

// Splits one line into fields; false with a reason when a quote is left open or stray.
bool splitLine(const QString &line, std::vector<Field> &fields, QString &reason)
{
    // The caller reuses one vector for every record. After true it holds at least one field, as
    // even an empty line gives one; after false it holds just the fields before the bad one.
    fields.clear();
    int i = 0;
    const int n = int(line.size());
    int column = 1;
    while (true) {
        Field f;
        f.column = column;
        if (i < n && line[i] == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                if (line[i] == u'"') {
                    // A doubled quote stands for one quote and does not end the field: "a""b" in
                    // the file becomes a"b.
                    if (i + 1 < n && line[i + 1] == u'"') {
                        f.text += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                f.text += line[i++];
            }
            if (!closed) {
                reason =
                    QStringLiteral("field %1: the quote is not closed on this line").arg(column);
                return false;
            }
            // Only a comma or the end may follow the closing quote; even a blank there is refused.
            if (i < n && line[i] != u',') {
                reason = QStringLiteral("field %1: text after the closing quote").arg(column);
                return false;
            }
        } else {
            const int start = i;
            while (i < n && line[i] != u',')
                ++i;
            f.text = line.mid(start, i - start);
            // A quote counts as opening only as the very first character of a field, so a blank in
            // front of it also ends up here.
            if (f.text.contains(u'"')) {
                reason = QStringLiteral("field %1: a quote inside an unquoted field "
                                        "(quote the whole field and double the quote)")
                             .arg(column);
                return false;
            }
        }
        fields.push_back(std::move(f));
        // Tested before the comma is stepped over, so "a," gives two fields, the second one empty,
        // while "a" gives one.
        if (i >= n)
            return true;
        ++i; // the comma
        ++column;
    }
}

// out is written only on success. what names the value in the message, such as "column 3".
bool parseInt16(const QString &text, qint16 &out, QString &reason, const QString &what)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        reason = QStringLiteral("%1 is empty (write 0 for nothing)").arg(what);
        return false;
    }
    bool ok = false;
    // Parsed wider than needed, so that 40000 is reported as out of range and not as something
    // that is no number.
    const qlonglong v = t.toLongLong(&ok, 10);
    if (!ok) {
        reason = QStringLiteral("%1 \"%2\" is not a whole number").arg(what, t);
        return false;
    }
    if (v < -32768 || v > 32767) {
        reason = QStringLiteral("%1 %2 does not fit in 16 bits (-32768..32767)").arg(what).arg(v);
        return false;
    }
    out = static_cast<qint16>(v);
    return true;
}

QString firstUnsjisChar(const QString &name)
{
    for (int i = 0; i < name.size(); ++i) {
        // A surrogate pair is tested as one character; its halves alone would mean nothing to the
        // check or in the message. An empty result means that the whole name fits.
        const int len = name[i].isHighSurrogate() && i + 1 < name.size() ? 2 : 1;
        const QString ch = name.mid(i, len);
        if (!ApiLib::fitsSjis(ch))
            return ch;
        i += len - 1;
    }
    return QString();
}

QString csvField(const QString &text)
{
    // A line break inside a name only survives inside quotes, which the reader lets run on
    // over lines.
    const bool quote = text.contains(u',') || text.contains(u'"') || text.startsWith(u'#') ||
                       text.contains(u'\n') || text.contains(u'\r') || text != text.trimmed();
    if (!quote)
        return text;
    QString q = text;
    q.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + q + u'"';
}

// Low byte first. The unsigned copy keeps the shift free of the sign: -2 becomes 0xFFFE and is
// stored as FE FF.
void put16(QByteArray &out, qint16 v)
{
    const auto u = static_cast<quint16>(v);
    out.append(char(u & 0xFF));
    out.append(char(u >> 8));
}

// The end of the record that starts at pos: the first line feed outside a quoted field, or
// the end of the bytes. A comment line ends at its own line feed whatever it holds.
// lineFeeds counts the line feeds inside quoted fields.
qsizetype recordEnd(const QByteArray &bytes, qsizetype pos, int &lineFeeds)
{
    // Works on undecoded bytes, which is sound because the bytes of a multi-byte UTF-8 character
    // are never equal to a quote, comma or line feed.
    lineFeeds = 0;
    const qsizetype n = bytes.size();
    if (pos < n && bytes[pos] == '#') {
        const qsizetype eol = bytes.indexOf('\n', pos);
        return eol < 0 ? n : eol;
    }
    bool fieldStart = true;
    bool quoted = false;
    for (qsizetype i = pos; i < n; ++i) {
        const char c = bytes[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < n && bytes[i + 1] == '"')
                    ++i;
                else
                    quoted = false;
            } else if (c == '\n') {
                ++lineFeeds;
            }
            continue;
        }
        if (c == '\n')
            return i;
        if (c == ',') {
            fieldStart = true;
        } else {
            // Follows the same rule as splitLine: a quote opens a field only at its start. If the
            // two differed, records would be cut where splitLine still expects text. A quote that
            // is never closed makes the record run to the end of the bytes.
            quoted = fieldStart && c == '"';
            fieldStart = false;
        }
    }
    return n;
}

} // namespace

ParseResult parseCsv(const QByteArray &utf8)
{
    ParseResult result;
    auto problem = [&result](int line, int column, const QString &reason) {
        if (int(result.problems.size()) < MaxProblems)
            result.problems.push_back({line, column, reason});
    };

    // A byte order mark would otherwise become part of the first name, or hide the # of a leading
    // comment.
    QByteArray bytes = utf8;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    int lineNo = 0;
    int nextLineNo = 1;
    qsizetype pos = 0;
    std::vector<Field> fields;
    while (pos < bytes.size()) {
        int lineFeeds = 0;
        const qsizetype eol = recordEnd(bytes, pos, lineFeeds);
        const qsizetype start = pos;
        // Steps over the line feed. For a last record without one, pos ends up one past the size,
        // which the loop test also takes as the end.
        pos = eol + 1;
        // Problems name the line the record starts on; the next one starts further on.
        lineNo = nextLineNo;
        nextLineNo = lineNo + 1 + lineFeeds;
        if (eol - start > MaxRecordBytes) {
            problem(lineNo, 0,
                    QStringLiteral("the line is longer than %1 bytes").arg(MaxRecordBytes));
            continue;
        }
        QByteArray raw = bytes.mid(start, eol - start);
        // Drops the carriage return of a CRLF line end, which would otherwise stick to the last
        // field.
        if (raw.endsWith('\r'))
            raw.chop(1);

        auto decoder = QStringDecoder(QStringDecoder::Utf8);
        const QString line = decoder(raw);
        if (decoder.hasError()) {
            problem(lineNo, 0, QStringLiteral("the line is not valid UTF-8"));
            continue;
        }
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;

        QString reason;
        if (!splitLine(line, fields, reason)) {
            problem(lineNo, 0, reason);
            continue;
        }
        // Comments and blank lines never get here, so they do not count towards the limit. One row
        // too many ends the parsing, as each later one would give the same problem.
        if (int(result.rows.size()) == DataIo::MaxRows) {
            problem(lineNo, 1,
                    QStringLiteral("row %1: a fare data file holds at most %2 rows")
                        .arg(DataIo::MaxRows + 1)
                        .arg(DataIo::MaxRows));
            break;
        }

        DataIo::FareRow row;
        // Checking goes on after a fault, so one pass reports all the bad fields of a row and not
        // just the first.
        bool good = true;
        if (int(fields.size()) > MaxFields) {
            problem(lineNo, MaxFields + 1,
                    QStringLiteral("%1 fields: at most the stop name, the ticket number and "
                                   "%2 data columns")
                        .arg(fields.size())
                        .arg(DataIo::ColumnCount));
            good = false;
        }

        const QString &name = fields[0].text;
        const QString bad = firstUnsjisChar(name);
        if (!bad.isEmpty()) {
            // The code point is padded to four digits, so E9 is shown as U+00E9.
            problem(lineNo, 1,
                    QStringLiteral("stop name: \"%1\" (U+%2) cannot be written in Shift-JIS")
                        .arg(bad)
                        .arg(QString::number(bad.toUcs4().value(0), 16)
                                 .toUpper()
                                 .rightJustified(4, QLatin1Char('0'))));
            good = false;
        } else if (ApiLib::toSjis(name).size() > 65535) {
            // The file keeps a name's length in 16 bits, so 65535 is the most it can say. It is
            // measured in Shift-JIS bytes, not in characters.
            problem(lineNo, 1, QStringLiteral("stop name: longer than 65535 bytes"));
            good = false;
        }
        row.strChimei = name;

        if (fields.size() < 2) {
            problem(lineNo, 2, QStringLiteral("the ticket number is missing"));
            good = false;
        } else if (!parseInt16(fields[1].text, row.nSeiriNum, reason,
                               QStringLiteral("ticket number"))) {
            problem(lineNo, 2, reason);
            good = false;
        }
        // Fields beyond the limit were reported above and are left out here, which keeps the index
        // inside cols: the last f is 151 and goes to cols[149]. A row may also be shorter; the
        // columns it leaves out stay as a new FareRow has them.
        const int columns = std::min<int>(int(fields.size()), MaxFields);
        for (int f = 2; f < columns; ++f) {
            // The third field, f = 2, goes to cols[0], is called "column 1" in the reason and is
            // reported at CSV column 3.
            if (!parseInt16(fields[std::size_t(f)].text, row.cols[std::size_t(f - 2)], reason,
                            QStringLiteral("column %1").arg(f - 1))) {
                problem(lineNo, f + 1, reason);
                good = false;
            }
        }
        if (good)
            result.rows.push_back(std::move(row));
        else
            result.rows.push_back(DataIo::FareRow{}); // keeps the row count honest
    }
    if (!result.ok())
        result.rows.clear();
    return result;
}

QByteArray encodeHy3(const std::vector<DataIo::FareRow> &rows)
{
    QByteArray out;
    // Only a guess at the size, taking 32 bytes per name; longer names make the array grow.
    out.reserve(2 + qsizetype(rows.size()) * DataIo::hy3RecordSize(32));
    put16(out, static_cast<qint16>(rows.size()));
    for (const DataIo::FareRow &row : rows) {
        const QByteArray name = ApiLib::toSjis(row.strChimei);
        // Goes through the signed parameter without losing bits: a length of 40000 is passed as
        // -25536 and still stored as 40 9C, which a reader has to take as unsigned.
        put16(out, static_cast<qint16>(static_cast<quint16>(name.size())));
        out.append(name);
        put16(out, row.nSeiriNum);
        for (qint16 v : row.cols)
            put16(out, v);
    }
    return out;
}

DumpResult dumpCsv(const QByteArray &hy3)
{
    DumpResult result;
    // readHy3 delivers decoded rows, but the loop below also walks the raw bytes, to compare each
    // name with what the file really holds.
    const DataIo::Hy3Data data = DataIo::readHy3(hy3);
    switch (data.status) {
    case DataIo::Hy3Status::Ok:
        break;
    case DataIo::Hy3Status::NoCount:
        result.problems.push_back(
            {0, 0, QStringLiteral("the file is shorter than its record count")});
        return result;
    case DataIo::Hy3Status::TooManyRows:
        result.problems.push_back(
            {0, 0,
             QStringLiteral("the record count %1 is more than the %2 rows a route can hold")
                 .arg(data.count)
                 .arg(DataIo::MaxRows)});
        return result;
    case DataIo::Hy3Status::Truncated:
        result.problems.push_back(
            {0, 0,
             QStringLiteral("record %1: the file ends inside this record (the count says %2)")
                 .arg(data.failedRecord)
                 .arg(data.count)});
        return result;
    }
    // None of the statuses above stands for a negative count, so it is refused here.
    if (data.count < 0) {
        result.problems.push_back(
            {0, 0, QStringLiteral("the record count %1 is negative").arg(data.count)});
        return result;
    }

    QString text = QStringLiteral("# 停留所名,整理券番号,列1..列150 (運賃1..運賃6 が列1..列6)\n");
    // The first record follows the two bytes of the count.
    qsizetype offset = 2;
    for (std::size_t e = 0; e < data.rows.size(); ++e) {
        const DataIo::FareRow &row = data.rows[e];
        // Each byte is made unsigned first, or one from 0x80 up would spread its sign over the
        // length. The bytes 0C 01 give 12 + 256 = 268.
        const auto nameLength = qsizetype(static_cast<quint8>(hy3[offset])) |
                                (qsizetype(static_cast<quint8>(hy3[offset + 1])) << 8);
        const QByteArray nameBytes = hy3.mid(offset + 2, nameLength);
        // Moved on before the name is checked, so that the continue below leaves offset at the
        // start of the next record.
        offset += DataIo::hy3RecordSize(nameLength);
        // A name has to come back as the same bytes when it is encoded again; otherwise converting
        // the CSV back would change it.
        if (ApiLib::toSjis(row.strChimei) != nameBytes) {
            result.problems.push_back(
                {0, 0,
                 QStringLiteral("record %1: the stop name is not valid Shift-JIS").arg(e + 1)});
            continue;
        }
        // Trailing zero columns are left out, but the six fares are always written: a row whose
        // last value is in 列9 ends there, and a row of zeros ends at 列6.
        int last = DataIo::ColumnCount;
        while (last > 6 && row.cols[std::size_t(last - 1)] == 0)
            --last;
        text += csvField(row.strChimei);
        text += u',' + QString::number(row.nSeiriNum);
        for (int k = 0; k < last; ++k)
            text += u',' + QString::number(row.cols[std::size_t(k)]);
        text += u'\n';
    }
    // Surplus bytes are only a warning, so the CSV is still delivered.
    if (offset < hy3.size())
        result.warnings.push_back({0, 0,
                                   QStringLiteral("%1 bytes after the last record were left out")
                                       .arg(hy3.size() - offset)});
    if (result.ok())
        result.csv = text.toUtf8();
    return result;
}

QString describe(const QString &fileName, const Problem &problem)
{
    // Gives "fares.csv:12:3: reason". A line or column of 0 means unknown and is left out, so what
    // dumpCsv reports shows just the file name and the reason.
    QString where = fileName;
    if (problem.line > 0)
        where += u':' + QString::number(problem.line);
    if (problem.column > 0)
        where += u':' + QString::number(problem.column);
    return where + QStringLiteral(": ") + problem.reason;
}

} // namespace Hy3Csv
