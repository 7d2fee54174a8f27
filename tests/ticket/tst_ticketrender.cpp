/*
 * Draws tickets from plugins and judges the result by its pixels. A test gets a TicketPlugin from
 * JSON built in place or from a sample file, passes it with a set of TicketFields to renderTicket,
 * and measures the image through small helpers that find the bounds of dark or light pixels.
 * Barcodes are written to a PNG and read back by the external program zbarimg, so a symbol counts
 * as right when a reader returns the expected text. Other tests call the layout, text expansion
 * and encoding functions directly, or draw through Zk4_DrawSeiriken. Expected positions depend on
 * the IPA fonts, which have a test of their own, and the files the tests write share one temporary
 * folder.
 */
#include "ticket/TicketCheck.h"
#include "ticket/TicketPlugin.h"
#include "ticket/TicketRender.h"
#include "ticket/Zelk4ResPlugin.h"

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Zelk4Res;

namespace {

// Wraps the given items in a format 1 ticket with two companies. A refused fixture gives a default
// plugin, and the first reason goes to the log, so that the cause can be read next to whichever
// check then fails.
TicketPlugin parsed(const QByteArray &items, int width = 200, int height = 120)
{
    const QByteArray bytes = QByteArray(R"({"format": "mirasel-ticket 1", "width": )") +
                             QByteArray::number(width) +
                             ", \"height\": " + QByteArray::number(height) +
                             R"(, "companies": ["一社", "二社"], "items": [)" + items + "]}";
    PluginParse r = parseTicketPlugin(bytes);
    if (!r.plugin) {
        qWarning() << "fixture refused:" << r.errors.front().reason;
        return {};
    }
    return *r.plugin;
}

// Smallest rectangle around the pixels darker than mid grey. An image with no such pixel gives a
// default QRect, which tests compare with QRect() to show that nothing was drawn.
QRect darkBounds(const QImage &img)
{
    // A default QRect is null, and uniting a null rectangle with another gives the other one, so
    // the first dark pixel sets the bounds without a special case.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                r |= QRect(x, y, 1, 1);
    return r;
}

// Finds smoothing: one grey or coloured pixel anywhere makes it false. It looks at exact values,
// unlike the bounds helpers, which split the greys at 128.
bool onlyBlackAndWhite(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            // The mask drops the alpha byte, which would otherwise make opaque black 0xFF000000
            // differ from 0.
            const QRgb c = img.pixel(x, y) & 0xFFFFFF;
            if (c != 0 && c != 0xFFFFFF)
                return false;
        }
    return true;
}

// The format 2 counterpart of parsed, without companies. The folder is handed to the parser for
// plugins that name a picture file. The text in extra lands right behind the height number, so it
// has to begin with its own comma.
TicketPlugin parsed2(const QByteArray &items, const QString &folder = {}, int width = 200,
                     int height = 120, const QByteArray &extra = {})
{
    const QByteArray bytes =
        QByteArray(R"({"format": "mirasel-ticket 2", "width": )") + QByteArray::number(width) +
        ", \"height\": " + QByteArray::number(height) + extra + R"(, "items": [)" + items + "]}";
    PluginParse r = parseTicketPlugin(bytes, folder);
    if (!r.plugin) {
        qWarning() << "fixture refused:" << r.errors.front().reason;
        return {};
    }
    return *r.plugin;
}

// Bounds of the pixels of the given colour inside area.
QRect boundsOf(const QImage &img, const QRect &area, QRgb colour)
{
    // The colour only picks a side of the 128 threshold: 0 collects dark pixels, and another value
    // collects light ones. The result is in coordinates of the whole image, not of area, and stays
    // invalid when nothing matches, which callers test with isValid(). The area has to lie inside
    // the image, since pixels are read without a bounds check.
    QRect r;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if ((colour == 0 && qGray(img.pixel(x, y)) < 128) ||
                (colour != 0 && qGray(img.pixel(x, y)) >= 128))
                r |= QRect(x, y, 1, 1);
    return r;
}

// In order: stop, date, time, route, ticket, index, company. The numbers 12, 7, 3 and 1 all
// differ, so a value put in the wrong place shows in the expected texts. The company counts from
// zero: 1 picks the second name of the list that parsed writes.
const TicketFields Fields{QStringLiteral("市役所前"),
                          QStringLiteral("12-20-2026"),
                          QStringLiteral("08:05:09"),
                          12,
                          7,
                          3,
                          1};

} // namespace

// Qt Test runs the private slots by name: initTestCase first, then each test, once for every row
// that the slot of the same name ending in _data adds. QFETCH finds a column by its name and type,
// so both have to agree between the two slots.
class TestTicketRender : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void facesAreInstalled_data();
    void facesAreInstalled();
    void textStandsInItsBox_data();
    void textStandsInItsBox();
    void facesDrawDifferently();
    void shapesCoverTheirPixels();

    void barcodeDecodesToItsData_data();
    void barcodeDecodesToItsData();
    void modulesAreWholePixels();
    void unencodableDataGivesAnEmptyBox_data();
    void unencodableDataGivesAnEmptyBox();

    void symbolsAreKeptByData();
    void costlyTicketsAreCutAtTheBudget_data();
    void costlyTicketsAreCutAtTheBudget();

    void format2ItemsDrawAtTheirPlace_data();
    void format2ItemsDrawAtTheirPlace();
    void shrinkNeverGoesBelowItsMinimum();
    void picturesPrintInBlackAndWhite_data();
    void picturesPrintInBlackAndWhite();
    void itfAndEccDecode_data();
    void itfAndEccDecode();
    void format1DrawsTheSameAsFormat2_data();
    void format1DrawsTheSameAsFormat2();
    void format2SamplesDecode_data();
    void format2SamplesDecode();
    void format2Placeholders_data();
    void format2Placeholders();
    void columnsAreSetAsJapanese_data();
    void columnsAreSetAsJapanese();
    void longTextsWrapOrCondense_data();
    void longTextsWrapOrCondense();
    void everyBarcodeOfEverySampleReads_data();
    void everyBarcodeOfEverySampleReads();

    void drawSeirikenPassesEveryArgument();
    void drawSeirikenOfNoPluginDrawsNothing_data();
    void drawSeirikenOfNoPluginDrawsNothing();

private:
    QString decode(const QImage &img);
    // Deleted with its content when the test object goes. decode overwrites symbol.png here at
    // each call, which works because it waits for the reader to end before it returns. Tests also
    // put their own pictures and plugins here, under other names.
    QTemporaryDir m_dir;
};

// A failure in this slot makes Qt Test skip the tests, so a missing reader is reported once with
// its remedy and not as a wrong barcode in many rows.
void TestTicketRender::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(),
             "zbarimg (Debian package zbar-tools) is needed to read the drawn barcodes back");
}

