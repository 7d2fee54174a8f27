/*
 * Presses keys on the control panel and on the board window and checks that they do what the
 * panel's own buttons do, then looks at focus, tab order, colours, fonts, tooltips and accessible
 * texts. One fare file for route 12 is written at the start; init makes a new Form1 for each test,
 * enters the file's folder in the options and waits for the panel to be active. Most key tests go
 * through press(), and those that need fares on the board call resetRoute12() first. Results are
 * read from the panel's read-outs, from fareData() and from the Degit cells.
 */
#include "Controls.h"
#include "Hy3Fixture.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/EntryFrame.h"
#include "panel/TickCheckBox.h"
#include "panel/frmCtl.h"
#include "settings/frmOption.h"
#include "widgets/ChimeiCtl_DX.h"
#include "widgets/M_Degit.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Hy3Fixture;

namespace {

// Five stops; cell c of row e shows 10 * e + c.
QByteArray fiveStops()
{
    // Rows count from 1 and positions from 0: Degit 1 reads 11 after a reset, 21 after one step,
    // and 42 if that step is made with the night fare on.
    return numberedStops(5, QStringLiteral("停留所%1"), 10);
}

QString accessibleText(QObject *object, QAccessible::Text t)
{
    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(object);
    return a ? a->text(t) : QStringLiteral("<none>");
}

// Pixels of one colour in a widget's own picture.
int pixelsOf(QWidget *w, const QRect &area, QRgb rgb)
{
    // grab() paints the widget into a pixmap, so nothing lying over it on the screen counts. The
    // area is taken as image pixels, which fits a device pixel ratio of 1; QRect's bottom() and
    // right() belong to the area, hence <= in the loops.
    const QImage image = w->grab().toImage();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += image.pixelColor(x, y).rgb() == rgb ? 1 : 0;
    return n;
}

// Pixels near one colour (smoothed text has few of the exact one).
int pixelsNear(QWidget *w, const QColor &colour)
{
    // The differences of red, green and blue are added up and must stay below 96. Looking for
    // black, (31,31,31) adds up to 93 and counts, (32,32,32) gives 96 and does not.
    const QImage image = w->grab().toImage();
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            n += qAbs(c.red() - colour.red()) + qAbs(c.green() - colour.green()) +
                             qAbs(c.blue() - colour.blue()) <
                         96
                     ? 1
                     : 0;
        }
    }
    return n;
}

} // namespace

// The control panel from the keyboard and to assistive technology.
class TestPanelKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    // Qt Test calls a _data slot first and then runs the test of that name once per row, with init
    // and cleanup around each row, so rows do not see each other's panel.
    void keysPressTheKeypad_data();
    void keysPressTheKeypad();
    void shortcutsRunTheButtonsHandlers();
    void focusedSliderKeepsItsKeys_data();
    void focusedSliderKeepsItsKeys();
    void enterResetsWhateverHasFocus_data();
    void enterResetsWhateverHasFocus();
    void tapeKeysPressTheTapeButtons_data();
    void tapeKeysPressTheTapeButtons();
    void digitsBelongToTheFrameInFront();
    void wheelChoosesTheDigitTheResetReads();
    void tabFollowsThePanel();
    void digitListsAreMadeWhenFirstWanted_data();
    void digitListsAreMadeWhenFirstWanted();
    void tabFollowsTheListsInFront();
    void focusMarkOnEveryKey_data();
    void focusMarkOnEveryKey();
    void nightFareShowsATick();
    void accessibleNamesAndValues();
    void everyControlHasItsLook_data();
    void everyControlHasItsLook();
    void controlsWithoutAFontShowThePanelFace();
    void tooltipsNameTheKeys_data();
    void tooltipsNameTheKeys();
    void boardTakesThePanelsKeys_data();
    void boardTakesThePanelsKeys();

private:
    void press(const QKeySequence &key);
    void resetRoute12();

    QTemporaryDir m_dir;
    std::unique_ptr<Form1> m_form;
    frmCtl *m_ctl = nullptr;
};

