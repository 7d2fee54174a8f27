/*
 * Checks the seven-segment figures by drawing them into small pictures and examining the pixels,
 * without stored reference images. The helpers at the top turn a glyph path or a string into a
 * white-on-black picture and measure it as lit pixels, ink or proportions. The table tests pin
 * down metrics, face names and segment masks. The glyph tests then compare figures with their own
 * bars and with each other, over faces, size classes and weights. The last tests move on to whole
 * rows with real colours, setting drawDegit against the geometry of its cells and against a row
 * painted directly with drawText.
 */
#include "widgets/DegitFace.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

namespace {

// Glyphs are drawn white on black into a picture with a margin around the cell, so that
// anything spilling out of its cell is seen.
constexpr int Margin = 8;

// The margin is added on both sides, so a cell of 13 by 20 gives a picture of 29 by 36, and two
// such cells one 42 wide. The cell's top left corner is then at pixel (8, 8), which the pixel
// loops of the tests count on.
QImage canvas(int sizeClass, int cells = 1)
{
    QImage image(DegitFace::advance(sizeClass) * cells + 2 * Margin,
                 DegitFace::cellHeight(sizeClass) + 2 * Margin, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

// Takes a path in cell coordinates, with the origin at the cell's top left corner, and shifts it
// by the margin. Bars and whole glyphs of one size class therefore land on the same pixel grid and
// can be compared pixel by pixel.
QImage drawPath(const QPainterPath &path, int sizeClass)
{
    QImage image = canvas(sizeClass);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path.translated(Margin, Margin), Qt::white);
    return image;
}

// The picture is sized from the plain advance and leaves out the look's charExtra, so this fits
// looks with a charExtra of 0, as its callers pass.
QImage drawString(const DegitFace::Look &look, const QString &text)
{
    QImage image = canvas(look.sizeClass, int(text.size()));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    DegitFace::drawText(painter, look, QPointF(Margin, Margin), text, Qt::white);
    return image;
}

// White on black keeps the three channels equal, so red alone gives the coverage. Even the
// faintest antialiased edge counts as lit, which makes this the strict test for places that must
// stay dark.
bool lit(const QImage &image, int x, int y)
{
    return qRed(image.pixel(x, y)) != 0;
}
// Edge pixels of a whole glyph and of its bars alone may round differently; a pixel more
// than a quarter covered is lit in both.
bool clearlyLit(const QImage &image, int x, int y)
{
    return qRed(image.pixel(x, y)) > 64;
}

int litCount(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += lit(image, x, y);
    return count;
}

// Bit 0 gives "a", bit 1 "b" and so on, so a mask of 6 reads "bc". The letters come out in
// alphabetical order, and the expected strings in segmentTable_data must be written that way too.
QString segmentLetters(quint8 mask)
{
    QString letters;
    for (int i = 0; i < DegitSegmentCount; ++i) {
        if (mask & (1 << i))
            letters += QChar(u'a' + i);
    }
    return letters;
}

// A row painted stroke by stroke onto one surface, as drawDegit defines it.
QImage paintedRow(QSize size, const DegitFace::Look &look, const QString &s, int keta,
                  const QColor &back, const QColor &unlit, const QColor &lit)
{
    QImage row(size, QImage::Format_RGB32);
    row.fill(back);
    QPainter painter(&row);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // The unlit 8s go down first and start at the left edge, so that the value painted next covers
    // them where the strokes overlap.
    DegitFace::drawText(painter, look, QPointF(0, -1), QString(keta, QLatin1Char('8')), unlit);
    // The value is aligned to the right edge of the picture, not to the cells: with a 19 pixel
    // advance, "-12" is 57 wide and starts at 19 in a row of 76, but at 24 in a row of 81.
    DegitFace::drawText(painter, look, QPointF(size.width() - DegitFace::textWidth(s, look), -1), s,
                        lit);
    return row;
}

// Ink of a glyph: the coverage of its pixels summed, in pixels.
double ink(const QImage &image)
{
    // A half covered pixel adds about 0.5 here, where litCount would add 1, so thin strokes that
    // fall between pixels are measured fairly.
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qRed(image.pixel(x, y)) / 255.0;
    return sum;
}

// How long a lying bar is for its thickness: its ink over the square of its thickness,
// the thickness being the most ink of one column.
double lengthForThickness(const QImage &bar)
{
    // A bar 6 long and 2 thick has 12 of ink and gives 12 / 4 = 3, while a square dot gives 1.
    // Summing coverage by column finds the thickness even when the bar lies across pixel borders.
    double thickest = 0;
    for (int x = 0; x < bar.width(); ++x) {
        double column = 0;
        for (int y = 0; y < bar.height(); ++y)
            column += qRed(bar.pixel(x, y)) / 255.0;
        thickest = std::max(thickest, column);
    }
    // A picture without ink gives 0 rather than a division by zero, and so fails the caller's
    // lower limit.
    return thickest > 0 ? ink(bar) / (thickest * thickest) : 0;
}

} // namespace

// QtTest runs each private slot as a test, once for each row made by the slot of the same name
// ending in _data. The two tests without such a slot run once and loop over their cases
// themselves. No state is kept in the object between tests.
class TestDegitFace : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sizeClasses_data();
    void sizeClasses();
    void faceChoice_data();
    void faceChoice();
    void segmentTable_data();
    void segmentTable();
    void eightLightsEverySegmentInsideItsCell_data() { addGlyphRows(); }
    void eightLightsEverySegmentInsideItsCell();
    void figuresLightTheirSegmentsOnly_data() { addGlyphRows(); }
    void figuresLightTheirSegmentsOnly();
    void blankCharactersDrawNothing_data() { addGlyphRows(); }
    void blankCharactersDrawNothing();
    void advanceIsTheCellWidth_data() { addGlyphRows(); }
    void advanceIsTheCellWidth();
    void facesLookDifferent();
    void middleBarIsABarInEveryClass_data();
    void middleBarIsABarInEveryClass();
    void rowOfEightsAndRightAlignedValueMeet();
    void rowIsTheSameAfterOtherLooks_data();
    void rowIsTheSameAfterOtherLooks();

private:
    // Declared outside the slots section, as QtTest would otherwise run it as a test of its own.
    static void addGlyphRows();
};