// What a barcode reader reads in the picture (white margin added), one symbol per line.
QString TestTicketRender::decode(const QImage &img)
{
    // Barcode readers need a quiet zone around a symbol, and a symbol may reach the edge of the
    // picture. Twenty white pixels are added on each side: a ticket of 200 x 120 becomes 240 x
    // 160.
    QImage framed(img.size() + QSize(40, 40), QImage::Format_RGB32);
    framed.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so painting is finished before the
    // image is saved.
    QPainter(&framed).drawImage(20, 20, img);
    const QString file = m_dir.filePath(QStringLiteral("symbol.png"));
    // This and the timeout below return a text in brackets, not a test failure. The caller's
    // comparison with the expected data then fails and prints what went wrong.
    if (!framed.save(file))
        return QStringLiteral("(not saved)");
    QProcess zbar;
    // With --raw the reader prints the data alone, without the name of the symbology in front, so
    // the output can be compared directly.
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), file});
    if (!zbar.waitForFinished(30000))
        return QStringLiteral("(zbarimg did not finish)");
    // The reader ends each symbol with a newline, which trimmed() removes. It would remove spaces
    // at either end of the data too, so expected texts should not begin or end with one. An unread
    // picture gives an empty string.
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// The face travels as an int, a type Qt Test can store in a column without registering the enum,
// and is cast back in the test.
void TestTicketRender::facesAreInstalled_data()
{
    QTest::addColumn<int>("face");
    QTest::addColumn<QString>("family");
    QTest::newRow("gothic") << int(TicketFont::Gothic) << QStringLiteral("IPAGothic");
    QTest::newRow("mincho") << int(TicketFont::Mincho) << QStringLiteral("IPAMincho");
}

void TestTicketRender::facesAreInstalled()
{
    QFETCH(int, face);
    QFETCH(QString, family);
    QCOMPARE(ticketFontFamily(TicketFont(face)), family);
    // QFontInfo names the font that was really matched. With the family missing, Qt would silently
    // substitute another one and the tests that measure ink would fail for no visible reason; here
    // the substitute's name appears.
    QCOMPARE(QFontInfo(QFont(family)).family(), family);
}

void TestTicketRender::textStandsInItsBox_data()
{
    QTest::addColumn<QByteArray>("align");
    QTest::addColumn<int>("third"); // of the box where the text's middle stands
    QTest::newRow("left") << QByteArray("left") << 0;
    QTest::newRow("center") << QByteArray("center") << 1;
    QTest::newRow("right") << QByteArray("right") << 2;
}

void TestTicketRender::textStandsInItsBox()
{
    QFETCH(QByteArray, align);
    QFETCH(int, third);
    const QRect box(30, 40, 150, 30);
    // The ticket field is 7, so a single digit is drawn. Its ink is far narrower than the box of
    // 150 pixels, which makes the three alignments easy to tell apart.
    const TicketPlugin p = parsed(
        R"({"text": "{ticket}", "x": 30, "y": 40, "w": 150, "h": 30, "size": 24, "align": ")" +
        align + "\"}");
    const QImage img = renderTicket(p, Fields);
    QCOMPARE(img.size(), QSize(200, 120));
    const QRect ink = darkBounds(img);
    QVERIFY(!ink.isEmpty());
    QVERIFY2(box.contains(ink), qPrintable(QStringLiteral("ink at %1,%2 %3x%4")
                                               .arg(ink.x())
                                               .arg(ink.y())
                                               .arg(ink.width())
                                               .arg(ink.height())));
    // One digit of 24 pixels: about 12 wide, vertically centred in the box.
    QVERIFY(ink.width() >= 6 && ink.width() <= 20);
    QVERIFY(qAbs(ink.center().y() - box.center().y()) <= 3);
    // Integer division gives the third of the box, 0 to 2. An ink centre at x = 105 gives (105 -
    // 30) * 3 / 150 = 1, the middle one; a centre at 173 gives 429 / 150 = 2, the right one.
    QCOMPARE((ink.center().x() - box.x()) * 3 / box.width(), third);
}

// Comparing whole images tells only that they differ somewhere. The check for ink keeps a blank
// gothic drawing from passing as a difference.
void TestTicketRender::facesDrawDifferently()
{
    const QByteArray item =
        R"({"text": "整理券", "x": 0, "y": 0, "w": 200, "h": 60, "size": 40, "font": ")";
    const QImage gothic = renderTicket(parsed(item + "gothic\"}"), Fields);
    const QImage mincho = renderTicket(parsed(item + "mincho\"}"), Fields);
    const QImage bold = renderTicket(parsed(item + "gothic\", \"bold\": true}"), Fields);
    QVERIFY(!darkBounds(gothic).isEmpty());
    QVERIFY(gothic != mincho);
    QVERIFY(gothic != bold);
}

// Each shape is cut out of the ticket and measured alone, so that the bounds of one are not
// widened by another. A cut has its own origin at 0, 0, hence the translated() calls that move the
// bounds back into ticket coordinates.
void TestTicketRender::shapesCoverTheirPixels()
{
    const QImage img = renderTicket(parsed(R"({"rect": [10, 10, 20, 5], "fill": true},
                                              {"rect": [50, 10, 20, 10]},
                                              {"line": [100, 50, 150, 50], "width": 1})"),
                                    Fields);
    QCOMPARE(darkBounds(img.copy(0, 0, 40, 40)), QRect(10, 10, 20, 5));
    // The bounds above would be the same for an outline, so a pixel inside shows that the
    // rectangle is filled.
    QCOMPARE(qGray(img.pixel(20, 12)), 0);
    // An outline: its edges dark, its inside white.
    QCOMPARE(darkBounds(img.copy(40, 0, 40, 40)).translated(40, 0), QRect(50, 10, 20, 10));
    QCOMPARE(qGray(img.pixel(60, 15)), 255);
    QCOMPARE(qGray(img.pixel(50, 15)), 0);
    QCOMPARE(qGray(img.pixel(69, 15)), 0);
    // Both end points of a line are drawn: from 100 to 150 makes 51 pixels, not 50.
    QCOMPARE(darkBounds(img.copy(90, 40, 80, 20)).translated(90, 40), QRect(100, 50, 51, 1));
}

// The column read holds the data after the placeholders are filled from Fields. In the first row
// {route} gives 12, the literal 0 follows and {index} gives 3, so A{route}0{index}B is read as
// A1203B, with the start and stop letters included.
void TestTicketRender::barcodeDecodesToItsData_data()
{
    QTest::addColumn<QByteArray>("symbology");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QRect>("box");
    QTest::newRow("NW-7") << QByteArray("nw7") << QStringLiteral("A{route}0{index}B")
                          << QStringLiteral("A1203B") << QRect(10, 10, 160, 40);
    QTest::newRow("Code 128") << QByteArray("code128") << QStringLiteral("T{ticket}-{date}")
                              << QStringLiteral("T7-12-20-2026") << QRect(5, 10, 190, 40);
    QTest::newRow("QR") << QByteArray("qr") << QStringLiteral("{route}/{ticket}/{index} {time}")
                        << QStringLiteral("12/7/3 08:05:09") << QRect(50, 10, 100, 100);
    QTest::newRow("QR of a stop name") << QByteArray("qr") << QStringLiteral("{stop}{company}")
                                       << QStringLiteral("市役所前二社") << QRect(50, 10, 100, 100);
}

