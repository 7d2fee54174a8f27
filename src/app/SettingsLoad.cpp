#include "app/SettingsLoad.h"

#include "app/Form1.h"
#include "app/mdlPanel.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "settings/SampleSettings.h"
#include "settings/Settings.h"
#include "settings/mdlIniIoEx.h"
#include "sound/mdlSndAPI.h"
#include "ticket/Zelk4ResPlugin.h"

#include <QFileInfo>
#include <QScreen>

namespace mdlIniIoEx {

namespace {

void showError(Form1 &display, const ErrInfo &e)
{
    ApiLib::MsgBox(&display, ErrorMessage(e), ApiLib::vbOKOnly);
}

// What the options dialog's transfer did between its rows at start, done on the windows
// with what the model holds so far.
void atStep(Form1 &display, SettingStep step)
{
    frmCtl *ctl = display.controlPanel();
    const Settings &settings = display.settings();
    switch (step) {
    case SettingStep::BacklightPicture:
        mdlPanel::showBacklightPicture(display);
        break;
    case SettingStep::Plugin: {
        const QString file = settings.SeiriPluginFile();
        Zelk4Res::PlgInfo info;
        if (ctl && !file.isEmpty() && Zelk4Res::Zk4_GetPlgInfo(file, info) != 0)
            ctl->seirikenPluginChosen(file, info);
        break;
    }
    case SettingStep::PreviewColours:
        // The dialog's preview digit takes its colours when the dialog is built.
        break;
    }
}

} // namespace

void LoadSettings(Form1 &display)
{
    Settings &settings = display.settings();

    ReadResult read = ReadSettingsFile();
    if (!read.found) {
        // An installed copy's first start rides the installed samples, announcements
        // included, from whatever folder it was started in; a build tree's copy keeps the
        // defaults without a word (scripts/run.sh writes its sample settings).
        const QString samples = installedSamplesDir();
        if (!IsInstalledCopy() || samples.isEmpty() || !QFileInfo(samples).isDir())
            return;
        const QScreen *screen = display.screen();
        const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        read.found = true;
        read.file = sampleSettings(area, samples);
    }
    if (read.error) {
        showError(display, read.error);
        return;
    }
    const SettingsFile &r = read.file;
    // The windows' part is taken as it stands; the windows check it as they apply it.
    settings.change([&r](SettingsFile &f) {
        f.Ctrl = r.Ctrl;
        f.Form = r.Form;
        f.CustColors = r.CustColors;
        f.DegitFormat = r.DegitFormat;
    });

    display.applyDigitFormats(r.DegitFormat);
    display.setFares(QStringLiteral(" "));

    // A load that stops before SetProp still shows the file's digit colours and strip
    // look; a whole load applies them once, in SetProp.
    const auto stop = [&display, &r](const ErrInfo &e) {
        const DegitColorInfo &colours = r.DegitColor;
        display.applyDigitColours(colours.DigitBackColor, colours.DigitBaseForeColor,
                                  colours.DigitForeColor);
        // The strip's font choice of the main text is the one it had.
        Form1::StripLook look = display.stripLook();
        look.backColor = r.Chimei.ChimeiBackColor;
        look.foreColor = r.Chimei.ChimeiForeColor;
        look.tsugiwaMode = r.Chimei.TsugiwaMode;
        look.tsugiwaColor = r.Chimei.TsugiwaColor;
        look.tsugiwaBold = r.Chimei.TsugiwaBold != 0;
        look.tsugiwaFontMode = r.Chimei.TsugiwaFontMode;
        display.applyStripLook(look);
        showError(display, e);
    };

    if (ErrInfo e = settings.takeOptions(r, [&display](SettingStep s) { atStep(display, s); }))
        return stop(e);
    if (ErrInfo e = display.controlPanel()->SetCtrlDataInfo())
        return stop(e);
    display.SetFormInfo(r.Form.DisplayLeft, r.Form.DisplayTop);
    mdlPanel::SetProp(display);
}

void SaveSettings(Form1 &display)
{
    Settings &settings = display.settings();
    if (settings.readOnly())
        return;
    settings.change([&display](SettingsFile &f) {
        f.DegitFormat = display.digitFormats();
        display.controlPanel()->GetCtrlDataInfo(f.Ctrl);
        display.GetFormInfo(f.Form.DisplayLeft, f.Form.DisplayTop);
    });
    if (ErrInfo e = SaveSettingsFile(settings.file()))
        showError(display, e);
}

} // namespace mdlIniIoEx
