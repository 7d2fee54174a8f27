// The ticket preview at every stop: DispData on the real windows (offscreen) with the
// preview on and the full sample plugin (texts and two NW-7 barcodes), and the plugin's
// drawing alone, cached and read afresh. Then the costliest files an author can write:
// a file of 100,000 keys to check; 500 QR codes, 500 long texts or 500 large areas to draw
// (cut at the drawing budget).

#include "BenchRoute.h"
#include "BenchStats.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "ticket/TicketPlugin.h"
#include "ticket/TicketRender.h"
#include "ticket/Zelk4ResPlugin.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Line buffering shows each result as soon as its benchmark ends, even when the output goes to
    // a pipe or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QTemporaryDir dir;
    if (!prepareBenchProgram(dir))
        return 1;
    const QString plugin = QStringLiteral(SAMPLES_DIR "/tickets/full.4SP");

    Form1 form;
    form.startUp();
    frmCtl &ctl = *form.controlPanel();
    frmOption &opt = *form.options();
    opt.setValue<&mdlIniIoEx::FolderInfo::FareDataDir>(dir.path());
    opt.setValue<&mdlIniIoEx::SeirikenInfo::UseSeiriPreview>(qint16(1));
    // Zero from SetPlgin ends the run, since the preview timings below would mean nothing without
    // the sample plugin.
    if (opt.SetPlgin(plugin) == 0)
        return 1;
    opt.setValue<&mdlIniIoEx::SeirikenInfo::SeiriPluginFile>(plugin);
    ctl.Label2[0]->setText(QStringLiteral("12"));
    ctl.Label2[2]->setText(QStringLiteral("1"));
    // The route label says 12, so the full route is copied to 12.hy3, and this has to happen
    // before Command1_Click(1) loads it. The row count afterwards proves that the load worked.
    QFile::copy(dir.filePath(QStringLiteral("1.hy3")), dir.filePath(QStringLiteral("12.hy3")));
    ctl.Command1_Click(1);
    if (ctl.fareData().nRowsHeld != 301)
        return 1;

    int n = 0;
    benchPrint("DispData, preview on, full sample plugin", 2000,
               [&] { ctl.DispData(qint16(1 + n++ % 301)); });
    // The same step with the preview off: the difference between the two medians is what the
    // preview costs per stop.
    opt.setValue<&mdlIniIoEx::SeirikenInfo::UseSeiriPreview>(qint16(0));
    benchPrint("DispData, preview off", 2000, [&] { ctl.DispData(qint16(1 + n++ % 301)); });

    QImage picture(224, 112, QImage::Format_RGB32);
    benchPrint("Zk4_DrawSeiriken of the full sample (parse kept)", 2000, [&] {
        // n changes two of the arguments from one call to the next (0 to 29, and 1 to 301), so
        // consecutive calls don't ask for the same ticket.
        ++n;
        picture.fill(Qt::white);
        Zelk4Res::Zk4_DrawSeiriken(plugin, &picture, QStringLiteral("市役所前"),
                                   QStringLiteral("12-20-2026"), QStringLiteral("08:05:09"), 12,
                                   qint16(n % 30), qint16(1 + n % 301), 0);
    });
    benchPrint("reading and checking the full sample", 2000,
               [&] { (void)Zelk4Res::readTicketPluginFile(plugin); });

    QByteArray keys = R"({"format": "mirasel-ticket 1", "width": 100, "height": 50)";
    // The margin of 20 leaves room for one more key and the closing brace. A key with a five-digit
    // number takes 11 bytes: starting 21 bytes below the limit, it leaves 10, and the brace 9.
    for (int i = 0; keys.size() < Zelk4Res::PluginMaxFileSize - 20; ++i)
        keys += ",\"k" + QByteArray::number(i) + "\":0";
    keys += "}";
    benchPrint("checking 1 MiB of keys in one object", 50,
               [&] { (void)Zelk4Res::parseTicketPlugin(keys); });
    QByteArray nested = R"({"format": "mirasel-ticket 1", "width": 100, "height": 50, "x": [)";
    for (int i = 0; nested.size() < Zelk4Res::PluginMaxFileSize - 400; ++i) {
        // The names "0" to "59" come back in each object but don't repeat inside one, so the check
        // meets no duplicate key.
        nested += i ? ",{" : "{";
        for (int k = 0; k < 60; ++k)
            nested += (k ? ",\"" : "\"") + QByteArray::number(k) + "\":0";
        nested += "}";
    }
    nested += "]}";
    benchPrint("checking 1 MiB of objects of 60 keys", 50,
               [&] { (void)Zelk4Res::parseTicketPlugin(nested); });

    // Builds a plugin of PluginMaxItems copies of one item. @X and @Y must be replaced before the
    // bare @, which would otherwise eat their first character and leave "123X". They lay the items
    // out 50 to a row, 40 apart: item 123 stands at x = 23 * 40 = 920, y = 2 * 40 = 80. A row's
    // last item starts at 1960, so one 40 wide just fits the width of 2000.
    auto manyItems = [](const QByteArray &item) {
        QByteArray bytes = R"({"format": "mirasel-ticket 2", "width": 2000, "height": 2000,
                              "items": [)";
        for (int i = 0; i < Zelk4Res::PluginMaxItems; ++i)
            bytes += (i ? "," : "") + QByteArray(item)
                                          .replace("@X", QByteArray::number(i % 50 * 40))
                                          .replace("@Y", QByteArray::number(i / 50 * 40))
                                          .replace("@", QByteArray::number(i));
        return Zelk4Res::parseTicketPlugin(bytes + "]}");
    };
    // Each code's data begins with the item's own index, so no two of the codes are alike.
    const Zelk4Res::PluginParse qr = manyItems(
        R"({"barcode": "@ {stop} {time} {ticket}", "symbology": "qr", "x": @X, "y": @Y, "w": 40, "h": 40})");
    const Zelk4Res::PluginParse texts =
        manyItems(R"({"text": "@)" + QByteArray(250, 'W') +
                  R"(", "x": 0, "y": @, "w": 2000, "h": 60, "size": 20, "fit": "shrink"})");
    const Zelk4Res::PluginParse fills = manyItems(R"({"rect": [@, @, 2000, 2000], "fill": true})");
    if (!qr.plugin || !texts.plugin || !fills.plugin)
        return 1;
    QImage big(2000, 2000, QImage::Format_RGB32);
    // Filled once, outside the timing: each run below paints over what the run before it left.
    big.fill(Qt::white);
    // The pairs hold pointers, so the parsed plugins aren't copied. Dereferencing plugin in the
    // loop relies on the check above.
    for (const auto &[what, parsed] :
         {std::pair{"drawing 500 QR codes of changing data", &qr},
          std::pair{"drawing 500 texts of 256 characters", &texts},
          std::pair{"drawing 500 filled areas of 4 megapixels", &fills}}) {
        benchPrint(what, 20, [&] {
            ++n;
            QPainter painter(&big);
            Zelk4Res::drawTicket(painter, *parsed->plugin,
                                 Zelk4Res::TicketFields{QStringLiteral("市役所前"), QString(),
                                                        QString::number(n), 12, qint16(n), 3, 0});
        });
    }
    return 0;
}
