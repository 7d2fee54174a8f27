#pragma once

#include "fare/FareTable.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// Conversion between fare data files (.hy3) and CSV text, one stop per line: stop name,
// ticket number, then up to 150 data columns (missing columns are 0).
namespace Hy3Csv {

// Where a problem is: a line and a field of the CSV text (1-based); 0 where it does not
// apply (problems of a .hy3 file name their record in the reason). character is the
// 1-based character position in its line for a problem about one character, else 0.
struct Problem
{
    int line = 0;
    int column = 0;
    QString reason;
    int character = 0;
};

// The text encodings a CSV may come in. Auto takes UTF-8 when the bytes are UTF-8 (or
// start with its byte-order mark), otherwise Shift-JIS (code page 932) when that reads
// with fewer broken characters, as Japanese spreadsheet programs save CSV in it.
enum class CsvEncoding { Auto, Utf8, Cp932 };
// "UTF-8", "Shift-JIS (CP932)".
QString encodingName(CsvEncoding encoding);

struct ParseResult
{
    std::vector<DataIo::FareRow> rows;
    std::vector<Problem> problems;
    // Changes made to what was read (look-alike characters folded) and names the strip
    // will cut badly; none of them stops the build.
    std::vector<Problem> warnings;
    // The encoding the text was read in (never Auto).
    CsvEncoding encoding = CsvEncoding::Utf8;
    bool ok() const { return problems.empty(); }
};

// Parses the CSV. Blank lines and lines whose first character is '#' are skipped; a
// field may be quoted with '"' ("" inside stands for one quote). Every bad field and every
// bad character is reported, up to a limit; rows that the file format cannot hold (more
// than 301 rows, a value outside 16 bits, a name that Shift-JIS cannot hold or longer
// than 65535 bytes) are refused rather than changed. The look-alikes that Unicode text
// from other systems carries in place of a Shift-JIS character (〜 for ～, − for －, …)
// are written as that character, with a warning each. A name whose single-byte
// characters (ASCII, half-width kana) leave a double-byte character split across the
// strip's 2-byte cells gets a warning at the single-byte run that shifts it.
ParseResult parseCsv(const QByteArray &bytes, CsvEncoding encoding = CsvEncoding::Auto);

// The .hy3 bytes of rows that parseCsv accepted.
QByteArray encodeHy3(const std::vector<DataIo::FareRow> &rows);

struct DumpResult
{
    QByteArray csv;
    std::vector<Problem> problems;
    std::vector<Problem> warnings;
    bool ok() const { return problems.empty(); }
};

// The CSV text of a .hy3 file (UTF-8). Trailing zero columns beyond the six fares are
// left out. A file that cannot be read whole, or a name with bytes that are not valid
// Shift-JIS, is refused. Names written with a second code of one character (FA4A for Ⅰ,
// as older tools wrote) are dumped, with a warning that build writes the other code.
DumpResult dumpCsv(const QByteArray &hy3);

// The CSV text (UTF-8) of rows, as dump writes it: the comment lines (each after "# "),
// a line naming the columns, then one line per row. Trailing zero columns beyond the six
// fares are left out. parseCsv reads it back to the same rows.
QByteArray writeCsv(const std::vector<DataIo::FareRow> &rows, const QStringList &comments = {});

// "where: reason" (or "where: warning: reason") for a message on the terminal.
QString describe(const QString &fileName, const Problem &problem, bool warning = false);

} // namespace Hy3Csv
