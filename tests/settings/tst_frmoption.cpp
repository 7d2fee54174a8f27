/*
 * Drives the options dialog through its named controls, by simulated clicks and by setters, and
 * checks what then stands in the Settings model, in neighbouring controls and in the encoded file.
 * QtTest calls init before a test function or data row and cleanup after it, so a fresh model and
 * a dialog built over it serve one run. SetOptionInfo sends a SettingsFile through the controls
 * and can stop at a refused value; GetOptionInfo collects the controls into the model, where
 * file() shows the result. Tests that open a picker first create a Dialogs object, which answers
 * in place of the real dialog, and folder tests catch the URLs meant for the desktop.
 */
#include "Controls.h"
#include "SettingsFixture.h"
#include "settings/ColorButton.h"
#include "settings/OptionButton.h"
#include "settings/OptionPushButton.h"
#include "settings/SettingsCodec.h"
#include "settings/VbCheckBox.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "ticket/Zelk4ResDialogs.h"
#include "widgets/M_Degit.h"

#include <QComboBox>
#include <QDate>
#include <QDesktopServices>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <memory>

using namespace mdlIniIoEx;
using Zelk4Res::DialogCall;

namespace {

// Which of the stacked widgets is in front at the centre of the first one.
QWidget *inFront(QWidget *parent, const QList<QWidget *> &stack)
{
    // geometry() is in the parent's coordinates, so the stacked widgets have to be direct children
    // of the parent passed in, and the list must not be empty.
    const QPoint centre = stack.first()->geometry().center();
    // childAt gives the innermost child at the point, often a label or button inside a page, so
    // the loop climbs until it meets a member of the stack.
    for (QWidget *w = parent->childAt(centre); w; w = w->parentWidget()) {
        if (stack.contains(w))
            return w;
    }
    // Reached when nothing lies at the centre or when what lies there belongs to none of the
    // stack; a comparison with an expected page then fails.
    return nullptr;
}

// Takes the texts in list order, so one comparison covers the number of entries, their order and
// their wording.
QStringList items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out.append(combo->itemText(i));
    return out;
}

// Gives the texts "1" to last, while list positions count from 0: in numbers(6) position 2 reads
// "3". A last below 1 gives an empty list.
QStringList numbers(int last)
{
    QStringList out;
    for (int n = 1; n <= last; ++n)
        out.append(QString::number(n));
    return out;
}

// Records the dialogs that would be shown and answers them from a script.
struct Dialogs
{
    // Kept in the order shown. A call is noted before it is answered, so cancelled dialogs count
    // too.
    QList<DialogCall> calls;
    // Read when a dialog is asked for, not when the answerer is installed, so a test can change it
    // between two clicks.
    QVariantMap answer;

    Dialogs()
    {
        // The lambda holds a pointer to this object, which must therefore stay at its address
        // until the destructor takes the answerer away.
        Zelk4Res::setDialogAnswerer([this](const DialogCall &call) {
            calls.append(call);
            return answer;
        });
    }
    // Without this, a dialog opened by a later test would call into a destroyed object.
    ~Dialogs() { Zelk4Res::setDialogAnswerer({}); }
};

} // namespace

// QtTest runs the private slots as tests in the order declared. A slot ending in _data supplies
// the rows for the slot of the same name, and init and cleanup run around single rows, not around
// the whole table.
class TestFrmOption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startsWithTheDesignedSettings();
    void loadFillsTheLists();
    void pageButtonsBringTheirPageToTheFront();
    void soundGroupButtonsKeepTheirGroupInFront();

    void ticketNumberBoxEnablesItsColumn();
    void infoBoxEnablesItsLists_data();
    void infoBoxEnablesItsLists();
    void countFromZeroKeepsItsValueWhileDisabled();
    void individualAssignmentShowsThePictureGroups();
    void previewBoxShowsPluginAndDateGroups();

    void transferKeepsEveryValue();
    void storedPairOfTwoZerosSelectsNeither();
    void setOptionInfoRunsTheChangeHandlers();
    void setOptionInfoStopsAtARefusedValue_data();
    void setOptionInfoStopsAtARefusedValue();
    void typedValueGoesThroughItsControl();
    void modelDefaultsAreTheDesignedControls();
    void everyRowNamesAControlOfItsKind();
    void modelTakesAFileAsTheControlsDo_data();
    void modelTakesAFileAsTheControlsDo();
    void editsReachTheModelAndOkAppliesOnce();

    void colourPickerAcceptsAndCancels();
    void digitColourShowsOnThePreviewAtOnce();
    void soundButtonFillsItsOwnField_data();
    void soundButtonFillsItsOwnField();
    void panelAndFolderPickers();
    void datePicker();
    void openFolderButtonsOpenTheirField();
    void okIsTheOnlyWayOut();
    void windowManagerCloseActsAsOk();
    void openFolderButtonsOpenOnlyFolders_data();
    void openFolderButtonsOpenOnlyFolders();
    void fixedDateIsShownAsText();

private:
    // Declared before the dialog because members are destroyed in reverse order: the dialog is
    // built on a reference to this model and has to go first.
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<frmOption> dlg;
};

// A failed check returns from its test function at once, so tests do not restore what they
// changed; building both objects anew here makes that harmless.
void TestFrmOption::init()
{
    m_settings = std::make_unique<Settings>();
    dlg = std::make_unique<frmOption>(*m_settings);
}

void TestFrmOption::cleanup()
{
    // The dialog goes before the model it refers to, the same order the member declarations give.
    dlg.reset();
    m_settings.reset();
}

