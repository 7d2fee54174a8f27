/*
 * Lays out the panel page in Frame1[1]: the ticket number display on the left and the pictures of
 * the unit's panel on the right. Check1 switches the left frame on and off by flipping it.
 * Selecting a button of Option3 runs one handler, which shows the three picture groups unless
 * Option3[0] is on. Combo2 is created empty and filled by AddComboItem, which must run before a
 * position in it can be selected.
 */
#include "settings/frmOption.h"

#include "base/ApiLib.h"
#include "settings/ColorButton.h"
#include "settings/DefaultColours.h"
#include "settings/OptionButton.h"
#include "settings/VbCheckBox.h"
#include "settings/frmOptionParts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {

using namespace frmOptionParts;

// Design colours of the colour buttons (the defaults of their settings).

const QString &panelFilter()
{
    // Title and pattern alternate, one pair for each picture type. The string is built on the
    // first call and kept.
    static const QString filter = nulJoined({u"ビットマップ(*.bmp)", u"*.bmp", u"GIF画像(*.gif)",
                                             u"*.gif", u"JPEG画像(*.jpg)", u"*.jpg"});
    return filter;
}

} // namespace

void frmOption::buildPanelPage()
{
    QWidget *page = Frame1[1];

    Frame3 = group(page, QString(), 8, 26, 252, 240);
    // A child of the page and not of Frame3, so it stays usable while the frame is disabled. It
    // lies across the frame's top edge, and the filled background hides the line behind it.
    Check1 =
        put(new VbCheckBox(QStringLiteral("整理券番号自動表示機能を使用"), page), 16, 18, 220, 18);
    Check1->setAutoFillBackground(true);
    // Set before the signal is connected. Otherwise Check1_Click would flip Frame3 to disabled
    // while the box is ticked.
    Check1->setValue(1);
    connect(Check1, &QCheckBox::stateChanged, this, &frmOption::Check1_Click);
    Label15 = label(Frame3,
                    QStringLiteral("※ユーザーパネルに直接番号をデザインしている場合には上記チェッ"
                                   "クをOFFにしてください。"),
                    8, 18, 236, 32);
    Label4[1] = label(Frame3, QStringLiteral("整理券番号のバックライトカラー(文字色)"), 8, 58, 236);
    static constexpr const char16_t *state[3] = {u"OFF：", u"ON1：", u"ON2："};
    for (int k = 0; k < 3; ++k) {
        const int y = 80 + k * 26;
        Label4[2 + k] = label(Frame3, QString::fromUtf16(state[k]), 24, y + 3, 40);
        Command5[k] =
            put(new ColorButton(DefaultColours::SeiriNum[std::size_t(k)], Frame3), 68, y, 64, 22);
        connect(Command5[k], &QPushButton::clicked, this, [this, k] { GetBtnColor(Command5[k]); });
    }
    Label4[5] = label(Frame3, QStringLiteral("整理券番号表示設定"), 8, 162, 236);
    Combo2 = list(Frame3, 8, 180, 236);
    Check2 = put(new VbCheckBox(QStringLiteral("数字が1桁の番号は頭に0を付け足す"), Frame3), 8, 208,
                 236, 20);

    Frame4 = group(page, QStringLiteral("本体パネル"), 268, 26, 256, 240);
    Option3[0] =
        put(new OptionButton(QStringLiteral("内蔵しているパネルを自動で割り当てる"), Frame4), 8, 18,
            240, 18);
    Option3[1] = put(new OptionButton(QStringLiteral("個別に設定する"), Frame4), 8, 38, 240, 18);
    static constexpr const char16_t *pictureTitle[3] = {u"バックライトOFF時の画像：",
                                                        u"ON1の画像：", u"ON2の画像："};
    // Per group: the "内蔵" and "ユーザーパネル" buttons.
    static constexpr int builtIn[3] = {7, 3, 4};
    // The indices follow no regular order, hence the tables: the OFF picture uses buttons 7 and 6,
    // ON1 uses 3 and 2, ON2 uses 4 and 5.
    static constexpr int user[3] = {6, 2, 5};
    for (int k = 0; k < 3; ++k) {
        // The groups stand at y 60, 118 and 176; each is 56 high, which leaves two pixels between
        // them.
        Frame6[k] = group(Frame4, QString::fromUtf16(pictureTitle[k]), 8, 60 + k * 58, 240, 56);
        Option3[builtIn[k]] =
            put(new OptionButton(QStringLiteral("内蔵"), Frame6[k]), 8, 16, 56, 16);
        Option3[user[k]] =
            put(new OptionButton(QStringLiteral("ユーザーパネル"), Frame6[k]), 70, 16, 140, 16);
        txtSelectPanel[k] = put(new QLineEdit(Frame6[k]), 8, 34, 196, 18);
        Command6[k] = dots(Frame6[k], 206, 34, 18);
        connect(Command6[k], &QPushButton::clicked, this, [this, k] { Command6_Click(k); });
    }
    // The eight buttons share one array but make four separate choices. Linked as one group,
    // picking a picture source would undo the choice between automatic and individual.
    linkOptions({Option3[0], Option3[1]});
    for (int k = 0; k < 3; ++k)
        linkOptions({Option3[builtIn[k]], Option3[user[k]]});
    for (OptionButton *b : Option3) {
        // A change of selection toggles one button off and another on; acting on the second alone
        // runs the handler once.
        connect(b, &QAbstractButton::toggled, this, [this](bool on) {
            if (on)
                Option3_Click();
        });
    }
    // Goes first so that the selections in the loop below, which also run Option3_Click, find it
    // checked and keep the picture groups hidden.
    Option3[0]->setChecked(true);
    for (int k = 0; k < 3; ++k)
        Option3[builtIn[k]]->setChecked(true);
    for (QGroupBox *g : Frame6) {
        g->setEnabled(false);
        g->setVisible(false);
    }

    Label12 = put(new QLabel(page), 8, 274, 516, 14);
    Label12->setAutoFillBackground(true);
    QPalette yellow = Label12->palette();
    // An OLE colour has its red in the lowest byte, so 0x00FFFF is full red and green without
    // blue: yellow.
    yellow.setColor(QPalette::Window, ApiLib::OleColor(0x00FFFF));
    Label12->setPalette(yellow);
    Label5[1] =
        label(page,
              QStringLiteral("※ユーザーパネルには、現在の機種に対応の画像をご使用ください。"
                             "大きいパネルの場合、はみ出た部分（右・下）が切り取られます。"
                             "逆に小さいパネルの場合は左上から表示され、余白部分はグレーにな"
                             "りますのでご注意ください。"),
              8, 274, 516, 52);
    // The note starts at the same point as the yellow strip and must lie above it to be readable.
    Label5[1]->raise();
}

