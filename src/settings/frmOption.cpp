#include "settings/frmOption.h"

#include "app/ApiLib.h"
#include "app/Form1.h"
#include "app/mdlPanel.h"
#include "panel/Backlight.h"
#include "panel/frmCtl.h"
#include "settings/ColorButton.h"
#include "settings/OptionButton.h"
#include "settings/OptionPushButton.h"
#include "settings/VbCheckBox.h"
#include "settings/mdlIniIoEx.h"
#include "sound/mdlSndAPI.h"
#include "ticket/Zelk4ResDialogs.h"
#include "widgets/ChimeiCtl_DX.h"
#include "widgets/M_Degit.h"

#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStyleOptionButton>
#include <QUrl>

#include <variant>

namespace {

using ApiLib::twipsToPx;

// Window and page frame, in twips as designed.
constexpr int kWidth = 9570;
constexpr int kHeight = 5610;
constexpr int kPageButtonWidth = 1250;
constexpr int kPageButtonHeight = 833;
constexpr int kPageWidth = 8000;
constexpr int kPageHeight = 5000;
constexpr int kMargin = 60;

// Design colours of the colour buttons (the defaults of their settings).
constexpr quint32 kSeiriNumColor[3] = {0xFFFFFF, 0xC0FFC0, 0xC0FFC0};
constexpr quint32 kDigitColor[3] = {0x808080, 0x969696, 0x72D2F8};
constexpr quint32 kChimeiColor[3] = {0x808080, 0x00FFFF, 0x00FFFF};

const QChar kIdeographicSpace(0x3000);

// Inner controls are placed in pixels of their page or group.
template <typename W> W *put(W *w, int x, int y, int width, int height)
{
    w->setGeometry(x, y, width, height);
    return w;
}

QLabel *label(QWidget *parent, const QString &text, int x, int y, int width, int height = 16)
{
    auto *l = put(new QLabel(text, parent), x, y, width, height);
    l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    if (height > 18)
        l->setWordWrap(true);
    return l;
}

QGroupBox *group(QWidget *parent, const QString &title, int x, int y, int width, int height)
{
    return put(new QGroupBox(title, parent), x, y, width, height);
}

QPushButton *dots(QWidget *parent, int x, int y, int height = 20)
{
    return put(new QPushButton(QStringLiteral("..."), parent), x, y, 26, height);
}

QComboBox *list(QWidget *parent, int x, int y, int width)
{
    return put(new QComboBox(parent), x, y, width, 22);
}

// A gap of ideographic spaces wide enough for a list of that width.
QString gapFor(const QWidget *w, int width)
{
    const int space = qMax(1, w->fontMetrics().horizontalAdvance(kIdeographicSpace));
    return QString((width + space + 3) / space, kIdeographicSpace);
}

// Where the caption text of a check box starts, from the box's left edge.
int captionStart(const QCheckBox *box)
{
    QStyleOptionButton opt;
    opt.initFrom(box);
    return box->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, box).left();
}

// Lists that sit in the gaps of a check box caption, so that the row reads as a sentence:
// pieces alternate text, list, text, list, ...
VbCheckBox *sentenceBox(QWidget *parent, int x, int y, int width,
                        const QList<std::variant<QString, QComboBox *>> &pieces)
{
    auto *box = put(new VbCheckBox(QString(), parent), x, y, width, 24);
    QString caption;
    QList<std::pair<QComboBox *, int>> placed;
    for (const auto &piece : pieces) {
        if (const auto *text = std::get_if<QString>(&piece)) {
            caption += *text;
            continue;
        }
        QComboBox *combo = std::get<QComboBox *>(piece);
        placed.append({combo, box->fontMetrics().horizontalAdvance(caption)});
        caption += gapFor(box, combo->width());
    }
    box->setText(caption);
    const int start = captionStart(box);
    for (const auto &[combo, offset] : placed) {
        combo->move(x + start + offset, y + 1);
        combo->raise();
    }
    return box;
}

QString decimal(int n)
{
    return QString::number(n);
}

void fillNumbers(QComboBox *combo, int last)
{
    for (int n = 1; n <= last; ++n)
        combo->addItem(decimal(n));
    combo->setCurrentIndex(0);
}

void fillDesigned(QComboBox *combo, std::initializer_list<const char16_t *> items)
{
    for (const char16_t *item : items)
        combo->addItem(QString::fromUtf16(item));
    // Nothing is chosen until the user or the settings file chooses.
    combo->setCurrentIndex(-1);
}

// Flips a control between enabled and disabled, by its own state (not its parents').
void flipEnabled(QWidget *w)
{
    w->setEnabled(w->testAttribute(Qt::WA_ForceDisabled));
}

// A list takes a stored position only if it names an entry, or -1 for none.
ErrInfo setListIndex(QComboBox *combo, qint16 index)
{
    if (index < -1 || index >= combo->count())
        return ErrInfo::raise(ErrNo::InvalidPropertyValue);
    combo->setCurrentIndex(index);
    return {};
}

// A stored option state: selecting runs the button's selection handling and deselects its
// group; deselecting selects no other button.
void setOption(QAbstractButton *button, qint16 state)
{
    button->setChecked(state != 0);
}

qint16 optionState(const QAbstractButton *button)
{
    return button->isChecked() ? mdlIniIoEx::OptionOn : mdlIniIoEx::OptionOff;
}

int choice(std::initializer_list<const QAbstractButton *> buttons)
{
    int index = 0;
    for (const QAbstractButton *b : buttons) {
        if (b->isChecked())
            return index;
        ++index;
    }
    return -1;
}

QString nulJoined(std::initializer_list<const char16_t *> pieces)
{
    QString filter;
    for (const char16_t *piece : pieces) {
        filter += QString::fromUtf16(piece);
        filter += QChar(0);
    }
    filter += QChar(0);
    return filter;
}

