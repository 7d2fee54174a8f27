/*
 * Tests when the zint barcode library is loaded and what happens if it cannot be. One test starts
 * the whole display and watches the process's memory map to see that the library arrives with the
 * first ticket drawn and not before. The other points ZintLibrary at a name that does not exist
 * and compares ticket pictures with and without barcodes. Both need a process in which the library
 * has not been asked for yet.
 */
#include "SampleSettings.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "ticket/TicketPlugin.h"
#include "ticket/TicketRender.h"
#include "ticket/ZintLibrary.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace Zelk4Res;

namespace {

// Looks through the files mapped into this process, which shows a real load whatever ZintLibrary
// reports about itself.
bool zintMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    // Ends the run instead of returning false, since false would satisfy the checks that the
    // library is not loaded.
    if (!maps.open(QIODevice::ReadOnly))
        qFatal("no /proc/self/maps");
    // Compares the file name after the last slash, so a directory with a similar name does not
    // count.
    for (const QByteArray &line : maps.readAll().split('\n'))
        if (line.mid(line.lastIndexOf('/') + 1).startsWith("libzint"))
            return true;
    return false;
}

bool hasDark(const QImage &img, const QRect &area)
{
    // bottom() and right() of a QRect are its last row and column, so the loops include them.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                return true;
    return false;
}

// Builds a ticket of 200 by 100 around the given items, passed as comma-separated JSON objects
// without the surrounding brackets. A parse error ends the run with its reason.
TicketPlugin plugin(const QByteArray &items)
{
    const PluginParse r = parseTicketPlugin(
        R"({"format": "mirasel-ticket 1", "width": 200, "height": 100, "items": [)" + items + "]}");
    if (!r.plugin)
        qFatal("fixture refused: %s", qPrintable(r.errors.front().reason));
    return *r.plugin;
}

// Global because a Qt message handler is a plain function and cannot capture a test's locals.
QStringList warnings;

void collect(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type == QtWarningMsg)
        warnings.append(text);
}

} // namespace

// Each test runs in a process of its own (see tests.cmake): the library once loaded, or
// found missing, stays so for the life of the process.
class TestZintLib : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void startUpLoadsNoZint();
    void missingZintLeavesBarcodesUndrawn();

private:
    QTemporaryDir m_dir;
};

void TestZintLib::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ApiLib::InstallFontSubstitutes();
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
    // Set together with the program path before any settings are written, so both lie in the
    // temporary directory.
    qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
    ApiLib::setSleepHook([](int) {});
    // Answers message boxes at once so that none waits for a user, and leaves a warning with the
    // text in the log.
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &call) {
        qWarning() << "unexpected message:" << call.prompt;
        return int(ApiLib::vbOK);
    });
}

void TestZintLib::startUpLoadsNoZint()
{
    QCOMPARE(writeSampleSettings(), QString());
    // The starting point: if the library were mapped already, the later checks would prove nothing
    // about start-up.
    QVERIFY(!zintMapped());

    Form1 display;
    display.startUp();
    QVERIFY(QTest::qWaitForWindowExposed(&display));
    frmCtl *ctl = display.controlPanel();
    QVERIFY(ctl);
    // Start-up is tested with the ticket preview switched on, so the missing load is not merely
    // due to a disabled preview.
    QCOMPARE(display.settings().UseSeiriPreview(), 1);
    QVERIFY(!zintMapped());
    QVERIFY(!ZintLibrary::requested());

    // The first stop shown draws its ticket, and with it the first barcode.
    QVERIFY(ctl->enterRoute(QStringLiteral("12"), QStringLiteral("1")));
    QVERIFY(ZintLibrary::requested());
    QVERIFY(ZintLibrary::functions());
    QVERIFY(zintMapped());
    // The codes stand in the ticket's lower part, under its rule.
    const QImage &ticket = ctl->seirikenPicture();
    QCOMPARE(ticket.size(), QSize(224, 112));
    QVERIFY(hasDark(ticket, QRect(10, 76, 94, 22)));
}

void TestZintLib::missingZintLeavesBarcodesUndrawn()
{
    // Must come before the first barcode, because the outcome of the first attempt to load stays
    // for the whole process.
    ZintLibrary::setNames({QStringLiteral("libno-such-zint.so.2")});
    const QByteArray text =
        R"({"text": "整理券 {ticket}", "x": 5, "y": 5, "w": 190, "h": 30, "size": 20},
                               {"rect": [5, 40, 190, 2], "fill": true})";
    const QByteArray codes =
        R"({"barcode": "A{route}A", "symbology": "nw7", "x": 10, "y": 50, "w": 90, "h": 40},
                                {"barcode": "{route}", "symbology": "qr", "x": 120, "y": 50, "w": 40, "h": 40})";
    TicketFields fields;
    fields.route = 12;
    fields.ticket = 3;

    warnings.clear();
    // Warnings are collected during the two renders with barcodes only, and the previous handler
    // is put back before the checks.
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    const QImage withCodes = renderTicket(plugin(text + ',' + codes), fields);
    // The same items with the barcodes first, to show that a barcode left out does not disturb
    // what is drawn after it.
    const QImage again = renderTicket(plugin(codes + ',' + text), fields);
    qInstallMessageHandler(previous);

    // Everything else is drawn as without the codes; the codes leave no mark, not even the
    // outline that unencodable data gets.
    const QImage without = renderTicket(plugin(text), fields);
    // Makes sure the reference has text in it, as two blank pictures would also be equal.
    QVERIFY(hasDark(without, QRect(5, 5, 190, 30)));
    QVERIFY(withCodes == without);
    QVERIFY(again == without);
    // Two renders of two barcodes each give four failed attempts, but a single warning.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(u"barcodes are not drawn") &&
                 warnings[0].contains(u"libno-such-zint"),
             qPrintable(warnings[0]));
    QVERIFY(!encodeBarcode(Symbology::Code128, QStringLiteral("12")));
    QVERIFY(!zintMapped());
}

QTEST_MAIN(TestZintLib)
#include "tst_zintlib.moc"
