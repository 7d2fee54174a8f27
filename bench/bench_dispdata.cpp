/*
 * Times a data step on the real windows: first the panel's DispData alone, then a whole
 * Command2_Click(1). Both run on the 301-stop route that prepareBenchProgram writes as 1.hy3 and
 * loadBenchRoute loads.
 */
#include "BenchBoard.h"
#include "BenchRoute.h"
#include "BenchStats.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "settings/frmOption.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!prepareBenchProgram(dir))
        return 1;

    Form1 form;
    form.startUp();
    loadBenchRoute(form, dir.path(), QStringLiteral("1"));
    frmCtl &ctl = *form.controlPanel();
    if (ctl.fareData().nRowsHeld != 301)
        return 1;

    int n = 0;
    // n++ % 301 keeps the row within 1 to 301: n = 300 gives row 301, n = 301 starts again at row
    // 1.
    benchPrint("DispData of a row (fares, strip, preview clear)", 2000,
               [&] { ctl.DispData(qint16(1 + n++ % 301)); });
    ctl.fareData().nDataPos = 0;
    benchPrint("data forward, no step sound set", 300, [&] { ctl.Command2_Click(1); });
    return 0;
}