void TestDegitFace::sizeClasses_data()
{
    QTest::addColumn<int>("degitSize");
    QTest::addColumn<int>("advance");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("cellTwips");
    QTest::addColumn<int>("heightTwips");
    QTest::addColumn<int>("points");
    // The twips columns are the pixel columns times 15 in every row: 13 * 15 = 195 and 20 * 15 =
    // 300. The class numbers do not follow the size: 3 is the smallest and 2 the largest.
    QTest::newRow("0") << 0 << 13 << 20 << 195 << 300 << 18;
    QTest::newRow("1") << 1 << 17 << 26 << 255 << 390 << 24;
    QTest::newRow("2") << 2 << 19 << 29 << 285 << 435 << 27;
    QTest::newRow("3") << 3 << 11 << 15 << 165 << 225 << 14;
    QTest::newRow("7 behaves as 0") << 7 << 13 << 20 << 195 << 300 << 18;
    QTest::newRow("-1 behaves as 0") << -1 << 13 << 20 << 195 << 300 << 18;
}

void TestDegitFace::sizeClasses()
{
    QFETCH(int, degitSize);
    // The metrics are read through sizeClassFor, so the rows for 7 and -1 test its fallback and
    // not the metrics of those numbers.
    const int sizeClass = DegitFace::sizeClassFor(qint16(degitSize));
    QTEST(DegitFace::advance(sizeClass), "advance");
    QTEST(DegitFace::cellHeight(sizeClass), "height");
    QTEST(DegitFace::cellWidthTwips(sizeClass), "cellTwips");
    QTEST(DegitFace::heightTwips(sizeClass), "heightTwips");
    QTEST(DegitFace::pointSize(sizeClass), "points");
}

