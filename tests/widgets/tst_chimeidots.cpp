/*
 * Checks text that is drawn as a matrix of dots on a strip and scrolled across it. ChimeiSample
 * renders a character into a small image, sampleDots turns its exactly black pixels into a
 * DotMatrix, and paintDots draws that matrix as coloured squares. Table-driven tests pin the
 * functions that work out the strip's layout, the character codes and the faces. The ChimeiScroll
 * tests pass time in by hand through advance, one step per millisecond, so they need no timer or
 * event loop. The tests that look up or draw fonts rely on the substitutes that initTestCase
 * installs first.
 */
#include "base/ApiLib.h"
#include "widgets/ChimeiDots.h"
#include "widgets/ChimeiSample.h"
#include "widgets/ChimeiScroll.h"

#include <QFontInfo>
#include <QtTest>

using namespace ChimeiDots;

// QTest carries table values in QVariant, so Face must be a known metatype before nameFaces_data
// can use it as a column. The macro has to stand outside any namespace, hence the full name.
Q_DECLARE_METATYPE(ChimeiDots::Face)

namespace {

// Goes from text to dots in one call with a fresh ChimeiSample, so no setting leaks from one
// comparison to the next. The setters come before render because the picture is taken from its
// result.
DotMatrix dotsOf(Face face, const QString &text, int pixelSize = SamplePixelSize, int top = 0,
                 bool bold = false)
{
    ChimeiSample sample;
    sample.setFace(face);
    sample.setPixelSize(pixelSize);
    sample.setTextTop(top);
    sample.setBold(bold);
    return sampleDots(sample.render(text));
}

// Builds the expected matrix for a glyph drawn lower. Rows pushed past the bottom are dropped, as
// a drawn glyph would be cut there. rows must not be negative, or y + rows would give an index
// below zero.
DotMatrix shiftedDown(const DotMatrix &dots, int rows)
{
    DotMatrix out;
    for (int y = 0; y + rows < SampleSize; ++y)
        for (int x = 0; x < SampleSize; ++x)
            if (dotAt(dots, x, y))
                out.set(std::size_t((y + rows) * SampleSize + x));
    return out;
}

} // namespace

// Qt Test runs the private slots in the order declared, with initTestCase before the others. A
// slot named like a test plus _data fills the table for that test, which then runs once per row,
// so the two names must be changed together.
class TestChimeiDots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void windowsFacesAreInstalledFaces_data();
    void windowsFacesAreInstalledFaces();

    void layout_data();
    void layout();
    void pieces_data();
    void pieces();
    void horizontalForms_data();
    void horizontalForms();
    void codes_data();
    void codes();
    void nameFaces_data();
    void nameFaces();
    void prefixFaces_data();
    void prefixFaces();

    void exactBlackOnly();
    void dotsArePitchedSquares();
    void dotsOutsideTheStripAreCut();
    void sampleIsPlainBlackAndWhite();
    void facesAndWeightsDiffer();
    void textTopMovesTheGlyphDown();

    void steps_data();
    void steps();
    void stepsDoNotDependOnHowTimeIsCut();
    void wrapsOnlyWhenTheStripHasLeft();
    void waitBeforeEachFurtherPass_data();
    void waitBeforeEachFurtherPass();
    void speedIsReadAtEveryStep();
    void negativeSpeedMovesRight();
    void stopPutsTheStripAtZero();
    void lookAhead();
};

void TestChimeiDots::initTestCase()
{
    // The later tests ask for faces by their Windows names. Without the substitutes Qt would pick
    // some fallback font, and the comparisons of glyph shapes would depend on the machine.
    ApiLib::InstallFontSubstitutes();
}

