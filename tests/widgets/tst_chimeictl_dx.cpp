/*
 * Checks the strip widget ChimeiCtl_DX by its strip picture, its position and its grabbed
 * viewport. SetChimei lays a name out and draws it, or blanks the strip; a name too wide for the
 * viewport scrolls, and most tests move time on by hand with advanceScroll instead of waiting.
 * Expected dots come from ChimeiSample or from a second strip, not from stored pictures, so the
 * tests pin down place, face, weight and colour while glyph shapes may vary with the fonts.
 * Colours are set before the name, since a later foreground colour leaves drawn dots as they are.
 */
#include "base/ApiLib.h"
#include "widgets/ChimeiCtl_DX.h"
#include "widgets/ChimeiDots.h"
#include "widgets/ChimeiSample.h"
#include "widgets/PropertyBag.h"

#include <QSignalSpy>
#include <QtTest>

using namespace ChimeiDots;

namespace {

// Three different colours, so that background, name dots and prefix dots can be told apart and
// counted. They are OLE colours with blue in the high byte: 0x80C0FF is red 0xFF, green 0xC0 and
// blue 0x80.
constexpr quint32 Back = 0x404040;
constexpr quint32 Fore = 0x80C0FF;
constexpr quint32 Prefix = 0x20FF20;

// Alpha is forced to full, because QImage::pixel gives 0xFF in the top byte for an opaque pixel
// and the tests compare whole values.
QRgb rgb(quint32 ole)
{
    return ApiLib::OleColor(ole).rgb() | 0xFF000000;
}

// A widget as the display window sets it up, with the prefix in a colour of its own.
std::unique_ptr<ChimeiCtl_DX> makeStrip(qint16 tsugiwaMode = 0)
{
    auto strip = std::make_unique<ChimeiCtl_DX>();
    strip->setBackColor(Back);
    strip->setForeColor(Fore);
    strip->setTsugiwaColor(Prefix);
    strip->setTsugiwaMode(tsugiwaMode);
    return strip;
}

// The dots a piece of text should have, made by rendering it and sampling the picture. The
// defaults describe an ordinary name character; the prefix tests pass a size and a top for the
// smaller は.
DotMatrix sampled(Face face, const QString &text, bool bold = false,
                  int pixelSize = SamplePixelSize, int top = 0)
{
    ChimeiSample sample;
    sample.setFace(face);
    sample.setBold(bold);
    sample.setPixelSize(pixelSize);
    sample.setTextTop(top);
    return sampleDots(sample.render(text));
}

// The dots of colour c in the 54 x 54 cell whose top-left is at (x, y) of the strip.
DotMatrix dotsIn(const QImage &strip, int x, int y, quint32 c)
{
    DotMatrix dots;
    for (int ys = 0; ys < SampleSize; ++ys)
        for (int xs = 0; xs < SampleSize; ++xs) {
            // One pixel stands for a dot. A place outside the strip or in another colour counts as
            // dark, so a cell near the edge can be read without a range check by the caller.
            const QPoint p(x + DotPitch * xs, y + DotPitch * ys);
            if (strip.rect().contains(p) && strip.pixel(p) == rgb(c))
                dots.set(std::size_t(ys * SampleSize + xs));
        }
    return dots;
}

// Goes column by column from the left and gives the first that holds the colour at any height, or
// -1 if none does. A negative start is taken as 0.
int firstColumnWith(const QImage &image, QRgb c, int from = 0)
{
    for (int x = std::max(from, 0); x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixel(x, y) == c)
                return x;
    return -1;
}

// Counts pixels, not dots: a drawn dot covers 4 of them, which is why the tests multiply dot
// counts by 4.
int countOf(const QImage &image, QRgb c)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) == c;
    return n;
}

// The number of blank dot columns at a glyph's left, or -1 for a blank glyph. Times DotPitch it is
// the distance from a cell's left edge to the first lit pixel.
int firstDotColumn(const DotMatrix &dots)
{
    for (int x = 0; x < SampleSize; ++x)
        for (int y = 0; y < SampleSize; ++y)
            if (dotAt(dots, x, y))
                return x;
    return -1;
}

QString repeated(const QString &ch, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += ch;
    return s;
}

const QString Block = QStringLiteral("■");
// 13 × 54 = 702 pixels, wider than the usual viewport of 432, so this name scrolls with or without
// the prefix.
const QString LongName = QStringLiteral("市立病院前経由駅前広場行き"); // 13 characters

} // namespace

// A member ending in _data supplies the rows for the test named before that ending. The two edge
// tests and the one for the longest names are defined below QTEST_MAIN, which works because they
// are declared here.
class TestChimeiCtlDx : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void layoutTable_data();
    void layoutTable();
    void wideViewport_data();
    void wideViewport();
    void byteCutting_data();
    void byteCutting();
    void verticalFormsDrawnHorizontal_data();
    void verticalFormsDrawnHorizontal();
    void fontChoice_data();
    void fontChoice();
    void nameBold();
    void prefixGeometry_data();
    void prefixGeometry();
    void prefixFonts_data();
    void prefixFonts();
    void prefixKeepsFaceForOtherModes();
    void prefixWeight_data();
    void prefixWeight();

    void emptyTextBlanks();
    void backColorErasesForeColorIsForLaterDots();
    void shownOneRowUp();
    void scrollFollowsTheStepRule();
    void newNameTakesOverTheScroll();
    void alternatesJapaneseAndEnglish_data();
    void alternatesJapaneseAndEnglish();
    void nextNameEndsTheAlternation();
    void appearanceShowsOnTheViewport_data();
    void appearanceShowsOnTheViewport();
    void noEdgeLighterThanTheStrip_data();
    void noEdgeLighterThanTheStrip();
    void longestNamesShowTheirStart_data();
    void longestNamesShowTheirStart();
    void handlerShowingAnotherNameDuringSpeedChange();
    void zeroSpeedBecomesOne();
    void scrollRunsFromTheTimerAndIdleStripHasNoTimer();

    void settersAndChangeNotices();
    void savedLayout();
    void everyAnnouncedPropertyIsSavedAndRead();
};

// Qt Test runs this once before the other tests, so the fonts are settled before the first glyph
// is drawn or sampled.
void TestChimeiCtlDx::initTestCase()
{
    ApiLib::InstallFontSubstitutes();
}

// Eight cells fill the viewport: 8 × 54 = 432 stands still and 9 × 54 = 486 scrolls. The prefix
// takes two cells, so with it 6 characters end at 108 + 324 = 432 and still stand, while 7 need
// 486 and scroll.
void TestChimeiCtlDx::layoutTable_data()
{
    QTest::addColumn<int>("chars");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("x0");
    QTest::addColumn<int>("pitch");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("scrolls");
    // Indexed by character count less one, then without or with the prefix, then x of the first
    // character and pitch. Short names are spread out: two characters start at 135 with pitch 108,
    // so they cover 135 to 297 and leave 135 pixels on both sides. A lone character has pitch 0,
    // as there is no second one to place.
    const int rows[][2][2] = {
        {{188, 0}, {242, 0}},  {{135, 108}, {188, 108}}, {{81, 108}, {162, 81}},
        {{67, 81}, {135, 72}}, {{27, 81}, {135, 54}},    {{21, 66}, {108, 54}},
        {{18, 57}, {108, 54}}, {{0, 54}, {108, 54}},     {{0, 54}, {108, 54}}};
    for (int c = 1; c <= 9; ++c) {
        QTest::addRow("%d", c) << c << 0 << rows[c - 1][0][0] << rows[c - 1][0][1]
                               << (c >= 8 ? c * 54 : 432) << (c >= 9);
        for (int mode : {1, 2})
            QTest::addRow("%d prefix %d", c, mode)
                << c << mode << rows[c - 1][1][0] << rows[c - 1][1][1]
                << (c >= 7 ? (c + 2) * 54 : 432) << (c >= 7);
    }
}