void TestTicketRender::barcodeDecodesToItsData()
{
    QFETCH(QByteArray, symbology);
    QFETCH(QString, data);
    QFETCH(QString, read);
    QFETCH(QRect, box);
    // The two texts go in with one arg() call, which does not search the inserted data for further
    // markers. The numbers follow one at a time, each taking the lowest marker left, %3 to %6, so
    // their order matters. A percent sign with a digit in the data would upset those later calls.
    const QByteArray item =
        QStringLiteral(
            R"({"barcode": "%1", "symbology": "%2", "x": %3, "y": %4, "w": %5, "h": %6})")
            .arg(data, QString::fromLatin1(symbology))
            .arg(box.x())
            .arg(box.y())
            .arg(box.width())
            .arg(box.height())
            .toUtf8();
    const QImage img = renderTicket(parsed(item), Fields);
    // Sharp modules: never a grey pixel, nothing outside the box.
    QVERIFY(onlyBlackAndWhite(img));
    // Modules of whole pixels seldom fill a box exactly, so the ink may fall short of it. Two
    // thirds in one direction is enough: in a box of 160 x 40, that is 106 pixels across or 26
    // down.
    const QRect ink = darkBounds(img);
    QVERIFY(box.contains(ink));
    QVERIFY(ink.width() >= box.width() * 2 / 3 || ink.height() >= box.height() * 2 / 3);
    QCOMPARE(decode(img), read);
}

// Compares addresses, not contents: a second request for the same data must return the very object
// of the first, which shows that the symbol was kept and not encoded again.
void TestTicketRender::symbolsAreKeptByData()
{
    const auto a = encodedSymbol(Symbology::Qr, QStringLiteral("R12 S3"));
    QVERIFY(a);
    QCOMPARE(encodedSymbol(Symbology::Qr, QStringLiteral("R12 S3")).get(), a.get());
    // Other data, or the same data in another symbology, is a symbol of its own.
    QVERIFY(encodedSymbol(Symbology::Qr, QStringLiteral("R12 S4")).get() != a.get());
    QVERIFY(encodedSymbol(Symbology::Code128, QStringLiteral("R12 S3")).get() != a.get());
}

// Each @ becomes the item's number, in the data as well as in the position. Item 7 of the QR row
// has data starting with 7 and stands at x = 7. As the data differs from item to item, a symbol
// kept from an earlier item cannot save the work of encoding the next.
void TestTicketRender::costlyTicketsAreCutAtTheBudget_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<int>("height");
    QTest::newRow("500 QR codes of changing data")
        << QByteArray(
               R"({"barcode": "@ {stop} {time} {ticket}", "symbology": "qr", "x": @, "y": 0, "w": 40, "h": 40})")
        << 40;
    QTest::newRow("500 texts of 256 characters")
        << QByteArray(R"({"text": "@)" + QByteArray(252, 'W') +
                      R"(", "x": @, "y": 0, "w": 2000, "h": 60, "size": 20})")
        << 60;
    QTest::newRow("500 filled rectangles of the whole ticket")
        << QByteArray(R"({"rect": [@, @, 2000, 2000], "fill": true})") << 2000;
}

namespace {

// Qt takes a plain function as message handler, which cannot carry state, so the collected texts
// have to live outside the test object.
QStringList g_warnings;
// While installed it replaces the normal output: warnings are collected and messages of other
// types are dropped.
void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

} // namespace

// Fills a ticket to its item limit with costly items and draws it twice under the warning
// collector. The cut must leave the same picture both times, and the number reported as left out
// must describe it exactly.
void TestTicketRender::costlyTicketsAreCutAtTheBudget()
{
    QFETCH(QByteArray, item);
    QFETCH(int, height);
    QByteArray items;
    // replace() changes the array it is called on, so each round works on a fresh copy of the
    // template and the @ signs are still there for the next number.
    for (int i = 0; i < PluginMaxItems; ++i)
        items += (i ? "," : "") + QByteArray(item).replace("@", QByteArray::number(i));
    TicketPlugin plugin = parsed(items, 2000, height);
    // All items have to get through the parser, or the drawing would have less work than the test
    // assumes. The message pattern further down spells the limit out as 500, so a change of
    // PluginMaxItems has to be made there too.
    QCOMPARE(int(plugin.items.size()), PluginMaxItems);

    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    const QImage img = renderTicket(plugin, Fields);
    const QImage again = renderTicket(plugin, Fields);
    // Put back before the first check on the results: a failing QCOMPARE or QVERIFY returns from
    // the function at once and would leave the collector installed for the tests that follow.
    qInstallMessageHandler(previous);
    // One line per draw tells how many were left out.
    QCOMPARE(g_warnings.size(), 2);
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+) of its 500 items are left out"))
            .match(g_warnings[0]);
    QVERIFY2(m.hasMatch(), qPrintable(g_warnings[0]));
    const int left = m.captured(1).toInt();
    QVERIFY(left > 0 && left < PluginMaxItems);
    // The same items every time, whatever the clock says: the first ones, in their order.
    QCOMPARE(again, img);
    // Cuts the plugin down to what should have been drawn. If 180 items were reported as left out,
    // the first 320 remain, and drawing just those has to give the same image. This shows that the
    // end of the list was dropped, and not items from its middle.
    plugin.items.resize(std::size_t(PluginMaxItems - left));
    QCOMPARE(renderTicket(plugin, Fields), img);
}

// Encodes the text once by itself to learn the number of modules, then draws it in a box chosen
// from that number, so the expected module width is known beforehand.
void TestTicketRender::modulesAreWholePixels()
{
    const std::optional<BarcodeModules> m =
        encodeBarcode(Symbology::Code128, QStringLiteral("MIRASEL"));
    QVERIFY(m);
    QCOMPARE(m->rows, 1);
    // Room for three pixels per module and five to spare. The symbol has many more than five
    // modules, so a fourth pixel for each does not fit and the spare ones must become margin.
    const int width = m->columns * 3 + 5;
    QImage img(width + 20, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&img);
        drawBarcode(p, QRect(10, 5, width, 20), Symbology::Code128, QStringLiteral("MIRASEL"));
    }
    QVERIFY(onlyBlackAndWhite(img));
    const QRect ink = darkBounds(img);
    QCOMPARE(ink.top(), 5);
    QCOMPARE(ink.height(), 20);
    // Three pixels per module, the two spare pixels and three more split around it.
    QCOMPARE(ink.left(), 10 + 5 / 2);
    // The ink spans the whole symbol because a Code 128 symbol both begins and ends with a bar.
    QCOMPARE(ink.width(), m->columns * 3);
    int run = 1;
    // Goes along one row and measures the runs of equal colour, bars and gaps alike. The loop ends
    // one pixel past the ink, where the first condition fails, so the last bar is checked like the
    // others.
    for (int x = ink.left() + 1; x <= ink.right() + 1; ++x) {
        if (x <= ink.right() &&
            (qGray(img.pixel(x, 10)) < 128) == (qGray(img.pixel(x - 1, 10)) < 128)) {
            ++run;
            continue;
        }
        // Bars and gaps are one or more modules wide, so their lengths must be multiples of three:
        // six pixels are two modules, while seven would mean that a module was stretched.
        QVERIFY2(run % 3 == 0,
                 qPrintable(QStringLiteral("a run of %1 pixels at %2").arg(run).arg(x)));
        run = 1;
    }
}

// Each row breaks one rule. AHELLOB has valid start and stop letters, A and B, so only the letters
// between them are at fault; 1234 has valid digits but no start or stop. A{stop}B is valid as
// written and turns unencodable only once the stop name is filled in.
void TestTicketRender::unencodableDataGivesAnEmptyBox_data()
{
    QTest::addColumn<QByteArray>("symbology");
    QTest::addColumn<QString>("data");
    QTest::newRow("NW-7 of letters") << QByteArray("nw7") << QStringLiteral("AHELLOB");
    QTest::newRow("NW-7 without start and stop") << QByteArray("nw7") << QStringLiteral("1234");
    QTest::newRow("NW-7 of a stop name") << QByteArray("nw7") << QStringLiteral("A{stop}B");
    QTest::newRow("Code 128 of kanji") << QByteArray("code128") << QStringLiteral("{stop}");
    QTest::newRow("empty data") << QByteArray("qr") << QString();
}

