#pragma once

#include "base/ErrInfo.h"

#include <QDialog>

#include <array>

class ColorButton;
class Form1;
class frmCtl;
class M_Degit;
class OptionButton;
class OptionPushButton;
class VbCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The options dialog, and at the same time the live store of the settings: the value of
// a setting is the state of the control that shows it. Created hidden at start-up, only
// shown and hidden afterwards.
class frmOption : public QDialog
{
    Q_OBJECT

public:
    explicit frmOption(QWidget *parent = nullptr);

    // The two windows the dialog applies its settings to.
    void attach(Form1 *display, frmCtl *controlPanel);

    // The settings, read from their controls at the moment of the call. Checks are
    // 0/1 (2 greyed), list positions 0-based with -1 for none, option groups the index of
    // the selected choice with -1 for none.
    QString FareDataDir() const;
    QString TapeDataDir() const;

    int SeiriNumAuto() const;
    quint32 SeiriNumColor(int k) const; // k: 0 OFF, 1 ON1, 2 ON2
    int SeiriNumStyle() const;
    int SeiriNumZeroPad() const;
    int PanelAssign() const;      // 0 automatic, 1 individual
    int PanelSource(int k) const; // 0 built-in, 1 user panel file
    QString PanelFile(int k) const;

    quint32 DigitBackColor() const;
    quint32 DigitBaseForeColor() const;
    quint32 DigitForeColor() const;
    int InfoStopOrder() const;
    int InfoStopOrderCell() const; // 0..5 = cell 1..6
    int InfoCountFromZero() const;
    int InfoSeiriNum() const;
    int InfoSeiriNumCell() const;
    int InfoRouteNum() const;
    int InfoRouteNumCell() const;
    int InfoColumn() const;
    int InfoColumnIndex() const; // 0..149 = column 1..150
    int InfoColumnCell() const;

    quint32 ChimeiBackColor() const;
    quint32 ChimeiForeColor() const;
    int ChimeiFontMode() const;
    int ChimeiBold() const;
    int TsugiwaMode() const;
    quint32 TsugiwaColor() const;
    int TsugiwaFontMode() const;
    int TsugiwaBold() const;

    QString RouteSetSound() const;
    QString ResetSound() const;
    int StepSoundByColumn() const; // 0 always, 1 by column
    bool StepSoundSync() const;    // true: the display changes after the sound
    QString StepSound() const;
    int StepSoundColumn() const; // 0..149 = column 1..150
    QString StepSound1() const;
    QString StepSound2() const;
    QString StepSound3() const;
    int PreAnnounceByFlag() const; // 0 always, 1 by flag
    bool PreAnnounceSync() const;  // true: the announcement starts after the sound
    QString PreAnnounceSound() const;
    QString PreAnnounceSound1() const;
    QString PreAnnounceSound2() const;
    QString PreAnnounceSound3() const;

    int UseSeiriPreview() const;
    QString SeiriPluginFile() const;
    int SeiriDateMode() const; // 0 at each print, 1 held from the route setting, 2 fixed
    QString SeiriFixedDate() const;

    // Applies the display settings to the display window (labels, digits, strip,
    // backlight picture).
    void SetProp();
    // Copies the controls into the option records of the settings module.
    void GetOptionInfo();
    // Copies the option records into the controls, in the order that their change
    // handling expects. Stops at the first value a control refuses and returns it.
    ErrInfo SetOptionInfo();
    // Fills the ticket-number style list and selects its first entry.
    void AddComboItem();
    // The folder picker; the chosen folder or the empty text.
    QString GetPathString(const QString &strDefPath);
    // The colour picker for a colour button; a cancelled picker changes nothing.
    void GetBtnColor(ColorButton *objBtn);

    // Loads a ticket plugin's description into the preview page, and its preview size and
    // company names into the control panel. 0 = not a plugin (nothing changes).
    qint32 SetPlgin(const QString &strFileName);

    // Neither Escape nor the window manager closes the dialog.
    void reject() override;

    // Page selector and pages.
    std::array<OptionPushButton *, 6> Option1{};
    std::array<QGroupBox *, 6> Frame1{};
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

private:
    void buildPageFrame();
    void buildFolderPage();
    void buildPanelPage();
    void buildDigitPage();
    void buildChimeiPage();
    void buildSoundPage();
    void buildSeirikenPage();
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
    // After the settings are loaded: the stored plugin described again (silent when the
    // file is no plugin).
    void restorePlugin();
    void Command4_Click();

    // The backlight state selected on the control panel: 0 OFF, 1 ON1, 2 ON2.
    qint16 backlightState() const;
    void showPreviewColours();
    QString pickFile(const QString &filter, const QString &title);

    Form1 *m_display = nullptr;
    frmCtl *m_ctl = nullptr;
};