void TestChimeiDots::windowsFacesAreInstalledFaces_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("installed");
    QTest::newRow("gothic") << QStringLiteral("ＭＳ ゴシック") << QStringLiteral("IPAGothic");
    QTest::newRow("mincho") << QStringLiteral("ＭＳ 明朝") << QStringLiteral("IPAMincho");
    QTest::newRow("proportional gothic")
        << QStringLiteral("ＭＳ Ｐゴシック") << QStringLiteral("IPAPGothic");
    QTest::newRow("installed name")
        << QStringLiteral("DejaVu Sans") << QStringLiteral("DejaVu Sans");
    // A name with no substitute must come back unchanged rather than empty or replaced by a guess.
    QTest::newRow("unknown Windows name")
        << QStringLiteral("ＭＳ ＵＩゴシック") << QStringLiteral("ＭＳ ＵＩゴシック");
}

void TestChimeiDots::windowsFacesAreInstalledFaces()
{
    QFETCH(QString, name);
    QFETCH(QString, installed);
    // Checks the name mapping alone. QFontInfo below then reports the family Qt really matched,
    // which also fails when the mapping is right but the font is not installed. Rows whose name
    // maps to itself skip that second check.
    QCOMPARE(ApiLib::InstalledFamily(name), installed);
    // The font made for a layout is the face it names, found without Qt's fallback search.
    if (name != installed)
        QCOMPARE(QFontInfo(ApiLib::DesignFont(name, 12)).family(), installed);
}

// A character cell is 54 pixels, and the prefix takes two cells, 108 pixels, ahead of the text.
// The rows sit on both sides of each point where the layout changes: spread out, packed, widened,
// and starting outside the viewport.
void TestChimeiDots::layout_data()
{
    QTest::addColumn<int>("chars");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<int>("x0");
    QTest::addColumn<int>("pitch");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("left");
    QTest::addColumn<bool>("scrolls");
    QTest::addColumn<int>("viewport");
    const bool P = true;
    const bool N = false;
    // With no characters there is nothing to space, so x0 and pitch are 0, the strip keeps the
    // viewport's width, and the prefix makes no difference.
    QTest::newRow("0") << 0 << N << 0 << 0 << 432 << 0 << false << 432;
    QTest::newRow("0 prefix") << 0 << P << 0 << 0 << 432 << 0 << false << 432;
    QTest::newRow("6") << 6 << N << 21 << 66 << 432 << 0 << false << 432;
    // The prefix and six packed characters fill the viewport exactly: 108 + 6 * 54 = 432. One more
    // character no longer fits.
    QTest::newRow("6 prefix") << 6 << P << 108 << 54 << 432 << 0 << false << 432;
    // Fewer than eight characters are spread wider than a cell. Here the last one starts at 18 + 6
    // * 57 = 360 and ends at 414, which leaves 18 pixels on the right as on the left.
    QTest::newRow("7") << 7 << N << 18 << 57 << 432 << 0 << false << 432;
    // 108 + 7 * 54 = 486 is wider than the viewport, so the strip scrolls, yet it starts at 0 and
    // not at the right edge. The eight-character prefix row does the same; from nine characters on
    // the start is 432.
    QTest::newRow("7 prefix widens and scrolls") << 7 << P << 108 << 54 << 486 << 0 << true << 432;
    QTest::newRow("8 fills the strip") << 8 << N << 0 << 54 << 432 << 0 << false << 432;
    QTest::newRow("8 prefix") << 8 << P << 108 << 54 << 540 << 0 << true << 432;
    QTest::newRow("9 starts outside") << 9 << N << 0 << 54 << 486 << 432 << true << 432;
    QTest::newRow("9 prefix") << 9 << P << 108 << 54 << 594 << 432 << true << 432;
    QTest::newRow("20") << 20 << N << 0 << 54 << 1080 << 432 << true << 432;
    QTest::newRow("20 prefix") << 20 << P << 108 << 54 << 1188 << 432 << true << 432;
    // A strip widened with a board of ten cells a row: 684 pixels, twelve characters.
    QTest::newRow("wide 0") << 0 << N << 0 << 0 << 684 << 0 << false << 684;
    QTest::newRow("wide 1 in the middle") << 1 << N << 314 << 0 << 684 << 0 << false << 684;
    // The 432-pixel layout is centred in the wider viewport: (684 - 432) / 2 = 126 is added to the
    // narrow x0 of 18, while the pitch stays 57.
    QTest::newRow("wide 7 as the unit's") << 7 << N << 144 << 57 << 684 << 0 << false << 684;
    QTest::newRow("wide 8 centred") << 8 << N << 126 << 54 << 684 << 0 << false << 684;
    QTest::newRow("wide 12 stays") << 12 << N << 18 << 54 << 684 << 0 << false << 684;
    QTest::newRow("wide 13 starts outside") << 13 << N << 0 << 54 << 702 << 684 << true << 684;
    QTest::newRow("wide 6 prefix") << 6 << P << 234 << 54 << 684 << 0 << false << 684;
    // Prefix and text are centred together. Nine cells take 486 pixels, so the margin is (684 -
    // 486) / 2 = 99, and the text begins after the prefix at 99 + 108 = 207.
    QTest::newRow("wide 7 prefix stays") << 7 << P << 207 << 54 << 684 << 0 << false << 684;
    QTest::newRow("wide 10 prefix stays") << 10 << P << 126 << 54 << 684 << 0 << false << 684;
    // 108 + 11 * 54 = 702 exceeds 684. Unlike the narrow strip with seven or eight characters and
    // a prefix, this one starts outside at once.
    QTest::newRow("wide 11 prefix scrolls") << 11 << P << 108 << 54 << 702 << 684 << true << 684;
}

