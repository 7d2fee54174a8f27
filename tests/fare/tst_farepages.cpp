/*
 * Checks how a fare row becomes numbers on a board with fewer cells than the row has fare columns.
 * rowWrites turns a row into fares by column and information numbers by cell, and
 * newestTicketColumn finds the column of the last ticket issued. FarePages takes such writes and
 * such a column through apply and decides which page opens and which pages take turns. Columns and
 * cells count from 1 and pages from 0, so with 12 columns on 6 cells page 1 holds columns 7 to 12.
 */
#include "fare/FarePages.h"

#include <QtTest>

using DataIo::CellWrite;
using DataIo::FarePages;
using DataIo::FareRow;
using DataIo::FareTable;

namespace {

// A row whose column c holds 100 + c, so every fare tells its column.
FareRow numberedRow(qint16 ticket = 0)
{
    FareRow r;
    r.nSeiriNum = ticket;
    for (int c = 1; c <= DataIo::ColumnCount; ++c)
        r.cols[std::size_t(c - 1)] = qint16(100 + c);
    return r;
}

// Keeps the order and the duplicates of the writes, so a column written twice or out of turn shows
// in the comparison.
QList<int> cellsOf(const std::vector<CellWrite> &writes)
{
    QList<int> out;
    for (const CellWrite &w : writes)
        out << w.cell;
    return out;
}

// Both ends are included; a start past the end gives an empty list.
QList<int> range(int from, int to)
{
    QList<int> out;
    for (int i = from; i <= to; ++i)
        out << i;
    return out;
}

// What the six cells show, as numbers (a blank cell as -999).
QList<int> shown(const FarePages &pages)
{
    QList<int> out;
    for (int k = 1; k <= pages.cells(); ++k) {
        const QVariant v = pages.cellValue(k);
        // A blank cell holds a text. As a number it would read 0, the same as a fare of 0, so it
        // gets a value no test uses as a fare.
        out << (v.typeId() == QMetaType::QString ? -999 : v.toInt());
    }
    return out;
}

} // namespace

class TestFarePages : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rowWritesColumns_data();
    void rowWritesColumns();
    void sixColumnsAsBefore();
    void newestTicket_data();
    void newestTicket();
    void pagesOfTwelve();
    void firstPageShowsAFare_data();
    void firstPageShowsAFare();
    void informationNumbersOnEveryPage();
    void cellsPastTheLastColumnAreBlank();
    void lampTestAndClearStartAgain();
};

void TestFarePages::rowWritesColumns_data()
{
    QTest::addColumn<int>("fareColumns");
    QTest::addColumn<int>("nKukan");
    QTest::addColumn<QList<int>>("columns");
    QTest::newRow("12 from section 1") << 12 << 1 << range(1, 12);
    QTest::newRow("12 from section 4") << 12 << 4 << range(4, 12);
    QTest::newRow("12 from section 9") << 12 << 9 << range(9, 12);
    // A section past the last column leaves no fare to write.
    QTest::newRow("12 from section 13") << 12 << 13 << QList<int>();
    QTest::newRow("140 columns") << 140 << 1 << range(1, 140);
    QTest::newRow("too many clamps to 140") << 150 << 1 << range(1, 140);
    // Fewer than six columns count as six, so section 2 writes columns 2 to 6 although 3 were
    // asked for.
    QTest::newRow("too few is six") << 3 << 2 << range(2, 6);
}

void TestFarePages::rowWritesColumns()
{
    QFETCH(int, fareColumns);
    QFETCH(int, nKukan);
    QFETCH(QList<int>, columns);
    DataIo::InfoSettings info;
    info.column = 1;
    // The index counts from 0, so 148 is column 149 with the value 249; columnCell 1 is likewise
    // cell 2.
    info.columnIndex = 148; // column 149, where imported routes keep their stop code
    info.columnCell = 1;
    const DataIo::RowWrites w =
        DataIo::rowWrites(numberedRow(), 1, nKukan, QString(), true, info, fareColumns);
    QCOMPARE(cellsOf(w.fares), columns);
    for (const CellWrite &f : w.fares)
        QCOMPARE(f.value.toInt(), 2 * (100 + f.cell)); // doubled at night
    // The information number stays 249 while the fares are doubled: a stop code is not an amount.
    QCOMPARE(w.info.size(), std::size_t(1));
    QCOMPARE(w.info[0], (CellWrite{2, QVariant(249)}));
}

void TestFarePages::sixColumnsAsBefore()
{
    DataIo::InfoSettings info;
    info.stopOrder = 1;
    info.stopOrderCell = 3;
    info.seiriNum = 1;
    info.seiriNumCell = 0;
    const FareRow row = numberedRow(4);
    // Section 6 leaves a single fare and section 7 none. Fares joined with information numbers
    // have to match the list of fareCellWrites in order as well, because a later write to the same
    // cell replaces the earlier one.
    for (int nKukan : {1, 3, 6, 7}) {
        const DataIo::RowWrites w =
            DataIo::rowWrites(row, 5, nKukan, QStringLiteral("012"), false, info, 6);
        std::vector<CellWrite> joined = w.fares;
        joined.insert(joined.end(), w.info.begin(), w.info.end());
        QCOMPARE(joined,
                 DataIo::fareCellWrites(row, 5, nKukan, QStringLiteral("012"), false, info));
    }
}

