/*
 * Sets up the options dialog's window, its page selector and its OK button, and runs the steps
 * that bring the dialog to life and close it. The constructor builds the pages, names the
 * controls, fills the lists, shows the model's values and only then starts to follow edits. The
 * pages lie on top of each other, and a selector button raises its own. OK and the window's close
 * box meet in Command4_Click, which stores the controls in the model before the host applies them.
 */
#include "settings/frmOption.h"

#include "base/ApiLib.h"
#include "settings/ColorButton.h"
#include "settings/OptionButton.h"
#include "settings/OptionPushButton.h"
#include "settings/OptionsHost.h"
#include "settings/VbCheckBox.h"
#include "settings/frmOptionParts.h"
#include "ticket/Zelk4ResDialogs.h"
#include "widgets/M_Degit.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

namespace {

using namespace frmOptionParts;

using ApiLib::twipsToPx;

// Window and page frame, in twips as designed.
constexpr int kWidth = 9570;

constexpr int kHeight = 5610;

constexpr int kPageButtonWidth = 1250;

// Six buttons of 833 twips make 4998, so the selector column ends almost level with the 5000 twips
// of a page.
constexpr int kPageButtonHeight = 833;

constexpr int kPageWidth = 8000;

constexpr int kPageHeight = 5000;

constexpr int kMargin = 60;

// A control's designed name, with its index for a control array: "Check3(4)".
void nameControl(QWidget *w, const char *name)
{
    w->setObjectName(QLatin1String(name));
}
template <typename W, std::size_t N>
void nameControl(const std::array<W *, N> &ws, const char *name)
{
    // The arrays may have gaps, and a gap keeps its number: txtSelectSound has no element 2, yet
    // element 3 is still named "txtSelectSound(3)".
    for (std::size_t k = 0; k < N; ++k) {
        if (ws[k])
            ws[k]->setObjectName(QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(k));
    }
}

} // namespace

frmOption::frmOption(Settings &settings, OptionsHost *host, QWidget *parent)
    : QDialog(parent)
    , m_settings(settings)
    , m_host(host)
{
    setObjectName(QStringLiteral("frmOption"));
    setWindowTitle(QStringLiteral("オプション"));
    // A fixed dialog frame without a close box: OK is the only way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    // The size has to be fixed before buildPageFrame, which places the OK button from width() and
    // height().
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
    buildBoardPage();

    // Enter in a path field must not press some button of the page.
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);

    // Comes after all the builders, because the overload for a single control uses its pointer
    // without a null check.
    nameControls();
    // The toggled signal connected in buildPageFrame raises the first page.
    Option1[0]->setChecked(true);
    // The lists must have their entries before showSettings can select a position in them.
    // followEdits comes last, so that the values set by Form_Load and the first showing are not
    // taken for a user's edits and written to the model.
    Form_Load();
    showSettings();
    followEdits();
}

void frmOption::reject()
{
    // Escape does not close the dialog; OK is the only way out.
}