void TestChimeiDots::layout()
{
    QFETCH(int, chars);
    QFETCH(bool, prefix);
    QFETCH(int, viewport);
    const StripLayout l = layoutFor(chars, prefix, viewport);
    QTEST(l.x0, "x0");
    QTEST(l.pitch, "pitch");
    QTEST(l.stripWidth, "width");
    QTEST(l.left, "left");
    QTEST(l.scrolls, "scrolls");
}

// The count follows bytes, not characters: a two-byte character gives 2. The prefix adds 4, so 7
// bytes give 11, but it adds nothing to a single byte.
void TestChimeiDots::pieces_data()
{
    QTest::addColumn<int>("bytes");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<int>("pieces");
    QTest::newRow("one byte, prefix adds nothing") << 1 << true << 1;
    QTest::newRow("one character") << 2 << false << 2;
    QTest::newRow("one character with prefix") << 2 << true << 6;
    QTest::newRow("odd count with prefix") << 7 << true << 11;
}

void TestChimeiDots::pieces()
{
    QFETCH(int, bytes);
    QFETCH(bool, prefix);
    QTEST(pieceCount(bytes, prefix), "pieces");
}

// The replacement applies only when the whole text is one listed full-width character. A longer
// text keeps its characters even if each of them has a horizontal form.
void TestChimeiDots::horizontalForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("丨") << QStringLiteral("丨") << QStringLiteral("ー");
    QTest::newRow("｜") << QStringLiteral("｜") << QStringLiteral("－");
    QTest::newRow("↓") << QStringLiteral("↓") << QStringLiteral("→");
    QTest::newRow("↑") << QStringLiteral("↑") << QStringLiteral("←");
    QTest::newRow("not within a longer text") << QStringLiteral("↓↓") << QStringLiteral("↓↓");
    QTest::newRow("others unchanged") << QStringLiteral("駅") << QStringLiteral("駅");
    QTest::newRow("half-width bar unchanged") << QStringLiteral("|") << QStringLiteral("|");
}

void TestChimeiDots::horizontalForms()
{
    QFETCH(QString, text);
    QTEST(horizontalForm(text), "shown");
}

// The code is that of the first character in Shift-JIS, with the lead byte in the high half: 0x89
// and 0x77 give 0x8977. Single-byte characters keep their plain value, and empty text gives 0.
void TestChimeiDots::codes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("code");
    QTest::newRow("kanji") << QStringLiteral("駅") << 0x8977u;
    QTest::newRow("first character only") << QStringLiteral("次は") << 0x8E9Fu;
    QTest::newRow("ASCII") << QStringLiteral("A") << 0x41u;
    QTest::newRow("half-width kana") << QStringLiteral("ｱ") << 0xB1u;
    QTest::newRow("a byte then a broken one") << (QStringLiteral("A") + QChar(0xFFFD)) << 0x41u;
    QTest::newRow("empty") << QString() << 0u;
}

