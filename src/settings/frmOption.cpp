#include "settings/frmOption.h"

#include "app/Form1.h"
#include "app/mdlPanel.h"
#include "base/ApiLib.h"
#include "panel/Backlight.h"
#include "panel/frmCtl.h"
#include "settings/ColorButton.h"
#include "settings/OptionButton.h"
#include "settings/OptionPushButton.h"
#include "settings/frmOptionParts.h"
#include "settings/mdlIniIoEx.h"
#include "ticket/Zelk4ResDialogs.h"
#include "widgets/ChimeiCtl_DX.h"
#include "widgets/M_Degit.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>

namespace {

using namespace frmOptionParts;

using ApiLib::twipsToPx;

// Window and page frame, in twips as designed.
constexpr int kWidth = 9570;

constexpr int kHeight = 5610;

constexpr int kPageButtonWidth = 1250;

constexpr int kPageButtonHeight = 833;

constexpr int kPageWidth = 8000;

constexpr int kPageHeight = 5000;

constexpr int kMargin = 60;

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
}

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

void frmOption::Option1_Click(int index)
{
    Frame1[index]->raise();
}

void frmOption::Command4_Click()
{
    SetProp();
    accept();
}
