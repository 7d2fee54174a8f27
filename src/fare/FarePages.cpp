/*
 * Spreads a row's fares over pages when there are more fare columns than cells on the board.
 * rowWrites() prepares the fares and information numbers, newestTicketColumn() finds how far
 * tickets have been issued, and apply() takes both results, chooses the opening page and sets how
 * many pages turnPage() cycles through. An information number covers its cell on every page until
 * a fare is written to that cell or setAll() clears it.
 */
#include "fare/FarePages.h"

#include <algorithm>

namespace DataIo {

namespace {

// A fare a passenger pays: neither 0 (not issued yet, a blank cell) nor -1.
bool isFare(const QVariant &value)
{
    bool number = false;
    const int v = value.toInt(&number);
    return number && v != 0 && v != -1;
}

} // namespace

RowWrites rowWrites(const FareRow &row, int n, int nKukan, const QString &strKeito, bool night,
                    const InfoSettings &info, int fareColumns)
{
    fareColumns = std::clamp(fareColumns, MinFareColumns, MaxFareColumns);
    RowWrites out;
    out.fares = fareWrites(row, nKukan, night, fareColumns);
    out.info = infoWrites(row, n, strKeito, info);
    return out;
}

int ticketColumn(qint16 nSeiriNum, int seiriNumStyle)
{
    // For style 1 and even styles 2 to 10 the column is one above the ticket number: ticket 0 is
    // column 1. In other styles ticket 5 is column 5.
    const bool fromOne =
        seiriNumStyle == 1 || (seiriNumStyle >= 2 && seiriNumStyle <= 10 && seiriNumStyle % 2 == 0);
    return int(nSeiriNum) + (fromOne ? 1 : 0);
}

int newestTicketColumn(const FareTable &table, int n, int seiriNumStyle, int fareColumns)
{
    fareColumns = std::clamp(fareColumns, MinFareColumns, MaxFareColumns);
    n = std::clamp(n, 1, MaxRows);
    int newest = 0;
    // The highest column over all stops so far counts, so a later stop with a lower number does
    // not take pages away.
    for (int r = 1; r <= n; ++r)
        newest = std::max(newest, ticketColumn(table.row(r).nSeiriNum, seiriNumStyle));
    // Without a usable ticket number, the last column of row n holding a fare decides.
    if (newest < 1) {
        const FareRow &row = table.row(n);
        for (int c = 1; c <= fareColumns; ++c)
            if (row.nCol(c) != 0 && row.nCol(c) != -1)
                newest = c;
    }
    return std::clamp(newest, 1, fareColumns);
}

// At least one cell, because the page arithmetic divides by the cell count.
FarePages::FarePages(int fareColumns, int cells)
    : m_columns(std::size_t(std::clamp(fareColumns, MinFareColumns, MaxFareColumns)), QVariant(0))
    , m_overlay(std::size_t(std::max(cells, 1)))
{}

void FarePages::setAll(const QVariant &value)
{
    std::fill(m_columns.begin(), m_columns.end(), value);
    std::fill(m_overlay.begin(), m_overlay.end(), std::nullopt);
    m_page = 0;
    m_issuedPages = 1;
}

void FarePages::apply(const RowWrites &writes, int newestColumn)
{
    // Fares go first because each one uncovers its cell; after the information numbers they would
    // wipe them. With six cells, column 8 uncovers cell 2.
    for (const CellWrite &w : writes.fares) {
        if (w.cell < 1 || w.cell > fareColumns())
            continue;
        m_columns[std::size_t(w.cell - 1)] = w.value;
        m_overlay[std::size_t((w.cell - 1) % cells())].reset();
    }
    for (const CellWrite &w : writes.info)
        if (w.cell >= 1 && w.cell <= cells())
            m_overlay[std::size_t(w.cell - 1)] = w.value;
    const int newest = std::clamp(newestColumn, 1, fareColumns());
    m_issuedPages = (newest - 1) / cells() + 1;
    // The ticket issued at this stop pays nothing here yet: the page to open is that of the
    // newest ticket that shows a fare, or the newest ticket's when none does.
    int first = newest;
    // With six cells, newest column 7 at 0 and column 6 at 210, the first page opens although two
    // are issued.
    while (first >= 1 && !(columnShowsFare(first) && isFare(m_columns[std::size_t(first - 1)])))
        --first;
    m_page = ((first >= 1 ? first : newest) - 1) / cells();
}

int FarePages::pageCount() const
{
    // Rounds up: 20 columns on six cells need 4 pages.
    return (fareColumns() + cells() - 1) / cells();
}

bool FarePages::turnPage()
{
    if (m_issuedPages <= 1)
        return false;
    // Wraps within the issued pages, not all of pageCount().
    m_page = (m_page + 1) % m_issuedPages;
    return true;
}

QVariant FarePages::cellValueOnPage(int cell, int page) const
{
    if (cell < 1 || cell > cells())
        return {};
    // The overlay is checked before the page matters, so it shows on every page.
    if (const auto &over = m_overlay[std::size_t(cell - 1)])
        return *over;
    const int column = page * cells() + cell;
    // Past the last fare column the cell stays dark under every zero rule.
    if (column > fareColumns())
        return QStringLiteral(" ");
    return m_columns[std::size_t(column - 1)];
}

bool FarePages::cellShowsFare(int cell) const
{
    return cell >= 1 && cell <= cells() && !m_overlay[std::size_t(cell - 1)] &&
           columnOf(cell) <= fareColumns();
}

QVariant FarePages::columnShown(int column) const
{
    if (column < 1 || column > fareColumns())
        return {};
    return cellValueOnPage((column - 1) % cells() + 1, (column - 1) / cells());
}

bool FarePages::columnShowsFare(int column) const
{
    // Tells only that no information number covers the column; its value may still be 0, so
    // apply() also asks isFare().
    return column >= 1 && column <= fareColumns() &&
           !m_overlay[std::size_t((column - 1) % cells())];
}

} // namespace DataIo