// Pins the starting values without touching a control. Other tests lean on them, for instance on
// the ticket number box being on and the four information boxes being off.
void TestFrmOption::startsWithTheDesignedSettings()
{
    frmOption &o = *dlg;
    QCOMPARE(o.windowTitle(), QStringLiteral("オプション"));
    QCOMPARE(o.settings().FareDataDir(), QString());
    QCOMPARE(o.settings().SeiriNumAuto(), 1);
    // The u suffix makes the literal unsigned like the colour itself, so that QCOMPARE gets two
    // values of one type.
    QCOMPARE(o.settings().SeiriNumColor(0), 0xFFFFFFu);
    QCOMPARE(o.settings().SeiriNumColor(1), 0xC0FFC0u);
    QCOMPARE(o.settings().SeiriNumColor(2), 0xC0FFC0u);
    QCOMPARE(o.settings().SeiriNumStyle(), 0);
    QCOMPARE(o.settings().SeiriNumZeroPad(), 0);
    QCOMPARE(o.settings().PanelAssign(), 0);
    // 0 means that the first button of the pair is selected; a pair with no button selected would
    // read -1.
    for (int k = 0; k < 3; ++k)
        QCOMPARE(o.settings().PanelSource(k), 0);
    QCOMPARE(o.settings().DigitBackColor(), 0x808080u);
    QCOMPARE(o.settings().DigitBaseForeColor(), 0x969696u);
    QCOMPARE(o.settings().DigitForeColor(), 0x72D2F8u);
    QCOMPARE(o.settings().InfoStopOrder(), 0);
    QCOMPARE(o.settings().InfoStopOrderCell(), 0);
    // List positions count from 0, so 0 here is column 1, and the cell below it is cell 1.
    QCOMPARE(o.settings().InfoColumnIndex(), 0);
    QCOMPARE(o.settings().InfoColumnCell(), 0);
    QCOMPARE(o.settings().ChimeiBackColor(), 0x808080u);
    QCOMPARE(o.settings().ChimeiForeColor(), 0x00FFFFu);
    // -1 is a list with no entry chosen, which differs from position 0, its first entry.
    QCOMPARE(o.settings().ChimeiFontMode(), -1);
    QCOMPARE(o.settings().TsugiwaMode(), -1);
    QCOMPARE(o.settings().TsugiwaColor(), 0x00FFFFu);
    QCOMPARE(o.settings().TsugiwaFontMode(), -1);
    QCOMPARE(o.settings().StepSoundByColumn(), 0);
    // The two kinds of sound start with opposite settings: step sounds are not synchronous, while
    // the announcements checked below are.
    QCOMPARE(o.settings().StepSoundSync(), false);
    QCOMPARE(o.settings().StepSoundColumn(), 0);
    QCOMPARE(o.settings().PreAnnounceByFlag(), 0);
    QCOMPARE(o.settings().PreAnnounceSync(), true);
    QCOMPARE(o.settings().UseSeiriPreview(), 0);
    QCOMPARE(o.settings().SeiriDateMode(), 0);
    // The starting date is the current day as text, with month and day padded to two digits, such
    // as 2024/03/05.
    QCOMPARE(o.settings().SeiriFixedDate(),
             QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));

    // The preview digit shows 123 in the designed colours and opens no dialog.
    QCOMPARE(control<M_Degit>(o, "M_Degit1")->Value().toString(), QStringLiteral("123"));
    QCOMPARE(control<M_Degit>(o, "M_Degit1")->Keta(), qint16(4));
    QCOMPARE(control<M_Degit>(o, "M_Degit1")->DegitSize(), qint16(0));
    QVERIFY(!control<M_Degit>(o, "M_Degit1")->UserSet());
    // The same value as DigitForeColor above: the preview digit takes its colour from the settings
    // and not from a default of its own.
    QCOMPARE(control<M_Degit>(o, "M_Degit1")->DegitForeColor(), 0x72D2F8u);
}

// The lengths checked here are also the limits for stored positions: a list of 12 accepts 0 to 11,
// and the refusal tests below use the first value outside.
void TestFrmOption::loadFillsTheLists()
{
    frmOption &o = *dlg;
    for (int k = 0; k < 4; ++k)
        QCOMPARE(items(control<QComboBox>(o, "Combo4", k)), numbers(6));
    // Element 4 picks a data column and not a cell, so it has 150 entries where its four
    // neighbours have 6.
    QCOMPARE(items(control<QComboBox>(o, "Combo4", 4)), numbers(150));
    QCOMPARE(items(control<QComboBox>(o, "Combo1")), numbers(150));

    const QStringList styles = items(control<QComboBox>(o, "Combo2"));
    // The size comes before the indexing, since a failed QCOMPARE leaves the function and so keeps
    // styles[11] from reading past the end.
    QCOMPARE(styles.size(), 12);
    QCOMPARE(styles[0], QStringLiteral("1,2,3... 6 （既定の表示）"));
    QCOMPARE(styles[1], QStringLiteral("0,1,2... 5"));
    QCOMPARE(styles[2], QStringLiteral("「なし」、1,2... 5"));
    QCOMPARE(styles[11], QStringLiteral("(無地)、2,3... 6"));

    QCOMPARE(items(control<QComboBox>(o, "Combo3")).size(), 5);
    QCOMPARE(items(control<QComboBox>(o, "Combo3"))[4],
             QStringLiteral("英数字はゴシック、それ以外は明朝"));
    QCOMPARE(items(control<QComboBox>(o, "Combo6"))[1],
             QStringLiteral("「次は」を表示（「は」が小さい）"));
    QCOMPARE(items(control<QComboBox>(o, "Combo5"))[3], QStringLiteral("「は」だけゴシック体"));
}

void TestFrmOption::pageButtonsBringTheirPageToTheFront()
{
    frmOption &o = *dlg;
    // The pages lie on top of one another, and inFront probes the centre of the first to learn
    // which is uppermost.
    const QList<QWidget *> pages = controls<QWidget>(o, "Frame1", 6);
    QCOMPARE(inFront(&o, pages), control<QGroupBox>(o, "Frame1", 0));
    QVERIFY(control<OptionPushButton>(o, "Option1", 0)->isChecked());
    QCOMPARE(control<OptionPushButton>(o, "Option1", 5)->text(),
             QStringLiteral("　　整理券　　　プレビュー"));
    // The order jumps forwards and backwards through all six pages, so a button that merely moved
    // to the next page would fail. It ends at 0, the button the last click below expects to find
    // pressed.
    for (int k : {3, 5, 1, 4, 2, 0}) {
        QTest::mouseClick(control<OptionPushButton>(o, "Option1", k), Qt::LeftButton);
        QCOMPARE(inFront(&o, pages), control<QGroupBox>(o, "Frame1", k));
        // Checks the other buttons as well, since two pressed at once would still leave the right
        // page in front.
        for (int other = 0; other < 6; ++other)
            QCOMPARE(control<OptionPushButton>(o, "Option1", other)->isChecked(), other == k);
    }
    // A click on the pressed button keeps it pressed.
    QTest::mouseClick(control<OptionPushButton>(o, "Option1", 0), Qt::LeftButton);
    QVERIFY(control<OptionPushButton>(o, "Option1", 0)->isChecked());
}

void TestFrmOption::soundGroupButtonsKeepTheirGroupInFront()
{
    frmOption &o = *dlg;
    // Frame2(1) is listed first because it starts in front; its centre is the point that inFront
    // probes.
    const QList<QWidget *> groups{control<QGroupBox>(o, "Frame2", 1),
                                  control<QGroupBox>(o, "Frame2", 0)};
    // The groups sit on this page, so it has to be the parent for the probe. The page itself is
    // not in front here, which does not matter because the search starts inside it.
    QWidget *page = control<QGroupBox>(o, "Frame1", 4);
    QCOMPARE(inFront(page, groups), control<QGroupBox>(o, "Frame2", 1));
    QVERIFY(control<OptionPushButton>(o, "Option5", 1)->isChecked());
    QTest::mouseClick(control<OptionPushButton>(o, "Option5", 0), Qt::LeftButton);
    QCOMPARE(inFront(page, groups), control<QGroupBox>(o, "Frame2", 0));
    QVERIFY(!control<OptionPushButton>(o, "Option5", 1)->isChecked());
    // Hiding and showing the dialog again keeps the group in front.
    o.show();
    // Showing could restore the starting order of the groups, so the group is checked after a full
    // show and hide.
    o.hide();
    QCOMPARE(inFront(page, groups), control<QGroupBox>(o, "Frame2", 0));
    QTest::mouseClick(control<OptionPushButton>(o, "Option5", 1), Qt::LeftButton);
    QCOMPARE(inFront(page, groups), control<QGroupBox>(o, "Frame2", 1));
}