void TestChimeiDots::codes()
{
    QFETCH(QString, text);
    // The cast makes the result the same type as the code column, which QTEST needs to compare
    // them.
    QTEST(uint(sjisCode(text)), "code");
}

// The codes are chosen in pairs around each limit, such as 0x889E and 0x889F, so that a comparison
// off by one fails. Modes 0, 5 and -1 give Gothic for the codes tried, so a mode outside 1 to 4
// falls back to it.
void TestChimeiDots::nameFaces_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<uint>("code");
    QTest::addColumn<Face>("face");
    const Face G = Face::Gothic;
    const Face M = Face::Mincho;
    const uint ascii = 0x41, halfKana = 0xB1, kana = 0x82A6 /* え */, kanji = 0x8977 /* 駅 */;
    const uint fullA = 0x8260 /* Ａ */;
    for (int mode : {0, 5, -1})
        for (uint k : {ascii, kana, kanji})
            QTest::addRow("mode %d k %04x", mode, k) << mode << k << G;
    for (uint k : {ascii, kana, kanji})
        QTest::addRow("mode 1 k %04x", k) << 1 << k << M;
    // Mode 2: Gothic for single bytes and kanji, Mincho for what lies between.
    const QList<QPair<uint, Face>> mode2 = {{ascii, G},  {halfKana, G}, {0x7FFF, G},
                                            {0x8000, M}, {kana, M},     {fullA, M},
                                            {0x889E, M}, {0x889F, G},   {kanji, G}};
    for (const auto &[k, face] : mode2) {
        QTest::addRow("mode 2 k %04x", k) << 2 << k << face;
        // Mode 3 is the exact reverse of mode 2, so its expected face is derived from the same
        // table. A change to a mode2 entry therefore alters both rows.
        QTest::addRow("mode 3 k %04x", k) << 3 << k << (face == G ? M : G);
    }
    // Mode 4: Gothic only for "０" to "ｚ".
    const QList<QPair<uint, Face>> mode4 = {{0x824E, M}, {0x824F, G}, {fullA, G}, {0x829A, G},
                                            {0x829B, M}, {ascii, M},  {kanji, M}, {kana, M}};
    for (const auto &[k, face] : mode4)
        QTest::addRow("mode 4 k %04x", k) << 4 << k << face;
}

void TestChimeiDots::nameFaces()
{
    QFETCH(int, mode);
    QFETCH(uint, code);
    QTEST(faceFor(qint16(mode), code), "face");
}

// The two prefix characters have their faces chosen separately. An unlisted mode falls back to
// Gothic for names, but here modes 4 and -1 return no face, which means the current one is kept.
void TestChimeiDots::prefixFaces_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("tsugi"); // 0 Gothic, 1 Mincho, -1 kept
    QTest::addColumn<int>("wa");
    QTest::newRow("0 both Gothic") << 0 << 0 << 0;
    QTest::newRow("1 は Mincho") << 1 << 0 << 1;
    QTest::newRow("2 both Mincho") << 2 << 1 << 1;
    QTest::newRow("3 次 Mincho") << 3 << 1 << 0;
    QTest::newRow("4 keeps") << 4 << -1 << -1;
    QTest::newRow("-1 keeps") << -1 << -1 << -1;
}

void TestChimeiDots::prefixFaces()
{
    QFETCH(int, mode);
    QFETCH(int, tsugi);
    QFETCH(int, wa);
    // Flattens the optional face into the table's numbers, so that an empty result can be compared
    // like the others and shows as -1 in a failure message.
    const auto code = [](std::optional<Face> f) { return f ? (*f == Face::Mincho ? 1 : 0) : -1; };
    QCOMPARE(code(tsugiFace(qint16(mode))), tsugi);
    QCOMPARE(code(waFace(qint16(mode))), wa);
}