void TestTicketRender::unencodableDataGivesAnEmptyBox()
{
    QFETCH(QByteArray, symbology);
    QFETCH(QString, data);
    const QByteArray item =
        QStringLiteral(
            R"({"barcode": "%1", "symbology": "%2", "x": 20, "y": 30, "w": 100, "h": 40})")
            .arg(data, QString::fromLatin1(symbology))
            .toUtf8();
    const QImage img = renderTicket(parsed(item), Fields);
    // The box keeps its full size as an outline one pixel wide. The next check cuts that pixel off
    // on each side, 100 x 40 becoming 98 x 38, and must find the inside white.
    QCOMPARE(darkBounds(img), QRect(20, 30, 100, 40));
    QCOMPARE(darkBounds(img.copy(21, 31, 98, 38)), QRect());
}

// The least size tells the intended layout from a wrong one that also stays within the box. Four
// characters of 20 pixels make a column of about 80, so at least 70 is asked for; the same text
// set horizontally would be only about 20 tall.
void TestTicketRender::format2ItemsDrawAtTheirPlace_data()
{
    QTest::addColumn<QByteArray>("items");
    // Where the ink of the last item must lie (black, or white inside a black band), and
    // the least size of its bounds.
    QTest::addColumn<QRect>("within");
    QTest::addColumn<QSize>("least");
    QTest::addColumn<bool>("white");
    QTest::newRow("vertical text: a tall column")
        << QByteArray(
               R"({"text": "一二三四", "x": 90, "y": 10, "w": 24, "h": 100, "size": 20, "vertical": true})")
        << QRect(90, 10, 24, 100) << QSize(12, 70) << false;
    QTest::newRow("vertical text of two lines: columns from the right")
        << QByteArray(
               R"({"text": "一二\n三", "x": 80, "y": 10, "w": 44, "h": 60, "size": 20, "vertical": true, "align": "left"})")
        << QRect(80, 10, 44, 60) << QSize(30, 30) << false;
    QTest::newRow("rotated by 90: a tall line in a tall box")
        << QByteArray(
               R"({"text": "一二三四", "x": 40, "y": 5, "w": 24, "h": 100, "size": 20, "rotate": 90})")
        << QRect(40, 5, 24, 100) << QSize(12, 70) << false;
    QTest::newRow("rotated by 180: upside down in its box")
        << QByteArray(
               R"({"text": "一二三四", "x": 20, "y": 30, "w": 100, "h": 24, "size": 20, "rotate": 180})")
        << QRect(20, 30, 100, 24) << QSize(70, 12) << false;
    QTest::newRow("two lines with spacing")
        << QByteArray(
               R"({"text": "一\n二", "x": 10, "y": 10, "w": 40, "h": 80, "size": 20, "lineSpacing": 10})")
        << QRect(10, 10, 40, 80) << QSize(10, 30) << false;
    QTest::newRow("white on a black band")
        << QByteArray(
               R"({"rect": [0, 0, 200, 120], "fill": true}, {"text": "一二三", "x": 50, "y": 40, "w": 100, "h": 40, "size": 24, "align": "center", "colour": "white"})")
        << QRect(50, 40, 100, 40) << QSize(50, 15) << true;
    // Ten characters at 40 pixels would need about 400 across, and the box has 100, so the size
    // has to fall to about 10. The ink must still be 80 wide, so the text may not shrink much
    // further than needed or lose its end.
    QTest::newRow("shrunk to its box")
        << QByteArray(
               R"({"text": "一二三四五六七八九十", "x": 30, "y": 20, "w": 100, "h": 40, "size": 40, "fit": "shrink"})")
        << QRect(30, 20, 100, 40) << QSize(80, 5) << false;
    QTest::newRow("filled ellipse") << QByteArray(R"({"ellipse": [20, 30, 60, 40], "fill": true})")
                                    << QRect(20, 30, 60, 40) << QSize(58, 38) << false;
    QTest::newRow("white ellipse in a band")
        << QByteArray(
               R"({"rect": [0, 0, 200, 120], "fill": true}, {"ellipse": [20, 30, 60, 40], "colour": "white"})")
        << QRect(20, 30, 60, 40) << QSize(58, 38) << true;
    QTest::newRow("dashed line")
        << QByteArray(R"({"line": [10, 50, 109, 50], "dash": [5, 5], "width": 2})")
        << QRect(9, 48, 102, 4) << QSize(90, 2) << false;
}

// Runs the checks common to the rows first, then those that belong to one layout.
void TestTicketRender::format2ItemsDrawAtTheirPlace()
{
    QFETCH(QByteArray, items);
    QFETCH(QRect, within);
    QFETCH(QSize, least);
    QFETCH(bool, white);
    const TicketPlugin plugin = parsed2(items);
    QVERIFY(!plugin.items.empty());
    const QImage img = renderTicket(plugin, Fields);
    // The search covers the whole ticket, not just the expected place, so a stray pixel elsewhere
    // stretches the bounds and fails the test. For white items this also shows that the band is
    // black everywhere else.
    const QRect whole = img.rect();
    // Ink of the item's colour: all of it inside its place, of at least the size.
    const QRect ink = white ? boundsOf(img, whole, 0xFFFFFF) : boundsOf(img, whole, 0);
    QVERIFY2(within.contains(ink), qPrintable(QStringLiteral("ink at %1,%2 %3x%4")
                                                  .arg(ink.x())
                                                  .arg(ink.y())
                                                  .arg(ink.width())
                                                  .arg(ink.height())));
    QVERIFY2(ink.width() >= least.width() && ink.height() >= least.height(),
             qPrintable(QStringLiteral("ink %1x%2").arg(ink.width()).arg(ink.height())));
    if (white) {
        // The band stays black around the white item.
        QVERIFY(qGray(img.pixel(within.left() - 2, within.center().y())) < 128 ||
                within.left() < 2);
    }
    // The extra checks below are chosen by how the row's name begins. Renaming a row without
    // changing them here drops its checks with no failure.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    // The line starts at x = 10, so pixels 10 to 14 are on, 15 to 19 off and 20 to 24 on. The
    // three samples at 12, 17 and 22 are the middles of these stretches, away from any doubtful
    // edge.
    if (name.startsWith(QLatin1String("dashed"))) {
        // Five on, five off along the line.
        QVERIFY(qGray(img.pixel(12, 50)) < 128);
        QVERIFY(qGray(img.pixel(17, 50)) >= 128);
        QVERIFY(qGray(img.pixel(22, 50)) < 128);
    } else if (name.startsWith(QLatin1String("filled ellipse"))) {
        QVERIFY(qGray(img.pixel(50, 50)) < 128);
        QVERIFY(qGray(img.pixel(21, 31)) >= 128); // a corner of its box stays white
    } else if (name.startsWith(QLatin1String("two lines"))) {
        // A white gap between the lines.
        bool gap = false;
        // Takes strips one pixel high between the top and bottom of the ink. A strip with no dark
        // pixel gives invalid bounds, and that is the gap.
        for (int y = ink.top(); y <= ink.bottom() && !gap; ++y)
            gap = !boundsOf(img, QRect(10, y, 40, 1), 0).isValid();
        QVERIFY(gap);
    } else if (name.startsWith(QLatin1String("vertical text of two"))) {
        // The first line is the right column: it holds two characters, the left one one.
        const QRect right = boundsOf(img, QRect(102, 10, 22, 60), 0);
        // The box of 44 pixels, from 80 to 123, is halved at 102 into two strips of 22, one for
        // each column.
        const QRect left = boundsOf(img, QRect(80, 10, 22, 60), 0);
        QVERIFY(right.height() > left.height() + 8);
    }
}