void TestFrmOption::ticketNumberBoxEnablesItsColumn()
{
    frmOption &o = *dlg;
    const QList<QWidget *> column{
        control<ColorButton>(o, "Command5", 0), control<ColorButton>(o, "Command5", 1),
        control<ColorButton>(o, "Command5", 2), control<QComboBox>(o, "Combo2"),
        control<VbCheckBox>(o, "Check2")};
    // Enabled from the start because Check1 starts at 1.
    for (QWidget *w : column)
        QVERIFY(w->isEnabled());
    QTest::mouseClick(control<VbCheckBox>(o, "Check1"), Qt::LeftButton);
    QCOMPARE(o.settings().SeiriNumAuto(), 0);
    // isEnabled is also false when a parent is disabled, so this holds whether the controls or the
    // group around them was greyed.
    for (QWidget *w : column)
        QVERIFY(!w->isEnabled());
    // The box has to stay outside what it disables, or nobody could switch the column on again.
    QVERIFY(control<VbCheckBox>(o, "Check1")->isEnabled());
    QTest::mouseClick(control<VbCheckBox>(o, "Check1"), Qt::LeftButton);
    QCOMPARE(o.settings().SeiriNumAuto(), 1);
    for (QWidget *w : column)
        QVERIFY(w->isEnabled());
}

// The last value of a row says whether the box also frees Check3(4), the "count from zero" box.
// That belongs to the stop order alone.
void TestFrmOption::infoBoxEnablesItsLists_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QList<int>>("lists");
    QTest::addColumn<bool>("countFromZero");
    QTest::newRow("stop order") << 0 << QList<int>{0} << true;
    QTest::newRow("ticket number") << 1 << QList<int>{1} << false;
    QTest::newRow("route number") << 2 << QList<int>{2} << false;
    // One box frees two lists here: 3 for the cell and 4 for the data column shown in it.
    QTest::newRow("data column") << 3 << QList<int>{3, 4} << false;
}

void TestFrmOption::infoBoxEnablesItsLists()
{
    QFETCH(int, box);
    QFETCH(QList<int>, lists);
    QFETCH(bool, countFromZero);
    frmOption &o = *dlg;
    // Asks the controls afresh at each call and returns ascending positions, so comparing the
    // whole list also catches a list that was enabled by mistake.
    auto enabledLists = [&] {
        QList<int> on;
        for (int k = 0; k < 5; ++k) {
            if (control<QComboBox>(o, "Combo4", k)->isEnabled())
                on.append(k);
        }
        return on;
    };
    QCOMPARE(enabledLists(), QList<int>{});
    QTest::mouseClick(control<VbCheckBox>(o, "Check3", box), Qt::LeftButton);
    QCOMPARE(enabledLists(), lists);
    // For the data column row, say, lists 3 and 4 are now enabled while this box stays grey.
    QCOMPARE(control<VbCheckBox>(o, "Check3", 4)->isEnabled(), countFromZero);
    QTest::mouseClick(control<VbCheckBox>(o, "Check3", box), Qt::LeftButton);
    QCOMPARE(enabledLists(), QList<int>{});
    QVERIFY(!control<VbCheckBox>(o, "Check3", 4)->isEnabled());
}

void TestFrmOption::countFromZeroKeepsItsValueWhileDisabled()
{
    frmOption &o = *dlg;
    // This click has to come first: Check3(4) starts disabled, and a disabled box ignores the
    // mouse.
    QTest::mouseClick(control<VbCheckBox>(o, "Check3", 0), Qt::LeftButton);
    QTest::mouseClick(control<VbCheckBox>(o, "Check3", 4), Qt::LeftButton);
    QCOMPARE(o.settings().InfoCountFromZero(), 1);
    QTest::mouseClick(control<VbCheckBox>(o, "Check3", 0), Qt::LeftButton);
    QVERIFY(!control<VbCheckBox>(o, "Check3", 4)->isEnabled());
    // Disabling must not clear the value, or switching the stop order off and on would lose the
    // user's choice.
    QCOMPARE(o.settings().InfoCountFromZero(), 1);
    // Clicking the box "0から数える" itself changes nothing else.
    QTest::mouseClick(control<VbCheckBox>(o, "Check3", 0), Qt::LeftButton);
    // Check3(4) goes from 1 back to 0 here, and list 0 has to stay enabled, since it follows
    // Check3(0).
    QTest::mouseClick(control<VbCheckBox>(o, "Check3", 4), Qt::LeftButton);
    QVERIFY(control<QComboBox>(o, "Combo4", 0)->isEnabled());
}

void TestFrmOption::individualAssignmentShowsThePictureGroups()
{
    frmOption &o = *dlg;
    // Tests the groups with isHidden and not isVisible: the dialog is never shown in this test, so
    // isVisible would be false for all of them. One group out of step makes the answer false for
    // both arguments.
    auto groupsShown = [&](bool shown) {
        for (QGroupBox *g : controls<QGroupBox>(o, "Frame6", 3)) {
            if (g->isEnabled() != shown || g->isHidden() == shown)
                return false;
        }
        return true;
    };
    QVERIFY(groupsShown(false));
    // Option3(0) and Option3(1) choose the assignment, while elements 2 to 7 are the inner pairs,
    // one pair for each picture.
    QTest::mouseClick(control<OptionButton>(o, "Option3", 1), Qt::LeftButton);
    QCOMPARE(o.settings().PanelAssign(), 1);
    QVERIFY(groupsShown(true));
    // The inner buttons leave them shown.
    for (int k : {6, 7, 2, 3, 5, 4}) {
        QTest::mouseClick(control<OptionButton>(o, "Option3", k), Qt::LeftButton);
        QVERIFY(groupsShown(true));
    }
    // In the loop the last click in each pair fell on 7, 3 and 4, the buttons that read as 0. So
    // Option3(5) had set this value to 1 before Option3(4) took it back.
    QCOMPARE(o.settings().PanelSource(2), 0);
    QCOMPARE(o.settings().PanelSource(1), 0);
    QTest::mouseClick(control<OptionButton>(o, "Option3", 6), Qt::LeftButton);
    QCOMPARE(o.settings().PanelSource(0), 1);
    QTest::mouseClick(control<OptionButton>(o, "Option3", 0), Qt::LeftButton);
    QCOMPARE(o.settings().PanelAssign(), 0);
    QVERIFY(groupsShown(false));
    // Hiding the groups keeps the choice made in them: Option3(6) was clicked last in its pair and
    // still reads as 1.
    QCOMPARE(o.settings().PanelSource(0), 1);
}

// One box governs two groups, and both are checked for being hidden and for being disabled, since
// hiding alone would leave them enabled when shown again.
void TestFrmOption::previewBoxShowsPluginAndDateGroups()
{
    frmOption &o = *dlg;
    QVERIFY(control<QGroupBox>(o, "Frame10")->isHidden() &&
            !control<QGroupBox>(o, "Frame10")->isEnabled());
    QVERIFY(control<QGroupBox>(o, "Frame7")->isHidden() &&
            !control<QGroupBox>(o, "Frame7")->isEnabled());
    QTest::mouseClick(control<VbCheckBox>(o, "chkUseSeiriPrev"), Qt::LeftButton);
    QVERIFY(!control<QGroupBox>(o, "Frame10")->isHidden() &&
            control<QGroupBox>(o, "Frame10")->isEnabled());
    QVERIFY(!control<QGroupBox>(o, "Frame7")->isHidden() &&
            control<QGroupBox>(o, "Frame7")->isEnabled());
    QTest::mouseClick(control<VbCheckBox>(o, "chkUseSeiriPrev"), Qt::LeftButton);
    QVERIFY(control<QGroupBox>(o, "Frame10")->isHidden() &&
            control<QGroupBox>(o, "Frame7")->isHidden());
}