void TestDegitFace::faceChoice_data()
{
    QTest::addColumn<int>("degitStyle");
    QTest::addColumn<QString>("name");
    QTest::newRow("0") << 0 << "M_DegitA";
    QTest::newRow("1") << 1 << "M_DegitB";
    QTest::newRow("2") << 2 << "M_DegitC";
    // Styles outside 0 to 2, on either side, must fall back to the first face.
    QTest::newRow("3") << 3 << "M_DegitA";
    QTest::newRow("-1") << -1 << "M_DegitA";
}

void TestDegitFace::faceChoice()
{
    QFETCH(int, degitStyle);
    QTEST(DegitFace::faceName(DegitFace::faceFor(qint16(degitStyle))), "name");
}

void TestDegitFace::segmentTable_data()
{
    QTest::addColumn<QChar>("c");
    QTest::addColumn<QString>("segments");
    // The usual seven-segment figures: a top, b upper right, c lower right, d bottom,
    // e lower left, f upper left, g middle.
    const char *figures[] = {"abcdef", "bc",     "abdeg", "abcdg",   "bcfg",
                             "acdfg",  "acdefg", "abc",   "abcdefg", "abcdfg"};
    // The position in the array is the digit itself, so the order of the strings matters: entry 1
    // is "bc", the two right bars.
    for (int i = 0; i < 10; ++i)
        QTest::newRow(qPrintable(QString::number(i))) << QChar(u'0' + i) << figures[i];
    QTest::newRow("minus") << QChar(u'-') << "g";
    QTest::newRow("space") << QChar(u' ') << "";
    QTest::newRow("letter") << QChar(u'A') << "";
    QTest::newRow("point") << QChar(u'.') << "";
    // This character is a digit to Unicode, so a lookup that asked for any digit, rather than for
    // '0' to '9', would light it.
    QTest::newRow("full-width 8") << QChar(u'８') << "";
}

void TestDegitFace::segmentTable()
{
    QFETCH(QChar, c);
    QTEST(segmentLetters(segmentsFor(c)), "segments");
}

// Makes 3 faces * 8 size classes * 2 weights = 48 rows. Classes 4 to 7 are the narrow figures,
// which the degitSize rows of sizeClasses_data do not name.
void TestDegitFace::addGlyphRows()
{
    QTest::addColumn<int>("face");
    QTest::addColumn<int>("sizeClass");
    QTest::addColumn<bool>("bold");
    for (int face = 0; face < 3; ++face)
        for (int size = 0; size < 8; ++size)
            for (bool bold : {false, true})
                QTest::addRow("%s size %d%s",
                              qPrintable(DegitFace::faceName(DegitFace::Face(face))), size,
                              bold ? " bold" : "")
                    << face << size << bold;
}