// Builds each entry from a beginning and its last number, for example "0,1,2..." and 5. Each style
// spans six places: 1 to 6, 0 to 5, or a word followed by five numbers.
void frmOption::AddComboItem()
{
    static constexpr std::pair<const char16_t *, int> styles[12] = {
        {u"1,2,3...", 6},           {u"0,1,2...", 5},           {u"「なし」、1,2...", 5},
        {u"「なし」、2,3...", 6},   {u"「無券」、1,2...", 5},   {u"「無券」、2,3...", 6},
        {u"「券なし」、1,2...", 5}, {u"「券なし」、2,3...", 6}, {u"「券無し」、1,2...", 5},
        {u"「券無し」、2,3...", 6}, {u"(無地)、1,2...", 5},     {u"(無地)、2,3...", 6}};
    QStringList entries;
    for (const auto &[base, last] : styles)
        entries.append(QString::fromUtf16(base) + QLatin1Char(' ') + decimal(last));
    entries[0] += QStringLiteral(" （既定の表示）");
    Combo2->addItems(entries);
    Combo2->setCurrentIndex(0);
}

// Only right while Frame3 and Check1 start out alike, enabled and ticked, as buildPanelPage leaves
// them.
void frmOption::Check1_Click()
{
    flipEnabled(Frame3);
}

// Looks at Option3[0] alone, so a click on a picture source button just sets the state the groups
// already have.
void frmOption::Option3_Click()
{
    const bool individual = !Option3[0]->isChecked();
    for (QGroupBox *g : Frame6) {
        g->setEnabled(individual);
        g->setVisible(individual);
    }
}

void frmOption::Command6_Click(int index)
{
    const QString path = pickFile(panelFilter(), QStringLiteral("パネル画像の選択"));
    // An empty path means nothing was picked, and the field keeps its text.
    if (!path.isEmpty())
        txtSelectPanel[index]->setText(path);
}