void TestFrmOption::transferKeepsEveryValue()
{
    // Change every control through its own interface, copy the dialog out, into a
    // second dialog, and out again: the records must come out byte for byte the same.
    frmOption &o = *dlg;
    control<QLineEdit>(o, "Text2", 0)->setText(QStringLiteral("/運賃"));
    control<QLineEdit>(o, "Text2", 1)->setText(QStringLiteral("/放送"));
    control<VbCheckBox>(o, "Check1")->setValue(0);
    control<ColorButton>(o, "Command5", 2)->setBackColor(0x123456);
    control<QComboBox>(o, "Combo2")->setCurrentIndex(7);
    control<VbCheckBox>(o, "Check2")->setValue(1);
    control<OptionButton>(o, "Option3", 1)->setChecked(true);
    // Option3(6) sets source 0 and Option3(5) source 2; source 1 is left alone. The checks at the
    // end therefore expect 1, 0, 1, which would show up swapped elements.
    control<OptionButton>(o, "Option3", 6)->setChecked(true);
    control<OptionButton>(o, "Option3", 5)->setChecked(true);
    control<QLineEdit>(o, "txtSelectPanel", 1)->setText(QStringLiteral("on1.gif"));
    control<ColorButton>(o, "Command8", 1)->setBackColor(0x010101);
    control<VbCheckBox>(o, "Check3", 3)->setValue(1);
    // The last entry, position 149 for column 150, tests the upper limit of the list.
    control<QComboBox>(o, "Combo4", 4)->setCurrentIndex(149);
    control<QComboBox>(o, "Combo4", 3)->setCurrentIndex(2);
    // Set by code because the box is disabled while Check3(0) is off; its value must survive the
    // transfer all the same.
    control<VbCheckBox>(o, "Check3", 4)->setValue(1);
    control<ColorButton>(o, "Command9", 2)->setBackColor(0x00FF00);
    control<QComboBox>(o, "Combo3")->setCurrentIndex(4);
    control<QComboBox>(o, "Combo6")->setCurrentIndex(2);
    control<VbCheckBox>(o, "Check5")->setValue(1);
    control<OptionButton>(o, "Option6", 0)->setChecked(true);
    control<OptionButton>(o, "Option2", 1)->setChecked(true);
    control<OptionButton>(o, "Option2", 3)->setChecked(true);
    control<OptionButton>(o, "Option7", 1)->setChecked(true);
    control<QComboBox>(o, "Combo1")->setCurrentIndex(42);
    // Element 2 is left out because the control array has no such element.
    for (int k : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10})
        control<QLineEdit>(o, "txtSelectSound", k)->setText(QStringLiteral("音%1.wav").arg(k));
    control<VbCheckBox>(o, "chkUseSeiriPrev")->setValue(1);
    control<QLineEdit>(o, "txtSeiriPlgDir")->setText(QStringLiteral("券.4SP"));
    control<OptionButton>(o, "Option4", 1)->setChecked(true);
    control<QLabel>(o, "Label10")->setText(QStringLiteral("2001/02/03"));

    // A label sends no signal when its text is set, so the date put into Label10 has to be
    // collected from the control by this call.
    o.GetOptionInfo();
    // Comparing encoded bytes covers whatever the codec writes, including fields that have no
    // check of their own below.
    const QByteArray first = encodeSettings(m_settings->file());
    Settings secondModel;
    frmOption second(secondModel);
    QCOMPARE(second.SetOptionInfo(m_settings->file()).Number, 0);
    // SetOptionInfo has already filled this model. Resetting it means that equal bytes can come
    // only from the second dialog's controls, collected by the next call.
    secondModel.setFile(Settings::defaults());
    second.GetOptionInfo();
    QCOMPARE(encodeSettings(secondModel.file()), first);

    QCOMPARE(second.settings().InfoColumnIndex(), 149);
    QCOMPARE(second.settings().InfoColumnCell(), 2);
    // Element numbers do not follow the order of the settings: field 10 holds StepSound3, while
    // field 3 holds PreAnnounceSound.
    QCOMPARE(second.settings().StepSound3(), QStringLiteral("音10.wav"));
    QCOMPARE(second.settings().PreAnnounceSound(), QStringLiteral("音3.wav"));
    QCOMPARE(second.settings().SeiriDateMode(), 1);
    QCOMPARE(second.settings().PanelSource(0), 1);
    QCOMPARE(second.settings().PanelSource(1), 0);
    QCOMPARE(second.settings().PanelSource(2), 1);
}

void TestFrmOption::storedPairOfTwoZerosSelectsNeither()
{
    frmOption &o = *dlg;
    SettingsFile r = m_settings->file();
    // A settings file can hold zeros for all buttons of a group, as one written out with every
    // number zero does. The dialog has to show that and not pick a button for it.
    r.Panel.PanelAssign = {OptionOff, OptionOff};
    r.Sound.StepSoundSync = {OptionOff, OptionOff};
    r.Seiriken.SeiriDateMode = {OptionOff, OptionOff, OptionOff};
    QCOMPARE(o.SetOptionInfo(r).Number, 0);
    QVERIFY(!control<OptionButton>(o, "Option3", 0)->isChecked() &&
            !control<OptionButton>(o, "Option3", 1)->isChecked());
    QCOMPARE(o.settings().PanelAssign(), -1);
    // A bool has no third value, so an empty pair reads as false, just like a stored choice of
    // false. The check on Option6(1) below tells the two apart.
    QCOMPARE(o.settings().StepSoundSync(), false);
    QVERIFY(!control<OptionButton>(o, "Option6", 1)->isChecked());
    QCOMPARE(o.settings().SeiriDateMode(), -1);
    // No button became selected, so the picture groups stay as they were.
    QVERIFY(control<QGroupBox>(o, "Frame6", 0)->isHidden());

    // Collecting must write the two zeros back as they were, so that opening and leaving the
    // dialog does not turn "neither" into a choice.
    o.GetOptionInfo();
    QCOMPARE(m_settings->file().Panel.PanelAssign[0], OptionOff);
    QCOMPARE(m_settings->file().Panel.PanelAssign[1], OptionOff);
}

// Greying, showing and the preview normally follow a user's click. These checks show that the same
// follows when the values come from a record.
void TestFrmOption::setOptionInfoRunsTheChangeHandlers()
{
    frmOption &o = *dlg;
    SettingsFile r = m_settings->file();
    r.Panel.SeiriNumAuto = 0;
    r.Panel.PanelAssign = {OptionOff, OptionOn};
    r.DegitColor.InfoColumn = 1;
    r.DegitColor.InfoStopOrder = 1;
    r.DegitColor.DigitBackColor = 0x000040;
    r.Seiriken.UseSeiriPreview = 1;
    QCOMPARE(o.SetOptionInfo(r).Number, 0);
    QVERIFY(!control<QGroupBox>(o, "Frame3")->isEnabled());
    QVERIFY(!control<QGroupBox>(o, "Frame6", 1)->isHidden());
    QVERIFY(control<QComboBox>(o, "Combo4", 3)->isEnabled() &&
            control<QComboBox>(o, "Combo4", 4)->isEnabled());
    QVERIFY(control<QComboBox>(o, "Combo4", 0)->isEnabled() &&
            control<VbCheckBox>(o, "Check3", 4)->isEnabled());
    // InfoTicketNum was left at 0, so its list stays grey while the lists beside it open.
    QVERIFY(!control<QComboBox>(o, "Combo4", 1)->isEnabled());
    QVERIFY(!control<QGroupBox>(o, "Frame10")->isHidden());
    QCOMPARE(control<M_Degit>(o, "M_Degit1")->BackColor(), 0x000040u);

    // Setting the same values again changes nothing, so nothing flips back.
    QCOMPARE(o.SetOptionInfo(r).Number, 0);
    // A handler that toggled its controls instead of reading the new value would undo the first
    // call here.
    QVERIFY(control<QComboBox>(o, "Combo4", 3)->isEnabled());
    QVERIFY(!control<QGroupBox>(o, "Frame3")->isEnabled());
}