const QString &soundFilter()
{
    static const QString filter =
        nulJoined({u"Waveサウンド(*.wav)", u"*.wav", u"MIDIサウンド(*.mid)", u"*.mid"});
    return filter;
}

const QString &panelFilter()
{
    static const QString filter = nulJoined({u"ビットマップ(*.bmp)", u"*.bmp", u"GIF画像(*.gif)",
                                             u"*.gif", u"JPEG画像(*.jpg)", u"*.jpg"});
    return filter;
}

} // namespace

frmOption::frmOption(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("オプション"));
    // A fixed dialog frame without a close box: OK is the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(twipsToPx(kWidth), twipsToPx(kHeight));
    setFont(ApiLib::DesignFont(QStringLiteral("ＭＳ Ｐゴシック"), 9));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ApiLib::OleColor(0xC0C0C0));
    pal.setColor(QPalette::Button, ApiLib::OleColor(0xC0C0C0));
    // Disabled captions in the grey the designed dialog uses, readable on its background.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        pal.setColor(QPalette::Disabled, role, ApiLib::OleColor(0x808080));
    setPalette(pal);
    setAutoFillBackground(true);

    buildPageFrame();
    buildFolderPage();
    buildPanelPage();
    buildDigitPage();
    buildChimeiPage();
    buildSoundPage();
    buildSeirikenPage();

    // Enter in a path field must not press some button of the page.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    Option1[0]->setChecked(true);
    Form_Load();
}

void frmOption::attach(Form1 *display, frmCtl *controlPanel)
{
    m_display = display;
    m_ctl = controlPanel;
}

void frmOption::reject()
{
    // Neither Escape nor the window manager closes the dialog; OK is the only way out.
}

void frmOption::buildPageFrame()
{
    static constexpr const char16_t *buttonText[6] = {u"運賃データと　放送用データ",
                                                      u"パネルと整理券番号表示",
                                                      u"デジタル部品と情報用数字",
                                                      u"停名の設定",
                                                      u"サウンド",
                                                      u"　　整理券　　　プレビュー"};
    static constexpr const char16_t *pageText[6] = {
        u"運賃データと放送用データ",
        u"パネルと整理券番号表示",
        u"デジタル部品と情報用数字",
        u"停名の設定",
        u"サウンド（鳴らさなくてもいい項目にはファイル名を入れないで下さい）",
        u"整理券プレビュー"};
    const int pageX = twipsToPx(kMargin + kPageButtonWidth + kMargin);
    const int top = twipsToPx(kMargin);
    for (int k = 0; k < 6; ++k) {
        Frame1[k] = group(this, QString::fromUtf16(pageText[k]), pageX, top, twipsToPx(kPageWidth),
                          twipsToPx(kPageHeight));
        Frame1[k]->setAutoFillBackground(true);
    }
    for (int k = 0; k < 6; ++k) {
        Option1[k] = put(new OptionPushButton(QString::fromUtf16(buttonText[k]), this),
                         twipsToPx(kMargin), top + k * twipsToPx(kPageButtonHeight),
                         twipsToPx(kPageButtonWidth), twipsToPx(kPageButtonHeight));
    }
    linkOptions({Option1[0], Option1[1], Option1[2], Option1[3], Option1[4], Option1[5]});
    for (int k = 0; k < 6; ++k) {
        connect(Option1[k], &QAbstractButton::toggled, this, [this, k](bool on) {
            if (on)
                Option1_Click(k);
        });
    }

    Command4 = put(new QPushButton(QStringLiteral("OK"), this), width() - 8 - 80, height() - 8 - 24,
                   80, 24);
    connect(Command4, &QPushButton::clicked, this, &frmOption::Command4_Click);
}

void frmOption::buildFolderPage()
{
    QWidget *page = Frame1[0];
    static constexpr const char16_t *caption[2] = {u"運賃データ(*.hy3)のあるフォルダー：",
                                                   u"放送用データ(*****Tp.csv)のあるフォルダー："};
    static constexpr const char16_t *open[2] = {u"上記運賃データの場所をエクスプローラで開く",
                                                u"上記放送用データの場所をエクスプローラで開く"};
    for (int k = 0; k < 2; ++k) {
        const int y = 32 + k * 110;
        Label3[k] = label(page, QString::fromUtf16(caption[k]), 16, y, 480);
        Text2[k] = put(new QLineEdit(page), 16, y + 20, 466, 22);
        Command3[k] = dots(page, 486, y + 20, 22);
        Command10[k] = put(new QPushButton(QString::fromUtf16(open[k]), page), 16, y + 48, 496, 26);
        connect(Command3[k], &QPushButton::clicked, this, [this, k] { Command3_Click(k); });
        connect(Command10[k], &QPushButton::clicked, this, [this, k] { Command10_Click(k); });
    }
}

