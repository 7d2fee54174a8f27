#pragma once

#include "app/Form1.h"
#include "panel/frmCtl.h"
#include "settings/BoardSettings.h"
#include "settings/frmOption.h"

#include <QLabel>
#include <QString>

// The board's shape for the next start, in the board's own file.
inline void writeBoardShape(int fareColumns, int rows, int digits, int pageSeconds)
{
    BoardSettings b;
    b.fareColumns = fareColumns;
    b.rows = rows;
    b.fareDigits = digits;
    b.pageSeconds = pageSeconds;
    b.save(Form1::boardSettingsPath());
}

// Route `route`, section 1, of the fare data in dir, set and reset as the panel does.
inline void loadBenchRoute(Form1 &form, const QString &dir, const QString &route)
{
    frmCtl &ctl = *form.controlPanel();
    form.options()->setValue<&mdlIniIoEx::FolderInfo::FareDataDir>(dir);
    ctl.Label2[0]->setText(route);
    ctl.Label2[2]->setText(QStringLiteral("1"));
    ctl.Command1_Click(1);
}