// Each row spoils one field of a good record. Its number counts the probe fields that still
// arrive: with 2, the first two are taken over and the other three keep their old values.
void TestFrmOption::setOptionInfoStopsAtARefusedValue_data()
{
    using Change = std::function<void(SettingsFile &)>;
    QTest::addColumn<Change>("change");
    // The first of the probe fields (in transfer order, see below) that is not reached.
    QTest::addColumn<int>("firstMissing");
    // A check box takes 0, 1 and the greyed 2, so 3 is the first value refused above and -1, used
    // in the last row, the first below.
    QTest::newRow("check value 3")
        << Change([](SettingsFile &r) { r.Panel.SeiriNumAuto = 3; }) << 0;
    // The list has 12 entries, positions 0 to 11, so 12 is one too many.
    QTest::newRow("style beyond its list")
        << Change([](SettingsFile &r) { r.Panel.SeiriNumStyle = 12; }) << 0;
    // -1 is allowed and means no entry, which makes -2 the first refused value below.
    QTest::newRow("list position -2")
        << Change([](SettingsFile &r) { r.Panel.SeiriNumStyle = -2; }) << 0;
    // Positions 0 to 5 are cells 1 to 6, so 6 would be cell 7. The cell of the stop order and the
    // route number box come earlier in the transfer and arrive.
    QTest::newRow("cell 7 for the route number")
        << Change([](SettingsFile &r) { r.DegitColor.InfoRouteNumCell = 6; }) << 2;
    QTest::newRow("column 151") << Change([](SettingsFile &r) {
        r.DegitColor.InfoColumnIndex = 150;
    }) << 2;
    QTest::newRow("font option 5")
        << Change([](SettingsFile &r) { r.Chimei.ChimeiFontMode = 5; }) << 3;
    // The path of the route sound comes before this column and arrives, so the plugin file is the
    // first probe missing.
    QTest::newRow("step sound column 151")
        << Change([](SettingsFile &r) { r.Sound.StepSoundColumn = 150; }) << 4;
    QTest::newRow("preview check -1")
        << Change([](SettingsFile &r) { r.Seiriken.UseSeiriPreview = -1; }) << 4;
}

void TestFrmOption::setOptionInfoStopsAtARefusedValue()
{
    using Change = std::function<void(SettingsFile &)>;
    QFETCH(Change, change);
    QFETCH(int, firstMissing);
    frmOption &o = *dlg;
    SettingsFile r = m_settings->file();
    r.Folder.FareDataDir = QStringLiteral("/first");
    // Probe fields, in the order the transfer reaches them.
    r.DegitColor.InfoStopOrderCell = 3;
    // The probe values all differ from the starting ones; a probe equal to its default would look
    // as if it had arrived even after an early stop.
    r.DegitColor.InfoRouteNum = 1;
    r.Chimei.ChimeiBackColor = 0x0000FF;
    r.Sound.RouteSetSound = QStringLiteral("set.wav");
    r.Seiriken.SeiriPluginFile = QStringLiteral("x.4SP");
    // Applied last, so that the spoiled field cannot be overwritten by the setup above.
    change(r);

    // A refusal does not roll back: what was transferred before it stays in the dialog, and what
    // follows is not attempted.
    const ErrInfo e = o.SetOptionInfo(r);
    QCOMPARE(e.Number, ErrNo::InvalidPropertyValue);
    QCOMPARE(e.Description, QStringLiteral("プロパティの値が不正です。"));
    // The folder precedes all the refused fields, so it arrives in every row and shows that the
    // transfer did start.
    QCOMPARE(o.settings().FareDataDir(), QStringLiteral("/first"));
    const QList<bool> reached{o.settings().InfoStopOrderCell() == 3,
                              o.settings().InfoRouteNum() == 1,
                              o.settings().ChimeiBackColor() == 0x0000FFu,
                              o.settings().RouteSetSound() == QStringLiteral("set.wav"),
                              o.settings().SeiriPluginFile() == QStringLiteral("x.4SP")};
    // With firstMissing 2 the expected list is true, true, false, false, false; with 0 it is false
    // throughout.
    for (int i = 0; i < reached.size(); ++i)
        QCOMPARE(reached[i], i < firstMissing);
}

void TestFrmOption::typedValueGoesThroughItsControl()
{
    // One setting written and read by its record field alone reaches the same control, with
    // the same refusals and change handling, as the whole transfer.
    frmOption &o = *dlg;
    QCOMPARE(o.setValue<&PanelInfo::SeiriNumStyle>(qint16(9)).Number, 0);
    QCOMPARE(control<QComboBox>(o, "Combo2")->currentIndex(), 9);
    // One past the last entry. The refusal has to leave the control at 9, as the next check shows.
    QCOMPARE(o.setValue<&PanelInfo::SeiriNumStyle>(qint16(12)).Number, ErrNo::InvalidPropertyValue);
    QCOMPARE(o.settings().SeiriNumStyle(), 9);

    QCOMPARE(o.setValue<&PanelInfo::SeiriNumAuto>(qint16(0)).Number, 0);
    QVERIFY(!control<QGroupBox>(o, "Frame3")->isEnabled());

    // Array fields by element, at compile time or at run time.
    QCOMPARE((o.setValue<&PanelInfo::SeiriNumColor, 2>(0x0000FFu)).Number, 0);
    QCOMPARE(control<ColorButton>(o, "Command5", 2)->BackColor(), 0x0000FFu);
    QCOMPARE(o.settings().value<&PanelInfo::SeiriNumColor>(2), 0x0000FFu);
    // The neighbouring element keeps its starting colour, so writing element 2 touched that
    // element alone.
    QCOMPARE(o.settings().value<&PanelInfo::SeiriNumColor>(1), 0xC0FFC0u);

    // An option group: the user-panel button of ON1 (Option3(2)), stored -1 for selected.
    using Pair = std::array<qint16, 2>;
    // The outer parentheses keep the comma between the template arguments from splitting the
    // macro's arguments. The second member of the pair is the selected one, so the setting reads
    // as 1.
    QCOMPARE((o.setValue<&PanelInfo::PanelSource, 1>(Pair{OptionOff, OptionOn})).Number, 0);
    QVERIFY(control<OptionButton>(o, "Option3", 2)->isChecked());
    QVERIFY(!control<OptionButton>(o, "Option3", 3)->isChecked());
    QCOMPARE(o.settings().PanelSource(1), 1);
    QCOMPARE(o.settings().PanelSource(0), 0);
    // There are sources 0 to 2; an element outside them reads as -1, the same as a group with
    // nothing selected.
    QCOMPARE(o.settings().PanelSource(3), -1);

    // The fixed date is the text of a label, not of a field.
    QCOMPARE(o.setValue<&SeirikenInfo::SeiriFixedDate>(QStringLiteral("2030/01/02")).Number, 0);
    QCOMPARE(control<QLabel>(o, "Label10")->text(), QStringLiteral("2030/01/02"));
}

