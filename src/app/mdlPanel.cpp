#include "app/mdlPanel.h"

#include "app/Form1.h"
#include "app/SeirikenNumbering.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "settings/frmOption.h"

namespace mdlPanel {

void ClearFare(Form1 &form)
{
    form.setFares(0);
}

void InitPanel(Form1 &form, frmOption &options)
{
    options.restoreTicketNumberDefaults();
    form.setPicture(form.builtInPicture(0));
    form.setBuiltInPicture(1, form.builtInPicture(0));
    form.setBuiltInPicture(2, form.builtInPicture(0));
    options.SetProp();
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
