// The ticket preview at every stop: DispData on the real windows (offscreen) with the
// preview on and the full sample plugin (texts and two NW-7 barcodes), and the plugin's
// drawing alone, cached and read afresh.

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
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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
    if (opt.SetPlgin(plugin) == 0)
        return 1;
    opt.setValue<&mdlIniIoEx::SeirikenInfo::SeiriPluginFile>(plugin);
    ctl.Label2[0]->setText(QStringLiteral("12"));
    ctl.Label2[2]->setText(QStringLiteral("1"));
    QFile::copy(dir.filePath(QStringLiteral("1.hy3")), dir.filePath(QStringLiteral("12.hy3")));
    ctl.Command1_Click(1);
    if (ctl.fareData().nRowsHeld != 301)
        return 1;

    int n = 0;
    benchPrint("DispData, preview on, full sample plugin", 2000,
               [&] { ctl.DispData(qint16(1 + n++ % 301)); });
    opt.setValue<&mdlIniIoEx::SeirikenInfo::UseSeiriPreview>(qint16(0));
    benchPrint("DispData, preview off", 2000, [&] { ctl.DispData(qint16(1 + n++ % 301)); });

    QImage picture(224, 112, QImage::Format_RGB32);
    benchPrint("Zk4_DrawSeiriken of the full sample (parse kept)", 2000, [&] {
        ++n;
        picture.fill(Qt::white);
        Zelk4Res::Zk4_DrawSeiriken(plugin, &picture, QStringLiteral("市役所前"),
                                   QStringLiteral("12-20-2026"), QStringLiteral("08:05:09"), 12,
                                   qint16(n % 30), qint16(1 + n % 301), 0);
    });
    benchPrint("reading and checking the full sample", 2000,
               [&] { (void)Zelk4Res::readTicketPluginFile(plugin); });
    return 0;
}