void TestChimeiDots::exactBlackOnly()
{
    QImage sample(20, 20, QImage::Format_RGB32);
    sample.fill(Qt::white);
    sample.setPixel(0, 0, qRgb(0, 0, 0));
    sample.setPixel(17, 17, qRgb(0, 0, 0));
    sample.setPixel(5, 5, qRgb(1, 0, 0)); // grey from smoothing
    sample.setPixel(6, 6, qRgb(0, 0, 1));
    sample.setPixel(18, 3, qRgb(0, 0, 0)); // outside the 18 x 18 sample
    sample.setPixel(3, 18, qRgb(0, 0, 0));
    const DotMatrix dots = sampleDots(sample);
    QCOMPARE(int(dots.count()), 2);
    QVERIFY(dotAt(dots, 0, 0));
    QVERIFY(dotAt(dots, 17, 17));

    // A smaller picture has no dots beyond its edge.
    QImage small(4, 4, QImage::Format_Grayscale8);
    small.fill(0);
    // The 4 x 4 picture is all black, so 16 dots shows that each of its pixels is read and nothing
    // past its edge is counted. The null image that follows must give an empty matrix.
    QCOMPARE(int(sampleDots(small).count()), 16);
    QCOMPARE(int(sampleDots(QImage()).count()), 0);
}

// Dots stand 3 pixels apart and are 2 pixels square, leaving a gap of one. With the origin at (10,
// 1), the dot in column 2, row 1 has its corner at (10 + 2 * 3, 1 + 1 * 3) = (16, 4).
void TestChimeiDots::dotsArePitchedSquares()
{
    DotMatrix dots;
    dots.set(0);                  // column 0, row 0
    dots.set(1 * SampleSize + 2); // column 2, row 1
    QImage strip(60, 10, QImage::Format_RGB32);
    strip.fill(Qt::black);
    const QRgb red = qRgb(255, 0, 0);
    paintDots(strip, 10, 1, dots, red);
    QImage expected(60, 10, QImage::Format_RGB32);
    expected.fill(Qt::black);
    for (const QPoint corner : {QPoint(10, 1), QPoint(16, 4)})
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                expected.setPixel(corner + QPoint(dx, dy), red);
    // Comparing whole images also catches stray pixels in the gaps or outside the two squares.
    QCOMPARE(strip, expected);
}

void TestChimeiDots::dotsOutsideTheStripAreCut()
{
    DotMatrix all;
    all.set();
    QImage strip(54, 54, QImage::Format_RGB32);
    strip.fill(Qt::black);
    // Dot row 0 covers y = 53 and 54, and only 53 is inside. Column 0 covers x = -1 and 0, so one
    // pixel of it remains; the other 17 columns keep two each, which makes 35 lit pixels.
    paintDots(strip, -1, 53, all, qRgb(0, 255, 0));
    // Only the top row of the squares of dot row 0 is inside, and of dot column 0 only
    // its right half, at x = 0.
    int lit = 0;
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 54; ++x)
            lit += strip.pixel(x, y) == qRgb(0, 255, 0);
    QCOMPARE(lit, 1 + 17 * 2);
    QCOMPARE(strip.pixel(0, 53), qRgb(0, 255, 0));
    QCOMPARE(strip.pixel(1, 53), qRgb(0, 0, 0));
    QCOMPARE(strip.pixel(2, 53), qRgb(0, 255, 0));
    // Far outside, even where the corner arithmetic would overflow 32 bits.
    paintDots(strip, std::numeric_limits<qint32>::max(), 0, all, qRgb(0, 0, 255));
    // The opposite extreme checks the left side. Blue is used for both calls so that a single
    // stray pixel stands out from the green dots already there.
    paintDots(strip, std::numeric_limits<qint32>::min(), 0, all, qRgb(0, 0, 255));
    for (int y = 0; y < 54; ++y)
        for (int x = 0; x < 54; ++x)
            QVERIFY(strip.pixel(x, y) != qRgb(0, 0, 255));
}

