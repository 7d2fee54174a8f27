/*
 * Checks the enlarging and placing of the board picture, and the correction of the board's
 * settings when they are loaded. The picture tests build small images in memory and compare a
 * result with a slower or simpler way to the same pixels: a source dot looked up by division, a
 * whole enlargement, or a QPainter drawing. The settings tests write an ini text into a temporary
 * folder, load it and compare the fields with the corrected values in the table. A slot ending in
 * _data fills the table for the slot of the same name, which then runs once per row.
 */
#include "app/BoardScale.h"
#include "settings/BoardSettings.h"

#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using namespace BoardScale;

class TestBoardScale : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyDotBecomesASquare_data();
    void everyDotBecomesASquare();
    void partialScaleMatchesWhole();
    void scaleStraightIntoAPicture_data();
    void scaleStraightIntoAPicture();
    void fitAndCentre_data();
    void fitAndCentre();
    void outlineCornersGrow_data();
    void outlineCornersGrow();
    void changedRect_data();
    void changedRect();
    void settingsRoundTrip();
    void settingsCorrectedOnLoad_data();
    void settingsCorrectedOnLoad();
    void boardShapeCorrectedOnLoad_data();
    void boardShapeCorrectedOnLoad();
};

namespace {

// Three by two dots, each a different colour, one with alpha that the board never has.
QImage tinyBoard()
{
    // ARGB32 keeps the alpha byte of each colour, so a scaler that changed or dropped it would
    // show in the pixel comparison.
    QImage img(3, 2, QImage::Format_ARGB32);
    const QRgb colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF,
                             0xFF123456, 0xFFFFFFFF, 0xFF000000};
    // The colours run row by row: index 4 goes to x = 4 % 3 = 1, y = 4 / 3 = 1.
    for (int i = 0; i < 6; ++i)
        img.setPixel(i % 3, i / 3, colours[i]);
    return img;
}

// The board's settings as read from a file holding text (no file for an empty text).
void loadBoardText(const QByteArray &text, BoardSettings &b)
{
    // The folder and its file are deleted when this function returns, so the load has to happen in
    // here.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.board.ini"));
    if (!text.isEmpty()) {
        QFile f(path);
        // A failed QVERIFY returns from this helper alone and leaves b as it was; the callers
        // therefore ask currentTestFailed() before they compare anything.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // The file object went out of scope with the block above, which flushed and closed it; loading
    // inside that block could read a file still without its text.
    b = BoardSettings::load(path);
}

} // namespace

void TestBoardScale::everyDotBecomesASquare_data()
{
    QTest::addColumn<int>("factor");
    for (int f = 1; f <= 4; ++f)
        QTest::newRow(qPrintable(QStringLiteral("×%1").arg(f))) << f;
}

void TestBoardScale::everyDotBecomesASquare()
{
    QFETCH(int, factor);
    const QImage src = tinyBoard();
    const QImage out = scaleNearest(src, factor);
    QCOMPARE(out.size(), src.size() * factor);
    // Integer division leads back to the source dot: at factor 3 the columns 3, 4 and 5 must all
    // show source column 1.
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            QCOMPARE(out.pixel(x, y), src.pixel(x / factor, y / factor));
}

void TestBoardScale::partialScaleMatchesWhole()
{
    QImage before(40, 20, QImage::Format_RGB32);
    before.fill(Qt::black);
    // The two images share their pixels until the first setPixel, which gives after a copy of its
    // own; before stays black.
    QImage after = before;
    after.setPixel(5, 3, qRgb(1, 2, 3));
    after.setPixel(30, 17, qRgb(200, 100, 0));
    QImage scaled = scaleNearest(before, 3);
    // The namespace has to be written out, because the test slot changedRect hides the function of
    // that name inside this class.
    const QRect changed = BoardScale::changedRect(before, after);
    QCOMPARE(changed, QRect(QPoint(5, 3), QPoint(30, 17)));
    // The changed dots span 26 by 15, so the area to redraw starts at (15, 9) and measures 78 by
    // 45 in the enlarged picture.
    const QRect enlarged(changed.topLeft() * 3, changed.size() * 3);
    // The area is given in enlarged pixels, and its own corner is also the place in the target, so
    // the patch lands where it belongs. If it came out too small or shifted, the old black would
    // remain beside a changed dot and the comparison below would fail.
    BoardScale::scaleNearestTo(after, 3, enlarged, scaled, enlarged.topLeft());
    QCOMPARE(scaled, scaleNearest(after, 3));
}