void TestChimeiCtlDx::layoutTable()
{
    QFETCH(int, chars);
    QFETCH(int, mode);
    QFETCH(int, x0);
    QFETCH(int, pitch);
    QFETCH(int, width);
    QFETCH(bool, scrolls);
    auto strip = makeStrip(qint16(mode));
    strip->SetChimei(repeated(Block, chars));
    const QImage &image = strip->stripImage();
    QCOMPARE(image.width(), width);
    QCOMPARE(image.height(), 56);
    QCOMPARE(strip->isScrolling(), scrolls);
    // A name that fits rests at 0; one that scrolls starts with its left edge at the viewport's
    // right edge.
    QCOMPARE(strip->stripX(), scrolls ? 432 : 0);

    const int inset = DotPitch * firstDotColumn(sampled(Face::Gothic, Block));
    // The searches in the loop below start at the left edge of a character's own cell. No pitch
    // used there is under 54, so the dots of the character before it lie to the left and are not
    // found again.
    const QRgb fore = rgb(Fore);
    QCOMPARE(firstColumnWith(image, fore), x0 + inset);
    // Every character sits in its own cell at its pitch.
    for (int i = 1; i < chars && pitch > 0; ++i)
        QCOMPARE(firstColumnWith(image, fore, x0 + pitch * i), x0 + pitch * i + inset);
    const int drawn = pitch == 0 ? 1 : chars;
    // The exact count rules out stray dots, and also overlapping characters, whose shared dots
    // would be counted once instead of twice.
    QCOMPARE(countOf(image, fore), drawn * 4 * int(sampled(Face::Gothic, Block).count()));
    // The prefix stands in the first two cells in its own colour, or not at all.
    if (mode == 0) {
        QCOMPARE(countOf(image, rgb(Prefix)), 0);
    } else {
        QVERIFY(firstColumnWith(image, rgb(Prefix)) < CellWidth);
        QVERIFY(firstColumnWith(image, rgb(Prefix), CellWidth) < 2 * CellWidth);
    }
}

// 684 pixels hold 12 cells with 36 to spare. A name that fits is centred at pitch 54: 9 characters
// start at (684 - 486) / 2 = 99 and 12 at 18. After the prefix 10 characters are centred in the
// rest, 108 + (576 - 540) / 2 = 126, while 11 make 13 cells, 702 pixels, and scroll.
void TestChimeiCtlDx::wideViewport_data()
{
    QTest::addColumn<int>("chars");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("x0");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("9 stands still") << 9 << 0 << 99 << 684 << false;
    QTest::newRow("12 fills it") << 12 << 0 << 18 << 684 << false;
    QTest::newRow("13 scrolls") << 13 << 0 << 0 << 702 << true;
    QTest::newRow("10 after the prefix") << 10 << 1 << 126 << 684 << false;
    QTest::newRow("11 after the prefix scrolls") << 11 << 1 << 108 << 702 << true;
}

void TestChimeiCtlDx::wideViewport()
{
    // A strip widened with its board (684 pixels) lays names out for its width and scrolls
    // them across all of it.
    QFETCH(int, chars);
    QFETCH(int, mode);
    QFETCH(int, x0);
    QFETCH(int, width);
    QFETCH(bool, scrolls);
    auto strip = makeStrip(qint16(mode));
    strip->SetChimei(repeated(Block, 3));
    strip->setViewportWidth(684);
    QCOMPARE(strip->size(), QSize(684, 56));
    // A new width drops the name shown so far, so a caller has to set the name again to have it
    // laid out for that width.
    QCOMPARE(strip->shownName(), QString());
    strip->SetChimei(repeated(Block, chars));
    const QImage &image = strip->stripImage();
    QCOMPARE(image.width(), width);
    QCOMPARE(strip->isScrolling(), scrolls);
    QCOMPARE(strip->stripX(), scrolls ? 684 : 0);
    const int inset = DotPitch * firstDotColumn(sampled(Face::Gothic, Block));
    QCOMPARE(firstColumnWith(image, rgb(Fore)), x0 + inset);
    if (!scrolls)
        return;
    // The pass ends only when the strip has left the wide viewport: after 684 + width
    // pixels at 2 pixels a millisecond, then it starts again at the right edge.
    strip->setSpeed(200);
    strip->setScrollStartWait(0);
    // For 13 cells this is (684 + 702) / 2 - 2 = 691 ms, which brings the strip to 685 - 2 × 691 =
    // -697, just short of -702. Four more milliseconds take it past the end and back to the right
    // edge.
    strip->advanceScroll((684 + width) / 2 - 2);
    QVERIFY(strip->stripX() < 0 && strip->stripX() > -width);
    strip->advanceScroll(4);
    QVERIFY(strip->stripX() > 600);
}

// The name is cut into pairs of Shift-JIS bytes, not into characters, and half the byte count,
// rounded down, picks the layout. 駅A has 3 bytes and gets the layout of one character, x 188 and
// pitch 0, so both pieces land at 188. 市役A has 5 bytes and the layout of two, 135 with pitch 108,
// and its odd byte follows at 135 + 2 × 108 = 351. A single byte makes no whole cell and goes to
// 0.
void TestChimeiCtlDx::byteCutting_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<int>>("xs");
    QTest::addColumn<QStringList>("pieces");
    const QString broken = QString(QChar(0xFFFD));
    QTest::newRow("one byte only")
        << QStringLiteral("A") << 0 << QList<int>{0} << QStringList{QStringLiteral("A")};
    QTest::newRow("one byte with the prefix stays at 0")
        << QStringLiteral("A") << 2 << QList<int>{0} << QStringList{QStringLiteral("A")};
    QTest::newRow("character and a byte: one cell, both drawn there")
        << QStringLiteral("駅A") << 0 << QList<int>{188, 188}
        << QStringList{QStringLiteral("駅"), QStringLiteral("A")};
    // 駅 is 89 77: a byte in front splits it, and its trail byte reads as "w".
    QTest::newRow("a byte in front shifts the pairs")
        << QStringLiteral("A駅") << 0 << QList<int>{188, 188}
        << QStringList{QStringLiteral("A") + broken, QStringLiteral("w")};
    QTest::newRow("two characters and a byte")
        << QStringLiteral("市役A") << 0 << QList<int>{135, 243, 351}
        << QStringList{QStringLiteral("市"), QStringLiteral("役"), QStringLiteral("A")};
    QTest::newRow("pairs of single bytes are pieces of their own")
        << QStringLiteral("AB駅") << 0 << QList<int>{135, 243}
        << QStringList{QStringLiteral("AB"), QStringLiteral("駅")};
}