void TestPanelKeys::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
    ApiLib::InstallFontSubstitutes();
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &) { return int(ApiLib::vbOK); });
    ApiLib::setSleepHook([](int) {});
    QFile f(m_dir.filePath(QStringLiteral("12.hy3")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    // f closes when it leaves the function, so the rows are on disk before the first init makes a
    // form.
    f.write(fiveStops());
}

void TestPanelKeys::init()
{
    m_form = std::make_unique<Form1>();
    m_form->startUp();
    m_ctl = m_form->controlPanel();
    // The folder goes in through the options box as a user would type it; the reset then finds
    // 12.hy3 there.
    control<QLineEdit>(*m_form->options(), "Text2", 0)->setText(m_dir.path());
    m_ctl->activateWindow();
    // Shortcuts and hasFocus() work only in the active window, so no test may start before the
    // panel is it.
    QVERIFY(QTest::qWaitForWindowActive(m_ctl));
}

void TestPanelKeys::cleanup()
{
    m_ctl = nullptr;
    m_form.reset();
}

// Sends one key to the widget that has the focus, or to the panel itself if none has. QTest offers
// the key to the shortcuts first and to the widget after that, as with a real key press, so a test
// sees which of the two takes it. Only the first combination of a sequence is used.
void TestPanelKeys::press(const QKeySequence &key)
{
    const QKeyCombination k = key[0];
    QWidget *target = m_ctl->focusWidget() ? m_ctl->focusWidget() : m_ctl;
    QTest::keyClick(target, k.key(), k.keyboardModifiers());
}

// Types route 12 and section 1 and resets, which leaves the panel at position 0 with the five
// stops loaded. The step buttons are disabled before a first reset, so tests that step or tab onto
// them start here.
void TestPanelKeys::resetRoute12()
{
    for (const char *k : {"K", "1", "2", "S", "1"})
        press(QKeySequence(QString::fromLatin1(k)));
    // The number pad's Enter is the reset, also while a key has the focus (a focused key
    // of a dialog would otherwise take Enter as its own click).
    m_ctl->CommandButton1[7]->setFocus();
    press(QKeySequence(QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter)));
    // Five is the number of stops in the file, so this also shows that the file was found and
    // read.
    QCOMPARE(m_ctl->fareData().nDataCount, qint16(5));
}

void TestPanelKeys::keysPressTheKeypad_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("route");
    QTest::addColumn<QString>("section");
    // Letters: K 系統, S 区間; "p" marks a number-pad key.
    QTest::newRow("digit row") << "K12S3"
                               << "12"
                               << "3";
    // Each p marks just the character after it: p/ is the pad's 系統 key and p* its 区間 key. The
    // section keeps its leading zero, as 09.
    QTest::newRow("number pad") << "p/p4p5p*p0p9"
                                << "45"
                                << "09";
    // X11 and Wayland match the number pad's / and * without the keypad modifier.
    QTest::newRow("number pad, as X11 matches it") << "/45*09"
                                                   << "45"
                                                   << "09";
    QTest::newRow("before any choice digits go to the section") << "7"
                                                                << ""
                                                                << "7";
    QTest::newRow("sixth route digit ignored") << "K123456"
                                               << "12345"
                                               << "";
    QTest::newRow("系統 again empties the route") << "K12K3"
                                                  << "3"
                                                  << "";
}

void TestPanelKeys::keysPressTheKeypad()
{
    QFETCH(QString, keys);
    QFETCH(QString, route);
    QFETCH(QString, section);
    bool pad = false;
    for (const QChar c : keys) {
        if (c == u'p') {
            pad = true;
            continue;
        }
        // QKeySequence turns the character into a key code; the modifier is put on separately,
        // because the same code comes from the main keys and from the number pad.
        const QKeySequence seq{QString(c)};
        press(
            QKeySequence(QKeyCombination(pad ? Qt::KeypadModifier : Qt::NoModifier, seq[0].key())));
        pad = false;
    }
    // Label2[0] is the route's read-out and Label2[2] the section's; the label between them is the
    // dash.
    QCOMPARE(m_ctl->Label2[0]->text(), route);
    QCOMPARE(m_ctl->Label2[2]->text(), section);
}

void TestPanelKeys::shortcutsRunTheButtonsHandlers()
{
    // Disabled before the first reset: the keys do nothing either.
    press(QKeySequence(Qt::Key_Right));
    // Position 0 is also where a reset starts, so this holds only because the key had no effect.
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(0));

    resetRoute12();
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(0));
    QCOMPARE(control<M_Degit>(*m_form, "Degit", 1)->Value().toInt(), 11);
    press(QKeySequence(Qt::Key_Right));
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(1));
    // Position 1 is the second stop, so the first cell goes from 11 to 21.
    QCOMPARE(control<M_Degit>(*m_form, "Degit", 1)->Value().toInt(), 21);
    press(QKeySequence(Qt::Key_PageDown));
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(2));
    press(QKeySequence(Qt::Key_PageUp));
    press(QKeySequence(Qt::Key_Left));
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(0));

    // 深夜料金 toggles as a click does, and the next step doubles the fares.
    QSignalSpy clicked(m_ctl->Check2, &QCheckBox::clicked);
    press(QKeySequence(Qt::Key_N));
    QVERIFY(m_ctl->Check2->isChecked());
    QCOMPARE(clicked.size(), 1);
    press(QKeySequence(Qt::Key_Right));
    // The step leads to position 1 again, whose first fare is 21, now shown as 2 × 21 = 42.
    QCOMPARE(control<M_Degit>(*m_form, "Degit", 1)->Value().toInt(), 42);
    press(QKeySequence(Qt::Key_N));
    QVERIFY(!m_ctl->Check2->isChecked());
}

