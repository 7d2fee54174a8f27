#pragma once

#include "base/ErrInfo.h"
#include "settings/Settings.h"
#include "ticket/TicketPlugin.h"

#include <QDialog>

#include <array>
#include <vector>

class ColorButton;
class M_Degit;
class OptionButton;
class OptionPushButton;
class OptionsHost;
class VbCheckBox;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
namespace mdlIniIoEx {
struct SettingRow;
}

// The options dialog: a view over the settings model, built when it is first opened and
// kept afterwards. Its binding table (SettingsTable.h) copies the model into the controls
// at each opening; an edit of a control goes into the model at once (the dialog is modal,
// so nothing reads the settings before its OK), and OK or the close box applies them.
class frmOption : public QDialog
{
    Q_OBJECT

public:
    explicit frmOption(Settings &settings, OptionsHost *host = nullptr, QWidget *parent = nullptr);

    Settings &settings() const { return m_settings; }

    // Puts one value into its control, running the control's change handling; a control
    // may refuse it, and then the model keeps its value.
    template <auto Member, int Index = -1, typename T> ErrInfo setValue(const T &v)
    {
        mdlIniIoEx::SettingsFile scratch;
        auto &f = mdlIniIoEx::field<Member, Index>(scratch);
        f = v;
        return loadField(&f, scratch);
    }

    // Copies the model into the controls, in the order that their change handling
    // expects; at the first opening the preview digit and the plugin's description too.
    void showSettings();
    // Copies the controls into the model.
    void GetOptionInfo();
    // Copies the records of a file into the controls, as showSettings does with the
    // model's. Stops at the first value a control refuses and returns it.
    ErrInfo SetOptionInfo(const mdlIniIoEx::SettingsFile &file);
    // Fills the ticket-number style list and selects its first entry.
    void AddComboItem();
    // The folder picker; the chosen folder or the empty text.
    QString GetPathString(const QString &strDefPath);
    // The colour picker for a colour button; a cancelled picker changes nothing.
    void GetBtnColor(ColorButton *objBtn);

    // Loads a ticket plugin's description into the preview page, and its preview size and
    // company names into the control panel. 0 = not a plugin (nothing changes).
    qint32 SetPlgin(const QString &strFileName);

    // Escape does not close the dialog.
    void reject() override;

protected:
    // The window manager's close box, which every window manager draws whatever the window
    // asks for, does what OK does: it is the dialog's only way out.
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *rowControl(const mdlIniIoEx::SettingRow &row, int arrayIndex) const;
    void storeRow(const mdlIniIoEx::SettingRow &row, mdlIniIoEx::SettingsFile &file) const;
    ErrInfo loadRow(const mdlIniIoEx::SettingRow &row, const mdlIniIoEx::SettingsFile &file);
    ErrInfo loadField(const void *address, const mdlIniIoEx::SettingsFile &scratch);
    // An edit of a row's controls goes into the model.
    void followEdits();
    // Every control carries its designed name ("Check3(4)") as its object name.
    void nameControls();

    // Page selector and pages.
    std::array<OptionPushButton *, 6> Option1{};
    std::array<QGroupBox *, 6> Frame1{};
    // The display board's page, beyond the six of the unit: its settings live in the board's
    // own file, so the page reads and writes them through the host, not the model.
    OptionPushButton *cmdBoardPage = nullptr;
    QGroupBox *fraBoard = nullptr;
    QSpinBox *spnFareColumns = nullptr;
    QSpinBox *spnPageSeconds = nullptr;
    std::array<OptionButton *, 2> optFareDigits{};
    QComboBox *cboRows = nullptr;
    QCheckBox *chkWideStrip = nullptr;
    QCheckBox *chkHideUnusedCells = nullptr;
    QCheckBox *chkEnglishStrip = nullptr;
    QSpinBox *spnEnglishSeconds = nullptr;
    QPushButton *Command4 = nullptr;

    // Page 0: data folders.
    std::array<QLabel *, 2> Label3{};
    std::array<QLineEdit *, 2> Text2{};
    std::array<QPushButton *, 2> Command3{};
    std::array<QPushButton *, 2> Command10{};

