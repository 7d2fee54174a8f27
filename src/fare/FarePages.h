#pragma once

#include "fare/DispPlan.h"
#include "fare/FareTable.h"

#include <QVariant>

#include <optional>

#include <vector>

// Routes with more ticket numbers than the board has cells: the fares of tickets 1..N
// (data columns 1..N) shown a page of cells at a time. Columns after N keep their other
// uses (information digits, step sounds, stop codes).
namespace DataIo {

// The unit as built has six fare columns; the rest of a row's 150 is left for data the
// route importer writes at the end of the row.
constexpr int MinFareColumns = 6;
constexpr int MaxFareColumns = 140;

// The writes of showing row n with N fare columns: the fares of columns nKukan..N (cell =
// the column; doubled at night), then the information numbers (cell = the board cell
// 1..6 they sit in), in the fixed order of fareCellWrites.
struct RowWrites
{
    std::vector<CellWrite> fares;
    std::vector<CellWrite> info;
};
RowWrites rowWrites(const FareRow &row, int n, int nKukan, const QString &strKeito, bool night,
                    const InfoSettings &info, int fareColumns);

// The fare column of ticket number t under a numbering style: the styles whose label 2
// reads 1 (styles 1, 2, 4, 6, 8, 10) give ticket t the column t + 1, the others column t.
int ticketColumn(qint16 nSeiriNum, int seiriNumStyle);

// The column of the newest ticket issued by row n: the highest ticket number of rows 1..n
// as a column, and where the data carries no ticket numbers, the last of columns 1..N
// holding a fare (neither 0 nor -1) at row n. Always within 1..N.
int newestTicketColumn(const FareTable &table, int n, int seiriNumStyle, int fareColumns);

// What the board's cells show: one value per fare column, and the information numbers over
// the cells they were written to. The cells show columns page × cells + 1 ... onwards; a
// cell past column N is blank.
class FarePages
{
public:
    // N fare columns (6..140) on a board of cells (6, 12 or 18). The fares start at 0 and
    // the first page.
    FarePages(int fareColumns = MinFareColumns, int cells = 6);

    int fareColumns() const { return int(m_columns.size()); }
    int cells() const { return int(m_overlay.size()); }
    // Every column holds value, no information number, the first page, one page issued.
    void setAll(const QVariant &value);
    // A row shown: fare writes go to their columns and uncover the cell they sit in; the
    // information numbers cover their cells; the pages after the one holding newestColumn
    // are not shown until a later row issues their tickets. The page that comes first holds
    // the newest ticket up to newestColumn that shows a fare (the ticket a stop issues has
    // none there yet), or newestColumn's when no ticket shows one.
    void apply(const RowWrites &writes, int newestColumn);

    int pageCount() const;
    // Pages 0..issuedPages() - 1 take turns; the rest hold no ticket issued yet.
    int issuedPages() const { return m_issuedPages; }
    int page() const { return m_page; }
    // The next issued page, after the last the first again. False (and no change) when
    // only one page is issued.
    bool turnPage();

    // What cell 1..cells() shows on the current page, and whether that is a fare (not an
    // information number, not the blank past column N).
    QVariant cellValue(int cell) const { return cellValueOnPage(cell, m_page); }
    bool cellShowsFare(int cell) const;
    // What column 1..N would show in its cell on its own page.
    QVariant columnShown(int column) const;
    bool columnShowsFare(int column) const;
    // The column a cell shows on the current page (past N: larger than N).
    int columnOf(int cell) const { return m_page * cells() + cell; }

private:
    QVariant cellValueOnPage(int cell, int page) const;

    std::vector<QVariant> m_columns;                // column c at c - 1
    std::vector<std::optional<QVariant>> m_overlay; // cell k at k - 1
    int m_page = 0;
    int m_issuedPages = 1;
};

} // namespace DataIo
