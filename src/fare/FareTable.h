#pragma once

#include <QString>
#include <QVariant>

#include <array>

namespace DataIo {

// The table holds at most this many stops; rows are numbered from 1.
constexpr int MaxRows = 301;
// Every row carries this many data columns, numbered from 1; columns 1..6 are the fares
// of the six fare cells.
constexpr int ColumnCount = 150;

struct FareRow
{
    QString strChimei;
    qint16 nSeiriNum = 0;
    std::array<qint16, ColumnCount> cols{};

    // Column k (1..150); a column outside the row reads as 0.
    qint16 nCol(int k) const { return k >= 1 && k <= ColumnCount ? cols[k - 1] : qint16(0); }
    static bool isColumn(int k) { return k >= 1 && k <= ColumnCount; }

    bool operator==(const FareRow &) const = default;
};

// The fare data of the route in use and the position on it. One instance lives with the
// control panel for the whole run.
class FareTable
{
public:
    FareTable() = default;

    // Row n, 1..301. Any other n reads as an empty row, so that a wrong row number can
    // never reach outside the table.
    const FareRow &row(int n) const;

    // Column 1 is the stop name (the value's text), column 2 the ticket number, columns
    // 3..152 the data columns 1..150, each as a 16-bit integer. False, and nothing stored,
    // for a row outside 1..301, a column outside 1..152, or a value that is not a whole
    // number of 16 bits after rounding.
    bool SetFareCell(int row, int col, const QVariant &value);

    // Every row empty: name "", ticket number 0, every column 0.
    void ClearFareTable();

    // Replaces the whole table by these rows (at most 301), the rest left empty.
    void replaceRows(const std::vector<FareRow> &rows);

    // The route number exactly as entered (up to five digits, leading zeros kept).
    QString strKeito;
    // The section: the row at which the trip starts, 1..300 once a reset has run.
    qint16 nKukan = 0;
    // The record count of the last fare file opened, also when its reset was refused.
    qint16 nDataCount = 0;
    // The current row minus one.
    qint16 nDataPos = 0;
    // How many rows the table really holds from the last reset that succeeded. A refused
    // reset changes nDataCount but not the rows, so stepping keeps to this count.
    qint16 nRowsHeld = 0;

private:
    std::array<FareRow, MaxRows> m_rows;
};

// The value as a 16-bit integer the way the data cells take it (rounded half to even).
// False when it is not a number or does not fit.
bool toInt16(const QVariant &value, qint16 &out);

} // namespace DataIo