// Compares the 8 with its seven bars in both directions: each bar must show in the 8, and the 8
// may have no strong ink that no bar accounts for.
void TestDegitFace::eightLightsEverySegmentInsideItsCell()
{
    QFETCH(int, face);
    QFETCH(int, sizeClass);
    QFETCH(bool, bold);
    const auto f = DegitFace::Face(face);
    const QImage eight = drawPath(DegitFace::glyphPath(f, sizeClass, bold, u'8'), sizeClass);
    const int w = DegitFace::advance(sizeClass);
    const int h = DegitFace::cellHeight(sizeClass);

    QImage segmentsTogether = canvas(sizeClass);
    segmentsTogether.fill(Qt::black);
    // Each bar is asked for by its single bit, drawn alone, and gathered into segmentsTogether for
    // the second pass.
    for (int i = 0; i < DegitSegmentCount; ++i) {
        const QImage bar =
            drawPath(DegitFace::segmentPath(f, sizeClass, bold, DegitSegment(1 << i)), sizeClass);
        // Every bar is a visible stroke of a few pixels at least, and the 8 lights it.
        QVERIFY2(litCount(bar) >= 6, qPrintable(QStringLiteral("bar %1").arg(i)));
        for (int y = 0; y < bar.height(); ++y) {
            for (int x = 0; x < bar.width(); ++x) {
                // The strong test on one side and the weak one on the other leave room for
                // rounding: a pixel of 100 in the bar needs only some light in the 8, and a pixel
                // of 20 is not compared at all.
                if (clearlyLit(bar, x, y))
                    QVERIFY(lit(eight, x, y));
                if (lit(bar, x, y))
                    segmentsTogether.setPixel(x, y, qRgb(255, 255, 255));
            }
        }
    }
    for (int y = 0; y < eight.height(); ++y) {
        for (int x = 0; x < eight.width(); ++x) {
            if (!lit(eight, x, y))
                continue;
            if (clearlyLit(eight, x, y))
                QVERIFY(lit(segmentsTogether, x, y));
            // The cell is half open: 13 wide, it covers x from 8 to 20. Unlike the comparison with
            // the bars, this holds for the faintest lit pixel, since a spill would touch the
            // neighbouring cell of a row.
            const bool inCell = x >= Margin && x < Margin + w && y >= Margin && y < Margin + h;
            QVERIFY2(inCell, qPrintable(QStringLiteral("spills at %1,%2").arg(x).arg(y)));
        }
    }
}

void TestDegitFace::figuresLightTheirSegmentsOnly()
{
    QFETCH(int, face);
    QFETCH(int, sizeClass);
    QFETCH(bool, bold);
    const auto f = DegitFace::Face(face);
    // "1" lights only the right bars: nothing in the left third of the cell.
    const QImage one = drawPath(DegitFace::glyphPath(f, sizeClass, bold, u'1'), sizeClass);
    const QImage seven = drawPath(DegitFace::glyphPath(f, sizeClass, bold, u'7'), sizeClass);
    const QImage minus = drawPath(DegitFace::glyphPath(f, sizeClass, bold, u'-'), sizeClass);
    const QImage eight = drawPath(DegitFace::glyphPath(f, sizeClass, bold, u'8'), sizeClass);
    const int w = DegitFace::advance(sizeClass);
    const int h = DegitFace::cellHeight(sizeClass);
    // Starts at 0 so that the left margin is checked as well. For a cell 13 wide, w / 3 is 4 and
    // columns 0 to 11 must be dark.
    for (int y = 0; y < one.height(); ++y)
        for (int x = 0; x < Margin + w / 3; ++x)
            QVERIFY(!lit(one, x, y));
    // The minus sign is the middle bar: nothing in the top or bottom quarter.
    for (int y = 0; y < one.height(); ++y) {
        // Skips the middle band, where the bar may lie. For a cell 20 high that is y from 14 to
        // 22; all other rows, margins included, must be dark.
        if (y > Margin + h / 4 && y < Margin + 3 * h / 4)
            continue;
        for (int x = 0; x < one.width(); ++x)
            QVERIFY(!lit(minus, x, y));
    }
    // The checks for darkness above would pass on empty pictures, so the figures must also have
    // ink, and more of it as bars are added from 1 to 7 to 8.
    QVERIFY(litCount(one) > 0);
    QVERIFY(litCount(seven) > litCount(one));
    QVERIFY(litCount(eight) > litCount(seven));
    QVERIFY(litCount(minus) > 0);
}

void TestDegitFace::blankCharactersDrawNothing()
{
    QFETCH(int, face);
    QFETCH(int, sizeClass);
    QFETCH(bool, bold);
    const DegitFace::Look look{DegitFace::Face(face), sizeClass, bold, 0};
    QCOMPARE(litCount(drawString(look, QStringLiteral(" "))), 0);
    QCOMPARE(litCount(drawString(look, QStringLiteral("A."))), 0);
}

