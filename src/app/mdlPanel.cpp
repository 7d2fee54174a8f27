#include "app/mdlPanel.h"

#include "app/Form1.h"
#include "app/SeirikenNumbering.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "settings/frmOption.h"
#include "widgets/M_Degit.h"

#include <QLabel>

namespace mdlPanel {

void ClearFare(Form1 &form)
{
    for (int i = 1; i <= 6; ++i)
        form.Degit[i]->setValue(0);
}

void InitPanel(Form1 &form, frmOption &options)
{
    options.restoreTicketNumberDefaults();
    form.setPicture(form.imgRes[0]);
    form.imgRes[1] = form.imgRes[0];
    form.imgRes[2] = form.imgRes[0];
    options.SetProp();
}

void SeirikenNumSet(Form1 &form, qint16 nStyle, qint16 nZeroPad)
{
    // A label missing from the layout is reported the way every other failure here is,
    // and the labels keep what was written before it.
    const SeirikenLabels labels = seirikenLabels(nStyle, nZeroPad);
    for (int i = 1; i <= 6; ++i) {
        if (!form.lblSeiriNum[i]) {
            ApiLib::MsgBox(
                &form,
                QStringLiteral("エラーです！\r\n\r\nコード：91\r\n\r\n内容：オブジェクト変数"
                               "が設定されていません。\r\n\r\nモジュール：IniIO-"
                               "SeirikenNumSet( )"),
                ApiLib::vbOKOnly + ApiLib::vbCritical, QStringLiteral("エラー！"));
            return;
        }
    }
    QLabel *first = form.lblSeiriNum[1];
    QFont font = first->font();
    font.setFamily(QStringLiteral("ＭＳ Ｐゴシック"));
    first->setFont(font);
    for (int i = 1; i <= 6; ++i) {
        if (labels.caption[i])
            form.lblSeiriNum[i]->setText(*labels.caption[i]);
    }
    font = ApiLib::DesignFont(QStringLiteral("ＭＳ Ｐゴシック"), labels.label1Points, font.bold());
    first->setFont(font);
}

} // namespace mdlPanel