void frmOption::closeEvent(QCloseEvent *event)
{
    // The window manager's close box (or a session ending) leaves the dialog as OK does.
    event->ignore();
    // Command4_Click ends by hiding the dialog, so a close event that reaches a hidden dialog does
    // not apply the settings again.
    if (isVisible())
        Command4_Click();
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
        // The pages share one rectangle and none is hidden here, so each must paint its own
        // background or the pages below would show through.
        Frame1[k]->setAutoFillBackground(true);
    }
    for (int k = 0; k < 6; ++k) {
        Option1[k] = put(new OptionPushButton(QString::fromUtf16(buttonText[k]), this),
                         twipsToPx(kMargin), top + k * twipsToPx(kPageButtonHeight),
                         twipsToPx(kPageButtonWidth), twipsToPx(kPageButtonHeight));
    }
    linkOptions({Option1[0], Option1[1], Option1[2], Option1[3], Option1[4], Option1[5]});
    for (int k = 0; k < 6; ++k) {
        // toggled also reports a button going off, so without the test on its state the page being
        // left could be raised over the new one.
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
    // Combo4(0) to Combo4(3) choose a cell, while Combo4(4) chooses a column and is filled below.
    // The lengths come from SettingLists, as do the counts in the binding table, so the lists
    // offer just the positions the table admits.
    for (int k = 0; k < 4; ++k)
        fillNumbers(Combo4[k], mdlIniIoEx::SettingLists::Cells);
    fillNumbers(Combo1, mdlIniIoEx::SettingLists::Columns);
    fillNumbers(Combo4[4], mdlIniIoEx::SettingLists::Columns);
    AddComboItem();
    Label10->setText(QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
}

QString frmOption::GetPathString(const QString &strDefPath)
{
    Q_UNUSED(strDefPath);
    return Zelk4Res::Zk3FolderDlg(this, QStringLiteral("フォルダーを選択してください"));
}

void frmOption::GetBtnColor(ColorButton *objBtn)
{
    // The picker works on a local copy, and the button takes the colour only when the result is
    // not 0. The custom colours are the model's own table, so they are shared by the dialog's
    // colour buttons.
    quint32 colour = objBtn->BackColor();
    if (Zelk4Res::Zk3ChooseColor(this, colour, m_settings.custColors()) != 0)
        objBtn->setBackColor(colour);
}

QString frmOption::pickFile(const QString &filter, const QString &title)
{
    return Zelk4Res::Zk3FileDlg(this, 0, filter, QString(), title);
}

void frmOption::Option1_Click(int index)
{
    // Pages are switched by stacking order alone; the others stay where they are underneath.
    Frame1[index]->raise();
}

void frmOption::Command4_Click()
{
    // The order matters: the controls go into the model first, then the board's shape is applied,
    // and only then does the host apply the settings, so it finds the new values. Without a host
    // the model is still updated. accept() comes last and hides the dialog, which can be opened
    // again.
    GetOptionInfo();
    applyBoardShape();
    if (m_host)
        m_host->applySettings();
    accept();
}

void frmOption::nameControls()
{
    // These names must match the control names in SettingsTable.cpp, where a row with "Check3" and
    // index 4 means the control named "Check3(4)" here. A control added to the table needs its
    // line in this list too.
    nameControl(Option1, "Option1");
    nameControl(Frame1, "Frame1");
    nameControl(Command4, "Command4");
    nameControl(Label3, "Label3");
    nameControl(Text2, "Text2");
    nameControl(Command3, "Command3");
    nameControl(Command10, "Command10");
    nameControl(Check1, "Check1");
    nameControl(Frame3, "Frame3");
    nameControl(Label15, "Label15");
    nameControl(Label4, "Label4");
    nameControl(Command5, "Command5");
    nameControl(Combo2, "Combo2");
    nameControl(Check2, "Check2");
    nameControl(Frame4, "Frame4");
    nameControl(Option3, "Option3");
    nameControl(Frame6, "Frame6");
    nameControl(txtSelectPanel, "txtSelectPanel");
    nameControl(Command6, "Command6");
    nameControl(Label5, "Label5");
    nameControl(Label12, "Label12");
    nameControl(Frame5, "Frame5");
    nameControl(Label6, "Label6");
    nameControl(Command8, "Command8");
    nameControl(M_Degit1, "M_Degit1");
    nameControl(Check3, "Check3");
    nameControl(Combo4, "Combo4");
    nameControl(Label7, "Label7");
    nameControl(Frame11, "Frame11");
    nameControl(Label8, "Label8");
    nameControl(Command9, "Command9");
    nameControl(Label9, "Label9");
    nameControl(Combo3, "Combo3");
    nameControl(Check4, "Check4");
    nameControl(Frame12, "Frame12");
    nameControl(Label17, "Label17");
    nameControl(Combo6, "Combo6");
    nameControl(Label16, "Label16");
    nameControl(Combo5, "Combo5");
    nameControl(Check5, "Check5");
    nameControl(Label1, "Label1");
    nameControl(txtSelectSound, "txtSelectSound");
    nameControl(cmdSelectSound, "cmdSelectSound");
    nameControl(Option5, "Option5");
    nameControl(Frame2, "Frame2");
    nameControl(Frame8, "Frame8");
    nameControl(Option6, "Option6");
    nameControl(Option2, "Option2");
    nameControl(Combo1, "Combo1");
    nameControl(Frame9, "Frame9");
    nameControl(Option7, "Option7");
    nameControl(chkUseSeiriPrev, "chkUseSeiriPrev");
    nameControl(Frame10, "Frame10");
    nameControl(Label2, "Label2");
    nameControl(txtSeiriPlgDir, "txtSeiriPlgDir");
    nameControl(Command1, "Command1");
    nameControl(Command11, "Command11");
    nameControl(Label11, "Label11");
    nameControl(List1, "List1");
    nameControl(Label13, "Label13");
    nameControl(txtPlginComment, "txtPlginComment");
    nameControl(Frame7, "Frame7");
    nameControl(Option4, "Option4");
    nameControl(Label14, "Label14");
    nameControl(Label10, "Label10");
    nameControl(Command7, "Command7");
}