void TestFarePages::newestTicket_data()
{
    QTest::addColumn<QList<int>>("tickets"); // nSeiriNum of rows 1..
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("newest");
    // Styles 0 and 3 use the ticket number itself as the column. Styles 1 and 2 add one: in style
    // 1 row 3 has ticket 2 and gives column 3.
    QTest::newRow("style 0, row 3") << QList<int>{1, 2, 3, 4} << 3 << 0 << 3;
    QTest::newRow("style 1 counts from 0") << QList<int>{0, 1, 2, 3} << 3 << 1 << 3;
    QTest::newRow("style 2, なし then 1") << QList<int>{0, 1, 2} << 2 << 2 << 2;
    QTest::newRow("style 3, なし then 2") << QList<int>{1, 2, 3} << 2 << 3 << 2;
    QTest::newRow("highest so far, not this row's") << QList<int>{1, 9, 3} << 3 << 0 << 9;
    // Ticket 40 has no column of its own and is held at the last one, 12.
    QTest::newRow("beyond the columns") << QList<int>{1, 40} << 2 << 0 << 12;
    // Without ticket numbers, the last column that holds a fare at this row.
    QTest::newRow("no ticket numbers") << QList<int>{0, 0, 0} << 3 << 0 << 8;
}

void TestFarePages::newestTicket()
{
    QFETCH(QList<int>, tickets);
    QFETCH(int, row);
    QFETCH(int, style);
    QFETCH(int, newest);
    FareTable t;
    std::vector<FareRow> rows;
    for (int ticket : tickets) {
        FareRow r;
        r.nSeiriNum = qint16(ticket);
        // Columns 1 to 8 hold 200, column 9 holds -1 and the rest 0. Without ticket numbers the
        // result is 8, so -1 does not count as a fare.
        for (int c = 1; c <= 12; ++c)
            r.cols[std::size_t(c - 1)] = qint16(c <= 8 ? 200 : (c == 9 ? -1 : 0));
        rows.push_back(r);
    }
    t.replaceRows(rows);
    QCOMPARE(DataIo::newestTicketColumn(t, row, style, 12), newest);
}

void TestFarePages::pagesOfTwelve()
{
    FarePages pages(12, 6);
    QCOMPARE(pages.pageCount(), 2);
    const DataIo::RowWrites w =
        DataIo::rowWrites(numberedRow(), 1, 1, QString(), false, DataIo::InfoSettings{}, 12);

    // Ticket 9 issued: its page first, then the pages take turns.
    pages.apply(w, 9);
    // Column 9 lies on page (9 - 1) / 6 = 1, and both pages up to it are issued. Column 4 gives
    // page 0 and a single issued page, so turnPage has nothing to turn to and returns false.
    QCOMPARE(pages.page(), 1);
    QCOMPARE(pages.issuedPages(), 2);
    QCOMPARE(shown(pages), (QList<int>{107, 108, 109, 110, 111, 112}));
    QVERIFY(pages.turnPage());
    QCOMPARE(shown(pages), (QList<int>{101, 102, 103, 104, 105, 106}));
    QVERIFY(pages.turnPage());
    QCOMPARE(pages.page(), 1);

    // Only tickets of the first page issued: the second page is skipped, nothing turns.
    pages.apply(w, 4);
    QCOMPARE(pages.page(), 0);
    QCOMPARE(pages.issuedPages(), 1);
    QVERIFY(!pages.turnPage());
    QCOMPARE(pages.page(), 0);
}

void TestFarePages::firstPageShowsAFare_data()
{
    // The row's fares of columns 1.. (the rest 0), the newest ticket's column, and the page
    // the board opens on with the pages that take turns.
    QTest::addColumn<int>("fareColumns");
    QTest::addColumn<int>("nKukan");
    QTest::addColumn<QList<int>>("fares");
    QTest::addColumn<int>("newest");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("issued");
    const QList<int> six(6, 200);
    QTest::newRow("ticket 7 just issued pays nothing yet")
        << 12 << 1 << six + QList<int>{0} << 7 << 0 << 2;
    QTest::newRow("ticket 7 with a fare") << 12 << 1 << six + QList<int>{180} << 7 << 1 << 2;
    // The search goes back from the newest ticket's page to the nearest one that holds a fare:
    // page 2 has only the 0 of ticket 13, page 1 pays, so it opens there and not on page 0. Page 2
    // still takes its turn.
    QTest::newRow("ticket 13 just issued, 7..12 pay")
        << 18 << 1 << six + six + QList<int>{0} << 13 << 1 << 3;
    QTest::newRow("-1 is no fare") << 12 << 1 << six + QList<int>{-1} << 7 << 0 << 2;
    QTest::newRow("first stop, no fare anywhere") << 12 << 1 << QList<int>{0} << 1 << 0 << 1;
    // If no page holds a fare, the board stays on the newest ticket's page: column 14 is on page
    // (14 - 1) / 6 = 2.
    QTest::newRow("no fare on the first pages either")
        << 18 << 1 << QList<int>(12, 0) + QList<int>{0, 0} << 14 << 2 << 3;
    // Section 9: the columns before it are not written and pay nothing.
    QTest::newRow("section 9, ticket 9 just issued")
        << 12 << 9 << QList<int>(8, 200) + QList<int>{0} << 9 << 1 << 2;
}