void TestChimeiDots::sampleIsPlainBlackAndWhite()
{
    for (const Face face : {Face::Gothic, Face::Mincho}) {
        for (const bool bold : {false, true}) {
            ChimeiSample sample;
            sample.setFace(face);
            sample.setBold(bold);
            const QImage &image = sample.render(QStringLiteral("駅"));
            QCOMPARE(image.size(), QSize(SampleSize, SampleSize));
            int black = 0;
            for (int y = 0; y < SampleSize; ++y) {
                for (int x = 0; x < SampleSize; ++x) {
                    // The mask drops the alpha byte, which may be set or not depending on the
                    // image format, so only the colour is judged.
                    const QRgb c = image.pixel(x, y) & 0xFFFFFF;
                    QVERIFY2(c == 0 || c == 0xFFFFFF, "smoothed pixel in the sample");
                    black += c == 0;
                }
            }
            // A full-width kanji covers a good part of its cell.
            QVERIFY(black > 60);
        }
    }
    // The same sample is used twice on purpose: after a kanji, rendering empty text must leave no
    // dots of the earlier glyph.
    ChimeiSample sample;
    sample.render(QStringLiteral("駅"));
    QCOMPARE(int(sampleDots(sample.render(QString())).count()), 0);
}

void TestChimeiDots::facesAndWeightsDiffer()
{
    // Without both Japanese faces and a working bold the settings would not show.
    const QString ch = QStringLiteral("駅");
    const DotMatrix gothic = dotsOf(Face::Gothic, ch);
    const DotMatrix mincho = dotsOf(Face::Mincho, ch);
    QVERIFY(gothic != mincho);
    // Bold is judged by the number of dots, which must grow in both faces; a missing bold would
    // give equal counts. The smaller size must likewise give fewer dots than the full one.
    QVERIFY(dotsOf(Face::Gothic, ch, SamplePixelSize, 0, true).count() > gothic.count());
    QVERIFY(dotsOf(Face::Mincho, ch, SamplePixelSize, 0, true).count() > mincho.count());
    QVERIFY(dotsOf(Face::Gothic, ch, SmallWaPixelSize).count() < gothic.count());
}

void TestChimeiDots::textTopMovesTheGlyphDown()
{
    const QString wa = QStringLiteral("は");
    const DotMatrix atTop = dotsOf(Face::Gothic, wa, SmallWaPixelSize, 0);
    // Moving the text top must shift the same dots without reshaping the glyph. The literal 4 pins
    // the distance, so changing SmallWaTop means changing this line as well.
    QCOMPARE(dotsOf(Face::Gothic, wa, SmallWaPixelSize, SmallWaTop), shiftedDown(atTop, 4));
}

// At speed 200 both parts are 1, so ten steps give 432 - 10 - 9 = 413. At 199 the rounded part is
// 0 and only the exact 0.995 counts, from the second step on.
void TestChimeiDots::steps_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("ms");
    QTest::addColumn<double>("left");
    // Each step moves by speed / 200 rounded towards zero, then by speed / 200 once more,
    // which shows from the next step on: after k steps 432 - k * whole - (k - 1) * exact.
    QTest::newRow("default 5, first step") << 5 << 1 << 432.0;
    QTest::newRow("default 5, 40 steps") << 5 << 40 << 432 - 39 * 0.025;
    QTest::newRow("default 5, 42 steps: past a whole pixel") << 5 << 42 << 432 - 41 * 0.025;
    QTest::newRow("199 has no whole part") << 199 << 3 << 432 - 2 * 0.995;
    QTest::newRow("200, first step") << 200 << 1 << 431.0;
    QTest::newRow("200, 10 steps") << 200 << 10 << 413.0;
    QTest::newRow("201") << 201 << 10 << 432 - 10 - 9 * 1.005;
    QTest::newRow("2000: 20 pixels a step") << 2000 << 3 << 382.0;
    QTest::newRow("no time") << 200 << 0 << 432.0;
}