void TestFrmOption::modelDefaultsAreTheDesignedControls()
{
    // A dialog built over a fresh model shows its designed states, and those are the
    // model's defaults: a setting nobody has stored reads the same with or without it.
    Settings model;
    // The spy has to exist before the dialog, so that a change made while the dialog is being
    // built is counted.
    QSignalSpy changes(&model, &Settings::changed);
    frmOption view(model);
    QVERIFY(model.file() == Settings::defaults());
    QCOMPARE(changes.size(), 0);
}

// The rows tie settings to controls by name at run time, so the compiler cannot notice a misspelt
// name or a control of another type. This walk does.
void TestFrmOption::everyRowNamesAControlOfItsKind()
{
    frmOption &o = *dlg;
    for (const SettingRow &row : settingRows()) {
        const QString name = row.controlName();
        // The meaning of count depends on the kind: the number of entries for a list, the number
        // of buttons for an option group.
        switch (row.kind) {
        case SettingRow::Kind::Line:
            QVERIFY2(o.findChild<QLineEdit *>(name), qPrintable(name));
            break;
        case SettingRow::Kind::Label:
            QVERIFY2(o.findChild<QLabel *>(name), qPrintable(name));
            break;
        case SettingRow::Kind::Check:
            QVERIFY2(o.findChild<VbCheckBox *>(name), qPrintable(name));
            break;
        case SettingRow::Kind::List: {
            const auto *list = o.findChild<QComboBox *>(name);
            QVERIFY2(list, qPrintable(name));
            // A row that promised fewer or more entries than the list holds would draw the line
            // between accepted and refused positions in a different place from the control.
            QCOMPARE(list->count(), row.count);
            break;
        }
        case SettingRow::Kind::Colour:
            QVERIFY2(o.findChild<ColorButton *>(name), qPrintable(name));
            break;
        case SettingRow::Kind::Options:
            for (int k = 0; k < row.count; ++k)
                QVERIFY(o.findChild<OptionButton *>(row.controlName(row.buttons[std::size_t(k)])));
            break;
        // A Step row is passed over here, since there is no control to look for.
        case SettingRow::Kind::Step:
            break;
        }
    }
}

// The rows are chosen where a model without controls could easily differ from real ones: refused
// values, groups with several buttons or none selected, long texts and odd colours.
void TestFrmOption::modelTakesAFileAsTheControlsDo_data()
{
    using Change = std::function<void(SettingsFile &)>;
    QTest::addColumn<Change>("change");
    QTest::newRow("the full fixture") << Change([](SettingsFile &) {});
    QTest::newRow("a refused check stops early")
        << Change([](SettingsFile &r) { r.Panel.SeiriNumZeroPad = 3; });
    QTest::newRow("a list past its end stops in the strip")
        << Change([](SettingsFile &r) { r.Chimei.TsugiwaFontMode = 4; });
    QTest::newRow("list position -1 is none")
        << Change([](SettingsFile &r) { r.Chimei.ChimeiFontMode = -1; });
    // 2 is the third state of a check box. It is neither off nor on, so both sides have to agree
    // on storing it.
    QTest::newRow("greyed checks") << Change([](SettingsFile &r) {
        r.Panel.SeiriNumAuto = 2;
        r.DegitColor.InfoColumn = 2;
        r.Seiriken.UseSeiriPreview = 2;
    });
    QTest::newRow("refused at the last row")
        << Change([](SettingsFile &r) { r.Seiriken.UseSeiriPreview = 7; });
    // Two buttons that exclude each other cannot both stay selected in the dialog. The values 1
    // and 5 are neither OptionOff nor the -1 that marks a selected button, so the reading of other
    // numbers is tested too.
    QTest::newRow("both buttons of a pair stored selected") << Change([](SettingsFile &r) {
        r.Panel.PanelAssign = {OptionOn, OptionOn};
        r.Sound.StepSoundSync = {1, 5};
    });
    QTest::newRow("no button of a group selected") << Change([](SettingsFile &r) {
        r.Panel.PanelSource[2] = {OptionOff, OptionOff};
        r.Seiriken.SeiriDateMode = {OptionOff, OptionOff, OptionOff};
    });
    QTest::newRow("three dates selected") << Change([](SettingsFile &r) {
        r.Seiriken.SeiriDateMode = {OptionOn, OptionOn, OptionOn};
    });
    // A QLineEdit holds 32767 characters by default and cuts the rest, while a QLabel has no such
    // limit. 40000 characters therefore show whether the model treats the two kinds of field
    // differently.
    QTest::newRow("a line longer than a field holds") << Change([](SettingsFile &r) {
        r.Folder.TapeDataDir = QString(40000, QLatin1Char('t'));
        r.Seiriken.SeiriFixedDate = QString(40000, QLatin1Char('d'));
    });
    // The top byte is set in both colours, so the two ways have to treat it alike.
    QTest::newRow("colours beyond 24 bits") << Change([](SettingsFile &r) {
        r.DegitColor.DigitForeColor = 0xFFFFFFFFu;
        r.Chimei.TsugiwaColor = 0x80000008u;
    });
}

void TestFrmOption::modelTakesAFileAsTheControlsDo()
{
    // The model takes a loaded file without the dialog; the dialog, built later, must show
    // what it would have shown had it taken the file itself: same values, same refusal.
    using Change = std::function<void(SettingsFile &)>;
    QFETCH(Change, change);
    // The full fixture differs from the defaults in its fields, so a value that one side failed to
    // take over shows up in the comparison.
    SettingsFile loaded = decodeSettings(SettingsFixture::fullFile()).file;
    change(loaded);

    Settings model;
    const ErrInfo taken = model.takeOptions(loaded);

    Settings viewed;
    frmOption view(viewed);
    const ErrInfo shown = view.SetOptionInfo(loaded);

    QCOMPARE(taken.Number, shown.Number);
    // This has to hold after a refusal as well: both sides must have stopped at the same field and
    // kept the same values before it.
    QCOMPARE(encodeSettings(model.file()), encodeSettings(viewed.file()));

    // And a dialog built over the model afterwards shows the model unchanged.
    const SettingsFile before = model.file();
    // Filling the controls can set off their change handlers, and none of these may write an
    // altered value back into the model.
    frmOption later(model);
    QVERIFY(model.file() == before);
}

void TestFrmOption::editsReachTheModelAndOkAppliesOnce()
{
    frmOption &o = *dlg;
    QSignalSpy changes(m_settings.get(), &Settings::changed);
    control<QComboBox>(o, "Combo6")->setCurrentIndex(1);
    // The edit is in the model at once, without a call to GetOptionInfo.
    QCOMPARE(m_settings->TsugiwaMode(), 1);
    QCOMPARE(changes.size(), 1);
    // The signal names the parts that changed, here just the one that holds TsugiwaMode.
    QCOMPARE(changes[0][0].value<Settings::Parts>(), Settings::Parts(Settings::ChimeiPart));
    control<QLineEdit>(o, "Text2", 1)->setText(QStringLiteral("/放送"));
    QCOMPARE(m_settings->TapeDataDir(), QStringLiteral("/放送"));

    // Copying the model in again changes no control and notes no change.
    changes.clear();
    // Controls and model already agree, so a change noted here would come from the copying itself.
    o.showSettings();
    QCOMPARE(changes.size(), 0);
    QCOMPARE(control<QComboBox>(o, "Combo6")->currentIndex(), 1);
}

