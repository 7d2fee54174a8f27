/*
 * Checks the captions that a numbering style gives to a row of labels, and the point size that
 * goes with label 1. captions() flattens a result into one string, so a table row can state all
 * labels at once. styles() covers a single unit of six labels through seirikenLabels(), and
 * pagesCountOn() covers seirikenLabelsFrom(), where the numbering continues from a given column.
 */
#include "app/SeirikenNumbering.h"

#include <QtTest>

// Captions of labels 1..6 joined by "|", with "~" for a label that keeps its text.
static QString captions(const SeirikenLabels &labels, int count = 6)
{
    QStringList parts;
    // Captions are indexed from 1. An unset caption ("~") means the label is left alone, while a
    // set but empty one blanks it; the rows below depend on that difference.
    for (int i = 1; i <= count; ++i)
        parts << (labels.caption[i] ? *labels.caption[i] : QStringLiteral("~"));
    return parts.join(QLatin1Char('|'));
}

class TestSeirikenNumbering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void styles_data();
    void styles();
    void pagesCountOn_data();
    void pagesCountOn();
};

void TestSeirikenNumbering::styles_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("zeroPad");
    QTest::addColumn<QString>("labels");
    QTest::addColumn<double>("label1Points");

    // Digits and the padding zero are full-width characters, so ASCII digits would fail the
    // comparison.
    QTest::newRow("0 default") << 0 << 0 << QStringLiteral("１|２|３|４|５|６") << 14.0;
    QTest::newRow("0 padded") << 0 << 1 << QStringLiteral("０１|０２|０３|０４|０５|０６") << 14.0;
    QTest::newRow("1 from zero") << 1 << 0 << QStringLiteral("０|１|２|３|４|５") << 14.0;
    // From style 2 to 11 label 1 carries a word or nothing. The even styles then number label 2 as
    // 1, the odd ones as 2. A word also lowers label 1 from 14 to 12 points.
    QTest::newRow("2 nashi 1..5") << 2 << 0 << QStringLiteral("な し|１|２|３|４|５") << 12.0;
    QTest::newRow("3 nashi 2..6 padded")
        << 3 << 1 << QStringLiteral("な し|０２|０３|０４|０５|０６") << 12.0;
    QTest::newRow("4 mukken") << 4 << 0 << QStringLiteral("無 券|１|２|３|４|５") << 12.0;
    QTest::newRow("5 mukken 2..6") << 5 << 0 << QStringLiteral("無 券|２|３|４|５|６") << 12.0;
    QTest::newRow("6 ken nashi") << 6 << 0 << QStringLiteral("券なし|１|２|３|４|５") << 12.0;
    QTest::newRow("7 ken nashi 2..6") << 7 << 0 << QStringLiteral("券なし|２|３|４|５|６") << 12.0;
    QTest::newRow("8 ken mushi") << 8 << 0 << QStringLiteral("券無し|１|２|３|４|５") << 12.0;
    QTest::newRow("9 ken mushi 2..6") << 9 << 0 << QStringLiteral("券無し|２|３|４|５|６") << 12.0;
    // An empty label 1 keeps the 14 points, unlike one with a word.
    QTest::newRow("10 plain") << 10 << 0 << QStringLiteral("|１|２|３|４|５") << 14.0;
    QTest::newRow("11 plain 2..6") << 11 << 0 << QStringLiteral("|２|３|４|５|６") << 14.0;
    // -1 sets no caption at all, whereas a style beyond 11 still blanks label 1 and leaves the
    // others.
    QTest::newRow("nothing selected keeps every caption")
        << -1 << 0 << QStringLiteral("~|~|~|~|~|~") << 14.0;
    QTest::newRow("above the list empties label 1 only")
        << 12 << 1 << QStringLiteral("|~|~|~|~|~") << 14.0;
    // 32767 is the largest value the qint16 parameter can hold.
    QTest::newRow("far above the list") << 32767 << 0 << QStringLiteral("|~|~|~|~|~") << 14.0;
}

void TestSeirikenNumbering::styles()
{
    QFETCH(int, style);
    QFETCH(int, zeroPad);
    QFETCH(QString, labels);
    QFETCH(double, label1Points);
    const SeirikenLabels result = seirikenLabels(qint16(style), qint16(zeroPad));
    QCOMPARE(captions(result), labels);
    QCOMPARE(result.label1Points, label1Points);
}

void TestSeirikenNumbering::pagesCountOn_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("firstColumn");
    QTest::addColumn<int>("cells");
    QTest::addColumn<int>("lastColumn");
    QTest::addColumn<QString>("labels");
    QTest::addColumn<double>("label1Points");
    QTest::newRow("first page is the unit's")
        << 3 << 1 << 6 << 12 << QStringLiteral("な し|２|３|４|５|６") << 12.0;
    // Column 7 opens the second page. Styles 0 and 3 show the column number itself, so 7 to 12.
    QTest::newRow("style 0 page 2")
        << 0 << 7 << 6 << 12 << QStringLiteral("７|８|９|１０|１１|１２") << 14.0;
    // Styles 1 and 2 run one behind the column: column 7 shows 6.
    QTest::newRow("style 1 page 2")
        << 1 << 7 << 6 << 12 << QStringLiteral("６|７|８|９|１０|１１") << 14.0;
    // The word belongs to column 1 only. On a later page label 1 is an ordinary number and is back
    // at 14 points.
    QTest::newRow("style 2 page 2")
        << 2 << 7 << 6 << 12 << QStringLiteral("６|７|８|９|１０|１１") << 14.0;
    QTest::newRow("style 3 page 2")
        << 3 << 7 << 6 << 12 << QStringLiteral("７|８|９|１０|１１|１２") << 14.0;
    // Columns 13 and 14 exist; the four cells after them are blanked, not left with their old
    // text.
    QTest::newRow("past the last column")
        << 0 << 13 << 6 << 14 << QStringLiteral("１３|１４||||") << 14.0;
    // Twelve cells on one page count straight through both rows: the word, then 1 to 11.
    QTest::newRow("two rows") << 4 << 1 << 12 << 12
                              << QStringLiteral("無 券|１|２|３|４|５|６|７|８|９|１０|１１")
                              << 12.0;
    QTest::newRow("nothing selected")
        << -1 << 7 << 6 << 12 << QStringLiteral("~|~|~|~|~|~") << 14.0;
}

void TestSeirikenNumbering::pagesCountOn()
{
    QFETCH(int, style);
    QFETCH(int, firstColumn);
    QFETCH(int, cells);
    QFETCH(int, lastColumn);
    QFETCH(QString, labels);
    QFETCH(double, label1Points);
    const SeirikenLabels result =
        seirikenLabelsFrom(qint16(style), 0, firstColumn, cells, lastColumn);
    // Join as many labels as the row asked for, not the default six.
    QCOMPARE(captions(result, cells), labels);
    QCOMPARE(result.label1Points, label1Points);
}

QTEST_GUILESS_MAIN(TestSeirikenNumbering)
#include "tst_seiriken_numbering.moc"
