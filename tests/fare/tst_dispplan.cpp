/*
 * Checks the functions that decide what is shown and printed for one row of a route, from the
 * night doubling of fares to the date on the ticket. The fare tests share one path: fareCellWrites
 * turns a row into an ordered list of cell writes, applyWrites plays that list over cells that
 * start at 0, and the resulting cells are compared. The other tests call one function and compare
 * its result. Except for informationNumbersInOrder, the cases come from tables in the matching
 * _data slots.
 */
#include "fare/DispPlan.h"
#include "fare/RouteEntry.h"

#include <QtTest>

// Registers InfoSettings as a metatype so that a whole settings object can be one column of a test
// table.
Q_DECLARE_METATYPE(DataIo::InfoSettings)

using DataIo::CellWrite;
using DataIo::FareRow;

namespace {

// Columns 1 to 6 hold 101 to 106, so a fare seen in a cell tells which column it came from.
// Columns 7 and 150 hold values found nowhere else in the row, which shows that an information
// number was read from the right column.
FareRow sampleRow()
{
    FareRow r;
    r.strChimei = QStringLiteral("市役所前");
    r.nSeiriNum = 4;
    // Columns count from 1 but cols counts from 0, hence k - 1.
    for (int k = 1; k <= 6; ++k)
        r.cols[std::size_t(k - 1)] = qint16(100 + k);
    r.cols[6] = 77;   // column 7
    r.cols[149] = 15; // column 150
    return r;
}

// Cells are numbered 1 to 6 and index the array directly, so it has seven elements and the tests
// leave element 0 alone. A cell that no write reaches still reads 0 afterwards.
std::array<QVariant, 7> blankCells()
{
    std::array<QVariant, 7> c;
    c.fill(QVariant(0));
    return c;
}

} // namespace

// QtTest calls each private slot as a test and runs the slot of the same name with _data first to
// fill its table, so the two names must stay in step.
class TestDispPlan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void nightFare_data();
    void nightFare();
    void faresFromSection_data();
    void faresFromSection();
    void informationNumbersInOrder();
    void informationNumbersOverFares_data();
    void informationNumbersOverFares();
    void stepping_data();
    void stepping();
    void stepSound_data();
    void stepSound();
    void keypad_data();
    void keypad();
    void ticketRouteNumber_data();
    void ticketRouteNumber();
    void ticketDate_data();
    void ticketDate();
};

void TestDispPlan::nightFare_data()
{
    QTest::addColumn<int>("fare");
    QTest::addColumn<int>("shown");
    QTest::newRow("230") << 230 << 460;
    QTest::newRow("0") << 0 << 0;
    // -1 is the one negative value here that is kept instead of doubled; the next case doubles -2
    // as usual.
    QTest::newRow("-1 stays") << -1 << -1;
    QTest::newRow("-2") << -2 << -4;
    QTest::newRow("16383 still fits") << 16383 << 32766;
    // 2 * 16384 = 32768 is one more than 16 bits hold, so the result stops at 32767 instead of
    // wrapping to a negative fare. At the other end -40000 stops at -32768.
    QTest::newRow("16384 is capped") << 16384 << 32767;
    QTest::newRow("32767 is capped") << 32767 << 32767;
    QTest::newRow("-20000 is capped") << -20000 << -32768;
}

void TestDispPlan::nightFare()
{
    QFETCH(int, fare);
    QFETCH(int, shown);
    QCOMPARE(int(DataIo::nightFare(qint16(fare))), shown);
}

// A section s writes the cells s to 6 and leaves those before it untouched, so section 7 writes
// nothing.
void TestDispPlan::faresFromSection_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<bool>("night");
    QTest::addColumn<QVariantList>("cells"); // cells 1..6 after the writes, before: 0
    QTest::newRow("section 1") << 1 << false << QVariantList{101, 102, 103, 104, 105, 106};
    QTest::newRow("section 3 leaves cells 1 and 2")
        << 3 << false << QVariantList{0, 0, 103, 104, 105, 106};
    QTest::newRow("section 6") << 6 << false << QVariantList{0, 0, 0, 0, 0, 106};
    QTest::newRow("section 7 writes no fare") << 7 << false << QVariantList{0, 0, 0, 0, 0, 0};
    // At night each written fare is doubled: cell 2 shows 2 * 102 = 204, and cell 1 keeps its 0.
    QTest::newRow("night, section 2") << 2 << true << QVariantList{0, 204, 206, 208, 210, 212};
}

