#include "ticket/TicketPlugin.h"
#include "ticket/TicketRender.h"
#include "ticket/Zelk4ResPlugin.h"

#include <QFile>
#include <QFontInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Zelk4Res;

namespace {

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

QRect darkBounds(const QImage &img)
{
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                r |= QRect(x, y, 1, 1);
    return r;
}

bool onlyBlackAndWhite(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y) & 0xFFFFFF;
            if (c != 0 && c != 0xFFFFFF)
                return false;
        }
    return true;
}

const TicketFields Fields{QStringLiteral("市役所前"),
                          QStringLiteral("12-20-2026"),
                          QStringLiteral("08:05:09"),
                          12,
                          7,
                          3,
                          1};

} // namespace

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

    void drawSeirikenPassesEveryArgument();
    void drawSeirikenOfNoPluginDrawsNothing_data();
    void drawSeirikenOfNoPluginDrawsNothing();

private:
    QString decode(const QImage &img);
    QTemporaryDir m_dir;
};

void TestTicketRender::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty(),
             "zbarimg (Debian package zbar-tools) is needed to read the drawn barcodes back");
}

// What a barcode reader reads in the picture (white margin added), one symbol per line.
QString TestTicketRender::decode(const QImage &img)
{
    QImage framed(img.size() + QSize(40, 40), QImage::Format_RGB32);
    framed.fill(Qt::white);
    QPainter(&framed).drawImage(20, 20, img);
    const QString file = m_dir.filePath(QStringLiteral("symbol.png"));
    if (!framed.save(file))
        return QStringLiteral("(not saved)");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("-q"), QStringLiteral("--raw"), file});
    if (!zbar.waitForFinished(30000))
        return QStringLiteral("(zbarimg did not finish)");
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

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
    QCOMPARE((ink.center().x() - box.x()) * 3 / box.width(), third);
}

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

void TestTicketRender::shapesCoverTheirPixels()
{
    const QImage img = renderTicket(parsed(R"({"rect": [10, 10, 20, 5], "fill": true},
                                              {"rect": [50, 10, 20, 10]},
                                              {"line": [100, 50, 150, 50], "width": 1})"),
                                    Fields);
    QCOMPARE(darkBounds(img.copy(0, 0, 40, 40)), QRect(10, 10, 20, 5));
    QCOMPARE(qGray(img.pixel(20, 12)), 0);
    // An outline: its edges dark, its inside white.
    QCOMPARE(darkBounds(img.copy(40, 0, 40, 40)).translated(40, 0), QRect(50, 10, 20, 10));
    QCOMPARE(qGray(img.pixel(60, 15)), 255);
    QCOMPARE(qGray(img.pixel(50, 15)), 0);
    QCOMPARE(qGray(img.pixel(69, 15)), 0);
    QCOMPARE(darkBounds(img.copy(90, 40, 80, 20)).translated(90, 40), QRect(100, 50, 51, 1));
}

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
    const QRect ink = darkBounds(img);
    QVERIFY(box.contains(ink));
    QVERIFY(ink.width() >= box.width() * 2 / 3 || ink.height() >= box.height() * 2 / 3);
    QCOMPARE(decode(img), read);
}

void TestTicketRender::symbolsAreKeptByData()
{
    const auto a = encodedSymbol(Symbology::Qr, QStringLiteral("R12 S3"));
    QVERIFY(a);
    QCOMPARE(encodedSymbol(Symbology::Qr, QStringLiteral("R12 S3")).get(), a.get());
    // Other data, or the same data in another symbology, is a symbol of its own.
    QVERIFY(encodedSymbol(Symbology::Qr, QStringLiteral("R12 S4")).get() != a.get());
    QVERIFY(encodedSymbol(Symbology::Code128, QStringLiteral("R12 S3")).get() != a.get());
}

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

QStringList g_warnings;
void keepWarnings(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        g_warnings << text;
}

} // namespace

void TestTicketRender::costlyTicketsAreCutAtTheBudget()
{
    QFETCH(QByteArray, item);
    QFETCH(int, height);
    QByteArray items;
    for (int i = 0; i < PluginMaxItems; ++i)
        items += (i ? "," : "") + QByteArray(item).replace("@", QByteArray::number(i));
    TicketPlugin plugin = parsed(items, 2000, height);
    QCOMPARE(int(plugin.items.size()), PluginMaxItems);

    g_warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(keepWarnings);
    const QImage img = renderTicket(plugin, Fields);
    const QImage again = renderTicket(plugin, Fields);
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
    plugin.items.resize(std::size_t(PluginMaxItems - left));
    QCOMPARE(renderTicket(plugin, Fields), img);
}

void TestTicketRender::modulesAreWholePixels()
{
    const std::optional<BarcodeModules> m =
        encodeBarcode(Symbology::Code128, QStringLiteral("MIRASEL"));
    QVERIFY(m);
    QCOMPARE(m->rows, 1);
    const int width = m->columns * 3 + 5;
    QImage img(width + 20, 30, QImage::Format_RGB32);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        drawBarcode(p, QRect(10, 5, width, 20), Symbology::Code128, QStringLiteral("MIRASEL"));
    }
    QVERIFY(onlyBlackAndWhite(img));
    const QRect ink = darkBounds(img);
    QCOMPARE(ink.top(), 5);
    QCOMPARE(ink.height(), 20);
    // Three pixels per module, the two spare pixels and three more split around it.
    QCOMPARE(ink.left(), 10 + 5 / 2);
    QCOMPARE(ink.width(), m->columns * 3);
    int run = 1;
    for (int x = ink.left() + 1; x <= ink.right() + 1; ++x) {
        if (x <= ink.right() &&
            (qGray(img.pixel(x, 10)) < 128) == (qGray(img.pixel(x - 1, 10)) < 128)) {
            ++run;
            continue;
        }
        QVERIFY2(run % 3 == 0,
                 qPrintable(QStringLiteral("a run of %1 pixels at %2").arg(run).arg(x)));
        run = 1;
    }
}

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
    QCOMPARE(darkBounds(img), QRect(20, 30, 100, 40));
    QCOMPARE(darkBounds(img.copy(21, 31, 98, 38)), QRect());
}

void TestTicketRender::drawSeirikenPassesEveryArgument()
{
    const QString path = m_dir.filePath(QStringLiteral("args.4SP"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(
        R"({"format": "mirasel-ticket 1", "width": 160, "height": 160, "companies": ["一社", "二社"],
              "items": [{"barcode": "{stop}|{date}|{time}|{route}|{ticket}|{index}|{company}",
                         "symbology": "qr", "x": 10, "y": 10, "w": 140, "h": 140}]})");
    f.close();
    QImage img(160, 160, QImage::Format_RGB32);
    img.fill(Qt::white);
    Zk4_DrawSeiriken(path, &img, QStringLiteral("市役所前"), QStringLiteral("12-20-2026"),
                     QStringLiteral("08:05:09"), 12, 7, 3, 1);
    QCOMPARE(decode(img), QStringLiteral("市役所前|12-20-2026|08:05:09|12|7|3|二社"));
}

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
    if (!content.isNull()) {
        path = m_dir.filePath(QStringLiteral("nothing.4SP"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QImage img(50, 50, QImage::Format_RGB32);
    img.fill(Qt::white);
    Zk4_DrawSeiriken(path, &img, QStringLiteral("停"), {}, {}, 1, 1, 1, -1);
    QCOMPARE(darkBounds(img), QRect());
}

QTEST_MAIN(TestTicketRender)
#include "tst_ticketrender.moc"