void frmOption::buildPanelPage()
{
    QWidget *page = Frame1[1];

    Frame3 = group(page, QString(), 8, 26, 252, 240);
    Check1 =
        put(new VbCheckBox(QStringLiteral("整理券番号自動表示機能を使用"), page), 16, 18, 220, 18);
    Check1->setAutoFillBackground(true);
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
        Command5[k] = put(new ColorButton(kSeiriNumColor[k], Frame3), 68, y, 64, 22);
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
    static constexpr int user[3] = {6, 2, 5};
    for (int k = 0; k < 3; ++k) {
        Frame6[k] = group(Frame4, QString::fromUtf16(pictureTitle[k]), 8, 60 + k * 58, 240, 56);
        Option3[builtIn[k]] =
            put(new OptionButton(QStringLiteral("内蔵"), Frame6[k]), 8, 16, 56, 16);
        Option3[user[k]] =
            put(new OptionButton(QStringLiteral("ユーザーパネル"), Frame6[k]), 70, 16, 140, 16);
        txtSelectPanel[k] = put(new QLineEdit(Frame6[k]), 8, 34, 196, 18);
        Command6[k] = dots(Frame6[k], 206, 34, 18);
        connect(Command6[k], &QPushButton::clicked, this, [this, k] { Command6_Click(k); });
    }
    linkOptions({Option3[0], Option3[1]});
    for (int k = 0; k < 3; ++k)
        linkOptions({Option3[builtIn[k]], Option3[user[k]]});
    for (OptionButton *b : Option3) {
        connect(b, &QAbstractButton::toggled, this, [this](bool on) {
            if (on)
                Option3_Click();
        });
    }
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
    yellow.setColor(QPalette::Window, ApiLib::OleColor(0x00FFFF));
    Label12->setPalette(yellow);
    Label5[1] =
        label(page,
              QStringLiteral("※ユーザーパネルには、現在の機種に対応の画像をご使用ください。"
                             "大きいパネルの場合、はみ出た部分（右・下）が切り取られます。"
                             "逆に小さいパネルの場合は左上から表示され、余白部分はグレーにな"
                             "りますのでご注意ください。"),
              8, 274, 516, 52);
    Label5[1]->raise();
}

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
        Command8[k] = put(new ColorButton(kDigitColor[k], Frame5[0]), captionX[k] + captionWidth[k],
                          22, 36, 22);
        connect(Command8[k], &QPushButton::clicked, this, [this, k] { Command8_Click(k); });
    }
    Label6[3] = label(Frame5[0], QStringLiteral("プレビュー"), 396, 25, 56);
    M_Degit1 = new M_Degit(Frame5[0]);
    M_Degit1->move(452, 23);
    M_Degit1->setUserSet(false);
    M_Degit1->setKeta(4);
    M_Degit1->setBackColor(kDigitColor[0]);
    M_Degit1->setBaseForeColor(kDigitColor[1]);
    M_Degit1->setDegitForeColor(kDigitColor[2]);
    M_Degit1->setValue(QStringLiteral("123"));

    Frame5[1] = group(page, QStringLiteral("情報用数字の設定"), 8, 86, 516, 240);
    QWidget *g = Frame5[1];
    for (int k = 0; k < 4; ++k)
        Combo4[k] = list(g, 0, 0, 44);
    Combo4[4] = list(g, 0, 0, 54);
    const QString row = QStringLiteral("コマ目に表示する。");
    Check3[0] = sentenceBox(g, 8, 22, 380,
                            {QStringLiteral("停留所の順番（区間・個数）を、"), Combo4[0], row});
    Check3[4] = put(new VbCheckBox(QStringLiteral("0から数える"), g), 400, 22, 108, 24);
    Check3[1] = sentenceBox(g, 8, 54, 380, {QStringLiteral("整理券番号を、"), Combo4[1], row});
    Check3[2] = sentenceBox(g, 8, 86, 380, {QStringLiteral("系統番号を、"), Combo4[2], row});
    Check3[3] = sentenceBox(
        g, 8, 118, 440,
        {QStringLiteral("データの"), Combo4[4], QStringLiteral("列目の値を、"), Combo4[3], row});
    for (int k = 0; k < 5; ++k) {
        connect(Check3[k], &QCheckBox::stateChanged, this, [this, k] { Check3_Click(k); });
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

void frmOption::buildChimeiPage()
{
    QWidget *page = Frame1[3];
    const QString bold = QStringLiteral("太字（表示の不具合はサポート対象外）");

    Frame11 = group(page, QStringLiteral("停名部分の設定"), 8, 22, 516, 136);
    Label8[0] = label(Frame11, QStringLiteral("背景色："), 16, 27, 120);
    Command9[0] = put(new ColorButton(kChimeiColor[0], Frame11), 140, 24, 64, 22);
    Label8[1] = label(Frame11, QStringLiteral("文字色："), 16, 55, 120);
    Command9[1] = put(new ColorButton(kChimeiColor[1], Frame11), 140, 52, 64, 22);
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
    fillDesigned(Combo6, {u"「次は」表示なし", u"「次は」を表示（「は」が小さい）",
                          u"「次は」を表示（同じ大きさ）"});
    Label8[2] = label(Frame12, QStringLiteral("「次は」の文字色："), 16, 55, 140);
    Command9[2] = put(new ColorButton(kChimeiColor[2], Frame12), 160, 52, 64, 22);
    Label16 = label(Frame12, QStringLiteral("フォントオプション："), 16, 83, 140);
    Combo5 = list(Frame12, 160, 80, 300);
    fillDesigned(Combo5, {u"すべてゴシック体", u"「は」だけ明朝体", u"すべて明朝体",
                          u"「は」だけゴシック体"});
    Check5 = put(new VbCheckBox(bold, Frame12), 16, 108, 400, 20);

    for (int k = 0; k < 3; ++k)
        connect(Command9[k], &QPushButton::clicked, this, [this, k] { GetBtnColor(Command9[k]); });
}

void frmOption::buildSoundPage()
{
    QWidget *page = Frame1[4];

    auto soundRow = [this](QWidget *parent, int k, int x, int y, int fieldWidth) {
        txtSelectSound[k] = put(new QLineEdit(parent), x, y, fieldWidth, 20);
        cmdSelectSound[k] = dots(parent, x + fieldWidth + 4, y);
        connect(cmdSelectSound[k], &QPushButton::clicked, this,
                [this, k] { cmdSelectSound_Click(k); });
    };

    Label1[0] = label(page, QStringLiteral("系統設定時のサウンド："), 8, 25, 140);
    soundRow(page, 0, 150, 22, 340);
    Label1[1] = label(page, QStringLiteral("リセット時のサウンド："), 8, 49, 140);
    soundRow(page, 1, 150, 46, 340);

    Option5[1] = put(new OptionPushButton(QStringLiteral("送り・戻し時のサウンド..."), page), 8, 72,
                     200, 22);
    Option5[0] =
        put(new OptionPushButton(QStringLiteral("放送前のサウンド..."), page), 212, 72, 200, 22);

    const QRect groupRect(8, 98, 516, 198);
    Frame2[1] = group(page, QStringLiteral("送り・戻し時のサウンド"), groupRect.x(), groupRect.y(),
                      groupRect.width(), groupRect.height());
    Frame2[0] = group(page,
                      QStringLiteral("放送前のサウンド：※音声合成放送機能が有効でない場合は以下の設"
                                     "定は意味を持ちません。"),
                      groupRect.x(), groupRect.y(), groupRect.width(), groupRect.height());
    for (QGroupBox *g : Frame2)
        g->setAutoFillBackground(true);

    // Forward and back.
    QWidget *g = Frame2[1];
    Frame8 = group(g, QStringLiteral("再生方法"), 8, 16, 500, 52);
    Option6[0] =
        put(new OptionButton(QStringLiteral("同期再生(サウンドが完全に再生された後で運賃切り替え)"),
                             Frame8),
            8, 15, 484, 16);
    Option6[1] = put(
        new OptionButton(QStringLiteral("非同期再生(サウンドを再生しながら運賃切り替え)"), Frame8),
        8, 32, 484, 16);
    Option2[0] =
        put(new OptionButton(QStringLiteral("常に右記のサウンドを鳴らす"), g), 8, 74, 180, 18);
    soundRow(g, 7, 190, 73, 284);
    Option2[1] = put(new OptionButton(QStringLiteral("運賃データ(*.hy3)の特定の列のデータから判断"
                                                     "して、以下の指定したサウンドを鳴らす（指定し"
                                                     "た列のデータの内容が1～3以外の場合はサウンド"
                                                     "は鳴りません）"),
                                      g),
                     8, 96, 500, 30);
    Option2[1]->setWordWrap(true);
    Combo1 = list(g, 0, 0, 54);
    // Three lines spaced wide enough for the list that sits in the gap of the second.
    Label1[2] = label(g, QString(), 24, 128, 96, 66);
    Label1[2]->setTextFormat(Qt::RichText);
    Label1[2]->setWordWrap(false);
    Label1[2]->setText(
        QStringLiteral("<p style=\"line-height:160%; white-space:pre\">運賃データの<br>") +
        gapFor(Label1[2], Combo1->width()) + QStringLiteral("列目<br>のデータが、</p>"));
    Combo1->move(Label1[2]->x(), Label1[2]->y() + Label1[2]->fontMetrics().height() * 16 / 10 - 4);
    Combo1->raise();
    static constexpr const char16_t *value[3] = {u"「1」の場合", u"「2」の場合", u"「3」の場合"};
    for (int i = 0; i < 3; ++i) {
        Label1[3 + i] = label(g, QString::fromUtf16(value[i]), 120, 133 + i * 22, 66);
        soundRow(g, 8 + i, 190, 130 + i * 22, 284);
    }

    // Before an announcement.
    g = Frame2[0];
    Frame9 = group(g, QStringLiteral("再生方法"), 8, 16, 500, 52);
    Option7[0] =
        put(new OptionButton(QStringLiteral("同期再生(サウンドが完全に再生された後で放送開始)"),
                             Frame9),
            8, 15, 484, 16);
    Option7[1] =
        put(new OptionButton(QStringLiteral("非同期再生(サウンドを再生しながら放送開始)"), Frame9),
            8, 32, 484, 16);
    Option2[2] =
        put(new OptionButton(QStringLiteral("常に右記のサウンドを鳴らす"), g), 8, 74, 180, 18);
    soundRow(g, 3, 190, 73, 284);
    Option2[3] = put(new OptionButton(QStringLiteral("放送データ(*.Tp.csv)内のフラグから判断して、"
                                                     "以下の指定したサウンドを鳴らす（フラグの内容"
                                                     "が1～3以外の場合はサウンドは鳴りません）"),
                                      g),
                     8, 96, 500, 30);
    Option2[3]->setWordWrap(true);
    for (int i = 0; i < 3; ++i) {
        Label1[9 + i] = label(g, QString::fromUtf16(value[i]), 120, 133 + i * 22, 66);
        soundRow(g, 4 + i, 190, 130 + i * 22, 284);
    }

    Label1[7] =
        label(page,
              QStringLiteral("「放送前のサウンド」再生時は、停名のスクロールが停止することが"
                             "ありますので、あらかじめご了承ください。"),
              8, 300, 516, 30);

    linkOptions({Option5[0], Option5[1]});
    linkOptions({Option6[0], Option6[1]});
    linkOptions({Option2[0], Option2[1]});
    linkOptions({Option7[0], Option7[1]});
    linkOptions({Option2[2], Option2[3]});
    for (int k = 0; k < 2; ++k) {
        connect(Option5[k], &QAbstractButton::toggled, this, [this, k](bool on) {
            if (on)
                Option5_Click(k);
        });
    }
    Option5[1]->setChecked(true);
    Option6[1]->setChecked(true);
    Option2[0]->setChecked(true);
    Option7[0]->setChecked(true);
    Option2[2]->setChecked(true);
}

void frmOption::buildSeirikenPage()
{
    QWidget *page = Frame1[5];

    chkUseSeiriPrev =
        put(new VbCheckBox(QStringLiteral("整理券プレビュー機能を使用する"), page), 8, 22, 300, 20);
    connect(chkUseSeiriPrev, &QCheckBox::stateChanged, this, &frmOption::chkUseSeiriPrev_Click);

    Frame10 = group(page, QStringLiteral("整理券プラグイン設定"), 8, 44, 516, 168);
    Label2 = label(Frame10,
                   QStringLiteral("整理券プラグイン（整理券プレビューを使用しない場合は、何も入れな"
                                  "いでください）："),
                   8, 18, 500);
    txtSeiriPlgDir = put(new QLineEdit(Frame10), 8, 36, 444, 20);
    Command1 = dots(Frame10, 456, 36);
    // The designed glyph is the cross of a symbol font; the plain multiplication sign
    // draws the same cross in any font.
    Command11 = put(new QPushButton(QStringLiteral("×"), Frame10), 486, 36, 22, 20);
    Label11 = label(Frame10, QStringLiteral("上記プラグインのプロパティ："), 8, 62, 240);
    List1 = put(new QListWidget(Frame10), 8, 78, 244, 82);
    Label13 = label(Frame10, QStringLiteral("上記プラグインの特記事項："), 260, 62, 240);
    txtPlginComment = put(new QPlainTextEdit(Frame10), 260, 78, 248, 82);
    txtPlginComment->setReadOnly(true);
    txtPlginComment->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QPalette grey = txtPlginComment->palette();
    grey.setColor(QPalette::Base, ApiLib::OleColor(0xC0C0C0));
    txtPlginComment->setPalette(grey);

    Frame7 = group(page,
                   QStringLiteral("日付の設定（整理券プラグインが日付の印字をサポートしているときに"
                                  "有効）"),
                   8, 216, 516, 112);
    Option4[0] = put(new OptionButton(QStringLiteral("システムの日付を使用（整理券印字と同時に日付"
                                                     "を更新、デフォルト）"),
                                      Frame7),
                     8, 18, 500, 16);
    Option4[1] =
        put(new OptionButton(QStringLiteral("システムの日付を使用（系統設定した時点の日付を保持）"),
                             Frame7),
            8, 36, 500, 16);
    Label14 =
        label(Frame7,
              QStringLiteral("系統設定した際の日付が保持され、日付が途中で変わっても次回系統設"
                             "定するまで整理券の日付変更を行いません。"),
              26, 54, 482, 28);
    Option4[2] = put(new OptionButton(QStringLiteral("右記の日付に固定"), Frame7), 8, 86, 130, 16);
    Label10 = put(new QLabel(Frame7), 142, 84, 96, 20);
    Label10->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Label10->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Command7 = put(new QPushButton(QStringLiteral("日付選択..."), Frame7), 246, 82, 84, 24);
    connect(Command7, &QPushButton::clicked, this, &frmOption::Command7_Click);
    linkOptions({Option4[0], Option4[1], Option4[2]});
    Option4[0]->setChecked(true);

    for (QGroupBox *g : {Frame10, Frame7}) {
        g->setEnabled(false);
        g->setVisible(false);
    }
}

void frmOption::Form_Load()
{
    M_Degit1->setDegitSize(0);
    for (int k = 0; k < 4; ++k)
        fillNumbers(Combo4[k], 6);
    fillNumbers(Combo1, 150);
    fillNumbers(Combo4[4], 150);
    AddComboItem();
    Label10->setText(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
}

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

// ---- the settings ---------------------------------------------------------------------

QString frmOption::FareDataDir() const
{
    return Text2[0]->text();
}
QString frmOption::TapeDataDir() const
{
    return Text2[1]->text();
}

int frmOption::SeiriNumAuto() const
{
    return Check1->Value();
}
quint32 frmOption::SeiriNumColor(int k) const
{
    return Command5.at(k)->BackColor();
}
int frmOption::SeiriNumStyle() const
{
    return Combo2->currentIndex();
}
int frmOption::SeiriNumZeroPad() const
{
    return Check2->Value();
}
int frmOption::PanelAssign() const
{
    return choice({Option3[0], Option3[1]});
}
int frmOption::PanelSource(int k) const
{
    switch (k) {
    case 0:
        return choice({Option3[7], Option3[6]});
    case 1:
        return choice({Option3[3], Option3[2]});
    case 2:
        return choice({Option3[4], Option3[5]});
    default:
        return -1;
    }
}
QString frmOption::PanelFile(int k) const
{
    return txtSelectPanel.at(k)->text();
}

quint32 frmOption::DigitBackColor() const
{
    return Command8[0]->BackColor();
}
quint32 frmOption::DigitBaseForeColor() const
{
    return Command8[1]->BackColor();
}
quint32 frmOption::DigitForeColor() const
{
    return Command8[2]->BackColor();
}
int frmOption::InfoStopOrder() const
{
    return Check3[0]->Value();
}
int frmOption::InfoStopOrderCell() const
{
    return Combo4[0]->currentIndex();
}
int frmOption::InfoCountFromZero() const
{
    return Check3[4]->Value();
}
int frmOption::InfoSeiriNum() const
{
    return Check3[1]->Value();
}
int frmOption::InfoSeiriNumCell() const
{
    return Combo4[1]->currentIndex();
}
int frmOption::InfoRouteNum() const
{
    return Check3[2]->Value();
}
int frmOption::InfoRouteNumCell() const
{
    return Combo4[2]->currentIndex();
}
int frmOption::InfoColumn() const
{
    return Check3[3]->Value();
}
int frmOption::InfoColumnIndex() const
{
    return Combo4[4]->currentIndex();
}
int frmOption::InfoColumnCell() const
{
    return Combo4[3]->currentIndex();
}

quint32 frmOption::ChimeiBackColor() const
{
    return Command9[0]->BackColor();
}
quint32 frmOption::ChimeiForeColor() const
{
    return Command9[1]->BackColor();
}
int frmOption::ChimeiFontMode() const
{
    return Combo3->currentIndex();
}
int frmOption::ChimeiBold() const
{
    return Check4->Value();
}
int frmOption::TsugiwaMode() const
{
    return Combo6->currentIndex();
}
quint32 frmOption::TsugiwaColor() const
{
    return Command9[2]->BackColor();
}
int frmOption::TsugiwaFontMode() const
{
    return Combo5->currentIndex();
}
int frmOption::TsugiwaBold() const
{
    return Check5->Value();
}

QString frmOption::RouteSetSound() const
{
    return txtSelectSound[0]->text();
}
QString frmOption::ResetSound() const
{
    return txtSelectSound[1]->text();
}
int frmOption::StepSoundByColumn() const
{
    return choice({Option2[0], Option2[1]});
}
bool frmOption::StepSoundSync() const
{
    return Option6[0]->isChecked();
}
QString frmOption::StepSound() const
{
    return txtSelectSound[7]->text();
}
int frmOption::StepSoundColumn() const
{
    return Combo1->currentIndex();
}
QString frmOption::StepSound1() const
{
    return txtSelectSound[8]->text();
}
QString frmOption::StepSound2() const
{
    return txtSelectSound[9]->text();
}
QString frmOption::StepSound3() const
{
    return txtSelectSound[10]->text();
}
int frmOption::PreAnnounceByFlag() const
{
    return choice({Option2[2], Option2[3]});
}
bool frmOption::PreAnnounceSync() const
{
    return Option7[0]->isChecked();
}
QString frmOption::PreAnnounceSound() const
{
    return txtSelectSound[3]->text();
}
QString frmOption::PreAnnounceSound1() const
{
    return txtSelectSound[4]->text();
}
QString frmOption::PreAnnounceSound2() const
{
    return txtSelectSound[5]->text();
}
QString frmOption::PreAnnounceSound3() const
{
    return txtSelectSound[6]->text();
}

int frmOption::UseSeiriPreview() const
{
    return chkUseSeiriPrev->Value();
}
QString frmOption::SeiriPluginFile() const
{
    return txtSeiriPlgDir->text();
}
int frmOption::SeiriDateMode() const
{
    return choice({Option4[0], Option4[1], Option4[2]});
}
QString frmOption::SeiriFixedDate() const
{
    return Label10->text();
}

// ---- applying and transferring ----------------------------------------------------------

qint16 frmOption::backlightState() const
{
    if (!m_ctl || m_ctl->Option4[0]->isChecked())
        return 0;
    return m_ctl->Option4[1]->isChecked() ? 1 : 2;
}

void frmOption::SetProp()
{
    if (!m_display)
        return;
    Form1 &f = *m_display;
    const bool showNumbers = SeiriNumAuto() != 0;
    for (int i = 1; i <= 6; ++i)
        f.lblSeiriNum[i]->setVisible(showNumbers);

    mdlPanel::SeirikenNumSet(f, qint16(SeiriNumStyle()), qint16(SeiriNumZeroPad()));

    const QString numberStyle = Backlight::LabelStyle(SeiriNumColor(backlightState()));
    for (int i = 1; i <= 6; ++i)
        f.lblSeiriNum[i]->setStyleSheet(numberStyle);

    for (int i = 1; i <= 6; ++i) {
        f.Degit[i]->setBackColor(DigitBackColor());
        f.Degit[i]->setBaseForeColor(DigitBaseForeColor());
        f.Degit[i]->setDegitForeColor(DigitForeColor());
    }
    for (M_Degit *clock : f.TimeDegit) {
        clock->setBackColor(DigitBackColor());
        clock->setBaseForeColor(DigitBaseForeColor());
        clock->setDegitForeColor(DigitForeColor());
    }

    ChimeiCtl_DX *strip = f.ChimeiCtl;
    strip->setBackColor(ChimeiBackColor());
    strip->setForeColor(ChimeiForeColor());
    strip->setFontMode(qint16(ChimeiFontMode()));
    strip->setFontBold(ChimeiBold() == 1);
    strip->setTsugiwaMode(qint16(TsugiwaMode()));
    strip->setTsugiwaColor(TsugiwaColor());
    strip->setTsugiwaFontMode(qint16(TsugiwaFontMode()));
    strip->setTsugiwaBold(TsugiwaBold() == 1);

    if (m_ctl)
        m_ctl->Option4_Click(backlightState());

    // The sounds are read at each play as before; this only gets their MIDI renders ready.
    mdlSndAPI::SndPrepare({RouteSetSound(), ResetSound(), StepSound(), StepSound1(), StepSound2(),
                           StepSound3(), PreAnnounceSound(), PreAnnounceSound1(),
                           PreAnnounceSound2(), PreAnnounceSound3()});
}

void frmOption::GetOptionInfo()
{
    mdlIniIoEx::SettingsFile &r = mdlIniIoEx::Records();

    r.Folder.FareDataDir = Text2[0]->text();
    r.Folder.TapeDataDir = Text2[1]->text();

    auto &p = r.Panel;
    p.SeiriNumAuto = qint16(Check1->Value());
    for (int k = 0; k < 3; ++k)
        p.SeiriNumColor[k] = Command5[k]->BackColor();
    p.SeiriNumStyle = qint16(Combo2->currentIndex());
    p.SeiriNumZeroPad = qint16(Check2->Value());
    p.PanelAssign = {optionState(Option3[0]), optionState(Option3[1])};
    p.PanelSource[0] = {optionState(Option3[7]), optionState(Option3[6])};
    p.PanelSource[1] = {optionState(Option3[3]), optionState(Option3[2])};
    p.PanelSource[2] = {optionState(Option3[4]), optionState(Option3[5])};
    for (int k = 0; k < 3; ++k)
        p.PanelFile[k] = txtSelectPanel[k]->text();

    auto &d = r.DegitColor;
    d.DigitBackColor = Command8[0]->BackColor();
    d.DigitBaseForeColor = Command8[1]->BackColor();
    d.DigitForeColor = Command8[2]->BackColor();
    d.InfoStopOrder = qint16(Check3[0]->Value());
    d.InfoStopOrderCell = qint16(Combo4[0]->currentIndex());
    d.InfoCountFromZero = qint16(Check3[4]->Value());
    d.InfoSeiriNum = qint16(Check3[1]->Value());
    d.InfoSeiriNumCell = qint16(Combo4[1]->currentIndex());
    d.InfoRouteNum = qint16(Check3[2]->Value());
    d.InfoRouteNumCell = qint16(Combo4[2]->currentIndex());
    d.InfoColumn = qint16(Check3[3]->Value());
    d.InfoColumnIndex = qint16(Combo4[4]->currentIndex());
    d.InfoColumnCell = qint16(Combo4[3]->currentIndex());

    auto &c = r.Chimei;
    c.ChimeiBackColor = Command9[0]->BackColor();
    c.ChimeiForeColor = Command9[1]->BackColor();
    c.ChimeiFontMode = qint16(Combo3->currentIndex());
    c.ChimeiBold = qint16(Check4->Value());
    c.TsugiwaMode = qint16(Combo6->currentIndex());
    c.TsugiwaColor = Command9[2]->BackColor();
    c.TsugiwaFontMode = qint16(Combo5->currentIndex());
    c.TsugiwaBold = qint16(Check5->Value());

    auto &s = r.Sound;
    s.RouteSetSound = txtSelectSound[0]->text();
    s.ResetSound = txtSelectSound[1]->text();
    s.StepSoundByColumn = {optionState(Option2[0]), optionState(Option2[1])};
    s.StepSoundSync = {optionState(Option6[0]), optionState(Option6[1])};
    s.StepSound = txtSelectSound[7]->text();
    s.StepSoundColumn = qint16(Combo1->currentIndex());
    s.StepSound1 = txtSelectSound[8]->text();
    s.StepSound2 = txtSelectSound[9]->text();
    s.StepSound3 = txtSelectSound[10]->text();
    s.PreAnnounceByFlag = {optionState(Option2[2]), optionState(Option2[3])};
    s.PreAnnounceSync = {optionState(Option7[0]), optionState(Option7[1])};
    s.PreAnnounceSound = txtSelectSound[3]->text();
    s.PreAnnounceSound1 = txtSelectSound[4]->text();
    s.PreAnnounceSound2 = txtSelectSound[5]->text();
    s.PreAnnounceSound3 = txtSelectSound[6]->text();

    auto &t = r.Seiriken;
    t.UseSeiriPreview = qint16(chkUseSeiriPrev->Value());
    t.SeiriPluginFile = txtSeiriPlgDir->text();
    for (int k = 0; k < 3; ++k)
        t.SeiriDateMode[k] = optionState(Option4[k]);
    t.SeiriFixedDate = Label10->text();
}

ErrInfo frmOption::SetOptionInfo()
{
    const mdlIniIoEx::SettingsFile &r = mdlIniIoEx::Records();

    // 1. Folders and the ticket-number and panel page.
    Text2[0]->setText(r.Folder.FareDataDir);
    Text2[1]->setText(r.Folder.TapeDataDir);
    const auto &p = r.Panel;
    if (ErrInfo e = Check1->setValue(p.SeiriNumAuto))
        return e;
    for (int k = 0; k < 3; ++k)
        Command5[k]->setBackColor(p.SeiriNumColor[k]);
    if (ErrInfo e = setListIndex(Combo2, p.SeiriNumStyle))
        return e;
    if (ErrInfo e = Check2->setValue(p.SeiriNumZeroPad))
        return e;
    setOption(Option3[0], p.PanelAssign[0]);
    setOption(Option3[1], p.PanelAssign[1]);
    setOption(Option3[7], p.PanelSource[0][0]);
    setOption(Option3[6], p.PanelSource[0][1]);
    setOption(Option3[3], p.PanelSource[1][0]);
    setOption(Option3[2], p.PanelSource[1][1]);
    setOption(Option3[4], p.PanelSource[2][0]);
    setOption(Option3[5], p.PanelSource[2][1]);
    for (int k = 0; k < 3; ++k)
        txtSelectPanel[k]->setText(p.PanelFile[k]);

    // 2. The panel picture of the current backlight state.
    if (m_ctl)
        m_ctl->Option4_Click(backlightState());

    // 3. Digit colours and information digits.
    const auto &d = r.DegitColor;
    Command8[0]->setBackColor(d.DigitBackColor);
    Command8[1]->setBackColor(d.DigitBaseForeColor);
    Command8[2]->setBackColor(d.DigitForeColor);
    if (ErrInfo e = Check3[0]->setValue(d.InfoStopOrder))
        return e;
    if (ErrInfo e = setListIndex(Combo4[0], d.InfoStopOrderCell))
        return e;
    if (ErrInfo e = Check3[4]->setValue(d.InfoCountFromZero))
        return e;
    if (ErrInfo e = Check3[1]->setValue(d.InfoSeiriNum))
        return e;
    if (ErrInfo e = setListIndex(Combo4[1], d.InfoSeiriNumCell))
        return e;
    if (ErrInfo e = Check3[2]->setValue(d.InfoRouteNum))
        return e;
    if (ErrInfo e = setListIndex(Combo4[2], d.InfoRouteNumCell))
        return e;
    if (ErrInfo e = Check3[3]->setValue(d.InfoColumn))
        return e;
    if (ErrInfo e = setListIndex(Combo4[4], d.InfoColumnIndex))
        return e;
    if (ErrInfo e = setListIndex(Combo4[3], d.InfoColumnCell))
        return e;

    // 4. The preview digit.
    showPreviewColours();

    // 5. The stop-name strip.
    const auto &c = r.Chimei;
    Command9[0]->setBackColor(c.ChimeiBackColor);
    Command9[1]->setBackColor(c.ChimeiForeColor);
    if (ErrInfo e = setListIndex(Combo3, c.ChimeiFontMode))
        return e;
    if (ErrInfo e = Check4->setValue(c.ChimeiBold))
        return e;
    if (ErrInfo e = setListIndex(Combo6, c.TsugiwaMode))
        return e;
    Command9[2]->setBackColor(c.TsugiwaColor);
    if (ErrInfo e = setListIndex(Combo5, c.TsugiwaFontMode))
        return e;
    if (ErrInfo e = Check5->setValue(c.TsugiwaBold))
        return e;

    // 6. Sounds.
    const auto &s = r.Sound;
    txtSelectSound[0]->setText(s.RouteSetSound);
    txtSelectSound[1]->setText(s.ResetSound);
    setOption(Option6[0], s.StepSoundSync[0]);
    setOption(Option6[1], s.StepSoundSync[1]);
    setOption(Option2[0], s.StepSoundByColumn[0]);
    setOption(Option2[1], s.StepSoundByColumn[1]);
    txtSelectSound[7]->setText(s.StepSound);
    if (ErrInfo e = setListIndex(Combo1, s.StepSoundColumn))
        return e;
    txtSelectSound[8]->setText(s.StepSound1);
    txtSelectSound[9]->setText(s.StepSound2);
    txtSelectSound[10]->setText(s.StepSound3);
    setOption(Option7[0], s.PreAnnounceSync[0]);
    setOption(Option7[1], s.PreAnnounceSync[1]);
    setOption(Option2[2], s.PreAnnounceByFlag[0]);
    setOption(Option2[3], s.PreAnnounceByFlag[1]);
    txtSelectSound[3]->setText(s.PreAnnounceSound);
    txtSelectSound[4]->setText(s.PreAnnounceSound1);
    txtSelectSound[5]->setText(s.PreAnnounceSound2);
    txtSelectSound[6]->setText(s.PreAnnounceSound3);

    // 7. Ticket preview.
    const auto &t = r.Seiriken;
    if (ErrInfo e = chkUseSeiriPrev->setValue(t.UseSeiriPreview))
        return e;
    txtSeiriPlgDir->setText(t.SeiriPluginFile);
    for (int k = 0; k < 3; ++k)
        setOption(Option4[k], t.SeiriDateMode[k]);
    Label10->setText(t.SeiriFixedDate);

    return {};
}

// ---- pickers ------------------------------------------------------------------------------

QString frmOption::GetPathString(const QString &strDefPath)
{
    Q_UNUSED(strDefPath);
    return Zelk4Res::Zk3FolderDlg(this, QStringLiteral("フォルダーを選択してください"));
}

void frmOption::GetBtnColor(ColorButton *objBtn)
{
    quint32 colour = objBtn->BackColor();
    if (Zelk4Res::Zk3ChooseColor(this, colour, mdlIniIoEx::CustColors()) != 0)
        objBtn->setBackColor(colour);
}

QString frmOption::pickFile(const QString &filter, const QString &title)
{
    return Zelk4Res::Zk3FileDlg(this, 0, filter, QString(), title);
}

// ---- handlers -----------------------------------------------------------------------------

void frmOption::Option1_Click(int index)
{
    Frame1[index]->raise();
}

void frmOption::Check1_Click()
{
    flipEnabled(Frame3);
}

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

void frmOption::Option3_Click()
{
    const bool individual = !Option3[0]->isChecked();
    for (QGroupBox *g : Frame6) {
        g->setEnabled(individual);
        g->setVisible(individual);
    }
}

void frmOption::Command3_Click(int index)
{
    const QString folder = GetPathString(QString());
    if (!folder.isEmpty())
        Text2[index]->setText(folder);
}

void frmOption::Command10_Click(int index)
{
    // The file manager's answer does not matter here.
    QDesktopServices::openUrl(QUrl::fromLocalFile(Text2[index]->text()));
}

void frmOption::Command8_Click(int index)
{
    GetBtnColor(Command8[index]);
    showPreviewColours();
}

void frmOption::showPreviewColours()
{
    M_Degit1->setBackColor(Command8[0]->BackColor());
    M_Degit1->setBaseForeColor(Command8[1]->BackColor());
    M_Degit1->setDegitForeColor(Command8[2]->BackColor());
}

void frmOption::Command6_Click(int index)
{
    const QString path = pickFile(panelFilter(), QStringLiteral("パネル画像の選択"));
    if (!path.isEmpty())
        txtSelectPanel[index]->setText(path);
}

void frmOption::Option5_Click(int index)
{
    Frame2[index]->raise();
}

void frmOption::cmdSelectSound_Click(int index)
{
    const QString path = pickFile(soundFilter(), QStringLiteral("サウンドの選択"));
    if (!path.isEmpty())
        txtSelectSound[index]->setText(path);
}

void frmOption::Command7_Click()
{
    Zelk4Res::SYSTEMTIME date{};
    if (Zelk4Res::Call_dlg111(this, date) == 0)
        return;
    Label10->setText(QStringLiteral("%1/%2/%3")
                         .arg(date.wYear)
                         .arg(date.wMonth, 2, 10, QLatin1Char('0'))
                         .arg(date.wDay, 2, 10, QLatin1Char('0')));
}

void frmOption::chkUseSeiriPrev_Click()
{
    const bool on = chkUseSeiriPrev->Value() == 1;
    for (QGroupBox *g : {Frame10, Frame7}) {
        g->setEnabled(on);
        g->setVisible(on);
    }
}

void frmOption::Command4_Click()
{
    SetProp();
    accept();
}