void TestFrmOption::colourPickerAcceptsAndCancels()
{
    frmOption &o = *dlg;
    Dialogs dialogs;
    // custColors() gives access to the stored colours themselves, so this entry must turn up in
    // what the dialog is handed, at the same position.
    m_settings->custColors()[3] = 0x333333;
    // Result 0 is a cancel. The call is recorded nevertheless, which lets the test see what the
    // dialog would have shown.
    dialogs.answer = {{QStringLiteral("result"), 0}};
    QTest::mouseClick(control<ColorButton>(o, "Command9", 1), Qt::LeftButton);
    QCOMPARE(o.settings().ChimeiForeColor(), 0x00FFFFu);
    QCOMPARE(dialogs.calls.size(), 1);
    QCOMPARE(dialogs.calls[0].function, QStringLiteral("Zk3ChooseColor"));
    QCOMPARE(dialogs.calls[0].shown.value(QStringLiteral("color")).toUInt(), 0x00FFFFu);
    QCOMPARE(dialogs.calls[0].shown.value(QStringLiteral("custColors")).toList().at(3).toUInt(),
             0x333333u);

    // As many entries as the settings file stores: 17 colours of four bytes make its 68-byte
    // block.
    QVariantList custom(17, 0u);
    custom[0] = 0xABCDEFu;
    dialogs.answer = {{QStringLiteral("result"), 1},
                      {QStringLiteral("color"), 0x112233u},
                      {QStringLiteral("custColors"), custom}};
    QTest::mouseClick(control<ColorButton>(o, "Command5", 0), Qt::LeftButton);
    QCOMPARE(o.settings().SeiriNumColor(0), 0x112233u);
    // The custom colours edited in the picker are kept in the model along with the chosen colour.
    QCOMPARE(m_settings->custColors()[0], 0xABCDEFu);
}

void TestFrmOption::digitColourShowsOnThePreviewAtOnce()
{
    frmOption &o = *dlg;
    Dialogs dialogs;
    dialogs.answer = {{QStringLiteral("result"), 1}, {QStringLiteral("color"), 0x0000FFu}};
    QTest::mouseClick(control<ColorButton>(o, "Command8", 2), Qt::LeftButton);
    QCOMPARE(o.settings().DigitForeColor(), 0x0000FFu);
    // No GetOptionInfo and no OK came before this, so the picker's answer alone has to repaint the
    // preview.
    QCOMPARE(control<M_Degit>(o, "M_Degit1")->DegitForeColor(), 0x0000FFu);

    // A cancel refreshes the preview with the unchanged colours.
    control<M_Degit>(o, "M_Degit1")->setBackColor(0);
    dialogs.answer = {{QStringLiteral("result"), 0}};
    QTest::mouseClick(control<ColorButton>(o, "Command8", 0), Qt::LeftButton);
    // The preview was set to 0 behind the dialog's back, so the old colour can return only through
    // a refresh after the cancel.
    QCOMPARE(control<M_Degit>(o, "M_Degit1")->BackColor(), 0x808080u);
}

void TestFrmOption::soundButtonFillsItsOwnField_data()
{
    QTest::addColumn<int>("k");
    // The array skips element 2, and the row name carries the element number so that a failure
    // points to its button.
    for (int k : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10})
        QTest::addRow("sound %d", k) << k;
}

void TestFrmOption::soundButtonFillsItsOwnField()
{
    QFETCH(int, k);
    frmOption &o = *dlg;
    QVERIFY(!hasControl(o, "txtSelectSound", 2) && !hasControl(o, "cmdSelectSound", 2));
    Dialogs dialogs;
    const QString chosen = QStringLiteral("/音/チャイム.wav");
    dialogs.answer = {{QStringLiteral("path"), chosen}};
    // Calls the button directly, without a mouse event, so it does not matter that another page is
    // in front.
    control<QPushButton>(o, "cmdSelectSound", k)->click();
    QCOMPARE(dialogs.calls.size(), 1);
    const QVariantMap &shown = dialogs.calls[0].shown;
    QCOMPARE(shown.value(QStringLiteral("title")).toString(), QStringLiteral("サウンドの選択"));
    QCOMPARE(shown.value(QStringLiteral("flags")).toInt(), 0);
    QCOMPARE(shown.value(QStringLiteral("initialName")).toString(), QString());
    // The filter is a run of pairs, description then pattern, each text ended by a null character,
    // with one more null to close the list. A QString stores its length, so the comparison
    // includes the nulls.
    QCOMPARE(shown.value(QStringLiteral("filter")).toString(),
             QStringLiteral("Waveサウンド(*.wav)") + QChar(0) + QStringLiteral("*.wav") + QChar(0) +
                 QStringLiteral("MIDIサウンド(*.mid)") + QChar(0) + QStringLiteral("*.mid") +
                 QChar(0) + QChar(0));
    // Looks at all the fields and not just the clicked one: a button wired to its neighbour's
    // field would fail twice, once for the filled field and once for the empty one.
    for (int j : {0, 1, 3, 4, 5, 6, 7, 8, 9, 10})
        QCOMPARE(control<QLineEdit>(o, "txtSelectSound", j)->text(), j == k ? chosen : QString());

    // An empty path stands for a cancel and must not wipe the file chosen before.
    dialogs.answer = {{QStringLiteral("path"), QString()}};
    control<QPushButton>(o, "cmdSelectSound", k)->click();
    QCOMPARE(control<QLineEdit>(o, "txtSelectSound", k)->text(), chosen);
}

void TestFrmOption::panelAndFolderPickers()
{
    frmOption &o = *dlg;
    Dialogs dialogs;
    // The picture groups start disabled and click() does nothing on a disabled button, so
    // individual assignment has to be chosen first.
    control<OptionButton>(o, "Option3", 1)->click();
    dialogs.answer = {{QStringLiteral("path"), QStringLiteral("/p/on2.jpg")}};
    control<QPushButton>(o, "Command6", 2)->click();
    QCOMPARE(dialogs.calls.size(), 1);
    QCOMPARE(o.settings().PanelFile(2), QStringLiteral("/p/on2.jpg"));
    QCOMPARE(dialogs.calls.last().shown.value(QStringLiteral("title")).toString(),
             QStringLiteral("パネル画像の選択"));
    QCOMPARE(dialogs.calls.last().shown.value(QStringLiteral("nameFilters")).toStringList().size(),
             3);

    dialogs.answer = {{QStringLiteral("folder"), QStringLiteral("/データ")}};
    control<QPushButton>(o, "Command3", 1)->click();
    QCOMPARE(o.settings().TapeDataDir(), QStringLiteral("/データ"));
    QCOMPARE(dialogs.calls.last().function, QStringLiteral("Zk3FolderDlg"));
    QCOMPARE(dialogs.calls.last().shown.value(QStringLiteral("title")).toString(),
             QStringLiteral("フォルダーを選択してください"));
    // An empty folder is how this dialog reports a cancel; the field keeps its text.
    dialogs.answer = {{QStringLiteral("folder"), QString()}};
    control<QPushButton>(o, "Command3", 1)->click();
    QCOMPARE(o.settings().TapeDataDir(), QStringLiteral("/データ"));
    QCOMPARE(o.settings().FareDataDir(), QString());
}

