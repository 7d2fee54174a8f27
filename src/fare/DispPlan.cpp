/*
 * Works out what a shown row, a step and a ticket need as plain values, from the arguments alone
 * and with no state kept between calls. fareCellWrites joins the lists of fareWrites and
 * infoWrites, and applyWrites replays such a list in order, so the last write to a cell wins. The
 * remaining functions choose the step's position and sound and the ticket's date and route number.
 */
#include "fare/DispPlan.h"

#include <limits>

namespace DataIo {

qint16 nightFare(qint16 fare)
{
    // Tested before doubling, since -1 would otherwise become -2 and lose its special meaning.
    if (fare == -1)
        return fare;
    // Doubled as int so that the limits can be tested before narrowing: 20000 gives 40000, which
    // is held at 32767.
    const int doubled = int(fare) * 2;
    if (doubled > std::numeric_limits<qint16>::max())
        return std::numeric_limits<qint16>::max();
    if (doubled < std::numeric_limits<qint16>::min())
        return std::numeric_limits<qint16>::min();
    return static_cast<qint16>(doubled);
}

namespace {

bool isCellPosition(int position)
{
    return position >= 0 && position <= 5;
}

} // namespace

std::vector<CellWrite> fareCellWrites(const FareRow &row, int n, int nKukan,
                                      const QString &strKeito, bool night, const InfoSettings &info)
{
    std::vector<CellWrite> writes = fareWrites(row, nKukan, night, 6);
    const std::vector<CellWrite> numbers = infoWrites(row, n, strKeito, info);
    // The order matters: with stopOrderCell 0 the stop order must come after the fare of cell 1 to
    // replace it.
    writes.insert(writes.end(), numbers.begin(), numbers.end());
    return writes;
}

std::vector<CellWrite> fareWrites(const FareRow &row, int nKukan, bool night, int lastColumn)
{
    std::vector<CellWrite> writes;
    // A negative lastColumn would turn into a huge unsigned size here, hence the floor of 0.
    writes.reserve(std::size_t(std::max(lastColumn, 0)));
    // Columns before nKukan get no write and so keep what they held: nKukan 3 with lastColumn 6
    // writes 3, 4, 5 and 6. An nKukan of 0 or below starts at 1, and one above lastColumn gives an
    // empty list.
    for (int i = std::max(nKukan, 1); i <= lastColumn; ++i) {
        const qint16 v = night ? nightFare(row.nCol(i)) : row.nCol(i);
        writes.push_back({i, QVariant(int(v))});
    }
    return writes;
}

std::vector<CellWrite> infoWrites(const FareRow &row, int n, const QString &strKeito,
                                  const InfoSettings &info)
{
    std::vector<CellWrite> writes;
    // The settings count cells from 0 and the writes from 1, hence the + 1 on each cell. With
    // countFromZero set, row 1 shows as 0.
    if (info.stopOrder == 1 && isCellPosition(info.stopOrderCell))
        writes.push_back({info.stopOrderCell + 1, QVariant(info.countFromZero == 1 ? n - 1 : n)});
    if (info.seiriNum == 1 && isCellPosition(info.seiriNumCell))
        writes.push_back({info.seiriNumCell + 1, QVariant(int(row.nSeiriNum))});
    if (info.routeNum == 1 && isCellPosition(info.routeNumCell))
        writes.push_back({info.routeNumCell + 1, QVariant(strKeito)});
    // An unselected column (-1) becomes column 0, which nCol() would read as 0; without the
    // isColumn() test that 0 would be written over the cell.
    if (info.column == 1 && isCellPosition(info.columnCell) &&
        FareRow::isColumn(info.columnIndex + 1))
        writes.push_back({info.columnCell + 1, QVariant(int(row.nCol(info.columnIndex + 1)))});
    return writes;
}

std::array<QVariant, 7> applyWrites(std::array<QVariant, 7> cells,
                                    const std::vector<CellWrite> &writes)
{
    for (const CellWrite &w : writes)
        if (w.cell >= 1 && w.cell <= 6)
            cells[std::size_t(w.cell)] = w.value;
    return cells;
}

std::optional<qint16> stepPosition(qint16 nDataPos, qint16 nRowsHeld, int index)
{
    if (index == 0) {
        if (nDataPos <= 0)
            return std::nullopt;
        return static_cast<qint16>(nDataPos - 1);
    }
    if (index == 1) {
        // Positions count from 0, so with 10 rows held the last one is 9, and 9 + 1 >= 10 refuses
        // the step. The sum is an int and cannot wrap at 32767.
        if (nDataPos + 1 >= nRowsHeld)
            return std::nullopt;
        return static_cast<qint16>(nDataPos + 1);
    }
    return std::nullopt;
}

std::optional<QString> chooseStepSound(const StepSoundSettings &settings, const FareRow &target)
{
    if (settings.byColumn != 1)
        return settings.sound;
    if (!FareRow::isColumn(settings.column + 1))
        return std::nullopt;
    switch (target.nCol(settings.column + 1)) {
    case 1:
        return settings.sound1;
    case 2:
        return settings.sound2;
    case 3:
        return settings.sound3;
    default:
        return std::nullopt;
    }
}

QString seirikenDate(int seiriDateMode, const QDate &today, const QString &strSeiriDate,
                     const QString &seiriFixedDate)
{
    switch (seiriDateMode) {
    case 1:
        return strSeiriDate;
    case 2:
        return seiriFixedDate;
    default:
        // Capital MM is the month in Qt's date formats; small mm would mean minutes.
        return today.toString(QStringLiteral("MM-dd-yyyy"));
    }
}

qint32 routeNumber(const QString &strKeito)
{
    const QString t = strKeito.trimmed();
    qint64 v = 0;
    qsizetype i = 0;
    const bool negative = t.startsWith(QLatin1Char('-'));
    if (negative || t.startsWith(QLatin1Char('+')))
        ++i;
    // isDigit() also accepts digits of other scripts, for which subtracting '0' would give
    // nonsense, so only ASCII digits count. Reading stops at the first other character: "12A"
    // gives 12.
    for (; i < t.size() && t[i].isDigit() && t[i].unicode() < 128; ++i) {
        v = v * 10 + (t[i].unicode() - u'0');
        // Leaving as soon as the limit is passed keeps v from overflowing, however long the text
        // is. "-2147483648" also leaves here, and the minimum returned is exactly its value.
        if (v > std::numeric_limits<qint32>::max())
            return negative ? std::numeric_limits<qint32>::min()
                            : std::numeric_limits<qint32>::max();
    }
    return qint32(negative ? -v : v);
}

} // namespace DataIo
