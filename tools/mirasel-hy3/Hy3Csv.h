#pragma once

#include "fare/FareTable.h"

#include <QByteArray>
#include <QString>

#include <vector>

// Conversion between fare data files (.hy3) and UTF-8 CSV text, one stop per line:
// stop name, ticket number, then up to 150 data columns (missing columns are 0).
namespace Hy3Csv {

// Where a problem is: a line and a field of the CSV text (1-based); 0 where it does not
// apply (problems of a .hy3 file name their record in the reason).
struct Problem
{
    int line = 0;
    int column = 0;
    QString reason;
};

struct ParseResult
{
    std::vector<DataIo::FareRow> rows;
    std::vector<Problem> problems;
    bool ok() const { return problems.empty(); }
};

// Parses the CSV. Blank lines and lines whose first character is '#' are skipped; a
// field may be quoted with '"' ("" inside stands for one quote). Every bad field is
// reported, up to a limit; rows that the file format cannot hold (more than 301 rows, a
// value outside 16 bits, a name that Shift-JIS cannot hold or longer than 65535 bytes) are
// refused rather than changed.
ParseResult parseCsv(const QByteArray &utf8);

// The .hy3 bytes of rows that parseCsv accepted.
QByteArray encodeHy3(const std::vector<DataIo::FareRow> &rows);

struct DumpResult
{
    QByteArray csv;
    std::vector<Problem> problems;
    std::vector<Problem> warnings;
    bool ok() const { return problems.empty(); }
};

// The CSV text of a .hy3 file. Trailing zero columns beyond the six fares are left out.
// A file that cannot be read whole, or a name that is not valid Shift-JIS, is refused.
DumpResult dumpCsv(const QByteArray &hy3);

// "where: reason" for a message on the terminal.
QString describe(const QString &fileName, const Problem &problem);

} // namespace Hy3Csv