// Three lengths of text cover the three outcomes: it fits as it is, it shrinks to fit, or it
// reaches the minimum size and stays there.
void TestTicketRender::shrinkNeverGoesBelowItsMinimum()
{
    const TicketPlugin plugin = parsed2(
        R"({"text": "{stop}", "x": 0, "y": 0, "w": 100, "h": 30, "size": 24, "fit": "shrink", "minSize": 10})");
    QCOMPARE(plugin.items.size(), std::size_t(1));
    const TicketItem &it = plugin.items[0];
    // Three characters at 24 pixels need about 72 of the 100, so the size is not touched. The six
    // below would need about 144 and have to come down to about 16, as 6 * 16 = 96.
    QCOMPARE(drawnTextSize(it, QStringLiteral("市役所")), 24);
    const int shrunk = drawnTextSize(it, QStringLiteral("市役所前北口"));
    QVERIFY(shrunk < 24 && shrunk >= 10);
    // Measures the text independently of the renderer. The lambda is there because setPixelSize
    // returns nothing, so a sized font cannot be written as one expression.
    QVERIFY(QFontMetrics([&] {
                QFont f(ticketFontFamily(TicketFont::Gothic));
                f.setPixelSize(shrunk);
                return f;
            }())
                .horizontalAdvance(QStringLiteral("市役所前北口")) <= 100);
    // Forty characters need about 400 pixels even at size 10. The minimum wins over the fit, so
    // the size returned does not promise that the text stays in its box.
    QCOMPARE(drawnTextSize(it, QString(40, QChar(u'駅'))), 10);
}

// Both ways of turning grey into black and white are run on the same picture, because only its
// middle third should come out differently.
void TestTicketRender::picturesPrintInBlackAndWhite_data()
{
    QTest::addColumn<bool>("dither");
    QTest::newRow("threshold") << false;
    QTest::newRow("dithering") << true;
}

void TestTicketRender::picturesPrintInBlackAndWhite()
{
    QFETCH(bool, dither);
    // Left: black; middle: mid grey; right: clear. 30 x 10, drawn into 60 x 20 at 20, 40.
    QImage logo(30, 10, QImage::Format_ARGB32);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 30; ++x)
            logo.setPixel(x, y,
                          x < 10   ? qRgba(0, 0, 0, 255)
                          : x < 20 ? qRgba(100, 100, 100, 255)
                                   : qRgba(0, 0, 0, 0));
    // The picture is saved in the folder that parsed2 receives below, before the plugin naming it
    // is parsed. The item gives only the file name.
    QVERIFY(logo.save(m_dir.filePath(QStringLiteral("logo.png"))));
    const TicketPlugin plugin = parsed2(
        QByteArray(
            R"({"rect": [0, 0, 200, 120]}, {"image": "logo.png", "x": 20, "y": 40, "w": 60, "h": 20, "dither": )") +
            (dither ? "true" : "false") + "}",
        m_dir.path());
    // Checked before drawing, so a refused picture item is not mistaken for a fault in the
    // renderer.
    QCOMPARE(plugin.items.size(), std::size_t(2));
    const QImage img = renderTicket(plugin, Fields);
    QVERIFY(onlyBlackAndWhite(img));
    // Black and grey print; the clear third leaves the paper (one column of blending).
    const QRect ink = boundsOf(img, QRect(2, 2, 196, 116), 0);
    QCOMPARE(ink.topLeft(), QPoint(20, 40));
    QCOMPARE(ink.height(), 20);
    // The black and grey thirds of the picture, 20 of its 30 columns, become 40 of the 60 drawn
    // ones. One pixel either way is allowed for the blending at the clear edge.
    QVERIFY(std::abs(ink.width() - 40) <= 1);
    // Share of dark pixels in the 20 pixel wide third that begins at x0. Two pixels are left out
    // on each side, which gives a sample of 16 x 16 clear of the blended borders.
    auto darkShare = [&](int x0) {
        int dark = 0;
        for (int y = 42; y < 58; ++y)
            for (int x = x0 + 2; x < x0 + 18; ++x)
                dark += qGray(img.pixel(x, y)) < 128;
        return dark / (16.0 * 16.0);
    };
    // The dithered middle third is expected near 1 - 100 / 255, about 0.61, which lies inside the
    // accepted range of 0.45 to 0.75.
    QCOMPARE(darkShare(20), 1.0);
    // Grey 100 of 255: all black by threshold, about three in five by dithering.
    if (dither)
        QVERIFY(darkShare(40) > 0.45 && darkShare(40) < 0.75);
    else
        QCOMPARE(darkShare(40), 1.0);
    // The clear pixels were stored as black with alpha 0. A renderer that ignored the alpha would
    // print this third solid black.
    QCOMPARE(darkShare(60), 0.0);
}

// The widths after the colon pad with zeros: route 12 as {route:04} is 0012 and index 3 as
// {index:02} is 03, together 001203. That is an even number of digits, as ITF needs, since it
// encodes digits in pairs.
void TestTicketRender::itfAndEccDecode_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("read");
    QTest::newRow("itf")
        << QByteArray(
               R"({"barcode": "{route:04}{index:02}", "symbology": "itf", "x": 10, "y": 10, "w": 180, "h": 40})")
        << QStringLiteral("001203");
    QTest::newRow("qr level H")
        << QByteArray(
               R"({"barcode": "R{route} T{ticket:02}", "symbology": "qr", "ecc": "H", "x": 40, "y": 0, "w": 120, "h": 120})")
        << QStringLiteral("R12 T07");
    QTest::newRow("qr level L")
        << QByteArray(
               R"({"barcode": "{era}{eraYear}", "symbology": "qr", "ecc": "L", "x": 40, "y": 0, "w": 120, "h": 120})")
        << QStringLiteral("令和8");
}

void TestTicketRender::itfAndEccDecode()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, read);
    const QImage img = renderTicket(parsed2(item), Fields);
    QVERIFY(onlyBlackAndWhite(img));
    QCOMPARE(decode(img), read);
}

// Each sample is drawn with a short stop name and with one too long for its box, since the two
// formats could agree on texts that fit and still differ in where they cut.
void TestTicketRender::format1DrawsTheSameAsFormat2_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("stop");
    for (const char *name : {"plain.4SP", "qr.4SP"}) {
        QTest::addRow("%s", name) << QString::fromLatin1(name) << QStringLiteral("市役所前");
        QTest::addRow("%s, a stop name cut at its box", name)
            << QString::fromLatin1(name) << QStringLiteral("市役所前北口バスターミナル");
    }
}