// Builds the same strip by hand, one DrawDot54 for a piece, and compares whole pictures, so a
// piece that is missing, misplaced or cut elsewhere shows up.
void TestChimeiCtlDx::byteCutting()
{
    QFETCH(QString, name);
    QFETCH(int, mode);
    QFETCH(QList<int>, xs);
    QFETCH(QStringList, pieces);
    auto strip = makeStrip(qint16(mode));
    strip->SetChimei(name);
    auto expected = makeStrip(qint16(mode));
    // An empty name gives a blank strip of the standing width, on which the pieces can be drawn.
    expected->SetChimei(QString());
    // The prefix comes before the pieces, because a lone byte at x = 0 is drawn in the prefix's
    // own cell and the order decides whose colour stays where dots meet.
    if (mode != 0)
        expected->DrawTsugiwa();
    for (qsizetype i = 0; i < pieces.size(); ++i)
        expected->DrawDot54(xs[i], 0, pieces[i]);
    QCOMPARE(strip->stripImage(), expected->stripImage());
    // Two blank strips would be equal as well, so this makes sure that something was drawn.
    QVERIFY(countOf(strip->stripImage(), rgb(Fore)) > 0);
}

// Forms meant for vertical writing have to appear on this horizontal strip as their horizontal
// counterparts.
void TestChimeiCtlDx::verticalFormsDrawnHorizontal_data()
{
    QTest::addColumn<QString>("vertical");
    QTest::addColumn<QString>("horizontal");
    QTest::newRow("丨") << QStringLiteral("丨") << QStringLiteral("ー");
    QTest::newRow("｜") << QStringLiteral("｜") << QStringLiteral("－");
    QTest::newRow("↓") << QStringLiteral("↓") << QStringLiteral("→");
    QTest::newRow("↑") << QStringLiteral("↑") << QStringLiteral("←");
}

void TestChimeiCtlDx::verticalFormsDrawnHorizontal()
{
    QFETCH(QString, vertical);
    QFETCH(QString, horizontal);
    // In every font mode, so the face is chosen by the horizontal form as well.
    for (const qint16 fontMode : {qint16(0), qint16(2), qint16(3)}) {
        auto a = makeStrip();
        auto b = makeStrip();
        a->setFontMode(fontMode);
        b->setFontMode(fontMode);
        a->SetChimei(QStringLiteral("駅") + vertical + QStringLiteral("前"));
        b->SetChimei(QStringLiteral("駅") + horizontal + QStringLiteral("前"));
        QCOMPARE(a->stripImage(), b->stripImage());
    }
    // If the font drew both forms alike, the comparisons above would prove nothing.
    QVERIFY(sampled(Face::Gothic, vertical) != sampled(Face::Gothic, horizontal));
}

// Modes 0 and 1 use one face throughout, Gothic and Mincho, and the unknown mode 7 acts like 0. In
// mode 2 kanji and ASCII are Gothic, hiragana and full-width letters Mincho; mode 3 reverses this
// for kanji, hiragana and ASCII. In mode 4 full-width letters are Gothic and the other characters
// tried are Mincho.
void TestChimeiCtlDx::fontChoice_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("ch");
    QTest::addColumn<bool>("mincho");
    const QString fullA = QStringLiteral("Ａ"), eki = QStringLiteral("駅"),
                  e = QStringLiteral("え"), ascii = QStringLiteral("A");
    for (const QString &ch : {fullA, eki, e, ascii}) {
        QTest::addRow("0 %s", qPrintable(ch)) << 0 << ch << false;
        QTest::addRow("1 %s", qPrintable(ch)) << 1 << ch << true;
        QTest::addRow("7 %s", qPrintable(ch)) << 7 << ch << false;
    }
    QTest::newRow("2 駅 Gothic") << 2 << eki << false;
    QTest::newRow("2 え Mincho") << 2 << e << true;
    QTest::newRow("2 Ａ Mincho") << 2 << fullA << true;
    QTest::newRow("2 A Gothic") << 2 << ascii << false;
    QTest::newRow("3 駅 Mincho") << 3 << eki << true;
    QTest::newRow("3 え Gothic") << 3 << e << false;
    QTest::newRow("3 A Mincho") << 3 << ascii << true;
    QTest::newRow("4 Ａ Gothic") << 4 << fullA << false;
    QTest::newRow("4 ｚ Gothic") << 4 << QStringLiteral("ｚ") << false;
    QTest::newRow("4 駅 Mincho") << 4 << eki << true;
    QTest::newRow("4 え Mincho") << 4 << e << true;
    QTest::newRow("4 A Mincho") << 4 << ascii << true;
}

void TestChimeiCtlDx::fontChoice()
{
    QFETCH(int, mode);
    QFETCH(QString, ch);
    QFETCH(bool, mincho);
    auto strip = makeStrip();
    strip->setFontMode(qint16(mode));
    // Draws straight into the second cell without setting a name, so the face is tested apart from
    // layout and byte cutting.
    strip->DrawDot54(54, 0, ch);
    const DotMatrix shown = dotsIn(strip->stripImage(), 54, 0, Fore);
    const DotMatrix gothic = sampled(Face::Gothic, ch);
    const DotMatrix minchoDots = sampled(Face::Mincho, ch);
    // A character that looked the same in both faces could not show which one was used.
    QVERIFY(gothic != minchoDots);
    QCOMPARE(shown, mincho ? minchoDots : gothic);
}

// A lone character stands at x = 188. The name is set anew after the weight changes, so that both
// weights go through the whole drawing, and the return to regular shows that bold does not stick.
void TestChimeiCtlDx::nameBold()
{
    auto strip = makeStrip();
    strip->setFontBold(true);
    strip->SetChimei(QStringLiteral("駅"));
    QCOMPARE(dotsIn(strip->stripImage(), 188, 0, Fore),
             sampled(Face::Gothic, QStringLiteral("駅"), true));
    strip->setFontBold(false);
    strip->SetChimei(QStringLiteral("駅"));
    QCOMPARE(dotsIn(strip->stripImage(), 188, 0, Fore),
             sampled(Face::Gothic, QStringLiteral("駅")));
}

// Mode 1 samples は at 16 pixels and sets it 4 lower, which keeps it near the foot of its cell; 次
// is the same in the three rows.
void TestChimeiCtlDx::prefixGeometry_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("waSize");
    QTest::addColumn<int>("waTop");
    QTest::newRow("1: smaller は, 4 lower") << 1 << 16 << 4;
    QTest::newRow("2: same size") << 2 << 19 << 0;
    QTest::newRow("3 read from a layout draws as 2") << 3 << 19 << 0;
}