void TestDispPlan::faresFromSection()
{
    QFETCH(int, section);
    QFETCH(bool, night);
    QFETCH(QVariantList, cells);
    // Default settings add no information numbers, so row 5 and route 12 must not appear in any
    // cell.
    const auto writes = DataIo::fareCellWrites(sampleRow(), 5, section, QStringLiteral("12"), night,
                                               DataIo::InfoSettings{});
    const auto after = DataIo::applyWrites(blankCells(), writes);
    for (int i = 1; i <= 6; ++i)
        QCOMPARE(after[std::size_t(i)].toInt(), cells[i - 1].toInt());
}

// Compares the list itself and not just the final cells, because a later write to the same cell
// replaces an earlier one. The order is fares, stop order, ticket number, route number, chosen
// column.
void TestDispPlan::informationNumbersInOrder()
{
    DataIo::InfoSettings info;
    info.stopOrder = 1;
    // Cell settings count from 0 while writes count from 1, so setting 0 ends up as cell 1.
    info.stopOrderCell = 0;
    info.seiriNum = 1;
    info.seiriNumCell = 1;
    info.routeNum = 1;
    info.routeNumCell = 2;
    info.column = 1;
    info.columnIndex = 149;
    info.columnCell = 3;
    const auto writes =
        DataIo::fareCellWrites(sampleRow(), 9, 5, QStringLiteral("00012"), true, info);
    // The night fares from section 5 are 2 * 105 and 2 * 106. The 9 is the row, the 4 the ticket
    // number and the 15 column 150 (index 149); none of these is doubled, and the route keeps its
    // zeros as text.
    const std::vector<CellWrite> expected{
        {5, QVariant(210)},
        {6, QVariant(212)},
        {1, QVariant(9)},
        {2, QVariant(4)},
        {3, QVariant(QStringLiteral("00012"))},
        {4, QVariant(15)},
    };
    QCOMPARE(writes, expected);
}

void TestDispPlan::informationNumbersOverFares_data()
{
    QTest::addColumn<DataIo::InfoSettings>("info");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("cell");
    QTest::addColumn<QVariant>("shown");

    DataIo::InfoSettings order;
    order.stopOrder = 1;
    order.stopOrderCell = 5;
    QTest::newRow("stop order at row 1") << order << 1 << 6 << QVariant(1);
    // The earlier case holds its own copy of the settings, so changing them here affects only the
    // next one. Row 1 is then shown as 0.
    order.countFromZero = 1;
    QTest::newRow("stop order from zero at row 1") << order << 1 << 6 << QVariant(0);

    DataIo::InfoSettings both;
    both.seiriNum = 1;
    both.seiriNumCell = 1;
    both.column = 1;
    both.columnIndex = 6;
    both.columnCell = 1;
    // Both numbers go to cell 2. The column comes last, so its 77 replaces the ticket number 4.
    QTest::newRow("column written after the ticket number") << both << 3 << 2 << QVariant(77);

    DataIo::InfoSettings route;
    route.routeNum = 1;
    route.routeNumCell = 0;
    QTest::newRow("route number as entered")
        << route << 3 << 1 << QVariant(QStringLiteral("00012"));

    DataIo::InfoSettings unselected;
    unselected.seiriNum = 1;
    unselected.seiriNumCell = -1;
    unselected.column = 1;
    unselected.columnIndex = -1;
    unselected.columnCell = 0;
    // A cell or a column index of -1 means nothing is selected and nothing is written, so cell 1
    // keeps its night fare 2 * 101 = 202.
    QTest::newRow("nothing selected leaves the fare") << unselected << 3 << 1 << QVariant(202);
}

void TestDispPlan::informationNumbersOverFares()
{
    QFETCH(DataIo::InfoSettings, info);
    QFETCH(int, row);
    QFETCH(int, cell);
    QFETCH(QVariant, shown);
    // At night: the information numbers are never doubled, the fares are.
    const auto after = DataIo::applyWrites(
        blankCells(),
        DataIo::fareCellWrites(sampleRow(), row, 1, QStringLiteral("00012"), true, info));
    QCOMPARE(after[std::size_t(cell)], shown);
}

// Positions count from 0 and rows from 1, so with 5 rows held the last position is 4. Index 0
// steps back, 1 steps forward, and other values are refused.
void TestDispPlan::stepping_data()
{
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("held");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("to"); // -1: refused
    QTest::newRow("back at row 1") << 0 << 5 << 0 << -1;
    QTest::newRow("back") << 3 << 5 << 0 << 2;
    QTest::newRow("forward") << 3 << 5 << 1 << 4;
    QTest::newRow("forward at the last row") << 4 << 5 << 1 << -1;
    QTest::newRow("forward at row 301") << 300 << 301 << 1 << -1;
    QTest::newRow("nothing held") << 0 << 0 << 1 << -1;
    QTest::newRow("unknown index") << 2 << 5 << 2 << -1;
}