void TestBoardScale::scaleStraightIntoAPicture_data()
{
    // An area of the enlarged picture (as a repaint asks for it) written into a picture
    // at a place of its own; it matches the whole enlargement cut to the same area.
    QTest::addColumn<int>("factor");
    // The area counts in enlarged pixels and to in target pixels; the source has 20 by 10 dots and
    // the target 100 by 80 pixels.
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("whole, x3") << 3 << QRect(0, 0, 60, 30) << QPoint(5, 7);
    // At ×4 the columns 5 to 25 begin one pixel into a dot and end two pixels into another, and
    // the rows 3 to 16 are cut in the same way.
    QTest::newRow("dots cut at every side, x4") << 4 << QRect(5, 3, 21, 14) << QPoint(0, 0);
    QTest::newRow("one pixel, x2") << 2 << QRect(7, 9, 1, 1) << QPoint(40, 40);
    QTest::newRow("dots cut at both ends, x2") << 2 << QRect(3, 1, 30, 7) << QPoint(2, 3);
    QTest::newRow("dots cut at both ends, x3") << 3 << QRect(4, 2, 44, 9) << QPoint(0, 0);
    // At ×3 dot (1, 1) covers 3 to 5 both ways, so this area touches neither edge of its columns.
    QTest::newRow("inside one dot, x3") << 3 << QRect(4, 4, 1, 2) << QPoint(9, 9);
    QTest::newRow("x1") << 1 << QRect(3, 2, 11, 5) << QPoint(6, 1);
    QTest::newRow("dots cut at both ends, x5") << 5 << QRect(7, 3, 61, 22) << QPoint(1, 2);
    // Enlarged, the source ends at 40 by 20, so just 10 by 10 pixels of this area exist; the rest
    // of the target must keep its fill.
    QTest::newRow("past the source") << 2 << QRect(30, 10, 40, 40) << QPoint(1, 1);
    QTest::newRow("past the target") << 3 << QRect(0, 0, 60, 30) << QPoint(70, 60);
    // A negative place cuts the first 10 columns and 4 rows of the picture; the pixels that remain
    // must not shift.
    QTest::newRow("above the target") << 3 << QRect(0, 0, 60, 30) << QPoint(-10, -4);
}

void TestBoardScale::scaleStraightIntoAPicture()
{
    QFETCH(int, factor);
    QFETCH(QRect, area);
    QFETCH(QPoint, to);
    QImage source(20, 10, QImage::Format_RGB32);
    // The products stay below 256 (at most 228, 225 and 171), and red and green together differ
    // for every dot, so a dot taken from the wrong place cannot go unnoticed.
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgb(x * 12, y * 25, (x * y) % 256));
    // The target has another format than the source and starts with an opaque fill, which shows
    // any pixel written outside the area.
    QImage target(100, 80, QImage::Format_ARGB32_Premultiplied);
    target.fill(0xFF123456);
    QImage expected = target;
    const QImage whole = BoardScale::scaleNearest(source, factor);
    // Cutting the area to the enlarged picture stops drawImage from being asked for pixels that do
    // not exist. The painter's target moves by as much as the cut took off at the left and top.
    const QRect part = area & whole.rect();
    {
        // The painter lives in a block of its own, so that it has finished with the image before
        // the comparison. It clips at the edges of the target by itself, which gives the expected
        // result for the rows that run past them.
        QPainter p(&expected);
        p.drawImage(to + (part.topLeft() - area.topLeft()), whole, part);
    }
    BoardScale::scaleNearestTo(source, factor, area, target, to);
    QCOMPARE(target, expected);
}

void TestBoardScale::fitAndCentre_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<int>("factor");
    QTest::addColumn<QRect>("placed");
    // The factor is the largest whole one that fits both ways: 1920 / 532 gives 3 and 1080 / 189
    // gives 5, so 3. The left edge is (1920 - 1596) / 2 = 162; the top, 513 / 2, is rounded down
    // to 256.
    QTest::newRow("1920×1080: ×3") << QSize(1920, 1080) << 3 << QRect(162, 256, 1596, 567);
    QTest::newRow("1280×1024: ×2") << QSize(1280, 1024) << 2 << QRect(108, 323, 1064, 378);
    QTest::newRow("3840×2160: ×7") << QSize(3840, 2160) << 7 << QRect(58, 418, 3724, 1323);
    QTest::newRow("height decides") << QSize(3000, 400) << 2 << QRect(968, 11, 1064, 378);
    QTest::newRow("exactly ×2") << QSize(1064, 378) << 2 << QRect(0, 0, 1064, 378);
    // The factor never falls below 1, so the board sticks out evenly: (400 - 532) / 2 = -66. The
    // odd -39 / 2 gives -19, rounded towards zero.
    QTest::newRow("smaller than the board") << QSize(400, 150) << 1 << QRect(-66, -19, 532, 189);
}

