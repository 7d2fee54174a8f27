/*
 * Stores the rows of the fare table and guards every access by row and column number. SetFareCell
 * converts a number through toInt16 before touching the row, so a refused value leaves the old one
 * in place.
 */
#include "fare/FareTable.h"

#include <cmath>

namespace DataIo {

const FareRow &FareTable::row(int n) const
{
    // Static because a reference to it is returned and must outlive the call.
    static const FareRow empty;
    if (n < 1 || n > MaxRows)
        return empty;
    return m_rows[std::size_t(n - 1)];
}

bool toInt16(const QVariant &value, qint16 &out)
{
    bool ok = false;
    double d = 0;
    if (value.typeId() == QMetaType::QString)
        d = value.toString().trimmed().toDouble(&ok);
    else if (value.typeId() == QMetaType::Bool)
        return false;
    else
        d = value.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    // Whole numbers of the cells round half to even, as the data always has.
    const double r = std::nearbyint(d);
    // Tested after rounding: 32767.4 fits as 32767, while 32767.5 becomes 32768 and is refused.
    // Casting a value outside the range would be undefined.
    if (r < -32768.0 || r > 32767.0)
        return false;
    out = static_cast<qint16>(r);
    return true;
}

bool FareTable::SetFareCell(int row, int col, const QVariant &value)
{
    if (row < 1 || row > MaxRows || col < 1 || col > ColumnCount + 2)
        return false;
    FareRow &r = m_rows[std::size_t(row - 1)];
    if (col == 1) {
        r.strChimei = value.toString();
        return true;
    }
    qint16 v = 0;
    if (!toInt16(value, v))
        return false;
    if (col == 2)
        r.nSeiriNum = v;
    else
        r.cols[std::size_t(col - 3)] = v;
    return true;
}

void FareTable::ClearFareTable()
{
    m_rows.fill(FareRow{});
}

void FareTable::replaceRows(const std::vector<FareRow> &rows)
{
    // Cleared first so that a shorter route leaves no rows of the previous one behind it.
    ClearFareTable();
    const std::size_t n = std::min<std::size_t>(rows.size(), MaxRows);
    for (std::size_t i = 0; i < n; ++i)
        m_rows[i] = rows[i];
    nRowsHeld = static_cast<qint16>(n);
}

} // namespace DataIo