void TestChimeiCtlDx::prefixGeometry()
{
    QFETCH(int, mode);
    QFETCH(int, waSize);
    QFETCH(int, waTop);
    auto strip = makeStrip();
    // The mode comes from a property bag and not from the setter, because setTsugiwaMode turns 3
    // into 0 while ReadProperties keeps it.
    PropertyBag bag;
    bag.set(QStringLiteral("TsugiwaMode"), mode);
    bag.set(QStringLiteral("TsugiwaColor"), Prefix);
    bag.set(QStringLiteral("BackColor"), Back);
    bag.set(QStringLiteral("ForeColor"), Fore);
    strip->ReadProperties(bag);
    strip->SetChimei(QStringLiteral("駅前"));
    const QImage &image = strip->stripImage();
    QCOMPARE(dotsIn(image, 0, 0, Prefix), sampled(Face::Gothic, QStringLiteral("次")));
    const DotMatrix wa = dotsIn(image, 54, 0, Prefix);
    QCOMPARE(wa, sampled(Face::Gothic, QStringLiteral("は"), false, waSize, waTop));
    // Nothing of the prefix outside its two cells, and the name after it.
    QCOMPARE(countOf(image, rgb(Prefix)),
             4 * int(dotsIn(image, 0, 0, Prefix).count() + wa.count()));
    QCOMPARE(dotsIn(image, 188, 0, Fore), sampled(Face::Gothic, QStringLiteral("駅")));
}

// The two prefix characters need not share a face: mode 1 pairs a Gothic 次 with a Mincho は, and
// mode 3 does the reverse.
void TestChimeiCtlDx::prefixFonts_data()
{
    QTest::addColumn<int>("fontMode");
    QTest::addColumn<bool>("tsugiMincho");
    QTest::addColumn<bool>("waMincho");
    QTest::newRow("0") << 0 << false << false;
    QTest::newRow("1") << 1 << false << true;
    QTest::newRow("2") << 2 << true << true;
    QTest::newRow("3") << 3 << true << false;
}

void TestChimeiCtlDx::prefixFonts()
{
    QFETCH(int, fontMode);
    QFETCH(bool, tsugiMincho);
    QFETCH(bool, waMincho);
    auto strip = makeStrip(2);
    strip->setTsugiwaFontMode(qint16(fontMode));
    // The name's face does not carry over into the prefix.
    strip->setFontMode(tsugiMincho ? 0 : 1);
    // The name is set twice on purpose. The first drawing ends with a name character in the face
    // that 次 must not have, and the second draws the prefix straight after it, which would show a
    // face carried over.
    strip->SetChimei(QStringLiteral("駅"));
    strip->SetChimei(QStringLiteral("駅"));
    const auto face = [](bool mincho) { return mincho ? Face::Mincho : Face::Gothic; };
    QCOMPARE(dotsIn(strip->stripImage(), 0, 0, Prefix),
             sampled(face(tsugiMincho), QStringLiteral("次")));
    QCOMPARE(dotsIn(strip->stripImage(), 54, 0, Prefix),
             sampled(face(waMincho), QStringLiteral("は")));
}

// Mode 9 chooses no face, so the prefix takes the one used last, here the Mincho of 駅. The empty
// name in between wipes the picture but leaves that face in place.
void TestChimeiCtlDx::prefixKeepsFaceForOtherModes()
{
    auto strip = makeStrip(2);
    strip->setTsugiwaFontMode(9);
    strip->setFontMode(1); // the last name character was sampled in Mincho
    strip->SetChimei(QStringLiteral("駅"));
    strip->SetChimei(QString());
    strip->DrawTsugiwa();
    QCOMPARE(dotsIn(strip->stripImage(), 0, 0, Prefix),
             sampled(Face::Mincho, QStringLiteral("次")));
    QCOMPARE(dotsIn(strip->stripImage(), 54, 0, Prefix),
             sampled(Face::Mincho, QStringLiteral("は")));
}

// A prefix is bold by its own setting, or because it is drawn as part of a bold name. The last row
// shows that the second way does not outlast one prefix.
void TestChimeiCtlDx::prefixWeight_data()
{
    QTest::addColumn<bool>("fontBold");
    QTest::addColumn<bool>("tsugiwaBold");
    QTest::addColumn<bool>("drawnAgain"); // the prefix drawn once more on its own
    QTest::addColumn<bool>("bold");
    QTest::newRow("regular") << false << false << false << false;
    QTest::newRow("bold prefix") << false << true << false << true;
    QTest::newRow("bold prefix, drawn again") << false << true << true << true;
    QTest::newRow("bold name makes the prefix bold") << true << false << false << true;
    // The prefix leaves the sample regular, so a second one straight after is regular.
    QTest::newRow("bold name, prefix drawn again") << true << false << true << false;
}

void TestChimeiCtlDx::prefixWeight()
{
    QFETCH(bool, fontBold);
    QFETCH(bool, tsugiwaBold);
    QFETCH(bool, drawnAgain);
    QFETCH(bool, bold);
    auto strip = makeStrip(2);
    strip->setFontBold(fontBold);
    strip->setTsugiwaBold(tsugiwaBold);
    strip->SetChimei(QStringLiteral("駅"));
    // The first extra prefix leaves the sample regular, the empty name wipes the strip, and the
    // second extra one is examined. Thanks to the wipe the dots compared come from that last
    // drawing alone.
    if (drawnAgain) {
        strip->DrawTsugiwa();
        strip->SetChimei(QString());
        strip->DrawTsugiwa();
    }
    QCOMPARE(dotsIn(strip->stripImage(), 0, 0, Prefix),
             sampled(Face::Gothic, QStringLiteral("次"), bold));
    QCOMPARE(dotsIn(strip->stripImage(), 54, 0, Prefix),
             sampled(Face::Gothic, QStringLiteral("は"), bold));
}

// Blanking in the middle of a scroll has to stop it, bring the strip back to 0 and leave nothing
// but background, without the prefix although mode 1 asks for one.
void TestChimeiCtlDx::emptyTextBlanks()
{
    auto strip = makeStrip(1);
    strip->SetChimei(LongName);
    QVERIFY(strip->isScrolling());
    strip->advanceScroll(300);
    strip->SetChimei(QString());
    QVERIFY(!strip->isScrolling());
    QCOMPARE(strip->stripX(), 0);
    QCOMPARE(countOf(strip->stripImage(), rgb(Back)),
             strip->stripImage().width() * strip->stripImage().height());
    // A later name appears at its place in the table.
    strip->setTsugiwaMode(0);
    strip->SetChimei(QStringLiteral("駅"));
    QCOMPARE(strip->stripImage().width(), 432);
    QCOMPARE(dotsIn(strip->stripImage(), 188, 0, Fore),
             sampled(Face::Gothic, QStringLiteral("駅")));
}

// The two colours act at different times. A new foreground waits for the next drawing, while a new
// background fills the strip at once and takes the dots with it, so the name has to be set again
// to be seen.
void TestChimeiCtlDx::backColorErasesForeColorIsForLaterDots()
{
    auto strip = makeStrip();
    strip->SetChimei(QStringLiteral("駅前"));
    strip->setForeColor(0x0000FF);
    // Dots already drawn keep their colour.
    QVERIFY(countOf(strip->stripImage(), rgb(Fore)) > 0);
    QCOMPARE(countOf(strip->stripImage(), rgb(0x0000FF)), 0);
    strip->DrawDot54(0, 0, QStringLiteral("駅"));
    QVERIFY(countOf(strip->stripImage(), rgb(0x0000FF)) > 0);
    strip->setBackColor(0x102030);
    QCOMPARE(countOf(strip->stripImage(), rgb(0x102030)),
             strip->stripImage().width() * strip->stripImage().height());
    // The widget itself has to show the new background, not just the strip picture behind it.
    QCOMPARE(strip->grab().toImage().pixel(200, 20), rgb(0x102030));
}