void TestDegitFace::advanceIsTheCellWidth()
{
    QFETCH(int, face);
    QFETCH(int, sizeClass);
    QFETCH(bool, bold);
    const DegitFace::Look look{DegitFace::Face(face), sizeClass, bold, 0};
    const int w = DegitFace::advance(sizeClass);
    // The blank has no strokes but still takes a full cell, so four characters of 13 pixels make
    // 52.
    QCOMPARE(DegitFace::textWidth(QStringLiteral("-1 8"), look), 4 * w);

    // The second 8 of "88" is the first one moved by exactly one advance.
    const QImage one = drawString(look, QStringLiteral("8"));
    const QImage two = drawString(look, QStringLiteral("88"));
    for (int y = 0; y < one.height(); ++y) {
        // Covers the left margin and the first cell, which also shows that the second 8 does not
        // reach back into its neighbour.
        for (int x = 0; x < Margin + w; ++x)
            QCOMPARE(two.pixel(x, y), one.pixel(x, y));
        // Exact equality is fair here because the shift is a whole number of pixels, which leaves
        // the antialiasing of the edges unchanged.
        for (int x = Margin; x < Margin + w; ++x)
            QCOMPARE(two.pixel(x + w, y), one.pixel(x, y));
    }
}

void TestDegitFace::facesLookDifferent()
{
    for (int size = 0; size < 4; ++size) {
        QList<QImage> eights;
        // Pictures of one size class have equal dimensions, so a difference between them can only
        // come from the pixels.
        for (int face = 0; face < 3; ++face)
            eights << drawPath(DegitFace::glyphPath(DegitFace::Face(face), size, true, u'8'), size);
        QVERIFY(eights[0] != eights[1]);
        QVERIFY(eights[1] != eights[2]);
        QVERIFY(eights[0] != eights[2]);
        // Weight must show as well: the thin 8 may not come out the same as the bold one.
        QVERIFY(drawPath(DegitFace::glyphPath(DegitFace::FaceA, size, false, u'8'), size) !=
                eights[0]);
    }
}

void TestDegitFace::middleBarIsABarInEveryClass_data()
{
    QTest::addColumn<int>("face");
    QTest::addColumn<int>("sizeClass");
    QTest::addColumn<bool>("bold");
    // The same 48 combinations as in addGlyphRows, but named by the wide class they belong to:
    // size 6 becomes "class 2 narrow".
    for (int face = 0; face < 3; ++face)
        for (int size = 0; size < 8; ++size)
            for (bool bold : {false, true})
                QTest::addRow("%s class %d%s%s",
                              qPrintable(DegitFace::faceName(DegitFace::Face(face))), size % 4,
                              size >= 4 ? " narrow" : "", bold ? " bold" : "")
                    << face << size << bold;
}

void TestDegitFace::middleBarIsABarInEveryClass()
{
    // A dash and the middle of an 8 must read as a bar, not a dot, also in the narrow
    // figures of four-digit cells: 8160 next to 0160, "----" for a fare too long.
    QFETCH(int, face);
    QFETCH(int, sizeClass);
    QFETCH(bool, bold);
    const auto f = DegitFace::Face(face);
    const auto glyph = [&](int size, QChar c) {
        return drawPath(DegitFace::glyphPath(f, size, bold, c), size);
    };
    const double dash = lengthForThickness(glyph(sizeClass, u'-'));
    // A square dot would measure about 1, so 1.4 demands a shape plainly longer than it is thick.
    QVERIFY2(dash >= 1.4, qPrintable(QStringLiteral("dash %1 times its thickness").arg(dash)));
    // As long for its thickness as the wide face's dash, within what the pixel grid rounds.
    // The board draws bold; the thin bars of the smallest narrow classes keep a floor of
    // thickness instead, or their top bar would vanish.
    const double wideDash = lengthForThickness(glyph(sizeClass % 4, u'-'));
    QVERIFY2(!bold || dash >= 0.8 * wideDash,
             qPrintable(QStringLiteral("dash %1, wide dash %2").arg(dash).arg(wideDash)));
    // What tells 8 from 0 is as much ink as what tells 7 from 1, the top bar, nearly.
    const double middle = ink(glyph(sizeClass, u'8')) - ink(glyph(sizeClass, u'0'));
    const double top = ink(glyph(sizeClass, u'7')) - ink(glyph(sizeClass, u'1'));
    QVERIFY2(middle >= 0.7 * top,
             qPrintable(QStringLiteral("middle bar %1 px, top bar %2 px").arg(middle).arg(top)));
}