void TestFrmOption::datePicker()
{
    frmOption &o = *dlg;
    Dialogs dialogs;
    // The date group starts hidden and disabled, so the preview box is switched on before its
    // button is used.
    control<VbCheckBox>(o, "chkUseSeiriPrev")->click();
    const QString today = o.settings().SeiriFixedDate();
    dialogs.answer = {{QStringLiteral("result"), 0}};
    control<QPushButton>(o, "Command7")->click();
    QCOMPARE(dialogs.calls.size(), 1);
    QCOMPARE(o.settings().SeiriFixedDate(), today);
    // The record handed over is empty.
    QCOMPARE(dialogs.calls[0].shown.value(QStringLiteral("wYear")).toInt(), 0);

    dialogs.answer = {{QStringLiteral("result"), 1},
                      {QStringLiteral("wYear"), 2024},
                      {QStringLiteral("wMonth"), 3},
                      {QStringLiteral("wDay"), 5}};
    control<QPushButton>(o, "Command7")->click();
    // Month 3 and day 5 come back as plain numbers and are padded to two digits in the text.
    QCOMPARE(o.settings().SeiriFixedDate(), QStringLiteral("2024/03/05"));
}

// QDesktopServices calls its handler by the name of a slot, so a lambda will not do: it takes a
// QObject with Q_OBJECT and a slot that accepts a QUrl.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public Q_SLOTS:
    void open(const QUrl &url) { urls.append(url); }
};

void TestFrmOption::openFolderButtonsOpenTheirField()
{
    frmOption &o = *dlg;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fare = dir.filePath(QStringLiteral("運賃"));
    const QString tape = dir.filePath(QStringLiteral("放送"));
    // The folders have to exist, because the buttons pass on existing folders and nothing else.
    QVERIFY(QDir().mkpath(fare) && QDir().mkpath(tape));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    control<QLineEdit>(o, "Text2", 0)->setText(fare);
    control<QLineEdit>(o, "Text2", 1)->setText(tape);
    // Clicked in reverse order, 1 before 0, so that the recorded order also shows which button
    // opened which field.
    control<QPushButton>(o, "Command10", 1)->click();
    control<QPushButton>(o, "Command10", 0)->click();
    // Done before the comparison: a failed check returns at once and would leave the handler
    // pointing at a catcher that no longer exists.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    QCOMPARE(catcher.urls, (QList<QUrl>{QUrl::fromLocalFile(tape), QUrl::fromLocalFile(fare)}));
}

void TestFrmOption::openFolderButtonsOpenOnlyFolders_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("an executable file") << "program";
    QTest::newRow("a text file") << "notes.txt";
    QTest::newRow("nothing there") << "missing";
    QTest::newRow("empty") << "";
    // The link leads to the program file, so it counts as a file although its own name says
    // nothing of that.
    QTest::newRow("a link to a file") << "link";
}

void TestFrmOption::openFolderButtonsOpenOnlyFolders()
{
    // What the settings file names goes to the desktop's opener only when it is an
    // existing folder: the opener would run a program or open a document.
    QFETCH(QString, what);
    frmOption &o = *dlg;
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile program(dir.filePath(QStringLiteral("program")));
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.write("#!/bin/sh\ntouch ran\n");
    program.close();
    // Makes the file one that a desktop opener could really start.
    program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                           QFileDevice::ExeOwner);
    QFile notes(dir.filePath(QStringLiteral("notes.txt")));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    QVERIFY(QFile::link(program.fileName(), dir.filePath(QStringLiteral("link"))));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    // An empty text is passed as it is. Joined with the folder it would name the temporary folder,
    // which exists and would rightly be opened.
    control<QLineEdit>(o, "Text2", 0)->setText(what.isEmpty() ? what : dir.filePath(what));
    control<QPushButton>(o, "Command10", 0)->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // value(0) gives an empty URL when the list is empty, where first() or [0] would be out of
    // bounds.
    QVERIFY2(catcher.urls.isEmpty(), qPrintable(catcher.urls.value(0).toString()));
}

void TestFrmOption::fixedDateIsShownAsText()
{
    // A fixed ticket date from the settings file holding markup shows as the text it is;
    // as rich text a table there resized the label.
    const QString markup = QStringLiteral("<table><tr><td>1</td></tr><tr><td>2</td></tr>"
                                          "<tr><td>3</td></tr></table>");
    SettingsFile r = m_settings->file();
    r.Seiriken.SeiriFixedDate = markup;
    QCOMPARE(dlg->SetOptionInfo(r).Number, 0);
    auto *label = control<QLabel>(*dlg, "Label10");
    // This alone proves little, since text() returns the same string for a label that renders it
    // as rich text. The height below decides.
    QCOMPARE(label->text(), markup);
    QLabel oneLine;
    // Height depends on font and frame, so the reference label takes both over, and what is left
    // to differ is the number of lines.
    oneLine.setFont(label->font());
    oneLine.setFrameStyle(label->frameStyle());
    oneLine.setText(QStringLiteral("2024/03/05"));
    // Read as markup, the text would be a table of three rows and taller than one line.
    QCOMPARE(label->sizeHint().height(), oneLine.sizeHint().height());
}

void TestFrmOption::windowManagerCloseActsAsOk()
{
    // Window managers draw a close box on the dialog whatever it asks for; it must not be
    // a dead button. It leaves the dialog as OK does, with the settings applied.
    frmOption &o = *dlg;
    o.show();
    // The native window behind windowHandle() exists once the dialog has been shown, so the test
    // waits for that first.
    QVERIFY(QTest::qWaitForWindowExposed(&o));
    // What the window system hands on when its close box is pressed.
    o.windowHandle()->close();
    // The close may be handled later in the event loop, so this keeps processing events until the
    // dialog is gone or the time runs out.
    QTRY_VERIFY(!o.isVisible());
    // A plain close would leave the dialog as rejected; the caller has to see the same result as
    // after OK.
    QCOMPARE(o.result(), int(QDialog::Accepted));
}

void TestFrmOption::okIsTheOnlyWayOut()
{
    frmOption &o = *dlg;
    o.show();
    QVERIFY(QTest::qWaitForWindowExposed(&o));
    // QDialog by itself rejects on Escape, so the dialog has to hold this key back to stay open.
    QTest::keyClick(&o, Qt::Key_Escape);
    QVERIFY(o.isVisible());
    // Moves away from the first page, so that the check after closing can tell a kept page from a
    // reset one.
    QTest::mouseClick(control<OptionPushButton>(o, "Option1", 4), Qt::LeftButton);
    control<QPushButton>(o, "Command4")->click();
    QVERIFY(!o.isVisible());
    // The page in front stays for the next opening.
    QVERIFY(control<OptionPushButton>(o, "Option1", 4)->isChecked());
}

// Supplies main with the QApplication that widgets need. The include after it brings in the
// meta-object code for the Q_OBJECT classes defined in this source file.
QTEST_MAIN(TestFrmOption)
#include "tst_frmoption.moc"