void TestPanelKeys::focusedSliderKeepsItsKeys_data()
{
    QTest::addColumn<int>("slider");
    QTest::addColumn<int>("key");
    // The number is the index in HScroll1. Arrow and page keys are both tried, as each is also a
    // step key of the panel.
    QTest::newRow("スクロール速度, Right") << 0 << int(Qt::Key_Right);
    QTest::newRow("スクロール速度, PageDown") << 0 << int(Qt::Key_PageDown);
    QTest::newRow("スクロール間隔, Left") << 1 << int(Qt::Key_Left);
    QTest::newRow("スクロール間隔, PageUp") << 1 << int(Qt::Key_PageUp);
}

void TestPanelKeys::focusedSliderKeepsItsKeys()
{
    // The step keys work everywhere on the panel except on a focused slider, which they
    // move instead.
    QFETCH(int, slider);
    QFETCH(int, key);
    resetRoute12();
    // From position 1 a wrong step shows in both directions: back would give 0, forward 2.
    press(QKeySequence(Qt::Key_Right));
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(1));

    QScrollBar *bar = m_ctl->HScroll1[std::size_t(slider)];
    // Halfway along the bar has room on both sides; at an end, a key towards that end would change
    // nothing and the check below would fail.
    bar->setValue((bar->minimum() + bar->maximum()) / 2);
    const int before = bar->value();
    bar->setFocus();
    QVERIFY(bar->hasFocus());
    press(QKeySequence(key));
    QVERIFY(bar->value() != before);
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(1));

    // With the focus on a button the same key steps again, from position 1 to 2.
    m_ctl->Command2[1]->setFocus();
    press(QKeySequence(Qt::Key_Right));
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(2));
}

void TestPanelKeys::enterResetsWhateverHasFocus_data()
{
    QTest::addColumn<int>("focus");
    QTest::addColumn<bool>("pad");
    // X11 and Wayland match the number pad's Enter without its keypad modifier.
    QTest::newRow("データ送り") << 0 << true;
    QTest::newRow("データ送り, as X11 matches it") << 0 << false;
    QTest::newRow("データ戻し") << 1 << true;
    QTest::newRow("表示消去") << 2 << true;
    QTest::newRow("設定...") << 3 << true;
    QTest::newRow("OFF") << 4 << true;
    QTest::newRow("深夜料金, as X11 matches it") << 5 << false;
}

void TestPanelKeys::enterResetsWhateverHasFocus()
{
    // A mouse click on a panel button leaves the focus on it; the number pad's Enter must
    // still be the reset, not a second press of that button.
    QFETCH(int, focus);
    QFETCH(bool, pad);
    resetRoute12();
    // Two steps tell the outcomes apart: the reset leads to 0, a press of データ送り would lead to 3
    // and one of データ戻し to 1.
    press(QKeySequence(Qt::Key_Right));
    press(QKeySequence(Qt::Key_Right));
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(2));
    QAbstractButton *const buttons[] = {m_ctl->Command2[1], m_ctl->Command2[0], m_ctl->Check1,
                                        m_ctl->Command4,    m_ctl->Option4[0],  m_ctl->Check2};
    QAbstractButton *b = buttons[focus];
    b->setFocus();
    QVERIFY(b->hasFocus());
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    // Without the pad flag the key is still Key_Enter, not Key_Return; just the modifier is left
    // out.
    press(QKeySequence(QKeyCombination(pad ? Qt::KeypadModifier : Qt::NoModifier, Qt::Key_Enter)));
    // Position 0 alone would not show that the focused button stayed unpressed, as its click could
    // have come before the reset.
    QCOMPARE(clicked.size(), 0);
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(0));
    QCOMPARE(control<M_Degit>(*m_form, "Degit", 1)->Value().toInt(), 11);
}

void TestPanelKeys::tapeKeysPressTheTapeButtons_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("button");
    // The second value is the index in the test's tape array: back, next, stop, set.
    QTest::newRow("F5 戻し") << int(Qt::Key_F5) << 0;
    QTest::newRow("F6 送り") << int(Qt::Key_F6) << 1;
    QTest::newRow("F7 停止") << int(Qt::Key_F7) << 2;
    QTest::newRow("F8 調整") << int(Qt::Key_F8) << 3;
}