void TestChimeiDots::steps()
{
    QFETCH(int, speed);
    QFETCH(int, ms);
    QFETCH(double, left);
    ChimeiScroll scroll;
    // A strip 2000 pixels wide cannot leave the viewport in these rows, which move it by 50 pixels
    // at most, so no wrap disturbs the expected positions.
    scroll.start(2000);
    QCOMPARE(scroll.left(), 432.0);
    scroll.advance(ms, qint16(speed), 1500);
    QVERIFY2(qAbs(scroll.left() - left) < 1e-9, qPrintable(QString::number(scroll.left())));
    // The pixel position is rounded down, not to the nearest: 40 steps at speed 5 leave 431.025
    // and show 431, while 42 steps leave 430.975 and show 430.
    QCOMPARE(scroll.pixelX(), int(std::floor(left)));
}

// The chunks add up to the same 5000 ms as the single call. At speed 200 the strip wraps several
// times and some chunks end inside a wait, so time left over from a wait must carry into movement
// and back. Keep the sum at 5000 when changing the list.
void TestChimeiDots::stepsDoNotDependOnHowTimeIsCut()
{
    for (const int speed : {5, 200, 1234}) {
        ChimeiScroll once;
        ChimeiScroll piecewise;
        once.start(486);
        piecewise.start(486);
        once.advance(5000, qint16(speed), 700);
        for (const int chunk : {1, 16, 17, 3, 600, 1000, 2000, 1, 1, 1, 1360})
            piecewise.advance(chunk, qint16(speed), 700);
        QCOMPARE(piecewise.left(), once.left());
        QCOMPARE(piecewise.isPausing(), once.isPausing());
        QCOMPARE(piecewise.pauseRemaining(), once.pauseRemaining());
        QCOMPARE(piecewise.passCount(), once.passCount());
    }
}

void TestChimeiDots::wrapsOnlyWhenTheStripHasLeft()
{
    // 2000 moves 20 pixels a step: after k steps the edge is at 442 - 20k. At 46 steps it
    // is at -478 and 8 pixels of the 486-wide strip still show; the 47th would reach -498,
    // past -486, so the strip goes back to the right edge instead.
    ChimeiScroll scroll;
    scroll.start(486);
    scroll.advance(45, 2000, 1500);
    QCOMPARE(scroll.pixelX(), 442 - 20 * 45);
    QVERIFY(!scroll.isPausing());
    // The wrap happens within the 46th step, because the step after it would take the strip out of
    // view. The full wait is still ahead at that point, and the pass count rises at the wrap, not
    // when movement resumes.
    scroll.advance(1, 2000, 1500);
    QCOMPARE(scroll.pixelX(), 432);
    QVERIFY(scroll.isPausing());
    QCOMPARE(scroll.pauseRemaining(), 1500);
    QCOMPARE(scroll.passCount(), 2);
    // An edge that would land exactly on minus the width counts as gone: a 478-wide
    // strip wraps a step earlier.
    ChimeiScroll exact;
    exact.start(478);
    exact.advance(44, 2000, 1500);
    QCOMPARE(exact.pixelX(), 442 - 20 * 44);
    exact.advance(1, 2000, 1500);
    QCOMPARE(exact.pixelX(), 432);
}

void TestChimeiDots::waitBeforeEachFurtherPass_data()
{
    QTest::addColumn<int>("wait");
    QTest::addColumn<int>("effective");
    QTest::newRow("1500") << 1500 << 1500;
    QTest::newRow("none") << 0 << 0;
    QTest::newRow("negative counts as none") << -5 << 0;
}

void TestChimeiDots::waitBeforeEachFurtherPass()
{
    QFETCH(int, wait);
    QFETCH(int, effective);
    // Speed 200 moves 2 a step: 433 - 2k, so the 486-wide strip is gone after 459 steps.
    ChimeiScroll scroll;
    scroll.start(486);
    scroll.advance(458, 200, wait);
    QCOMPARE(scroll.pixelX(), -483);
    QCOMPARE(scroll.passCount(), 1);
    scroll.advance(1, 200, wait);
    QCOMPARE(scroll.pixelX(), 432);
    QCOMPARE(scroll.passCount(), 2);
    QCOMPARE(scroll.pauseRemaining(), effective);
    // The strip waits at the right edge, then moves; the wrap took the exact part of its
    // step too, so the second pass begins one step further on than the first.
    scroll.advance(effective, 200, wait);
    // Using up the wait exactly ends the pause but moves nothing; the first movement needs one
    // more step.
    QCOMPARE(scroll.pixelX(), 432);
    QVERIFY(!scroll.isPausing());
    scroll.advance(1, 200, wait);
    QCOMPARE(scroll.pixelX(), 430);
    // The second pass stands at 432 - 2k after k steps, so it lasts 458 steps instead of 459. One
    // step has been made above; 456 more stay within the pass, and the next one wraps.
    scroll.advance(456, 200, wait);
    QCOMPARE(scroll.passCount(), 2);
    scroll.advance(1, 200, wait);
    QCOMPARE(scroll.passCount(), 3);
}