void TestDispPlan::stepping()
{
    QFETCH(int, pos);
    QFETCH(int, held);
    QFETCH(int, index);
    QFETCH(int, to);
    const auto r = DataIo::stepPosition(qint16(pos), qint16(held), index);
    // A failed comparison leaves the slot, so the value is read only when a step was expected and
    // given.
    QCOMPARE(r.has_value(), to >= 0);
    if (r)
        QCOMPARE(int(*r), to);
}

// With byColumn at 0 or -1 the row's value plays no part. With 1, the values 1 to 3 pick a file
// and others give no sound.
void TestDispPlan::stepSound_data()
{
    QTest::addColumn<int>("byColumn");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("file"); // "-": no sound
    QTest::newRow("always") << 0 << 2 << "step.wav";
    QTest::newRow("always, nothing chosen") << -1 << 2 << "step.wav";
    QTest::newRow("column 1") << 1 << 1 << "one.wav";
    QTest::newRow("column 2") << 1 << 2 << "two.wav";
    QTest::newRow("column 3") << 1 << 3 << "three.mid";
    QTest::newRow("column 4 is silent") << 1 << 4 << "-";
    QTest::newRow("column 0 is silent") << 1 << 0 << "-";
    QTest::newRow("column -1 is silent") << 1 << -1 << "-";
}

void TestDispPlan::stepSound()
{
    QFETCH(int, byColumn);
    QFETCH(int, value);
    QFETCH(QString, file);
    // The values are matched to the settings by position. The 7 is the list position of the
    // deciding column, so it has to agree with the index set on the target row below.
    DataIo::StepSoundSettings s{byColumn,
                                QStringLiteral("step.wav"),
                                7,
                                QStringLiteral("one.wav"),
                                QStringLiteral("two.wav"),
                                QStringLiteral("three.mid")};
    FareRow target;
    target.cols[7] = qint16(value); // column 8, list position 7
    const auto chosen = DataIo::chooseStepSound(s, target);
    QCOMPARE(chosen.has_value(), file != QLatin1String("-"));
    if (chosen)
        QCOMPARE(*chosen, file);
}

// A route takes at most five digits and a section three; further keys leave the readout as it is.
void TestDispPlan::keypad_data()
{
    QTest::addColumn<bool>("route");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("readout");
    QTest::newRow("six digits on the route") << true << QList<int>{1, 2, 3, 4, 5, 6} << "12345";
    QTest::newRow("four digits on the section") << false << QList<int>{9, 8, 7, 6} << "987";
    QTest::newRow("leading zero kept") << false << QList<int>{0, 1} << "01";
}

void TestDispPlan::keypad()
{
    QFETCH(bool, route);
    QFETCH(QList<int>, keys);
    QFETCH(QString, readout);
    QString r;
    // Each key is added to the result of the one before, as when typing.
    for (int k : keys)
        r = DataIo::keypadAppend(r, k, route);
    QCOMPARE(r, readout);
}

void TestDispPlan::ticketRouteNumber_data()
{
    QTest::addColumn<QString>("keito");
    QTest::addColumn<int>("number");
    QTest::newRow("00012 is 12") << QStringLiteral("00012") << 12;
    QTest::newRow("nothing entered") << QString() << 0;
    QTest::newRow("five nines") << QStringLiteral("99999") << 99999;
    // A number too large for 32 bits stops at the highest value instead of wrapping or turning
    // into 0.
    QTest::newRow("past 32 bits is held") << QStringLiteral("123456789012") << 2147483647;
    QTest::newRow("digits up to the first other") << QStringLiteral("12a3") << 12;
    QTest::newRow("full-width digits are no number") << QStringLiteral("１２") << 0;
}

void TestDispPlan::ticketRouteNumber()
{
    QFETCH(QString, keito);
    QFETCH(int, number);
    QCOMPARE(DataIo::routeNumber(keito), number);
}

void TestDispPlan::ticketDate_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("date");
    QTest::newRow("at each print") << 0 << QStringLiteral("03-04-2027");
    QTest::newRow("none chosen is at each print") << -1 << QStringLiteral("03-04-2027");
    QTest::newRow("held") << 1 << QStringLiteral("12-31-1999");
    QTest::newRow("fixed") << 2 << QStringLiteral("2001/02/03");
}

// The day of printing, the held date and the fixed date all differ, so the result tells which of
// them was used. The day of printing comes out as month-day-year: 4 March 2027 gives 03-04-2027.
void TestDispPlan::ticketDate()
{
    QFETCH(int, mode);
    QFETCH(QString, date);
    QCOMPARE(DataIo::seirikenDate(mode, QDate(2027, 3, 4), QStringLiteral("12-31-1999"),
                                  QStringLiteral("2001/02/03")),
             date);
}

QTEST_GUILESS_MAIN(TestDispPlan)
#include "tst_dispplan.moc"