void TestPanelKeys::tapeKeysPressTheTapeButtons()
{
    QFETCH(int, key);
    QFETCH(int, button);
    const std::array<QPushButton *, 4> tape{m_ctl->cmdTapeBack, m_ctl->cmdTapeNext,
                                            m_ctl->cmdTapeStop, m_ctl->cmdTapeSet};
    QSignalSpy clicked(tape[std::size_t(button)], &QPushButton::clicked);
    // While the tape frame is disabled (no voice) the key does nothing.
    press(QKeySequence(key));
    QCOMPARE(clicked.size(), 0);
    // Enabling the frame does not enable a button that was disabled itself, so each button is
    // enabled as well.
    m_ctl->grpM_Tape->setEnabled(true);
    for (QPushButton *b : tape)
        b->setEnabled(true);
    // 調整 opens its dialog modally: close it as a user would.
    QTimer::singleShot(0, this, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    press(QKeySequence(key));
    QCOMPARE(clicked.size(), 1);
    for (QPushButton *b : tape)
        if (b != tape[std::size_t(button)])
            QVERIFY(QSignalSpy(b, &QPushButton::clicked).isEmpty());
}

void TestPanelKeys::digitsBelongToTheFrameInFront()
{
    // The list frame in front: digits choose in the focused list, the keypad stays.
    m_ctl->Frame1_DblClick(1);
    QCOMPARE(m_ctl->CommandButton1[7]->focusPolicy(), Qt::NoFocus);
    m_ctl->List2[0]->setFocus();
    // Each list holds ten rows, so the digit 3 lands on row 3, while the section's read-out on the
    // keypad stays empty.
    press(QKeySequence(Qt::Key_3));
    QCOMPARE(m_ctl->Label2[2]->text(), QString());
    QCOMPARE(m_ctl->List2[0]->currentRow(), 3);
    // Focus cannot be tabbed onto the hidden keypad.
    for (int i = 0; i < 20; ++i) {
        press(QKeySequence(Qt::Key_Tab));
        QVERIFY(!m_ctl->Frame1[1]->isAncestorOf(m_ctl->focusWidget()));
    }

    // And back: the keypad takes the digits again, the lists no focus.
    m_ctl->Frame1_DblClick(0);
    // The frame behind gives up its focus policy, whichever of the two it is; otherwise Tab could
    // lead to controls that cannot be seen.
    QCOMPARE(m_ctl->List2[0]->focusPolicy(), Qt::NoFocus);
    press(QKeySequence(Qt::Key_3));
    QCOMPARE(m_ctl->Label2[2]->text(), QStringLiteral("3"));
}

void TestPanelKeys::wheelChoosesTheDigitTheResetReads()
{
    m_ctl->Frame1_DblClick(1);
    // Sends the given number of wheel events to the list's viewport, where a scroll area receives
    // them. A delta of 120 is one notch; a negative one turns down, towards the higher digits.
    const auto wheel = [](QListWidget *list, int delta, int times) {
        for (int i = 0; i < times; ++i) {
            const QPoint at(3, 3);
            QWheelEvent e(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(list->viewport(), &e);
        }
    };
    // Route 00012 and section 001 turned in with the wheel; a high-resolution wheel adds up
    // to whole notches.
    wheel(m_ctl->List2[3], -120, 1);
    // Four times -60 makes two whole notches, so the last route digit becomes 2; the line above
    // turned the digit before it to 1.
    wheel(m_ctl->List2[4], -60, 4);
    wheel(m_ctl->List2[4], 120, 0);
    // Two notches down and five up would end at -3 if the list did not stop at its first row.
    for (int i : {0, 1, 2}) {
        wheel(m_ctl->List2[std::size_t(i)], -120, 2);
        wheel(m_ctl->List2[std::size_t(i)], 120, 5); // up past the top stays at 0
    }
    // Turning up from the start leaves the first two section digits at 0, and one notch down makes
    // the third 1: section 001.
    wheel(m_ctl->List3[0], 120, 1);
    wheel(m_ctl->List3[1], 120, 1);
    wheel(m_ctl->List3[2], -120, 1);
    // The row at the top of the list must be the chosen one, since that is the digit a user sees
    // and believes to be set.
    for (QListWidget *l : m_ctl->List2)
        QCOMPARE(l->indexAt(QPoint(1, 1)).row(), l->currentRow()); // shown is chosen
    // Command1[0] is the reset button of the list frame; Command1[1] belongs to the keypad.
    QTest::mouseClick(m_ctl->Command1[0], Qt::LeftButton);
    // The route keeps its leading zeros here, yet the five stops show that 12.hy3 was read.
    QCOMPARE(m_ctl->fareData().strKeito, QStringLiteral("00012"));
    QCOMPARE(m_ctl->fareData().nKukan, qint16(1));
    QCOMPARE(m_ctl->fareData().nDataCount, qint16(5));
}

void TestPanelKeys::tabFollowsThePanel()
{
    // Tab passes over disabled buttons, and the step buttons at the end of the expected order are
    // enabled by the first reset.
    resetRoute12();
    QWidget *start = m_ctl->CommandButton1[7];
    start->setFocus();
    QList<QWidget *> seen{start};
    // Fifteen presses after the starting key make the sixteen entries of the list below.
    for (int i = 0; i < 15; ++i) {
        press(QKeySequence(Qt::Key_Tab));
        seen << m_ctl->focusWidget();
    }
    // The order follows the keypad as it is laid out, 7 8 9, 4 5 6, 1 2 3, 0, and not the index;
    // then come 系統, 区間, the reset, display clear, back and next.
    const QList<QWidget *> expected{m_ctl->CommandButton1[7],  m_ctl->CommandButton1[8],
                                    m_ctl->CommandButton1[9],  m_ctl->CommandButton1[4],
                                    m_ctl->CommandButton1[5],  m_ctl->CommandButton1[6],
                                    m_ctl->CommandButton1[1],  m_ctl->CommandButton1[2],
                                    m_ctl->CommandButton1[3],  m_ctl->CommandButton1[0],
                                    m_ctl->CommandButton1[10], m_ctl->CommandButton1[11],
                                    m_ctl->Command1[1],        m_ctl->Check1,
                                    m_ctl->Command2[0],        m_ctl->Command2[1]};
    QCOMPARE(seen, expected);
}

void TestPanelKeys::digitListsAreMadeWhenFirstWanted_data()
{
    QTest::addColumn<bool>("doubleClick");
    QTest::addColumn<bool>("inFront");
    QTest::newRow("keypad background double-clicked") << true << true;
    QTest::newRow("a list read while the keypad is in front") << false << false;
}

// The digit lists wait until the list frame comes forward or something reads one; then
// all eight stand as if made with the panel: in the frame's stacking (the separator over
// the last route list), shown, empty-handed, named, taking focus only in front.
void TestPanelKeys::digitListsAreMadeWhenFirstWanted()
{
    QFETCH(bool, doubleClick);
    QFETCH(bool, inFront);
    QWidget *listFrame = m_ctl->Frame1[0];
    // Looks for children of the frame and not at List2 or List3, because reading one of those
    // would itself make the lists.
    QVERIFY(listFrame->findChildren<QListWidget *>().isEmpty());
    if (doubleClick)
        QTest::mouseDClick(m_ctl->Frame1[1], Qt::LeftButton, {}, QPoint(3, 3));
    else
        QCOMPARE(m_ctl->List3[2]->count(), 10);
    QCOMPARE(listFrame->findChildren<QListWidget *>().size(), 8);
    QCOMPARE(m_ctl->nEntryPanel, qint16(inFront ? 1 : 0));

    // Qt keeps sibling widgets in children() from bottom to top, so a higher index means drawn
    // over. The copy is taken after the lists are made; one from before would not hold them.
    const QObjectList stacking = listFrame->children();
    const auto at = [&stacking](const QObject *o) { return stacking.indexOf(o); };
    QList<QListWidget *> lists;
    for (QListWidget *l : m_ctl->List2)
        lists << l;
    for (QListWidget *l : m_ctl->List3)
        lists << l;
    // Indexes 0 to 4 are the route lists and 5 to 7 the section lists.
    for (qsizetype i = 0; i < lists.size(); ++i) {
        QListWidget *l = lists[i];
        // isHidden() asks about the list itself, whereas isVisible() would also depend on the
        // frames around it.
        QVERIFY(!l->isHidden());
        QCOMPARE(l->count(), 10);
        QVERIFY(l->selectedItems().isEmpty());
        QCOMPARE(l->focusPolicy(), inFront ? Qt::StrongFocus : Qt::NoFocus);
        QVERIFY(at(l) > at(m_ctl->Label7));
        if (i > 0)
            QVERIFY(at(l) > at(lists[i - 1]));
        // The separator lies between the two groups: over the five route lists and under the three
        // section lists.
        QVERIFY(i < 5 ? at(l) < at(m_ctl->Picture1) : at(l) > at(m_ctl->Picture1));
        QVERIFY(at(l) < at(m_ctl->Command1[0]));
    }
    QCOMPARE(m_ctl->List2[4]->accessibleName(), QStringLiteral("系統 5桁目"));
    QCOMPARE(m_ctl->List3[0]->accessibleName(), QStringLiteral("区間 1桁目"));
    // Asking again makes nothing new.
    QCOMPARE(m_ctl->List2[0], lists[0]);
    QCOMPARE(listFrame->findChildren<QListWidget *>().size(), 8);
}

void TestPanelKeys::tabFollowsTheListsInFront()
{
    m_ctl->Frame1_DblClick(1);
    m_ctl->List2[0]->setFocus();
    QList<QWidget *> seen{m_ctl->focusWidget()};
    // With the list focused at the start, eight presses give nine entries: five route lists, three
    // section lists and their reset button.
    for (int i = 0; i < 8; ++i) {
        press(QKeySequence(Qt::Key_Tab));
        seen << m_ctl->focusWidget();
    }
    QList<QWidget *> expected;
    for (QListWidget *l : m_ctl->List2)
        expected << l;
    for (QListWidget *l : m_ctl->List3)
        expected << l;
    expected << m_ctl->Command1[0];
    QCOMPARE(seen, expected);
}

void TestPanelKeys::focusMarkOnEveryKey_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("grey digit key") << 5;
    QTest::newRow("yellow 系統 key") << 10;
    QTest::newRow("yellow 区間 key") << 11;
}

void TestPanelKeys::focusMarkOnEveryKey()
{
    QFETCH(int, key);
    QPushButton *k = m_ctl->CommandButton1[std::size_t(key)];
    const QRgb mark = qRgb(0x00, 0x00, 0xC0);
    // The focus goes to another button first, so that the key is seen without its mark and the
    // blue found later can come from nothing but the focus.
    m_ctl->Command4->setFocus();
    QCOMPARE(pixelsOf(k, k->rect(), mark), 0);
    k->setFocus();
    QVERIFY(k->hasFocus());
    // A ring inside the key's rounded shape (2..27 x 2..24), seen on all four sides.
    const QRect inner = m_ctl->hKeyRgn[std::size_t(key)].boundingRect();
    QVERIFY(pixelsOf(k, QRect(inner.left(), inner.top(), inner.width(), 3), mark) > 10);
    QVERIFY(pixelsOf(k, QRect(inner.left(), inner.bottom() - 2, inner.width(), 3), mark) > 10);
    QVERIFY(pixelsOf(k, QRect(inner.left(), inner.top(), 3, inner.height()), mark) > 10);
    QVERIFY(pixelsOf(k, QRect(inner.right() - 2, inner.top(), 3, inner.height()), mark) > 10);
}

void TestPanelKeys::everyControlHasItsLook_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("text"); // invalid: no text to look for
    // A default QColor is invalid, which tells the test to leave out the search for text.
    const QColor none;
    QTest::newRow("digit key") << "key 5" << QColor(0xE0E0E0) << QColor(Qt::black);
    QTest::newRow("系統 key") << "key 10" << QColor(0xFFFF00) << QColor(Qt::black);
    QTest::newRow("route list") << "route list" << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("section list") << "section list" << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("list frame") << "list frame" << QColor(Qt::black) << none;
    QTest::newRow("gap between the lists") << "list gap" << QColor(Qt::black) << none;
    QTest::newRow("系統設定 caption") << "entry caption" << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("read-out box") << "read-out box" << QColor(Qt::black) << QColor(0x808080);
    QTest::newRow("read-out dash") << "read-out dash" << QColor(Qt::black) << QColor(0xFF8000);
    QTest::newRow("scroll caption") << "scroll caption" << QColor(Qt::black) << QColor(Qt::white);
    QTest::newRow("scroll value") << "scroll value" << QColor(Qt::black) << QColor(0xFF8000);
    QTest::newRow("night fare") << "night fare" << QColor(0x000080) << QColor(0xFFFFC0);
    QTest::newRow("backlight OFF") << "backlight 0" << QColor(0xC0C0C0) << QColor(Qt::black);
    QTest::newRow("backlight ON1") << "backlight 1" << QColor(0xE0E0E0) << QColor(Qt::red);
    QTest::newRow("backlight ON2") << "backlight 2" << QColor(0xE0E0E0) << QColor(Qt::blue);
}