void TestDegitFace::rowOfEightsAndRightAlignedValueMeet()
{
    // Three cells with "7": the lit 7 lies exactly on the last unlit 8's cell, so every
    // lit pixel sits where the 8 of that cell has a stroke.
    const DegitFace::Look look{DegitFace::FaceB, 2, true, 0};
    const int w = DegitFace::advance(2);
    // Neither picture is filled beforehand, so the test relies on drawDegit to lay the background
    // over the whole surface.
    QImage row(3 * w, DegitFace::cellHeight(2), QImage::Format_RGB32);
    // Unlit and lit strokes use separate channels over black, so red reveals the value and blue
    // the 8s, even in blended edge pixels.
    const QColor back(0, 0, 0), unlit(0, 0, 255), litColour(255, 0, 0);
    DegitFace::drawDegit(row, look, QStringLiteral("7"), 3, back, unlit, litColour);
    QImage eightsOnly(row.size(), QImage::Format_RGB32);
    // An empty value leaves just the unlit 8s, a map of where strokes may lie.
    DegitFace::drawDegit(eightsOnly, look, QString(), 3, back, unlit, litColour);
    int litPixels = 0;
    for (int y = 0; y < row.height(); ++y) {
        for (int x = 0; x < row.width(); ++x) {
            if (qRed(row.pixel(x, y)) == 0)
                continue;
            ++litPixels;
            // With a 19 pixel advance the row is 57 wide and the 7 must start at 38.
            QVERIFY2(x >= 2 * w, "lit outside the last cell");
            QVERIFY2(qBlue(eightsOnly.pixel(x, y)) > 0, "lit where no 8 stroke lies beneath");
        }
    }
    QVERIFY(litPixels > 0);
    // Every cell carries its unlit 8.
    for (int cell = 0; cell < 3; ++cell) {
        int unlitPixels = 0;
        // Counts only pixels of the pure unlit colour. The last cell has some too, as the 7 leaves
        // the bottom, left and middle bars of its 8 uncovered.
        for (int y = 0; y < row.height(); ++y)
            for (int x = cell * w; x < (cell + 1) * w; ++x)
                unlitPixels += row.pixel(x, y) == unlit.rgb();
        QVERIFY(unlitPixels > 0);
    }
}

// Painting into a QImage needs no window, so a main function without a GUI application is enough.
QTEST_GUILESS_MAIN(TestDegitFace)
void TestDegitFace::rowIsTheSameAfterOtherLooks_data()
{
    QTest::addColumn<int>("face");
    QTest::addColumn<int>("sizeClass");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("charExtra");
    QTest::addColumn<int>("widthChange");
    QTest::addColumn<int>("heightChange");
    QTest::newRow("A 0") << 0 << 0 << true << 0 << 0 << 0;
    QTest::newRow("B 2") << 1 << 2 << true << 0 << 0 << 0;
    QTest::newRow("C 3 thin") << 2 << 3 << false << 0 << 0 << 0;
    QTest::newRow("B 1 spaced") << 1 << 1 << true << 1 << 0 << 0;
    QTest::newRow("A narrow 4") << 0 << 4 << true << 0 << 0 << 0;
    QTest::newRow("C narrow 7") << 2 << 7 << true << 0 << 0 << 0;
    // 19 is one advance of this class, so the value still falls on the cells of the 8s, but one
    // cell further right.
    QTest::newRow("B 2 one cell wider") << 1 << 2 << true << 0 << 19 << 0;
    // 5 is no whole advance, so the value lies across the 8s instead of exactly on them.
    QTest::newRow("B 2 a part cell wider") << 1 << 2 << true << 0 << 5 << 0;
    // A changed height leaves spare lines under the figures, or cuts them off at the bottom in the
    // next row.
    QTest::newRow("A 0 taller") << 0 << 0 << true << 0 << 0 << 4;
    QTest::newRow("A 0 shorter") << 0 << 0 << true << 0 << 0 << -3;
}