void TestFarePages::firstPageShowsAFare()
{
    QFETCH(int, fareColumns);
    QFETCH(int, nKukan);
    QFETCH(QList<int>, fares);
    QFETCH(int, newest);
    QFETCH(int, page);
    QFETCH(int, issued);
    FareRow row;
    for (int c = 1; c <= fares.size(); ++c)
        row.cols[std::size_t(c - 1)] = qint16(fares[c - 1]);
    FarePages pages(fareColumns, 6);
    // The newest column comes straight from the table, so the choice of the page is tested apart
    // from newestTicketColumn.
    pages.apply(DataIo::rowWrites(row, 2, nKukan, QString(), false, {}, fareColumns), newest);
    QCOMPARE(pages.page(), page);
    QCOMPARE(pages.issuedPages(), issued);
}

void TestFarePages::informationNumbersOnEveryPage()
{
    FarePages pages(12, 6);
    DataIo::InfoSettings info;
    info.stopOrder = 1;
    info.stopOrderCell = 1; // cell 2
    pages.apply(DataIo::rowWrites(numberedRow(), 5, 1, QString(), false, info, 12), 12);
    // On page 1 cell 2 would show column 8, 108; the stop order 5 covers it here and covers 102 on
    // page 0.
    QCOMPARE(shown(pages), (QList<int>{107, 5, 109, 110, 111, 112}));
    QVERIFY(!pages.cellShowsFare(2));
    QVERIFY(pages.cellShowsFare(3));
    pages.turnPage();
    QCOMPARE(shown(pages), (QList<int>{101, 5, 103, 104, 105, 106}));
    // The fares keep their own value under it.
    QCOMPARE(pages.columnShown(8).toInt(), 5);
    // Asked by column, whatever page is open. Column 8 falls on cell 2, which the information
    // number covers; column 9 falls on cell 3, which is free.
    QVERIFY(!pages.columnShowsFare(8));
    QVERIFY(pages.columnShowsFare(9));

    // With six columns a cell the fares no longer reach keeps the last number, as before.
    FarePages six(6, 6);
    six.apply(DataIo::rowWrites(numberedRow(), 5, 1, QString(), false, info, 6), 1);
    // From section 3 on, columns 1 and 2 are not written, and this row has no information number.
    // Cell 1 keeps 101 and cell 2 keeps the 5 of the row before.
    six.apply(DataIo::rowWrites(numberedRow(), 6, 3, QString(), false, DataIo::InfoSettings{}, 6),
              1);
    QCOMPARE(shown(six), (QList<int>{101, 5, 103, 104, 105, 106}));
}

void TestFarePages::cellsPastTheLastColumnAreBlank()
{
    FarePages pages(8, 6);
    pages.apply(DataIo::rowWrites(numberedRow(), 1, 1, QString(), false, {}, 8), 8);
    QCOMPARE(pages.page(), 1);
    // Eight columns leave two for page 1, and its last four cells have no column behind them. They
    // must be blank and not keep the fares of the other page.
    QCOMPARE(shown(pages), (QList<int>{107, 108, -999, -999, -999, -999}));
    QVERIFY(!pages.cellShowsFare(3));

    // Eighteen cells hold all of them at once.
    FarePages wide(12, 18);
    wide.apply(DataIo::rowWrites(numberedRow(), 1, 1, QString(), false, {}, 12), 12);
    QCOMPARE(wide.pageCount(), 1);
    QCOMPARE(wide.cellValue(12).toInt(), 112);
    QCOMPARE(wide.cellValue(13).toString(), QStringLiteral(" "));
}

void TestFarePages::lampTestAndClearStartAgain()
{
    FarePages pages(12, 6);
    pages.apply(DataIo::rowWrites(numberedRow(), 1, 1, QString(), false, {}, 12), 12);
    // Coming from page 1 with two pages issued, a value for all cells puts the board back on page
    // 0 with one page, so nothing turns during a lamp test.
    pages.setAll(0);
    QCOMPARE(pages.page(), 0);
    QCOMPARE(pages.issuedPages(), 1);
    QCOMPARE(shown(pages), QList<int>(6, 0));
}

QTEST_GUILESS_MAIN(TestFarePages)
#include "tst_farepages.moc"