// Every styled control of the panel shows its colours: a look rule that no longer
// reaches its control leaves it in the plain desktop colours.
void TestPanelKeys::everyControlHasItsLook()
{
    QFETCH(QString, part);
    QFETCH(QColor, background);
    QFETCH(QColor, text);
    frmCtl &c = *m_ctl;
    // The list frame takes its looks when it first comes forward; the keypad behind it
    // keeps its own.
    c.Frame1_DblClick(1);
    // Ties the names in the data rows to the controls. It is built after the lists have come
    // forward, as it reads List2 and List3.
    const QHash<QString, QWidget *> parts = {
        {QStringLiteral("key 5"), c.CommandButton1[5]},
        {QStringLiteral("key 10"), c.CommandButton1[10]},
        {QStringLiteral("route list"), c.List2[4]},
        {QStringLiteral("section list"), c.List3[2]},
        {QStringLiteral("list frame"), c.Frame1[0]},
        {QStringLiteral("list gap"), c.Picture1},
        {QStringLiteral("entry caption"), c.Label5},
        {QStringLiteral("read-out box"), c.Label9},
        {QStringLiteral("read-out dash"), c.Label2[1]},
        {QStringLiteral("scroll caption"), c.Label3[0]},
        {QStringLiteral("scroll value"), c.Label1[0]},
        {QStringLiteral("night fare"), c.Check2},
        {QStringLiteral("backlight 0"), c.Option4[0]},
        {QStringLiteral("backlight 1"), c.Option4[1]},
        {QStringLiteral("backlight 2"), c.Option4[2]},
    };
    QWidget *w = parts.value(part);
    // A part name missing from the table gives a null pointer, so a misspelt row fails here and is
    // not used further.
    QVERIFY(w);
    const int area = w->width() * w->height();
    // More than a third of the widget must have the exact background colour: 30 by 30 pixels are
    // 900, so 301 are enough and 300 are not.
    QVERIFY2(pixelsOf(w, w->rect(), background.rgb()) * 3 > area,
             qPrintable(QStringLiteral("%1 is not mostly %2").arg(part, background.name())));
    if (text.isValid())
        QVERIFY2(pixelsNear(w, text) > 0,
                 qPrintable(QStringLiteral("no %1 on %2").arg(text.name(), part)));
}