void TestBoardScale::fitAndCentre()
{
    QFETCH(QSize, area);
    QFETCH(int, factor);
    QFETCH(QRect, placed);
    const QSize board(532, 189);
    QCOMPARE(fitFactor(board, area), factor);
    QCOMPARE(centred(board, factor, QRect(QPoint(), area)), placed);
    // On a second screen the place moves with the screen.
    QCOMPARE(centred(board, factor, QRect(QPoint(1920, 0), area)), placed.translated(1920, 0));
}

void TestBoardScale::outlineCornersGrow_data()
{
    QTest::addColumn<int>("factor");
    for (int f = 1; f <= 4; ++f)
        QTest::newRow(qPrintable(QStringLiteral("×%1").arg(f))) << f;
}

void TestBoardScale::outlineCornersGrow()
{
    QFETCH(int, factor);
    const QSize board(532, 189);
    const QRegion outline = roundedOutline(board, factor);
    const QRegion one = roundedOutline(board, 1);
    // The cut corners do not shrink the bounding rectangle, since the pixels beside them still
    // reach the edges.
    QCOMPARE(outline.boundingRect(), QRect(QPoint(), board * factor));
    // Each pixel of the enlarged outline is inside exactly when its ×1 pixel is.
    for (const QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(0, 1), QPoint(531, 0), QPoint(530, 0),
                           QPoint(0, 188), QPoint(531, 188), QPoint(531, 187), QPoint(266, 94)})
        for (int dy = 0; dy < factor; ++dy)
            for (int dx = 0; dx < factor; ++dx)
                QCOMPARE(outline.contains(p * factor + QPoint(dx, dy)), one.contains(p));
    // The loop compares two outlines with each other and would also pass for two plain rectangles;
    // these lines fix that the corner pixel is out and its neighbour in.
    QVERIFY(!one.contains(QPoint(0, 0)));
    QVERIFY(one.contains(QPoint(1, 0)));
}

void TestBoardScale::changedRect_data()
{
    QTest::addColumn<QList<QPoint>>("changes");
    QTest::addColumn<QRect>("rect");
    // Two equal pictures give a null rectangle, not an empty one at some place.
    QTest::newRow("same") << QList<QPoint>{} << QRect();
    QTest::newRow("one dot") << QList<QPoint>{{7, 4}} << QRect(7, 4, 1, 1);
    QTest::newRow("corners") << QList<QPoint>{{0, 0}, {19, 9}} << QRect(0, 0, 20, 10);
    // Dots at rows 2 and 5 of the last column give one column of four rows, the unchanged rows
    // between them included.
    QTest::newRow("right column only") << QList<QPoint>{{19, 2}, {19, 5}} << QRect(19, 2, 1, 4);
}

void TestBoardScale::changedRect()
{
    QFETCH(QList<QPoint>, changes);
    QFETCH(QRect, rect);
    QImage a(20, 10, QImage::Format_RGB32);
    a.fill(Qt::gray);
    QImage b = a;
    for (const QPoint p : changes)
        b.setPixel(p, qRgb(255, 0, 0));
    QCOMPARE(BoardScale::changedRect(a, b), rect);
    // Pictures of different size are not compared dot by dot: the answer is the whole of the
    // second one, here 10 by 10, even in the row where no dot changed.
    QCOMPARE(BoardScale::changedRect(a, b.copy(0, 0, 10, 10)), QRect(0, 0, 10, 10));
}

void TestBoardScale::settingsRoundTrip()
{
    QTemporaryDir dir;
    const QString path = BoardSettings::pathBeside(dir.filePath(QStringLiteral("fare.in4")));
    // The ending of the settings file is replaced, not added to: fare.in4 gives fare.board.ini.
    QCOMPARE(path, dir.filePath(QStringLiteral("fare.board.ini")));
    BoardSettings b;
    // Zoom, colour, recording speed, format and the four shape values differ from what a missing
    // file gives, so a value that save or load left out would show up below.
    b.zoom = 3;
    b.fullScreen = true;
    b.screen = QStringLiteral("HDMI-1");
    b.surround = QColor(0x00, 0x47, 0xBB);
    b.recordFps = 60;
    b.recordFormat = QStringLiteral("webm");
    b.recordFolder = dir.filePath(QStringLiteral("videos"));
    b.fareColumns = 38;
    b.pageSeconds = 5;
    b.fareDigits = 4;
    b.rows = 3;
    QVERIFY(b.save(path));
    // After a successful save no file with the ending .new may be left beside the settings.
    QVERIFY(!QFile::exists(path + QStringLiteral(".new")));
    const BoardSettings r = BoardSettings::load(path);
    QCOMPARE(r.zoom, 3);
    QCOMPARE(r.fullScreen, true);
    QCOMPARE(r.screen, b.screen);
    QCOMPARE(r.surround, b.surround);
    QCOMPARE(r.recordFps, 60);
    QCOMPARE(r.recordFormat, QStringLiteral("webm"));
    QCOMPARE(r.recordFolder, b.recordFolder);
    QCOMPARE(r.fareColumns, 38);
    QCOMPARE(r.pageSeconds, 5);
    QCOMPARE(r.fareDigits, 4);
    QCOMPARE(r.rows, 3);
    // A second save replaces the first.
    b.zoom = 2;
    QVERIFY(b.save(path));
    QCOMPARE(BoardSettings::load(path).zoom, 2);
}