void TestChimeiDots::speedIsReadAtEveryStep()
{
    ChimeiScroll scroll;
    scroll.start(2000);
    scroll.advance(10, 200, 0);
    QCOMPARE(scroll.left(), 413.0);
    // The exact part of the last 200 step is already taken; from here on 400 moves 4.
    scroll.advance(1, 400, 0);
    // 413 loses the 1 still owed from speed 200 and the whole part 2 of speed 400, giving 410. The
    // exact 2 of speed 400 is then owed in turn and is taken even though the next speed is 0.
    QCOMPARE(scroll.left(), 410.0);
    scroll.advance(1, 0, 0);
    QCOMPARE(scroll.left(), 408.0);
    scroll.advance(100, 0, 0);
    QCOMPARE(scroll.left(), 408.0);
}

void TestChimeiDots::negativeSpeedMovesRight()
{
    ChimeiScroll scroll;
    scroll.start(486);
    scroll.advance(10, -200, 0);
    QCOMPARE(scroll.left(), 432.0 + 10 + 9);
    // About 327 pixels a step over ten million steps goes past 3 * 10^9, beyond the range of int.
    // left keeps the true value as a double, while pixelX must stop at the largest int. Moving
    // right never counts as leaving, so the pass count stays 1.
    scroll.advance(10'000'000, std::numeric_limits<qint16>::min(), 0);
    QVERIFY(scroll.left() > 1e9);
    QCOMPARE(scroll.pixelX(), std::numeric_limits<int>::max());
    QCOMPARE(scroll.passCount(), 1);
}

void TestChimeiDots::stopPutsTheStripAtZero()
{
    ChimeiScroll scroll;
    scroll.start(486);
    // 459 steps bring the strip to its first wrap, so stop is tried in the middle of a wait. It
    // must clear the wait too, and later calls to advance must have no effect until start.
    scroll.advance(459, 200, 1500);
    QVERIFY(scroll.isPausing());
    scroll.stop();
    QVERIFY(!scroll.isRunning());
    QVERIFY(!scroll.isPausing());
    QCOMPARE(scroll.pixelX(), 0);
    scroll.advance(100, 200, 1500);
    QCOMPARE(scroll.pixelX(), 0);
}

void TestChimeiDots::lookAhead()
{
    ChimeiScroll scroll;
    QCOMPARE(scroll.msUntilChange(200, 0, 1000), -1); // not running
    scroll.start(486);
    // Asking does not move the strip: the calls here follow one another without advance and still
    // answer from the starting position. -1 means that no change is coming.
    QCOMPARE(scroll.msUntilChange(200, 0, 1000), 1);
    // The first step at 5 moves nothing; the second leaves pixel 432.
    QCOMPARE(scroll.msUntilChange(5, 0, 1000), 2);
    QCOMPARE(scroll.msUntilChange(0, 0, 1000), -1);
    scroll.advance(459, 200, 1500);
    // During a wait the answer is the time left of it, 1500, even though the last argument is only
    // 1000.
    QCOMPARE(scroll.msUntilChange(200, 1500, 1000), 1500);
}

// Creates the application object before the tests run, which drawing text with fonts needs. The
// moc include below is required because the Q_OBJECT class is declared in this source file and not
// in a header.
QTEST_MAIN(TestChimeiDots)
#include "tst_chimeidots.moc"