// The viewport shows strip row y + 1 in its own row y. The strip has 56 rows, so the viewport's
// last row, 55, finds no strip row and shows background, as do the columns to the left of the
// strip.
void TestChimeiCtlDx::shownOneRowUp()
{
    auto strip = makeStrip();
    // The flat viewport: no bevel over the strip's edges.
    strip->setAppearance(0);
    strip->SetChimei(repeated(Block, 9));
    strip->advanceScroll(100); // speed 5: 432 - 99 * 0.025 = 429.525
    QCOMPARE(strip->stripX(), 429);
    strip->setSpeed(200);
    strip->advanceScroll(150); // from 429.5: 1 + (1 - 0.025), then 2 a step
    const int x = strip->stripX();
    // In this range both areas are in view: background up to x, and the strip from there to the
    // right edge.
    QVERIFY(x > 0 && x < 200);
    // In RGB32 the pixels read as opaque values, which can be compared directly with those of
    // rgb().
    const QImage shown = strip->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), QSize(432, 56));
    const QImage &image = strip->stripImage();
    for (int y = 0; y < 56; ++y) {
        for (int wx = 0; wx < 432; ++wx) {
            const int sx = wx - x;
            const int sy = y + 1;
            const QRgb expected = (sx >= 0 && sx < image.width() && sy < image.height())
                                      ? image.pixel(sx, sy)
                                      : rgb(Back);
            if (shown.pixel(wx, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2").arg(wx).arg(y)));
        }
    }
}

// Time runs in steps of one millisecond. The expected positions fit a step of speed / 200 pixels
// taken twice: whole pixels at once, and the exact amount with the step after. At 200 the opening
// step therefore moves 1 pixel and the later ones 2, so x = 433 - 2k after k steps, 413 for k =
// 10. The first pass starts at once here, although the wait is 1000.
void TestChimeiCtlDx::scrollFollowsTheStepRule()
{
    auto strip = makeStrip();
    strip->setSpeed(200);
    strip->setScrollStartWait(1000);
    strip->SetChimei(LongName); // 13 characters, 702 wide
    QCOMPARE(strip->stripImage().width(), 702);
    QCOMPARE(strip->stripX(), 432);
    strip->advanceScroll(10);
    QCOMPARE(strip->stripX(), 413);
    // 433 - 2k is gone past -702 after 567 steps; then it waits at the right edge.
    strip->advanceScroll(556);
    // 10 + 556 = 566 steps so far give x = -699, still short of the -702 at which the strip is out
    // of view.
    QCOMPARE(strip->stripX(), 433 - 2 * 566);
    strip->advanceScroll(1);
    QCOMPARE(strip->stripX(), 432);
    strip->advanceScroll(999);
    QCOMPARE(strip->stripX(), 432);
    // The wait is over after one more millisecond, the next one moves.
    strip->advanceScroll(2);
    // The pass after the wait opens with a step of 2 pixels, unlike the first pass, whose opening
    // step was 1.
    QCOMPARE(strip->stripX(), 430);
    QVERIFY(strip->isScrolling());
    // A speed change counts from the next step: the exact part of the last step at 200
    // is taken already, the whole part at 2000 follows.
    strip->setSpeed(2000);
    strip->advanceScroll(1);
    // 430 - 1 - 10 = 419: 200 / 200 = 1 is still due from the old speed, and 2000 / 200 = 10 comes
    // from the new one.
    QCOMPARE(strip->stripX(), 430 - 1 - 10);
}

// The steps count a side's time from the end of the advance that turned to it. In the last row the
// Japanese pass takes (432 + 810) / 2 = 621 ms, so the advance that ends at 900 turns it. English
// then stays for 3000 ms, to 3900: it still shows at 3800 and is gone at 4000.
void TestChimeiCtlDx::alternatesJapaneseAndEnglish_data()
{
    QTest::addColumn<QString>("japanese");
    QTest::addColumn<QString>("english");
    // The time a side stays if it stands still. A side that scrolls stays for its pass instead,
    // whether that is longer than the hold, as 702 against 100, or shorter, as 621 against 3000.
    QTest::addColumn<int>("holdMs");
    // Steps "ms:side" in order: after ms more milliseconds, the strip shows that side
    // (j Japanese, e English), pixel for pixel as the name alone would be drawn.
    QTest::addColumn<QString>("steps");

    // Each side for the hold; the English one without the prefix.
    QTest::newRow("both still") << "駅前"
                                << "Ekimae" << 100000
                                << "0:j|99000:j|1500:e|98000:e|2500:j|98000:j|2500:e";
    // 36 half-width letters, two to a cell, are 18 cells: the English side scrolls, and
    // lasts its pass ((432 + 972) / 2 ms at speed 200) however short the hold.
    QTest::newRow("English scrolls")
        << "駅前"
        << "Akita Station West Exit Bus Terminal" << 100 << "0:j|200:e|600:e|200:j|200:e";
    // The Japanese side scrolls: its pass, then the English side for the hold.
    QTest::newRow("Japanese scrolls")
        << LongName << "Hospital" << 3000 << "0:j|500:j|400:e|2900:e|200:j";
}

// Walks through the row's steps and compares picture, side and name after each, and at the end the
// number of languageShown signals, with what strips showing one name alone lead to expect.
void TestChimeiCtlDx::alternatesJapaneseAndEnglish()
{
    QFETCH(QString, japanese);
    QFETCH(QString, english);
    QFETCH(int, holdMs);
    QFETCH(QString, steps);
    auto strip = makeStrip(1);
    strip->setSpeed(200);
    strip->setScrollStartWait(0);
    // What each side looks like alone: the Japanese with the prefix, the English without.
    auto alone = makeStrip(1);
    alone->SetChimei(japanese);
    const QImage japaneseImage = alone->stripImage();
    alone->setTsugiwaMode(0);
    alone->SetChimei(english);
    const QImage englishImage = alone->stripImage();
    QVERIFY(japaneseImage != englishImage);
    // A prefix without a face of its own keeps the face of the last character drawn, so the
    // Japanese side after an English one is the name drawn after that English name.
    alone->setTsugiwaMode(1);
    alone->SetChimei(japanese);
    const QImage japaneseAgain = alone->stripImage();

    QSignalSpy turns(strip.get(), &ChimeiCtl_DX::languageShown);
    strip->SetChimeiPair(japanese, english, holdMs);
    bool lastEnglish = false;
    int expectedTurns = 0;
    for (const QString &step : steps.split(u'|')) {
        strip->advanceScroll(step.section(u':', 0, 0).toInt());
        const bool englishSide = step.section(u':', 1) == u"e";
        // expectedTurns still holds the count from before this step, so it is 0 for the opening
        // Japanese side and above 0 for one that follows an English side.
        const QImage &expected = englishSide     ? englishImage
                                 : expectedTurns ? japaneseAgain
                                                 : japaneseImage;
        QVERIFY2(strip->stripImage() == expected, qPrintable(step));
        QCOMPARE(strip->isEnglishShown(), englishSide);
        QCOMPARE(strip->shownName(), englishSide ? english : japanese);
        expectedTurns += englishSide != lastEnglish;
        lastEnglish = englishSide;
    }
    // A signal belongs to a turn: SetChimeiPair sends none for the Japanese side it begins with.
    QCOMPARE(turns.size(), expectedTurns);
    // The prefix mode is the strip's own still: the English side only leaves it out.
    QCOMPARE(strip->TsugiwaMode(), qint16(1));
}

// With a hold of 1000, the first 1500 ms bring one turn to English. SetChimei then sends the
// second signal, with false, and the count stays at 2: neither 5000 ms more nor a pair with an
// empty English name adds another.
void TestChimeiCtlDx::nextNameEndsTheAlternation()
{
    auto strip = makeStrip(1);
    QSignalSpy turns(strip.get(), &ChimeiCtl_DX::languageShown);
    strip->SetChimeiPair("駅前", "Ekimae", 1000);
    strip->advanceScroll(1500);
    QVERIFY(strip->isEnglishShown());
    // A name of its own ends it, and says the English side is gone.
    strip->SetChimei("病院");
    QCOMPARE(turns.size(), 2);
    QCOMPARE(turns.last().value(0).toBool(), false);
    strip->advanceScroll(5000);
    QCOMPARE(strip->shownName(), "病院");
    QCOMPARE(turns.size(), 2);
    // With no English name there is nothing to alternate.
    strip->SetChimeiPair("中央", QString(), 1000);
    strip->advanceScroll(5000);
    QCOMPARE(strip->shownName(), "中央");
    QCOMPARE(turns.size(), 2);
    // A blank ends it too.
    strip->SetChimeiPair("駅前", "Ekimae", 1000);
    strip->SetChimei(QString());
    strip->advanceScroll(5000);
    QCOMPARE(strip->shownName(), QString());
}

// At speed 400 the opening step moves 2 pixels and the later ones 4, so 50 ms lead to 432 - 2 - 49
// × 4 = 234. The second long name does not carry on from there: it starts at 432 with its own
// width, 10 × 54 = 540, and without dots of the first.
void TestChimeiCtlDx::newNameTakesOverTheScroll()
{
    auto strip = makeStrip();
    strip->setSpeed(400);
    strip->SetChimei(LongName);
    strip->advanceScroll(50);
    QVERIFY(strip->stripX() < 300);
    const QString second = repeated(QStringLiteral("駅"), 10);
    strip->SetChimei(second);
    QVERIFY(strip->isScrolling());
    QCOMPARE(strip->stripX(), 432);
    QCOMPARE(strip->stripImage().width(), 540);
    auto still = makeStrip();
    still->SetChimei(second);
    QCOMPARE(strip->stripImage(), still->stripImage());
    // An opening step of 2 pixels again: nothing is left over from the scroll that was cut short,
    // which would have made it 4.
    strip->advanceScroll(1);
    QCOMPARE(strip->stripX(), 430);
    // A name that fits ends the scroll and stands at 0.
    strip->SetChimei(QStringLiteral("駅前"));
    QVERIFY(!strip->isScrolling());
    QCOMPARE(strip->stripX(), 0);
    strip->advanceScroll(1000);
    QCOMPARE(strip->stripX(), 0);
    QCOMPARE(strip->stripImage().width(), 432);
}

// Starting a scroll at speed 0 makes SetChimei change the speed and send propertyChanged while it
// is still at work, and the handler here shows another name from inside that call. The inner name
// has to win: the outer call must not go on to scroll or draw the long one over it.
void TestChimeiCtlDx::handlerShowingAnotherNameDuringSpeedChange()
{
    auto strip = makeStrip();
    strip->setSpeed(0);
    bool once = false;
    QObject::connect(strip.get(), &ChimeiCtl_DX::propertyChanged, strip.get(),
                     [&](const QString &name) {
                         // The zero was set before the handler was connected, so the notice it
                         // answers comes from SetChimei. The flag limits it to one answer.
                         if (name == QLatin1String("Speed") && !once) {
                             once = true;
                             strip->SetChimei(QStringLiteral("駅前"));
                         }
                     });
    strip->SetChimei(LongName);
    QVERIFY(once);
    QVERIFY(!strip->isScrolling());
    QCOMPARE(strip->stripX(), 0);
    auto expected = makeStrip();
    expected->SetChimei(QStringLiteral("駅前"));
    QCOMPARE(strip->stripImage(), expected->stripImage());
}

// Speed 0 is kept while a name stands still. A name that has to scroll raises it to 1 and sends
// one notice, so that whoever holds the property learns of the change.
void TestChimeiCtlDx::zeroSpeedBecomesOne()
{
    auto strip = makeStrip();
    strip->setSpeed(0);
    strip->SetChimei(QStringLiteral("駅前"));
    QCOMPARE(strip->Speed(), qint16(0)); // only a scroll changes it
    QSignalSpy spy(strip.get(), &ChimeiCtl_DX::propertyChanged);
    strip->SetChimei(LongName);
    QCOMPARE(strip->Speed(), qint16(1));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Speed"));
    // At speed 1 the opening step moves 1 / 200 rounded down, which is 0, and the other 250 steps
    // move 0.005 each, 1.25 in all. That gives 430.75, shown as 430.
    strip->advanceScroll(251);
    QCOMPARE(strip->stripX(), 430); // 432 - 250 * 0.005, floored
}

// Here the widget's own timers drive the scroll. They have to run while a strip moves and stop
// when it stands, so that an idle strip causes no wakeups.
void TestChimeiCtlDx::scrollRunsFromTheTimerAndIdleStripHasNoTimer()
{
    // Counts running timers among the widget's children. A stopped timer may still exist, so
    // finding one is not enough.
    const auto activeTimers = [](const QObject *o) {
        int n = 0;
        for (const QTimer *t : o->findChildren<QTimer *>())
            n += t->isActive();
        return n;
    };
    auto strip = makeStrip();
    strip->show();
    strip->setSpeed(2000);
    strip->setScrollStartWait(0);
    strip->SetChimei(LongName);
    QVERIFY(activeTimers(strip.get()) > 0);
    // 20 pixels a millisecond: the strip is well on its way within the bound.
    QTRY_VERIFY_WITH_TIMEOUT(strip->stripX() < 200, 5000);
    strip->SetChimei(QStringLiteral("駅前"));
    QCOMPARE(activeTimers(strip.get()), 0);
    QCOMPARE(strip->stripX(), 0);
    // While paused the strip does not need frames until the pause is over.
    strip->setScrollStartWait(60'000);
    strip->SetChimei(LongName);
    strip->advanceScroll(100);
    QCOMPARE(strip->stripX(), 432);
    const QList<QTimer *> timers = strip->findChildren<QTimer *>();
    // Looks for the longest interval among the running timers. One of over 50 seconds can be set
    // for nothing but the wait of 60, which shows that the strip sleeps through it instead of
    // waking for frames.
    int longest = 0;
    for (const QTimer *t : timers)
        if (t->isActive())
            longest = std::max(longest, t->interval());
    QVERIFY(longest > 50'000);
    // A strip that cannot move has no frames either.
    strip->setScrollStartWait(0);
    strip->SetChimei(LongName);
    strip->setSpeed(0);
    QCOMPARE(activeTimers(strip.get()), 0);
    // A new speed has to start the frames again by itself, without the name being set anew.
    strip->setSpeed(2000);
    QVERIFY(activeTimers(strip.get()) > 0);
}

// A setter sends one propertyChanged with the name of its property, in the order of the calls. Odd
// values are announced too: -3 and 99 are stored as given.
void TestChimeiCtlDx::settersAndChangeNotices()
{
    ChimeiCtl_DX strip;
    QCOMPARE(strip.size(), QSize(432, 56));
    QSignalSpy spy(&strip, &ChimeiCtl_DX::propertyChanged);
    strip.setBackColor(1);
    strip.setForeColor(2);
    strip.setSpeed(-3);
    strip.setScrollStartWait(-4);
    strip.setMode(5);
    strip.setAppearance(0);
    strip.setFontMode(99);
    strip.setFontBold(true);
    strip.setTsugiwaMode(3);
    strip.setTsugiwaColor(7);
    strip.setTsugiwaFontMode(-8);
    strip.setTsugiwaBold(true);
    QStringList names;
    for (const auto &args : spy)
        names << args.at(0).toString();
    QCOMPARE(names, (QStringList{"BackColor", "ForeColor", "Speed", "ScrollStartWait", "Mode",
                                 "Appearance", "FontMode", "FontBold", "TsugiwaMode",
                                 "TsugiwaColor", "TsugiwaFontMode", "TsugiwaBold"}));
    // Only the prefix mode is kept in range.
    QCOMPARE(strip.Speed(), qint16(-3));
    QCOMPARE(strip.ScrollStartWait(), -4);
    QCOMPARE(strip.FontMode(), qint16(99));
    QCOMPARE(strip.TsugiwaFontMode(), qint16(-8));
    // The 3 set above was stored as 0, and -1 below ends the same way, while 2 is kept. The notice
    // is sent even when the value is replaced.
    QCOMPARE(strip.TsugiwaMode(), qint16(0));
    strip.setTsugiwaMode(2);
    QCOMPARE(strip.TsugiwaMode(), qint16(2));
    strip.setTsugiwaMode(-1);
    QCOMPARE(strip.TsugiwaMode(), qint16(0));
}

// WriteProperties leaves out a value equal to its default, so a fresh strip saves nothing and a
// saved layout lists what was changed. ReadProperties takes such a layout back without sending
// propertyChanged.
void TestChimeiCtlDx::savedLayout()
{
    ChimeiCtl_DX fresh;
    PropertyBag empty;
    fresh.WriteProperties(empty);
    QCOMPARE(empty.names(), QStringList());
    QCOMPARE(fresh.BackColor(), 0x808080u);
    QCOMPARE(fresh.ForeColor(), 0xBEFFu);
    QCOMPARE(fresh.Speed(), qint16(5));
    QCOMPARE(fresh.ScrollStartWait(), 1500);
    QCOMPARE(fresh.Appearance(), qint16(1));
    QCOMPARE(fresh.TsugiwaColor(), 0x79B9FFu);

    // The display window's layout writes names in lower case.
    PropertyBag layout;
    // Names are found whatever their case. 4210752 is 0x404040 and 8438015 is 0x80C0FF.
    layout.set(QStringLiteral("backcolor"), 4210752);
    layout.set(QStringLiteral("forecolor"), 8438015);
    layout.set(QStringLiteral("TsugiwaMode"), 7);
    layout.set(QStringLiteral("Speed"), 200);
    layout.set(QStringLiteral("FontBold"), true);
    ChimeiCtl_DX strip;
    QSignalSpy spy(&strip, &ChimeiCtl_DX::propertyChanged);
    strip.ReadProperties(layout);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(strip.BackColor(), 0x404040u);
    QCOMPARE(strip.ForeColor(), 0x80C0FFu);
    // Reading keeps the 7, which the setter would have turned into 0, and saving writes it out
    // again, so a layout with an unknown mode survives the round trip.
    QCOMPARE(strip.TsugiwaMode(), qint16(7));
    QCOMPARE(strip.Speed(), qint16(200));
    QVERIFY(strip.FontBold());
    // A property the layout does not mention stays at its default.
    QCOMPARE(strip.ScrollStartWait(), 1500);
    QCOMPARE(strip.grab().toImage().pixel(10, 10), rgb(0x404040));

    PropertyBag saved;
    strip.WriteProperties(saved);
    // The order is that of WriteProperties, not of the layout: FontBold comes before TsugiwaMode,
    // although the layout set it later.
    QCOMPARE(saved.names(),
             (QStringList{"BackColor", "ForeColor", "Speed", "FontBold", "TsugiwaMode"}));
    ChimeiCtl_DX reloaded;
    reloaded.ReadProperties(saved);
    PropertyBag again;
    reloaded.WriteProperties(again);
    // Compared as numbers, so it does not matter whether a value is held as a bool or as an
    // integer.
    for (const QString &name : saved.names())
        QCOMPARE(again.ReadProperty(name).toLongLong(), saved.ReadProperty(name).toLongLong());
    QCOMPARE(again.names(), saved.names());
}

// The values differ from the defaults, such as Speed 3 against 5 and Appearance 0 against 1,
// because a default would be left out of the bag. The setters are called in the order in which
// WriteProperties saves, since the two lists are compared as they stand; a new property has to
// take the same place in both.
void TestChimeiCtlDx::everyAnnouncedPropertyIsSavedAndRead()
{
    // Every property a setter announces is saved under the announced name, and read back.
    ChimeiCtl_DX strip;
    QSignalSpy spy(&strip, &ChimeiCtl_DX::propertyChanged);
    strip.setBackColor(1);
    strip.setForeColor(2);
    strip.setSpeed(3);
    strip.setScrollStartWait(4);
    strip.setMode(5);
    strip.setAppearance(0);
    strip.setFontMode(2);
    strip.setFontBold(true);
    strip.setTsugiwaMode(2);
    strip.setTsugiwaColor(7);
    strip.setTsugiwaFontMode(3);
    strip.setTsugiwaBold(true);
    QStringList announced;
    for (const auto &args : spy)
        announced << args.at(0).toString();

    PropertyBag saved;
    strip.WriteProperties(saved);
    QCOMPARE(saved.names(), announced);
    ChimeiCtl_DX reloaded;
    reloaded.ReadProperties(saved);
    PropertyBag again;
    reloaded.WriteProperties(again);
    for (const QString &name : announced)
        QCOMPARE(again.ReadProperty(name), saved.ReadProperty(name));
}

// The tests create and grab widgets, which need a QApplication.
QTEST_MAIN(TestChimeiCtlDx)
void TestChimeiCtlDx::appearanceShowsOnTheViewport_data()
{
    // A pixel of each edge of the viewport, and one inside that only the background holds.
    QTest::addColumn<int>("appearance");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<quint32>("colour");
    // The bevel is two pixels deep at the top and left, black outside and 0x202020 inside, but one
    // pixel deep at the right, 0x303030, so x = 430 already shows the background. A flat strip has
    // background right up to its edges.
    QTest::newRow("3-D, top") << 1 << QPoint(200, 0) << 0x000000u;
    QTest::newRow("3-D, inner top") << 1 << QPoint(200, 1) << 0x202020u;
    QTest::newRow("3-D, left") << 1 << QPoint(0, 30) << 0x000000u;
    QTest::newRow("3-D, inner left") << 1 << QPoint(1, 30) << 0x202020u;
    QTest::newRow("3-D, right") << 1 << QPoint(431, 30) << 0x303030u;
    QTest::newRow("3-D, inner right") << 1 << QPoint(430, 30) << Back;
    QTest::newRow("3-D, inside") << 1 << QPoint(200, 30) << Back;
    QTest::newRow("flat, top") << 0 << QPoint(200, 0) << Back;
    QTest::newRow("flat, left") << 0 << QPoint(0, 30) << Back;
    QTest::newRow("flat, right") << 0 << QPoint(431, 30) << Back;
}

void TestChimeiCtlDx::appearanceShowsOnTheViewport()
{
    QFETCH(int, appearance);
    QFETCH(QPoint, at);
    QFETCH(quint32, colour);
    auto strip = makeStrip();
    strip->setAppearance(qint16(appearance));
    // An empty name leaves nothing but background, so a pixel can differ from Back just where
    // there is a bevel.
    strip->SetChimei(QString());
    QCOMPARE(strip->grab().toImage().pixel(at) | 0xFF000000, rgb(colour));
}

// Runs from a dark grey to white, with one background of unequal channels, where an edge could be
// darker overall and still lighter in one channel.
void TestChimeiCtlDx::noEdgeLighterThanTheStrip_data()
{
    QTest::addColumn<quint32>("back");
    QTest::newRow("designed 0x404040") << 0x404040u;
    QTest::newRow("dark 0x141414") << 0x141414u;
    QTest::newRow("new instance's 0x808080") << 0x808080u;
    QTest::newRow("white") << 0xFFFFFFu;
    QTest::newRow("coloured 0x2060C0") << 0x2060C0u;
}

void TestChimeiCtlDx::noEdgeLighterThanTheStrip()
{
    // The 3-D viewport's edges, left and right, at every height and with a name scrolled
    // across them: no pixel lighter than the strip's background in any channel (a light
    // line at the right edge once read as a stray line on the board).
    QFETCH(quint32, back);
    auto strip = makeStrip();
    // Set before the name, because a new background wipes the dots.
    strip->setBackColor(back);
    strip->setSpeed(200);
    strip->setScrollStartWait(0);
    // 12 × 54 = 648 pixels. After 100 ms at speed 200 the strip stands at 433 - 200 = 233, so the
    // name runs on across the right edge of the viewport.
    strip->SetChimei(repeated(Block, 12));
    strip->advanceScroll(100);
    const QColor b = QColor::fromRgb(rgb(back));
    const QImage shown = strip->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The bevel's own columns, two at the left and one at the right. Column 430 is left out, since
    // it belongs to the strip and may show a dot in the brighter foreground.
    for (const int x : {0, 1, shown.width() - 1}) {
        for (int y = 0; y < shown.height(); ++y) {
            const QColor c = shown.pixelColor(x, y);
            QVERIFY2(c.red() <= b.red() && c.green() <= b.green() && c.blue() <= b.blue(),
                     qPrintable(QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(c.name())));
        }
    }
    // Both edges still show the bevel: darker than the background unless it is black.
    QVERIFY(shown.pixelColor(0, 30).lightness() < b.lightness());
    QVERIFY(shown.pixelColor(shown.width() - 1, 30).lightness() < b.lightness());
}

void TestChimeiCtlDx::longestNamesShowTheirStart_data()
{
    // Names a fare data file can hold (up to 65535 bytes), valid or not: each is laid out
    // and its start scrolls into view as a short name's does. The cutting once took time
    // quadratic in the length (minutes for these), and a strip picture of the whole name.
    QTest::addColumn<QByteArray>("sjis");
    const QByteArray kanji = ApiLib::toSjis(QStringLiteral("城北駅前停留所"));
    // One round more than 65534 / 14 = 4681 is made and then cut off, which leaves 65534 bytes of
    // whole characters.
    QTest::newRow("65534 valid bytes") << kanji.repeated(65534 / kanji.size() + 1).left(65534);
    QTest::newRow("8000 invalid bytes") << QByteArray(8000, char(0xFF));
    // A round has 6 bytes, so 10923 rounds make 65538, cut to the odd length of 65535.
    QTest::newRow("65535 bytes, lone lead bytes and kana")
        << (QByteArray("\x81\xB1", 2) + QByteArray("\xA0\xB1\x81 ")).repeated(10923).left(65535);
}

// Runs a long and a short name side by side. Both start at the same edge with the same speed, so
// after the same time they stand at the same x and their viewports have to show the same first
// cells.
void TestChimeiCtlDx::longestNamesShowTheirStart()
{
    QFETCH(QByteArray, sjis);
    const QString name = ApiLib::fromSjis(sjis);
    auto longStrip = makeStrip();
    auto shortStrip = makeStrip();
    for (ChimeiCtl_DX *strip : {longStrip.get(), shortStrip.get()}) {
        strip->setSpeed(200); // two pixels a millisecond
        strip->setScrollStartWait(0);
    }
    longStrip->SetChimei(name);
    // The first nine 2-byte pieces of what the strip draws: a short name that also scrolls.
    const QByteArray drawn = ApiLib::toSjis(name);
    // 18 bytes are nine cells, 9 × 54 = 486 pixels, just enough to scroll. They are taken after
    // the round trip through QString, since invalid bytes may come back as others and the strip
    // draws what comes back.
    shortStrip->SetChimei(ApiLib::fromSjis(drawn.left(18)));
    QVERIFY(longStrip->isScrolling());
    // stripWidth counts the whole name, 32767 × 54 = 1769418 pixels for 65534 bytes. A picture of
    // that width is not asked for here.
    QCOMPARE(longStrip->stripWidth(), int(drawn.size() / 2) * 54);
    for (ChimeiCtl_DX *strip : {longStrip.get(), shortStrip.get()})
        strip->advanceScroll(200);
    QCOMPARE(longStrip->stripX(), shortStrip->stripX());
    // 200 ms lead to 433 - 400 = 33, so the viewport shows the first 399 pixels of the strip, well
    // inside the nine cells the two names share.
    QVERIFY(longStrip->stripX() >= 0 && longStrip->stripX() < 100);
    const QImage shown = longStrip->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, shortStrip->grab().toImage().convertToFormat(QImage::Format_RGB32));
    // Two viewports without a dot would be equal too.
    QVERIFY(countOf(shown, rgb(Fore)) > 0);
}

#include "tst_chimeictl_dx.moc"