// The panel's face, ＭＳ Ｐゴシック 9 pt, reaches every control that names no face of its own,
// also inside the styled frames (リセット, the tape and backlight buttons, the scroll
// captions).
void TestPanelKeys::controlsWithoutAFontShowThePanelFace()
{
    // Both names go through InstalledFamily, because the face in use on a system may have another
    // name than the one in the design.
    const QString panelFace = ApiLib::InstalledFamily(QStringLiteral("ＭＳ Ｐゴシック"));
    const QStringList designFaces = {panelFace,
                                     ApiLib::InstalledFamily(QStringLiteral("ＭＳ ゴシック"))};
    QStringList wrong;
    int checked = 0;
    for (QWidget *w : m_ctl->findChildren<QWidget *>()) {
        // Reading the property reaches labels and buttons alike without a cast; a widget without
        // one gives an empty text and is passed over.
        const QString text = w->property("text").toString();
        if (text.isEmpty())
            continue;
        ++checked;
        // Every face of the panel is sized in pixels; a size in points is the desktop's.
        if (!designFaces.contains(QFontInfo(w->font()).family()) || w->font().pixelSize() < 0)
            wrong << text + QLatin1Char(':') + QFontInfo(w->font()).family();
    }
    // Without a minimum the test would also pass if the search found no texts at all.
    QVERIFY(checked >= 10);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral(", "))));
    // These three sit inside styled frames and must have the panel's face itself; the loop above
    // would also let ＭＳ ゴシック pass.
    for (QPushButton *b : {m_ctl->Command1[0], m_ctl->cmdTapeBack, m_ctl->Option4[1]})
        QCOMPARE(QFontInfo(b->font()).family(), panelFace);
}

