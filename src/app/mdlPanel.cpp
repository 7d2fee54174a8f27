#include "app/mdlPanel.h"

#include "app/Form1.h"
#include "app/SeirikenNumbering.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/Backlight.h"
#include "panel/frmCtl.h"
#include "settings/Settings.h"
#include "sound/mdlSndAPI.h"

namespace mdlPanel {

void ClearFare(Form1 &form)
{
    form.setFares(0);
}

void InitPanel(Form1 &form)
{
    form.setPicture(form.builtInPicture(0));
    form.setBuiltInPicture(1, form.builtInPicture(0));
    form.setBuiltInPicture(2, form.builtInPicture(0));
    SetProp(form);
}

void SetProp(Form1 &f)
{
    const Settings &s = f.settings();
    const frmCtl *ctl = f.controlPanel();
    const qint16 backlight = ctl ? ctl->backlightState() : 0;
    f.showTicketNumbers(s.SeiriNumAuto() != 0);
    SeirikenNumSet(f, qint16(s.SeiriNumStyle()), qint16(s.SeiriNumZeroPad()));
    f.setTicketLabelColour(ApiLib::OleColor(s.SeiriNumColor(backlight)));
    f.applyDigitColours(s.DigitBackColor(), s.DigitBaseForeColor(), s.DigitForeColor());

    Form1::StripLook look;
    look.backColor = s.ChimeiBackColor();
    look.foreColor = s.ChimeiForeColor();
    look.fontMode = qint16(s.ChimeiFontMode());
    look.fontBold = s.ChimeiBold() == 1;
    look.tsugiwaMode = qint16(s.TsugiwaMode());
    look.tsugiwaColor = s.TsugiwaColor();
    look.tsugiwaFontMode = qint16(s.TsugiwaFontMode());
    look.tsugiwaBold = s.TsugiwaBold() == 1;
    f.applyStripLook(look);

    showBacklightPicture(f);
}

void showBacklightPicture(Form1 &form)
{
    if (frmCtl *ctl = form.controlPanel())
        ctl->Option4_Click(ctl->backlightState());
    // The sounds are read at each play as before; this only gets their MIDI renders ready.
    mdlSndAPI::SndPrepare(form.settings().soundFiles());
}

void SeirikenNumSet(Form1 &form, qint16 nStyle, qint16 nZeroPad)
{
    // A label missing from the layout is reported the way every other failure here is,
    // and the labels keep what was written before it.
    if (!form.setTicketNumbering(nStyle, nZeroPad)) {
        ApiLib::MsgBox(&form,
                       QStringLiteral("エラーです！\r\n\r\nコード：91\r\n\r\n内容：オブジェクト変数"
                                      "が設定されていません。\r\n\r\nモジュール：IniIO-"
                                      "SeirikenNumSet( )"),
                       ApiLib::vbOKOnly + ApiLib::vbCritical, QStringLiteral("エラー！"));
    }
}

} // namespace mdlPanel
