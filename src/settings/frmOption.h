#pragma once

#include "base/ErrInfo.h"
#include "settings/SettingsRecords.h"

#include <QDialog>

#include <array>
#include <vector>

class ColorButton;
class Form1;
class frmCtl;
class M_Degit;
class OptionButton;
class OptionPushButton;
class VbCheckBox;
struct OptionBinding;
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

    using Folder = mdlIniIoEx::FolderInfo;
    using Panel = mdlIniIoEx::PanelInfo;
    using Digits = mdlIniIoEx::DegitColorInfo;
    using Chimei = mdlIniIoEx::ChimeiInfo;
    using Sound = mdlIniIoEx::SoundInfo;
    using Seiriken = mdlIniIoEx::SeirikenInfo;

public:
    explicit frmOption(QWidget *parent = nullptr);

    // The two windows the dialog applies its settings to.
    void attach(Form1 *display, frmCtl *controlPanel);

    // The value of one setting, read from its control at the moment of the call:
    // value<&PanelInfo::SeiriNumAuto>(), value<&PanelInfo::SeiriNumColor>(k). Checks are
    // 0/1 (2 greyed), list positions 0-based with -1 for none, option buttons -1 selected
    // and 0 not.
    template <auto Member, int Index = -1> auto value() const
    {
        mdlIniIoEx::SettingsFile scratch;
        const auto &f = mdlIniIoEx::field<Member, Index>(scratch);
        storeField(&f, scratch);
        return f;
    }
    template <auto Member> auto value(int index) const
    {
        mdlIniIoEx::SettingsFile scratch;
        const auto &f = mdlIniIoEx::field<Member>(scratch).at(std::size_t(index));
        storeField(&f, scratch);
        return f;
    }
    // Puts one value into its control, running the control's change handling; a control
    // may refuse it.
    template <auto Member, int Index = -1, typename T> ErrInfo setValue(const T &v)
    {
        mdlIniIoEx::SettingsFile scratch;
        auto &f = mdlIniIoEx::field<Member, Index>(scratch);
        f = v;
        return loadField(&f, scratch);
    }

    // The settings by name. Option groups give the index of the selected choice, -1 for
    // none.
    QString FareDataDir() const { return value<&Folder::FareDataDir>(); }
    QString TapeDataDir() const { return value<&Folder::TapeDataDir>(); }

    int SeiriNumAuto() const { return value<&Panel::SeiriNumAuto>(); }
    // 0 OFF, 1 ON1, 2 ON2
    quint32 SeiriNumColor(int k) const { return value<&Panel::SeiriNumColor>(k); }
    int SeiriNumStyle() const { return value<&Panel::SeiriNumStyle>(); }
    int SeiriNumZeroPad() const { return value<&Panel::SeiriNumZeroPad>(); }
    // 0 automatic, 1 individual
    int PanelAssign() const { return choice(value<&Panel::PanelAssign>()); }
    // 0 built-in, 1 user panel file
    int PanelSource(int k) const
    {
        return k >= 0 && k < 3 ? choice(value<&Panel::PanelSource>(k)) : -1;
    }
    QString PanelFile(int k) const { return value<&Panel::PanelFile>(k); }

    quint32 DigitBackColor() const { return value<&Digits::DigitBackColor>(); }
    quint32 DigitBaseForeColor() const { return value<&Digits::DigitBaseForeColor>(); }
    quint32 DigitForeColor() const { return value<&Digits::DigitForeColor>(); }
    int InfoStopOrder() const { return value<&Digits::InfoStopOrder>(); }
    // 0..5 = cell 1..6
    int InfoStopOrderCell() const { return value<&Digits::InfoStopOrderCell>(); }
    int InfoCountFromZero() const { return value<&Digits::InfoCountFromZero>(); }
    int InfoSeiriNum() const { return value<&Digits::InfoSeiriNum>(); }
    int InfoSeiriNumCell() const { return value<&Digits::InfoSeiriNumCell>(); }
    int InfoRouteNum() const { return value<&Digits::InfoRouteNum>(); }
    int InfoRouteNumCell() const { return value<&Digits::InfoRouteNumCell>(); }
    int InfoColumn() const { return value<&Digits::InfoColumn>(); }
    // 0..149 = column 1..150
    int InfoColumnIndex() const { return value<&Digits::InfoColumnIndex>(); }
    int InfoColumnCell() const { return value<&Digits::InfoColumnCell>(); }

    quint32 ChimeiBackColor() const { return value<&Chimei::ChimeiBackColor>(); }
    quint32 ChimeiForeColor() const { return value<&Chimei::ChimeiForeColor>(); }
    int ChimeiFontMode() const { return value<&Chimei::ChimeiFontMode>(); }
    int ChimeiBold() const { return value<&Chimei::ChimeiBold>(); }
    int TsugiwaMode() const { return value<&Chimei::TsugiwaMode>(); }
    quint32 TsugiwaColor() const { return value<&Chimei::TsugiwaColor>(); }
    int TsugiwaFontMode() const { return value<&Chimei::TsugiwaFontMode>(); }
    int TsugiwaBold() const { return value<&Chimei::TsugiwaBold>(); }

    QString RouteSetSound() const { return value<&Sound::RouteSetSound>(); }
    QString ResetSound() const { return value<&Sound::ResetSound>(); }
    // 0 always, 1 by column
    int StepSoundByColumn() const { return choice(value<&Sound::StepSoundByColumn>()); }
    // true: the display changes after the sound
    bool StepSoundSync() const { return choice(value<&Sound::StepSoundSync>()) == 0; }
    QString StepSound() const { return value<&Sound::StepSound>(); }
    // 0..149 = column 1..150
    int StepSoundColumn() const { return value<&Sound::StepSoundColumn>(); }
    QString StepSound1() const { return value<&Sound::StepSound1>(); }
    QString StepSound2() const { return value<&Sound::StepSound2>(); }
    QString StepSound3() const { return value<&Sound::StepSound3>(); }
    // 0 always, 1 by flag
    int PreAnnounceByFlag() const { return choice(value<&Sound::PreAnnounceByFlag>()); }
    // true: the announcement starts after the sound
    bool PreAnnounceSync() const { return choice(value<&Sound::PreAnnounceSync>()) == 0; }
    QString PreAnnounceSound() const { return value<&Sound::PreAnnounceSound>(); }
    QString PreAnnounceSound1() const { return value<&Sound::PreAnnounceSound1>(); }
    QString PreAnnounceSound2() const { return value<&Sound::PreAnnounceSound2>(); }
    QString PreAnnounceSound3() const { return value<&Sound::PreAnnounceSound3>(); }

    int UseSeiriPreview() const { return value<&Seiriken::UseSeiriPreview>(); }
    QString SeiriPluginFile() const { return value<&Seiriken::SeiriPluginFile>(); }
    // 0 at each print, 1 held from the route setting, 2 fixed
    int SeiriDateMode() const { return choice(value<&Seiriken::SeiriDateMode>()); }
    QString SeiriFixedDate() const { return value<&Seiriken::SeiriFixedDate>(); }

    // Applies the display settings to the display window (labels, digits, strip,
    // backlight picture).
    void SetProp();
    // Copies the controls into the option records of the settings module.
    void GetOptionInfo();
    // Copies the option records into the controls, in the order that their change
    // handling expects. Stops at the first value a control refuses and returns it.
    ErrInfo SetOptionInfo();
    // Ticket numbers shown automatically, in their designed colours.
    void restoreTicketNumberDefaults();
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
    // The index of the selected button of a stored group, -1 for none.
    template <std::size_t N> static int choice(const std::array<qint16, N> &states)
    {
        for (std::size_t k = 0; k < N; ++k) {
            if (states[k] != mdlIniIoEx::OptionOff)
                return int(k);
        }
        return -1;
    }

    // The binding table, in transfer order (frmOptionTransfer.cpp).
    static const std::vector<OptionBinding> &bindings();
    void storeField(const void *address, mdlIniIoEx::SettingsFile &scratch) const;
    ErrInfo loadField(const void *address, const mdlIniIoEx::SettingsFile &scratch);
    // Every control carries its designed name ("Check3(4)") as its object name.
    void nameControls();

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
    // The panel picture and ticket-number colour of the control panel's backlight state.
    void showBacklightPicture();
    QString pickFile(const QString &filter, const QString &title);

    Form1 *m_display = nullptr;
    frmCtl *m_ctl = nullptr;
};