void TestPanelKeys::nightFareShowsATick()
{
    auto *box = qobject_cast<TickCheckBox *>(m_ctl->Check2);
    QVERIFY(box);
    // One pixel is taken off each side, so the square's border does not count as dark strokes.
    const QRect square = box->indicatorRect().adjusted(1, 1, -1, -1);
    const QImage off = box->grab().toImage();
    box->setChecked(true);
    const QImage on = box->grab().toImage();
    // Off: a white square. On: dark tick strokes inside it, and white still around them,
    // so the square does not read as the navy background.
    int darkOff = 0, darkOn = 0, whiteOn = 0;
    for (int y = square.top(); y <= square.bottom(); ++y) {
        for (int x = square.left(); x <= square.right(); ++x) {
            // Lightness runs from 0 to 255, so below 100 takes in the smoothed edges of a dark
            // stroke as well as its core.
            darkOff += off.pixelColor(x, y).lightness() < 100 ? 1 : 0;
            darkOn += on.pixelColor(x, y).lightness() < 100 ? 1 : 0;
            whiteOn += on.pixelColor(x, y) == Qt::white ? 1 : 0;
        }
    }
    QCOMPARE(darkOff, 0);
    QVERIFY2(darkOn >= 8, qPrintable(QString::number(darkOn)));
    // At least a third of the square stays pure white, so a box filled with dark colour would fail
    // although it has enough dark pixels.
    QVERIFY2(whiteOn >= square.width() * square.height() / 3, qPrintable(QString::number(whiteOn)));
}

void TestPanelKeys::accessibleNamesAndValues()
{
    resetRoute12();
    // One step leads to the second stop, whose fares are 21 to 26, so cell i must say 20 + i.
    press(QKeySequence(Qt::Key_Right));
    for (int i = 1; i <= 6; ++i) {
        M_Degit *cell = control<M_Degit>(*m_form, "Degit", i);
        QCOMPARE(accessibleText(cell, QAccessible::Name), QStringLiteral("運賃 %1").arg(i));
        QCOMPARE(accessibleText(cell, QAccessible::Value), QString::number(20 + i));
    }
    QCOMPARE(accessibleText(control<ChimeiCtl_DX>(*m_form, "ChimeiCtl"), QAccessible::Name),
             QStringLiteral("停留所名"));
    QCOMPARE(accessibleText(control<ChimeiCtl_DX>(*m_form, "ChimeiCtl"), QAccessible::Value),
             QStringLiteral("停留所2"));

    // Display clear: nothing shown, nothing said.
    QTest::mouseClick(m_ctl->Check1, Qt::LeftButton);
    QCOMPARE(accessibleText(control<M_Degit>(*m_form, "Degit", 1), QAccessible::Value), QString());
    QCOMPARE(accessibleText(control<ChimeiCtl_DX>(*m_form, "ChimeiCtl"), QAccessible::Value),
             QString());
    QTest::mouseClick(m_ctl->Check1, Qt::LeftButton);
    QCOMPARE(accessibleText(control<ChimeiCtl_DX>(*m_form, "ChimeiCtl"), QAccessible::Value),
             QStringLiteral("停留所2"));

    // Every key and button has a name; the keys' tooltips tell their keyboard keys.
    const auto buttons = m_ctl->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons)
        QVERIFY2(!accessibleText(b, QAccessible::Name).trimmed().isEmpty(), qPrintable(b->text()));
    QCOMPARE(accessibleText(m_ctl->cmdTapeStop, QAccessible::Name), QStringLiteral("テープ停止"));
    QCOMPARE(accessibleText(m_ctl->CommandButton1[10], QAccessible::Name), QStringLiteral("系統"));
    QCOMPARE(m_ctl->Check4->toolTip(), QStringLiteral("整理券プレビューを開きます"));
}