// A plugin moved to format 2 by its format line alone draws the same, to the pixel: the
// texts of format 2 are laid out as those of format 1.
void TestTicketRender::format1DrawsTheSameAsFormat2()
{
    QFETCH(QString, name);
    QFETCH(QString, stop);
    QFile f(QStringLiteral(SAMPLES_DIR "/tickets/") + name);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray one = f.readAll();
    QByteArray two = one;
    // Only the format line changes. Had the sample spelled it otherwise, nothing would be replaced
    // and a format 1 plugin would be compared with itself; the check that b has format 2 rules
    // that out.
    two.replace("\"mirasel-ticket 1\"", "\"mirasel-ticket 2\"");
    const PluginParse a = parseTicketPlugin(one), b = parseTicketPlugin(two);
    QVERIFY(a.plugin && b.plugin);
    QCOMPARE(b.plugin->format, 2);
    TicketFields fields = Fields;
    fields.stop = stop;
    QCOMPARE(renderTicket(*b.plugin, fields), renderTicket(*a.plugin, fields));
}

namespace {

// The ink of one text item alone on a white ticket of 200 × 200.
QRect inkOf(const QByteArray &item)
{
    // Without a parsed item the function returns a default rectangle, so the caller's isValid()
    // check fails both for a refused fixture and for a blank drawing.
    const TicketPlugin plugin = parsed2(item, {}, 200, 200);
    if (plugin.items.empty())
        return {};
    const QImage img = renderTicket(plugin, Fields);
    return boundsOf(img, img.rect(), 0);
}

} // namespace

// The column where selects the kind of check, so its words have to match the comparisons in the
// test exactly. Words unknown there fall to the last branch and are taken as three cells.
void TestTicketRender::columnsAreSetAsJapanese_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<QString>("where"); // where the ink stands in the 40 × 40 cell at 80, 80
    // Box and character size are both 40, so one character fills the cell and 100, 100 is its
    // middle. Rows with several digits bring their own box, three cells tall from y = 40.
    const QByteArray cell =
        R"(, "x": 80, "y": 80, "w": 40, "h": 40, "size": 40, "vertical": true})";
    QTest::newRow("、 in the upper right") << R"({"text": "、")" + cell << "upper right";
    QTest::newRow("。 in the upper right") << R"({"text": "。")" + cell << "upper right";
    QTest::newRow("ャ up and right of its horizontal place")
        << R"({"text": "ャ")" + cell << "shifted up right";
    QTest::newRow("ッ up and right of its horizontal place")
        << R"({"text": "ッ")" + cell << "shifted up right";
    QTest::newRow("ー along the column") << R"({"text": "ー")" + cell << "tall";
    QTest::newRow("「 on its side") << R"({"text": "「")" + cell << "wide";
    // 縦中横: the digits across one cell; a longer run stands upright, one a cell.
    QTest::newRow("12 across in one cell")
        << QByteArray(
               R"({"text": "12", "x": 80, "y": 40, "w": 40, "h": 120, "size": 40, "vertical": true, "tcy": 2, "align": "left"})")
        << "one cell";
    // The tcy number is the longest run of digits set across one cell: 123 takes one cell at 3,
    // but one cell for each digit at 2.
    QTest::newRow("123 across in one cell at tcy 3")
        << QByteArray(
               R"({"text": "123", "x": 80, "y": 40, "w": 40, "h": 120, "size": 40, "vertical": true, "tcy": 3, "align": "left"})")
        << "one cell";
    QTest::newRow("123 upright past tcy 2")
        << QByteArray(
               R"({"text": "123", "x": 80, "y": 40, "w": 40, "h": 120, "size": 40, "vertical": true, "tcy": 2, "align": "left"})")
        << "three cells";
    QTest::newRow("12 upright without tcy")
        << QByteArray(
               R"({"text": "12", "x": 80, "y": 40, "w": 40, "h": 120, "size": 40, "vertical": true, "align": "left"})")
        << "two cells";
}

void TestTicketRender::columnsAreSetAsJapanese()
{
    QFETCH(QByteArray, item);
    QFETCH(QString, where);
    const QRect ink = inkOf(item);
    QVERIFY(ink.isValid());
    // QRect::center() rounds to whole pixels; going through QRectF keeps the halves, which matter
    // in comparisons this close.
    const QPointF centre = QRectF(ink).center();
    if (where == QLatin1String("upper right")) {
        QVERIFY2(centre.x() > 100 && centre.y() < 100,
                 qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
    } else if (where == QLatin1String("shifted up right")) {
        // The same character in a horizontal line, centred in the same box.
        QByteArray across = item;
        // Turns the column into a centred horizontal line in the same box. It relies on the exact
        // spelling of the vertical entry in the row's item; with another spelling nothing would be
        // replaced and the column would be compared with itself.
        across.replace("\"vertical\": true", "\"align\": \"center\"");
        const QRect flat = inkOf(across);
        QVERIFY(flat.isValid());
        // Judges the small kana against its own horizontal drawing and not against the cell's
        // middle, because small kana already stand off centre in horizontal text. Two pixels are
        // asked for so that rounding alone cannot pass.
        QVERIFY2(centre.x() > QRectF(flat).center().x() + 2 &&
                     centre.y() < QRectF(flat).center().y() - 2,
                 qPrintable(QStringLiteral("%1,%2 against %3,%4")
                                .arg(centre.x())
                                .arg(centre.y())
                                .arg(QRectF(flat).center().x())
                                .arg(QRectF(flat).center().y())));
    } else if (where == QLatin1String("wide")) {
        // An upright opening bracket is taller than wide, so ink that is wider than tall shows
        // that it was turned.
        QVERIFY2(ink.width() > ink.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(ink.width()).arg(ink.height())));
    } else if (where == QLatin1String("tall")) {
        // The long vowel mark is a flat bar in horizontal text. In a column it has to run
        // downwards, and the factor of two excludes a bar that was merely moved.
        QVERIFY2(ink.height() > 2 * ink.width(),
                 qPrintable(QStringLiteral("%1 x %2").arg(ink.width()).arg(ink.height())));
    } else {
        // Cells of 40 pixels from the top at 40: the ink ends in the cell it says.
        const int cells = where == QLatin1String("one cell")    ? 1
                          : where == QLatin1String("two cells") ? 2
                                                                : 3;
        // The bottom of the ink tells how many cells were used. For two cells it must lie between
        // 80 and 120: above 80 shows that the second cell is reached, below 120 that the third is
        // not.
        QVERIFY2(ink.bottom() < 40 + 40 * cells && ink.bottom() > 40 + 40 * (cells - 1),
                 qPrintable(QStringLiteral("ink %1..%2").arg(ink.top()).arg(ink.bottom())));
        // Digits across stay within the column's width.
        QVERIFY(ink.left() >= 80 && ink.right() < 120);
    }
}

// The name has 13 characters, about 182 pixels at size 14, and so is too long for each of these
// boxes. The least height tells condensing from shrinking: fitting 13 characters into 120 pixels
// by size alone would leave them about 9 tall, below the 11 asked for.
void TestTicketRender::longTextsWrapOrCondense_data()
{
    QTest::addColumn<QByteArray>("item");
    QTest::addColumn<int>("lines");     // lines (columns) of ink
    QTest::addColumn<int>("minHeight"); // the ink at least this tall (wide, in a column)
    const QByteArray name = R"("text": "市役所前北口バスターミナル", )";
    QTest::newRow("wrapped onto a second line")
        << R"({)" + name + R"("x": 20, "y": 20, "w": 100, "h": 40, "size": 14, "fit": "wrap"})" << 2
        << 20;
    QTest::newRow("wrapped into a second column")
        << R"({)" + name +
               R"("x": 20, "y": 20, "w": 40, "h": 120, "size": 14, "vertical": true, "fit": "wrap"})"
        << 2 << 20;
    QTest::newRow("condensed along its line, full height")
        << R"({)" + name + R"("x": 20, "y": 20, "w": 120, "h": 20, "size": 14, "fit": "condense"})"
        << 1 << 11;
    QTest::newRow("condensed along its column, full width")
        << R"({)" + name +
               R"("x": 20, "y": 20, "w": 20, "h": 120, "size": 14, "vertical": true, "fit": "condense"})"
        << 1 << 11;
}