    // Page 1: ticket-number labels and panel pictures.
    VbCheckBox *Check1 = nullptr;
    QGroupBox *Frame3 = nullptr;
    QLabel *Label15 = nullptr;
    std::array<QLabel *, 6> Label4{}; // 1..5
    std::array<ColorButton *, 3> Command5{};
    QComboBox *Combo2 = nullptr;
    VbCheckBox *Check2 = nullptr;
    QGroupBox *Frame4 = nullptr;
    std::array<OptionButton *, 8> Option3{};
    std::array<QGroupBox *, 3> Frame6{};
    std::array<QLineEdit *, 3> txtSelectPanel{};
    std::array<QPushButton *, 3> Command6{};
    std::array<QLabel *, 2> Label5{}; // 1
    QLabel *Label12 = nullptr;

    // Page 2: digit colours and information digits.
    std::array<QGroupBox *, 2> Frame5{};
    std::array<QLabel *, 4> Label6{};
    std::array<ColorButton *, 3> Command8{};
    M_Degit *M_Degit1 = nullptr;
    std::array<VbCheckBox *, 5> Check3{};
    std::array<QComboBox *, 5> Combo4{};
    QLabel *Label7 = nullptr;

    // Page 3: stop-name strip.
    QGroupBox *Frame11 = nullptr;
    std::array<QLabel *, 3> Label8{};
    std::array<ColorButton *, 3> Command9{};
    QLabel *Label9 = nullptr;
    QComboBox *Combo3 = nullptr;
    VbCheckBox *Check4 = nullptr;
    QGroupBox *Frame12 = nullptr;
    QLabel *Label17 = nullptr;
    QComboBox *Combo6 = nullptr;
    QLabel *Label16 = nullptr;
    QComboBox *Combo5 = nullptr;
    VbCheckBox *Check5 = nullptr;

    // Page 4: sounds. Fields and buttons 0, 1 and 3..10; there is no 2.
    std::array<QLabel *, 12> Label1{};
    std::array<QLineEdit *, 11> txtSelectSound{};
    std::array<QPushButton *, 11> cmdSelectSound{};
    std::array<OptionPushButton *, 2> Option5{};
    std::array<QGroupBox *, 2> Frame2{};
    QGroupBox *Frame8 = nullptr;
    std::array<OptionButton *, 2> Option6{};
    std::array<OptionButton *, 4> Option2{};
    QComboBox *Combo1 = nullptr;
    QGroupBox *Frame9 = nullptr;
    std::array<OptionButton *, 2> Option7{};

    // Page 5: ticket preview.
    VbCheckBox *chkUseSeiriPrev = nullptr;
    QGroupBox *Frame10 = nullptr;
    QLabel *Label2 = nullptr;
    QLineEdit *txtSeiriPlgDir = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command11 = nullptr;
    QLabel *Label11 = nullptr;
    QListWidget *List1 = nullptr;
    QLabel *Label13 = nullptr;
    QPlainTextEdit *txtPlginComment = nullptr;
    QGroupBox *Frame7 = nullptr;
    std::array<OptionButton *, 3> Option4{};
    QLabel *Label14 = nullptr;
    QLabel *Label10 = nullptr;
    QPushButton *Command7 = nullptr;

    void buildPageFrame();
    void buildFolderPage();
    void buildPanelPage();
    void buildDigitPage();
    void buildChimeiPage();
    void buildSoundPage();
    void buildSeirikenPage();
    void buildBoardPage();
    void showBoardShape();
    void applyBoardShape();
    void Form_Load();

    void Option1_Click(int index);
    void Check1_Click();
    void Check3_Click(int index);
    void Option3_Click();
    void Command3_Click(int index);
    void Command10_Click(int index);
    void Command8_Click(int index);
    void Command6_Click(int index);
    void Option5_Click(int index);
    void cmdSelectSound_Click(int index);
    void Command7_Click();
    void chkUseSeiriPrev_Click();
    void Command1_Click();
    void Command11_Click();
    // The plugin's properties and notes on the preview page; false when it is no plugin.
    bool describePlugin(const QString &file, Zelk4Res::PlgInfo &info);
    void Command4_Click();

    void showPreviewColours();
    QString pickFile(const QString &filter, const QString &title);

    Settings &m_settings;
    OptionsHost *m_host = nullptr;
    // While the model is copied into the controls, their change signals copy nothing back.
    bool m_showing = false;
};