void TestPanelKeys::tooltipsNameTheKeys_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tooltip");
    // The first value is a name looked up in the test's own map, not the key to press.
    QTest::newRow("7") << "7"
                       << "キー: 7、テンキーの 7";
    QTest::newRow("系統") << "K"
                          << "キー: K、/、テンキーの /";
    QTest::newRow("区間") << "S"
                          << "キー: S、*、テンキーの *";
    QTest::newRow("リセット") << "reset"
                              << "キー: テンキーの Enter";
    QTest::newRow("データ戻し") << "back"
                                << "キー: ←、PageUp";
    QTest::newRow("データ送り") << "next"
                                << "キー: →、PageDown";
    QTest::newRow("深夜料金") << "night"
                              << "キー: N";
    QTest::newRow("テープ送り") << "tape"
                                << "キー: F6";
}

void TestPanelKeys::tooltipsNameTheKeys()
{
    // One line of keys, each named as its cap reads, the number pad's in words.
    QFETCH(QString, button);
    QFETCH(QString, tooltip);
    // This test sends no keys. It compares the texts alone, so when a shortcut changes, its
    // tooltip and its row here have to change with it.
    const QMap<QString, QAbstractButton *> buttons{{QStringLiteral("7"), m_ctl->CommandButton1[7]},
                                                   {QStringLiteral("K"), m_ctl->CommandButton1[10]},
                                                   {QStringLiteral("S"), m_ctl->CommandButton1[11]},
                                                   {QStringLiteral("reset"), m_ctl->Command1[1]},
                                                   {QStringLiteral("back"), m_ctl->Command2[0]},
                                                   {QStringLiteral("next"), m_ctl->Command2[1]},
                                                   {QStringLiteral("night"), m_ctl->Check2},
                                                   {QStringLiteral("tape"), m_ctl->cmdTapeNext}};
    QCOMPARE(buttons.value(button)->toolTip(), tooltip);
}

void TestPanelKeys::boardTakesThePanelsKeys_data()
{
    QTest::addColumn<bool>("fullScreen");
    QTest::newRow("window") << false;
    QTest::newRow("full screen") << true;
}

void TestPanelKeys::boardTakesThePanelsKeys()
{
    // With the board the active window (a streamer's full-screen board), the panel's keys
    // press the panel's own buttons; Esc still leaves full screen.
    QFETCH(bool, fullScreen);
    if (fullScreen)
        m_form->showBoardFullScreen(nullptr);
    m_form->activateWindow();
    // The keys below are meant for the board, so it has to take the active state over from the
    // panel, which init had activated.
    QVERIFY(QTest::qWaitForWindowActive(m_form.get()));
    // Sends to the board's window where press() sends to the panel; the rest of the test has no
    // other way to the buttons.
    const auto key = [this](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(m_form.get(), k, modifiers);
    };
    QSignalSpy resetClicked(m_ctl->Command1[1], &QAbstractButton::clicked);
    for (const Qt::Key k : {Qt::Key_K, Qt::Key_1, Qt::Key_2, Qt::Key_S})
        key(k);
    // The section's digit comes from the number pad, so both kinds of digit keys are tried from
    // the board.
    key(Qt::Key_1, Qt::KeypadModifier);
    QCOMPARE(m_ctl->Label2[0]->text(), QStringLiteral("12"));
    QCOMPARE(m_ctl->Label2[2]->text(), QStringLiteral("1"));
    key(Qt::Key_Enter, Qt::KeypadModifier);
    // Exactly one click: a key handled by both the board and the panel would reset twice.
    QCOMPARE(resetClicked.size(), 1);
    QCOMPARE(m_ctl->fareData().nDataCount, qint16(5));
    key(Qt::Key_Right);
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(1));
    QCOMPARE(control<M_Degit>(*m_form, "Degit", 1)->Value().toInt(), 21);
    // Forward, back, forward from position 1 ends at 2, so both page keys have to work for the
    // count to come out.
    key(Qt::Key_PageDown);
    key(Qt::Key_PageUp);
    key(Qt::Key_PageDown);
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(2));
    key(Qt::Key_N);
    QVERIFY(m_ctl->Check2->isChecked());
    key(Qt::Key_Left);
    // Back from position 2 to 1 with the night fare on: 21 doubled is 42.
    QCOMPARE(control<M_Degit>(*m_form, "Degit", 1)->Value().toInt(), 42);
    // None of the keys so far may have changed the window's mode, in either row.
    QCOMPARE(m_form->isBoardFullScreen(), fullScreen);
    // A disabled button stays disabled from the board too.
    m_ctl->Command2[1]->setEnabled(false);
    key(Qt::Key_Right);
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(1));
    // Esc is pressed in both rows; it must leave the board out of full screen and must not move
    // the position.
    key(Qt::Key_Escape);
    QVERIFY(!m_form->isBoardFullScreen());
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(1));
}

QTEST_MAIN(TestPanelKeys)
#include "tst_panelkeys.moc"