void TestDegitFace::rowIsTheSameAfterOtherLooks()
{
    // Each row is drawn after rows in every other face, size, weight and colour scheme, and
    // must be what painting its strokes gives: nothing drawn for another look shows.
    QFETCH(int, face);
    QFETCH(int, sizeClass);
    QFETCH(bool, bold);
    QFETCH(int, charExtra);
    QFETCH(int, widthChange);
    QFETCH(int, heightChange);
    const DegitFace::Look look{DegitFace::Face(face), sizeClass, bold, charExtra};
    // Together the texts use all ten digits, the minus and a blank. Three of them leave the first
    // cell unlit, and "6789" fills the row.
    const QString texts[] = {QStringLiteral("-12"), QStringLiteral("8 0"), QStringLiteral("345"),
                             QStringLiteral("6789")};
    // Each later scheme differs from the first in exactly one colour: lit, then unlit, then
    // background. A drawing reused without regard to one of the three would show up.
    const QColor schemes[][3] = {{QColor(0x808080), QColor(0x969696), QColor(0xF8D272)},
                                 {QColor(0x808080), QColor(0x969696), QColor(0x0000FF)},
                                 {QColor(0x808080), QColor(0x202020), QColor(0xF8D272)},
                                 {QColor(0x00FF00), QColor(0x969696), QColor(0xF8D272)}};
    const QSize size(4 * (DegitFace::advance(sizeClass) + charExtra) + widthChange,
                     DegitFace::cellHeight(sizeClass) + heightChange);
    for (const auto &scheme : schemes) {
        for (const QString &text : texts) {
            for (int otherFace = 0; otherFace < 3; ++otherFace) {
                for (int otherSize = 0; otherSize < 8; ++otherSize) {
                    // The opposite weight is drawn in all four schemes, with the same charExtra as
                    // the row under test.
                    const DegitFace::Look other{DegitFace::Face(otherFace), otherSize, !bold,
                                                charExtra};
                    QImage elsewhere(4 * DegitFace::advance(otherSize),
                                     DegitFace::cellHeight(otherSize), QImage::Format_RGB32);
                    for (const auto &otherScheme : schemes)
                        DegitFace::drawDegit(elsewhere, other, text, 4, otherScheme[0],
                                             otherScheme[1], otherScheme[2]);
                    // The same weight and scheme as the row under test, with charExtra left at its
                    // default. When the loops reach the tested face and size, the two looks can
                    // differ in nothing but charExtra, and the surface may differ in size.
                    DegitFace::drawDegit(elsewhere, DegitFace::Look{other.face, otherSize, bold},
                                         text, 4, scheme[0], scheme[1], scheme[2]);
                }
            }
            QImage row(size, QImage::Format_RGB32);
            DegitFace::drawDegit(row, look, text, 4, scheme[0], scheme[1], scheme[2]);
            // Compares every pixel with no tolerance, after 3 * 8 * 5 = 120 other rows have been
            // drawn for this text and scheme.
            QCOMPARE(row, paintedRow(size, look, text, 4, scheme[0], scheme[1], scheme[2]));
        }
    }
}

#include "tst_degitface.moc"