// A long name that would be cut stands whole in its box, wrapped or condensed, at its own
// size, and the checker agrees.
void TestTicketRender::longTextsWrapOrCondense()
{
    QFETCH(QByteArray, item);
    QFETCH(int, lines);
    QFETCH(int, minHeight);
    const TicketPlugin plugin = parsed2(item, {}, 200, 200);
    QVERIFY(!plugin.items.empty());
    const TicketItem &it = plugin.items.front();
    // Has to be the same name as in the items of the data slot, because textInkLeavesBox is given
    // the text separately.
    const QString text = QStringLiteral("市役所前北口バスターミナル");
    QVERIFY(!textInkLeavesBox(it, text, 2));
    const QImage img = renderTicket(plugin, Fields);
    const QRect ink = boundsOf(img, img.rect(), 0);
    QVERIFY(it.box.contains(ink));
    // Lines counted by the blank rows (columns) between them.
    int runs = 0;
    bool inRun = false;
    // Steps run across the lines: down the rows for horizontal text, along the columns of pixels
    // for vertical text.
    const int across = it.vertical ? img.width() : img.height();
    for (int i = 0; i < across; ++i) {
        bool any = false;
        for (int j = 0; j < (it.vertical ? img.height() : img.width()) && !any; ++j)
            any = qGray(it.vertical ? img.pixel(i, j) : img.pixel(j, i)) < 128;
        // Counts only the step from blank to ink, so a line many pixels thick adds one. Ink in
        // rows 22 to 34 and again in 42 to 54 gives two runs.
        runs += any && !inRun;
        inRun = any;
    }
    QCOMPARE(runs, lines);
    QVERIFY2((it.vertical ? ink.width() : ink.height()) >= minHeight,
             qPrintable(QStringLiteral("%1 x %2").arg(ink.width()).arg(ink.height())));
    // Without the fit, the same name is cut.
    TicketItem plain = it;
    // Both fits are switched off on a copy, the rest being equal. If the name still stayed in its
    // box, the checks above would have shown nothing about wrapping or condensing.
    plain.wrap = plain.condense = false;
    QVERIFY(textInkLeavesBox(plain, text, 2));
}

// Makes one row for each sample and each set of values that worstCaseFields returns for it. Only
// the file name and the number of the set are stored, and the test builds the same list again from
// them.
void TestTicketRender::everyBarcodeOfEverySampleReads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("fields"); // which of the checker's values
    const TicketFields doc{QStringLiteral("市役所前"),
                           QStringLiteral("12-20-2026"),
                           QStringLiteral("08:05:09"),
                           121,
                           5,
                           3,
                           0};
    const QStringList names = QDir(QStringLiteral(SAMPLES_DIR "/tickets"))
                                  .entryList({QStringLiteral("*.4SP")}, QDir::Files);
    // A wrong or empty samples folder would give no rows and so nothing to fail; asking for at
    // least five files makes that visible.
    QVERIFY(names.size() >= 5);
    for (const QString &name : names) {
        const PluginParse r = readTicketPluginFile(QStringLiteral(SAMPLES_DIR "/tickets/") + name);
        QVERIFY(r.plugin);
        const std::size_t cases = worstCaseFields(*r.plugin, doc).size();
        for (std::size_t i = 0; i < cases; ++i)
            QTest::addRow("%s, values %d", qPrintable(name), int(i)) << name << int(i);
    }
}

// Every barcode of every sample, drawn at 1:1 with the documented values and the checker's
// worst cases, is read back by zbar from its box alone.
void TestTicketRender::everyBarcodeOfEverySampleReads()
{
    QFETCH(QString, name);
    QFETCH(int, fields);
    const PluginParse r = readTicketPluginFile(QStringLiteral(SAMPLES_DIR "/tickets/") + name);
    QVERIFY(r.plugin);
    const TicketPlugin &plugin = *r.plugin;
    // Must equal the values in the data slot. With others, worstCaseFields could return a
    // different list, and the stored number would point to another case or past the end, where
    // at() throws.
    const TicketFields doc{QStringLiteral("市役所前"),
                           QStringLiteral("12-20-2026"),
                           QStringLiteral("08:05:09"),
                           121,
                           5,
                           3,
                           0};
    const TicketFields f = worstCaseFields(plugin, doc).at(std::size_t(fields));
    const QImage ticket = renderTicket(plugin, f);
    for (const TicketItem &it : plugin.items) {
        if (it.kind != TicketItem::Kind::Barcode)
            continue;
        // The expected data is expanded from the item's own text with the same fields, so the test
        // needs no table of results for each sample. The last argument lets {direction} give a
        // value and depends on the plugin's route method being 2.
        QString data =
            expandTicketText(it.text, f, plugin.companies, plugin.info.BarcodeRouteMethod == 2);
        // ITF encodes digits in pairs, so data of odd length is drawn with a zero in front: 123 is
        // read back as 0123.
        if (it.symbology == Symbology::Itf && data.size() % 2 == 1)
            data.prepend(QLatin1Char('0'));
        // Only the item's box is cut out, so a second barcode on the ticket cannot add a line to
        // the result. This leaves out any white that surrounds the box on the ticket; decode
        // supplies its own margin.
        QCOMPARE(decode(ticket.copy(it.box)), data);
    }
}

// Unlike the test over all samples, these rows spell the result out, so a fault in the text
// expansion cannot hide in both sides of the comparison. In the second row route 122 gives 復, the
// date 2019/05/01 becomes 20190501 and the time 08:05:09 is cut to 0805.
void TestTicketRender::format2SamplesDecode_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("route");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("read");
    QTest::newRow("tategaki, outward") << QStringLiteral("tategaki.4SP") << 121
                                       << QStringLiteral("12-20-2026") << QStringLiteral("012103");
    QTest::newRow("qr-wareki, homeward")
        << QStringLiteral("qr-wareki.4SP") << 122 << QStringLiteral("2019/05/01")
        << QStringLiteral("R122復 S003 T07 20190501 0805");
}

void TestTicketRender::format2SamplesDecode()
{
    QFETCH(QString, name);
    QFETCH(int, route);
    QFETCH(QString, date);
    QFETCH(QString, read);
    const PluginParse r = readTicketPluginFile(QStringLiteral(SAMPLES_DIR "/tickets/") + name);
    QVERIFY(r.plugin);
    QCOMPARE(r.plugin->format, 2);
    TicketFields f = Fields;
    f.route = route;
    f.date = date;
    // A long stop name makes the texts of the ticket as crowded as they may get, and the barcode
    // must still read. The whole ticket is decoded here, so a second symbol on it would add a line
    // and fail.
    f.stop = QStringLiteral("市役所前北口バスターミナル");
    QCOMPARE(decode(renderTicket(*r.plugin, f)), read);
}