void TestBoardScale::settingsCorrectedOnLoad_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QColor>("surround");
    QTest::addColumn<int>("fps");
    QTest::addColumn<QString>("format");
    const QColor green(0x00, 0xB1, 0x40);
    // An empty text makes loadBoardText write no file, so this row holds the defaults that the
    // other rows fall back to.
    QTest::newRow("no file") << QByteArray() << 1 << green << 30 << "mp4";
    // A number out of range goes to the nearest limit, 9 to 4 and 0 to 1, while a text that is no
    // number gives the default.
    QTest::newRow("zoom too big") << QByteArray("[Board]\nZoom=9\n") << 4 << green << 30 << "mp4";
    QTest::newRow("zoom zero") << QByteArray("[Board]\nZoom=0\n") << 1 << green << 30 << "mp4";
    QTest::newRow("zoom text") << QByteArray("[Board]\nZoom=big\n") << 1 << green << 30 << "mp4";
    QTest::newRow("bad colour") << QByteArray("[Board]\nSurround=greenish\n") << 1 << green << 30
                                << "mp4";
    QTest::newRow("odd fps") << QByteArray("[Recording]\nFps=45\n") << 1 << green << 30 << "mp4";
    QTest::newRow("other format") << QByteArray("[Recording]\nFormat=avi\n") << 1 << green << 30
                                  << "mp4";
    // The format is recognised in capitals too and kept in small letters.
    QTest::newRow("WEBM") << QByteArray("[Recording]\nFormat=WEBM\nFps=60\n") << 1 << green << 60
                          << "webm";
}

void TestBoardScale::settingsCorrectedOnLoad()
{
    QFETCH(QByteArray, text);
    BoardSettings b;
    loadBoardText(text, b);
    if (QTest::currentTestFailed())
        return;
    // QTEST compares with the column of that name in the current row, so the names must match
    // those in the _data slot.
    QTEST(b.zoom, "zoom");
    QTEST(b.surround, "surround");
    QTEST(b.recordFps, "fps");
    QTEST(b.recordFormat, "format");
}

void TestBoardScale::boardShapeCorrectedOnLoad_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("fareColumns");
    QTest::addColumn<int>("pageSeconds");
    QTest::addColumn<int>("fareDigits");
    QTest::addColumn<int>("rows");
    QTest::newRow("no file") << QByteArray() << 6 << 3 << 3 << 1;
    QTest::newRow("in range") << QByteArray("[Board]\nFareColumns=25\nPageSeconds=10\n"
                                            "FareDigits=4\nRows=2\n")
                              << 25 << 10 << 4 << 2;
    // The limit and the default differ for the seconds: 0 goes up to 1, not back to 3.
    QTest::newRow("too small") << QByteArray("[Board]\nFareColumns=2\nPageSeconds=0\n"
                                             "FareDigits=1\nRows=0\n")
                               << 6 << 1 << 3 << 1;
    QTest::newRow("too large") << QByteArray("[Board]\nFareColumns=150\nPageSeconds=99\n"
                                             "FareDigits=9\nRows=7\n")
                               << 140 << 10 << 4 << 3;
    // An empty value, as in Rows=, counts as no number and gives the default.
    QTest::newRow("not numbers") << QByteArray("[Board]\nFareColumns=many\nPageSeconds=x\n"
                                               "FareDigits=four\nRows=\n")
                                 << 6 << 3 << 3 << 1;
}

void TestBoardScale::boardShapeCorrectedOnLoad()
{
    QFETCH(QByteArray, text);
    BoardSettings b;
    loadBoardText(text, b);
    if (QTest::currentTestFailed())
        return;
    QTEST(b.fareColumns, "fareColumns");
    QTEST(b.pageSeconds, "pageSeconds");
    QTEST(b.fareDigits, "fareDigits");
    QTEST(b.rows, "rows");
}

// A core application is enough for images, regions and a painter on a QImage; a test that needs a
// widget, a pixmap or drawn text would need QTEST_MAIN.
QTEST_GUILESS_MAIN(TestBoardScale)
#include "tst_boardscale.moc"
