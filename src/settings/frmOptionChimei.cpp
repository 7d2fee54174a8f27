/*
 * Lays out the page for stop names in Frame1[3]: one group for the name itself and one for the
 * 「次は」 text, each with a font list, a bold check box and its colours. The colour buttons start
 * with the design colours, while the lists start with nothing chosen. Clicking a colour button
 * goes straight to GetBtnColor, as there is no preview here to bring up to date.
 */
#include "settings/frmOption.h"

#include "settings/ColorButton.h"
#include "settings/DefaultColours.h"
#include "settings/VbCheckBox.h"
#include "settings/frmOptionParts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

namespace {

using namespace frmOptionParts;

} // namespace

void frmOption::buildChimeiPage()
{
    QWidget *page = Frame1[3];
    const QString bold = QStringLiteral("太字（表示の不具合はサポート対象外）");

    Frame11 = group(page, QStringLiteral("停名部分の設定"), 8, 22, 516, 136);
    Label8[0] = label(Frame11, QStringLiteral("背景色："), 16, 27, 120);
    Command9[0] = put(new ColorButton(DefaultColours::Chimei[0], Frame11), 140, 24, 64, 22);
    Label8[1] = label(Frame11, QStringLiteral("文字色："), 16, 55, 120);
    Command9[1] = put(new ColorButton(DefaultColours::Chimei[1], Frame11), 140, 52, 64, 22);
    Label9 = label(Frame11, QStringLiteral("フォントオプション："), 16, 83, 120);
    Combo3 = list(Frame11, 140, 80, 300);
    fillDesigned(Combo3, {u"ゴシック体", u"明朝体", u"漢字はゴシック、それ以外は明朝",
                          u"漢字は明朝、それ以外はゴシック", u"英数字はゴシック、それ以外は明朝"});
    Check4 = put(new VbCheckBox(bold, Frame11), 16, 108, 400, 20);

    Frame12 =
        group(page, QStringLiteral("「次は」の表示設定(データの最初は「次は」は表示されません)"), 8,
              166, 516, 136);
    Label17 = label(Frame12, QStringLiteral("「次は」表示オプション："), 16, 27, 140);
    Combo6 = list(Frame12, 160, 24, 300);
    // The position in this list is the choice itself, so entries cannot be reordered without
    // changing what a given position means.
    fillDesigned(Combo6, {u"「次は」表示なし", u"「次は」を表示（「は」が小さい）",
                          u"「次は」を表示（同じ大きさ）"});
    Label8[2] = label(Frame12, QStringLiteral("「次は」の文字色："), 16, 55, 140);
    // Carries on the numbering of the group above: Command9[0] and Command9[1] belong to the stop
    // name, Command9[2] to 「次は」.
    Command9[2] = put(new ColorButton(DefaultColours::Chimei[2], Frame12), 160, 52, 64, 22);
    Label16 = label(Frame12, QStringLiteral("フォントオプション："), 16, 83, 140);
    Combo5 = list(Frame12, 160, 80, 300);
    fillDesigned(Combo5, {u"すべてゴシック体", u"「は」だけ明朝体", u"すべて明朝体",
                          u"「は」だけゴシック体"});
    Check5 = put(new VbCheckBox(bold, Frame12), 16, 108, 400, 20);

    // One loop serves the buttons of both groups. The index is captured by value, because the loop
    // variable is gone by the time of a click.
    for (int k = 0; k < 3; ++k)
        connect(Command9[k], &QPushButton::clicked, this, [this, k] { GetBtnColor(Command9[k]); });
}