// Covers padding, the two accepted ways to write a date, Japanese eras and the travel direction.
// The vertical bars and square brackets are plain text that keeps the parts apart and makes an
// empty result visible.
void TestTicketRender::format2Placeholders_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("date");
    QTest::addColumn<int>("route");
    QTest::addColumn<bool>("direction");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("padding") << QStringLiteral("{ticket:02}|{index:03}|{route:05}|{ticket}")
                             << QStringLiteral("12-20-2026") << 12 << false
                             << QStringLiteral("07|003|00012|7");
    QTest::newRow("parts of MM-DD-YYYY")
        << QStringLiteral("{yyyy}/{yy}/{mm}/{dd} {HH}:{MM}:{SS}") << QStringLiteral("01-02-2026")
        << 1 << false << QStringLiteral("2026/26/01/02 08:05:09");
    // {m} and {d} give the month and day without a leading zero, where {mm} and {dd} give two
    // digits. The era year counts from the first year of the era: 2027 - 2018 = 9.
    QTest::newRow("a date written in Japanese")
        << QStringLiteral("{yyyy}年{m}月{d}日|{era}{eraYear}年{m}月{d}日")
        << QStringLiteral("01-02-2027") << 1 << false
        << QStringLiteral("2027年1月2日|令和9年1月2日");
    QTest::newRow("parts of YYYY/MM/DD")
        << QStringLiteral("{yyyy}{mm}{dd}") << QStringLiteral("2027/03/04") << 1 << false
        << QStringLiteral("20270304");
    // This row and the next stand on either side of an era change, 30 April and 1 May 2019, so the
    // era must be chosen by the full date and not by the year alone.
    QTest::newRow("last day of 平成")
        << QStringLiteral("{era}{eraYear}年") << QStringLiteral("04-30-2019") << 1 << false
        << QStringLiteral("平成31年");
    // The first year of an era is written 元 and not 1, but a given width asks for digits, so
    // {eraYear:02} yields 01 for the same date.
    QTest::newRow("first day of 令和")
        << QStringLiteral("{era}{eraYear}年|{eraYear:02}") << QStringLiteral("2019/05/01") << 1
        << false << QStringLiteral("令和元年|01");
    QTest::newRow("令和8") << QStringLiteral("{era}{eraYear}") << QStringLiteral("12-20-2026") << 1
                           << false << QStringLiteral("令和8");
    QTest::newRow("first day of 昭和")
        << QStringLiteral("{era}{eraYear}") << QStringLiteral("1926/12/25") << 1 << false
        << QStringLiteral("昭和元");
    // A date that cannot be taken apart leaves its placeholders empty, and the text around them is
    // kept.
    QTest::newRow("a date of no known form")
        << QStringLiteral("[{yyyy}{era}{eraYear}]") << QStringLiteral("20.12.2026") << 1 << false
        << QStringLiteral("[]");
    // The direction comes from the route number: 121 gives 往, 122 gives 復 and 123 nothing. It also
    // needs the direction flag, without which 121 gives nothing either.
    QTest::newRow("outward") << QStringLiteral("[{direction}]") << QString() << 121 << true
                             << QStringLiteral("[往]");
    QTest::newRow("homeward") << QStringLiteral("[{direction}]") << QString() << 122 << true
                              << QStringLiteral("[復]");
    QTest::newRow("another flag") << QStringLiteral("[{direction}]") << QString() << 123 << true
                                  << QStringLiteral("[]");
    QTest::newRow("serial numbering has no direction")
        << QStringLiteral("[{direction}]") << QString() << 121 << false << QStringLiteral("[]");
}

void TestTicketRender::format2Placeholders()
{
    QFETCH(QString, text);
    QFETCH(QString, date);
    QFETCH(int, route);
    QFETCH(bool, direction);
    QFETCH(QString, expanded);
    QString reason;
    qsizetype at = 0;
    // On refusal the result is empty and reason says why, which the next check prints. The last
    // argument is the format whose placeholders are accepted.
    const std::optional<TicketText> t = parseTicketText(text, reason, at, 2);
    QVERIFY2(t, qPrintable(reason));
    TicketFields f = Fields;
    f.date = date;
    f.route = route;
    QCOMPARE(expandTicketText(*t, f, {}, direction), expanded);
    // None of them is known to format 1, which keeps its braces as they were.
    if (text.contains(QLatin1String("{yyyy}")) || text.contains(QLatin1Char(':')))
        QVERIFY(!parseTicketText(text, reason, at, 1));
}

void TestTicketRender::drawSeirikenPassesEveryArgument()
{
    const QString path = m_dir.filePath(QStringLiteral("args.4SP"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // All seven values go into one QR code with bars between them, so a swapped, lost or altered
    // argument shows in a single comparison.
    f.write(
        R"({"format": "mirasel-ticket 1", "width": 160, "height": 160, "companies": ["一社", "二社"],
              "items": [{"barcode": "{stop}|{date}|{time}|{route}|{ticket}|{index}|{company}",
                         "symbology": "qr", "x": 10, "y": 10, "w": 140, "h": 140}]})");
    // Closing writes the buffered text to disk; Zk4_DrawSeiriken opens the file by its path and
    // would otherwise find it incomplete.
    f.close();
    QImage img(160, 160, QImage::Format_RGB32);
    img.fill(Qt::white);
    Zk4_DrawSeiriken(path, &img, QStringLiteral("市役所前"), QStringLiteral("12-20-2026"),
                     QStringLiteral("08:05:09"), 12, 7, 3, 1);
    QCOMPARE(decode(img), QStringLiteral("市役所前|12-20-2026|08:05:09|12|7|3|二社"));
}

// A null array stands for having no file, which differs from an array that is merely empty. The
// last row is a valid plugin without items, so it covers a drawing that succeeds but leaves no
// ink.
void TestTicketRender::drawSeirikenOfNoPluginDrawsNothing_data()
{
    QTest::addColumn<QByteArray>("content"); // null: no file at all
    QTest::newRow("empty path") << QByteArray();
    QTest::newRow("not a plugin") << QByteArray(R"({"format": "something else"})");
    QTest::newRow("a plugin that draws nothing")
        << QByteArray(R"({"format": "mirasel-ticket 1", "width": 16, "height": 16})");
}

void TestTicketRender::drawSeirikenOfNoPluginDrawsNothing()
{
    QFETCH(QByteArray, content);
    QString path;
    // isNull() and not isEmpty(), so that a row with empty content would still write a file.
    if (!content.isNull()) {
        path = m_dir.filePath(QStringLiteral("nothing.4SP"));
        // The rows share one file name, hence Truncate, which removes what the row before wrote.
        // The file object ends with this block, and that flushes and closes it before the drawing
        // starts.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QImage img(50, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    // An empty path, a refused file and an empty ticket must all leave the caller's white image
    // untouched. The company is -1 here, a value that picks no name from a list.
    Zk4_DrawSeiriken(path, &img, QStringLiteral("停"), {}, {}, 1, 1, 1, -1);
    QCOMPARE(darkBounds(img), QRect());
}

// Provides main() and the application object that fonts need before they can be used. The moc
// output is included below because the class with Q_OBJECT is defined in this source file and not
// in a header.
QTEST_MAIN(TestTicketRender)
#include "tst_ticketrender.moc"
