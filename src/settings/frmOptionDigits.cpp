/*
 * Lays out the page for the digital digits in Frame1[2]: three colours with a live sample, and
 * check box rows whose lists sit inside the captions. A colour click passes through GetBtnColor
 * and then copies the buttons' colours to the sample. A change of a row's check box flips the
 * lists that belong to it, so the boxes must start unticked and the lists disabled for the two to
 * stay in step.
 */
#include "settings/frmOption.h"

#include "settings/ColorButton.h"
#include "settings/DefaultColours.h"
#include "settings/VbCheckBox.h"
#include "settings/frmOptionParts.h"
#include "widgets/M_Degit.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>

namespace {

using namespace frmOptionParts;

} // namespace

void frmOption::buildDigitPage()
{
    QWidget *page = Frame1[2];

    Frame5[0] =
        group(page,
              QStringLiteral("デジタル部品の背景色と文字色（時計つきの場合はこの部分も同色と"
                             "なります）"),
              8, 22, 516, 56);
    static constexpr const char16_t *caption[3] = {u"背景色：", u"未発光時の文字色：",
                                                   u"発光時の文字色："};
    static constexpr int captionX[3] = {8, 100, 254};
    static constexpr int captionWidth[3] = {50, 112, 100};
    for (int k = 0; k < 3; ++k) {
        Label6[k] =
            label(Frame5[0], QString::fromUtf16(caption[k]), captionX[k], 25, captionWidth[k]);
        // Each button stands directly after its caption: 8 + 50, 100 + 112 and 254 + 100 give x
        // positions 58, 212 and 354, the last ending before the preview label at 396.
        Command8[k] = put(new ColorButton(DefaultColours::Digit[std::size_t(k)], Frame5[0]),
                          captionX[k] + captionWidth[k], 22, 36, 22);
        connect(Command8[k], &QPushButton::clicked, this, [this, k] { Command8_Click(k); });
    }
    Label6[3] = label(Frame5[0], QStringLiteral("プレビュー"), 396, 25, 56);
    M_Degit1 = new M_Degit(Frame5[0]);
    M_Degit1->move(452, 23);
    M_Degit1->setUserSet(false);
    M_Degit1->setKeta(4);
    // The same defaults as the three buttons, so the sample agrees with them before any click.
    M_Degit1->setBackColor(DefaultColours::Digit[0]);
    M_Degit1->setBaseForeColor(DefaultColours::Digit[1]);
    M_Degit1->setDegitForeColor(DefaultColours::Digit[2]);
    M_Degit1->setValue(QStringLiteral("123"));

    Frame5[1] = group(page, QStringLiteral("情報用数字の設定"), 8, 86, 516, 240);
    QWidget *g = Frame5[1];
    // The position does not matter yet, as sentenceBox moves the lists into their gaps. The width
    // does, because the gap is cut from it.
    for (int k = 0; k < 4; ++k)
        Combo4[k] = list(g, 0, 0, 44);
    Combo4[4] = list(g, 0, 0, 54);
    const QString row = QStringLiteral("コマ目に表示する。");
    Check3[0] = sentenceBox(g, 8, 22, 380,
                            {QStringLiteral("停留所の順番（区間・個数）を、"), Combo4[0], row});
    // Check3[4] is an extra of row 0, not a row of its own, whereas Combo4[4] belongs to row 3.
    Check3[4] = put(new VbCheckBox(QStringLiteral("0から数える"), g), 400, 22, 108, 24);
    Check3[1] = sentenceBox(g, 8, 54, 380, {QStringLiteral("整理券番号を、"), Combo4[1], row});
    Check3[2] = sentenceBox(g, 8, 86, 380, {QStringLiteral("系統番号を、"), Combo4[2], row});
    Check3[3] = sentenceBox(
        g, 8, 118, 440,
        {QStringLiteral("データの"), Combo4[4], QStringLiteral("列目の値を、"), Combo4[3], row});
    for (int k = 0; k < 5; ++k) {
        connect(Check3[k], &QCheckBox::stateChanged, this, [this, k] { Check3_Click(k); });
        // Matches the unticked boxes; Check3_Click only flips, so a wrong start would stay wrong.
        Combo4[k]->setEnabled(false);
    }
    Check3[4]->setEnabled(false);
    Label7 =
        label(g,
              QStringLiteral("デジタル数字の桁ずらし、ゼロ埋めの設定は各部品をダブルクリックして"
                             "設定してください。また、これら情報用数字は運賃の表示よりも優先さ"
                             "れます。"),
              8, 160, 500, 48);
}

// Flips instead of reading the box: going from 0 to 1 enables the row's lists, going back to 0
// disables them. Index 4 has nothing depending on it and falls through to the default.
void frmOption::Check3_Click(int index)
{
    switch (index) {
    case 0:
        flipEnabled(Combo4[0]);
        flipEnabled(Check3[4]);
        break;
    case 1:
    case 2:
        flipEnabled(Combo4[index]);
        break;
    case 3:
        flipEnabled(Combo4[3]);
        flipEnabled(Combo4[4]);
        break;
    default:
        break;
    }
}

void frmOption::Command8_Click(int index)
{
    GetBtnColor(Command8[index]);
    showPreviewColours();
}

// Reads the colours from the buttons, so it has to run after they have been set.
void frmOption::showPreviewColours()
{
    M_Degit1->setBackColor(Command8[0]->BackColor());
    M_Degit1->setBaseForeColor(Command8[1]->BackColor());
    M_Degit1->setDegitForeColor(Command8[2]->BackColor());
}
