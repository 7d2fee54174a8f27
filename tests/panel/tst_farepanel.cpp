/*
 * Drives the fare panel of a live display form, mainly through simulated clicks, and checks what
 * reaches the six fare cells, the stop-name strip, the sound channels and the message boxes. Route
 * files are written once to a temporary folder; a new form is then built for each test or data row
 * and pointed at that folder. Hooks for message boxes, sleeps and dialogs write into members, so a
 * test can look back at states that are gone once the click returns. Tests that need fares enter a
 * route and a section, press a reset button and compare the cells with numbers derived from the
 * file contents.
 */
#include "Controls.h"
#include "Hy3Fixture.h"
#include "SoundFixtures.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/EntryFrame.h"
#include "panel/SeirikenPreview.h"
#include "panel/frmCtl.h"
#include "settings/OptionButton.h"
#include "settings/VbCheckBox.h"
#include "settings/frmOption.h"
#include "sound/SoundOutput.h"
#include "ticket/Zelk4ResDialogs.h"
#include "widgets/ChimeiCtl_DX.h"
#include "widgets/M_Degit.h"
#include "widgets/PropertyBag.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace Hy3Fixture;

namespace {

// Compared character for character, with its line break and the two spaces after it, so a change
// of wording in the panel has to be made here too. Two refusal rows expect this same text.
const QString SectionMessage = QStringLiteral(
    "指定した区間はデータの数よりも多いです...\n  解決法：正しい区間を入力して下さい.");

// A route of five stops whose fares tell row and cell apart: cell c of row e shows
// 10 * e + c; column 7 holds the step sound choice and column 8 a stop code.
QByteArray fiveStops()
{
    // The count goes in front of the records and has to agree with the loop below, because the
    // panel checks the section against it.
    QByteArray f = le16(5);
    // One sound choice per stop: 1, 2 and 3 each select a sound file, while 4 and 0 select none.
    // stepSoundByColumn relies on exactly this order.
    const std::array<int, 5> sound{1, 2, 4, 3, 0};
    for (int e = 1; e <= 5; ++e) {
        const int b = 10 * e;
        // Names are stored as Shift-JIS bytes. The second argument is the ticket number, kept one
        // above the stop's position so the two cannot be confused: stop 3 has ticket number 4,
        // cells 31 to 36, column 7 = 4 and column 8 = 703.
        f += record(ApiLib::toSjis(QStringLiteral("停留所%1").arg(e)), e + 1,
                    {b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, sound[std::size_t(e - 1)], 700 + e});
    }
    return f;
}

// Fares for the late-night rule: 230, 0 and -1 in cells 1..3.
QByteArray nightRoute()
{
    // Twice 16384 is 32768, one more than a signed 16-bit number can hold, so cell 4 of the first
    // row exercises the upper limit. Row 2 has ordinary fares to show that the doubling can be
    // switched off.
    return le16(2) + record("N1", 1, {230, 0, -1, 16384, 5, 6}) +
           record("N2", 2, {231, 0, -1, 100, 5, 6});
}

} // namespace

// Holds the form under test and what the hooks recorded. The form lives for one test or data row,
// while the temporary folder and the hooks last for the whole run.
class TestFarePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls these three by name: the first once before everything, the other two around
    // each test function and each of its data rows.
    void initTestCase();
    void init();
    void cleanup();

    // Slots run in the order of declaration. A name ending in _data supplies the rows for the slot
    // it is named after and is not run as a test itself.
    void resetFromKeypad();
    void resetFromLists_data();
    void resetFromLists();
    void refusedResetKeepsRouteSteppable_data();
    void refusedResetKeepsRouteSteppable();
    void emptyFolderReadsCurrentDirectory();
    void steppingBounds();
    void sectionLeavesLeadingCells();
    void nightFares();
    void informationNumbers();
    void firstRowWithoutPrefix();
    void stepSoundByColumn();
    void stepSoundIsHeard();
    void entrySounds();
    void focusAloneChoosesNothingAndIsSilent_data();
    void focusAloneChoosesNothingAndIsSilent();

    void keypadRules();
    void frameSwap();
    void doubleClickOnAReadOutSwapsNothing_data();
    void doubleClickOnAReadOutSwapsNothing();
    void keyShapes();
    void displayClear();
    void previewToggle();
    void previewOpensInView();
    void versionBox();
    void sliders();
    void previewCopy();

private:
    // These helpers stand outside the slots section on purpose, since Qt Test would run a private
    // slot without parameters as a test.
    void writeRoute(const QString &name, const QByteArray &bytes);
    void keys(std::initializer_list<int> ks);
    void reset(int index = 1);
    void resetRoute(const QString &route, const QString &section);
    QStringList cells() const;
    QImage stripFor(const QString &text, int tsugiwaMode) const;

    // Shared by all tests, so a file written by one is still there for the next; a test that needs
    // a file to be absent has to remove it.
    QTemporaryDir m_dir;
    std::unique_ptr<Form1> m_form;
    // Both pointers are borrowed from m_form and are valid only between init and cleanup.
    frmCtl *m_ctl = nullptr;
    frmOption *m_opt = nullptr;
    // Prompts of the message boxes in order of appearance. An empty list after a reset means that
    // the reset was not refused.
    QStringList m_messages;
    QList<int> m_sleeps;
    // Copies of the cells and the strip taken inside the three-second wait of a reset, when every
    // segment is lit. The row shown afterwards overwrites both on the form.
    QStringList m_cellsDuringLamp;
    QImage m_stripDuringLamp;
    QList<Zelk4Res::DialogCall> m_dialogs;
};

void TestFarePanel::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
    ApiLib::InstallFontSubstitutes();
    // Answers OK at once and keeps the prompt, so a refused reset does not leave the run waiting
    // for a user.
    ApiLib::setMsgBoxHook([this](const ApiLib::MsgBoxCall &call) {
        m_messages << call.prompt;
        return int(ApiLib::vbOK);
    });
    ApiLib::setSleepHook([this](int ms) {
        m_sleeps << ms;
        // The length of 3000 ms tells the lamp check of a reset from other waits. m_form is still
        // null while the form is being constructed, so the hook has to test it before reading
        // controls.
        if (ms == 3000 && m_form) {
            m_cellsDuringLamp = cells();
            m_stripDuringLamp = control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->stripImage();
        }
    });
    // Whether the form is enabled is noted at the moment the dialog is asked for, because it is
    // enabled again once the button handler has returned.
    Zelk4Res::setDialogAnswerer([this](const Zelk4Res::DialogCall &call) {
        m_dialogs << call;
        if (m_form)
            m_dialogs.last().shown.insert(QStringLiteral("displayEnabled"), m_form->isEnabled());
        return QVariantMap{{QStringLiteral("result"), 1}};
    });
    // 5.hy3 and 12.hy3 have the same content, so a test that must tell the routes apart looks at
    // strKeito and not at the cells.
    writeRoute(QStringLiteral("5.hy3"), fiveStops());
    writeRoute(QStringLiteral("12.hy3"), fiveStops());
    writeRoute(QStringLiteral("8.hy3"), nightRoute());
}

void TestFarePanel::init()
{
    // The hooks append for the whole run, so the records are emptied before the new form is made;
    // whatever start-up itself records stays visible to the test.
    m_messages.clear();
    m_sleeps.clear();
    m_cellsDuringLamp.clear();
    m_dialogs.clear();
    m_form = std::make_unique<Form1>();
    m_form->startUp();
    m_ctl = m_form->controlPanel();
    m_opt = m_form->options();
    QVERIFY(m_ctl && m_opt);
    // Text2(0) is the folder the panel reads route files from. It is set after start-up, when the
    // options window can be reached, and each new form needs it again.
    control<QLineEdit>(*m_opt, "Text2", 0)->setText(m_dir.path());
}

void TestFarePanel::cleanup()
{
    // The borrowed pointers go first so that none is left pointing into a deleted form. After
    // reset() m_form is null, which the hooks rely on between tests.
    m_ctl = nullptr;
    m_opt = nullptr;
    m_form.reset();
}

void TestFarePanel::writeRoute(const QString &name, const QByteArray &bytes)
{
    QFile f(m_dir.filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A short write would look to the panel like a truncated record, so the byte count is checked
    // here, where the cause is plain.
    QCOMPARE(f.write(bytes), bytes.size());
}

// Indexes 0 to 9 are the digits, 10 directs the digits that follow to the route and 11 to the
// section; 10 and 11 also empty the read-out they select.
void TestFarePanel::keys(std::initializer_list<int> ks)
{
    for (int k : ks)
        QTest::mouseClick(m_ctl->CommandButton1[std::size_t(k)], Qt::LeftButton);
}

// Button 1 takes the route and section typed on the keypad, button 0 those chosen in the lists.
void TestFarePanel::reset(int index)
{
    QTest::mouseClick(m_ctl->Command1[std::size_t(index)], Qt::LeftButton);
}

void TestFarePanel::resetRoute(const QString &route, const QString &section)
{
    // Keys 10 and 11 come before their digits because they both choose the target and clear it.
    // That makes the helper usable again within one test, with nothing left over from the earlier
    // entry.
    keys({10});
    for (QChar c : route)
        keys({c.digitValue()});
    keys({11});
    for (QChar c : section)
        keys({c.digitValue()});
    reset(1);
}

QStringList TestFarePanel::cells() const
{
    QStringList out;
    // The fare cells are numbered from 1, so out[0] is cell 1. Values are read as text because a
    // cell may hold a number, dashes or a route number with leading zeros.
    for (int i = 1; i <= 6; ++i)
        out << control<M_Degit>(*m_form, "Degit", std::size_t(i))->Value().toString();
    return out;
}

// What the strip shows for text drawn with the display's own strip settings.
QImage TestFarePanel::stripFor(const QString &text, int tsugiwaMode) const
{
    // The settings travel through a property bag into a second control, which then draws the text
    // itself. Only the mode is replaced, so a test can ask for the same strip without prefix (0)
    // or with the chosen one, and a mismatch points to the text or the mode.
    PropertyBag bag;
    control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->WriteProperties(bag);
    ChimeiCtl_DX reference;
    reference.ReadProperties(bag);
    reference.setTsugiwaMode(qint16(tsugiwaMode));
    reference.SetChimei(text);
    return reference.stripImage();
}

void TestFarePanel::resetFromKeypad()
{
    // Stepping and clearing need a row on show, so these controls stay disabled until the first
    // reset has succeeded.
    QVERIFY(!m_ctl->Command2[0]->isEnabled());
    QVERIFY(!m_ctl->Command2[1]->isEnabled());
    QVERIFY(!m_ctl->Check1->isEnabled());

    keys({10, 1, 2, 11, 2});
    QCOMPARE(m_ctl->Label2[0]->text(), QStringLiteral("12"));
    QCOMPARE(m_ctl->Label2[2]->text(), QStringLiteral("2"));
    reset(1);

    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'|')));
    // Three seconds of every segment lit under "系統選別中", drawn without a prefix.
    QVERIFY(m_sleeps.contains(3000));
    // The snapshot comes from the sleep hook; by now the cells already show the fares of the
    // section.
    QCOMPARE(m_cellsDuringLamp, QStringList(6, QStringLiteral("888")));
    QCOMPARE(m_stripDuringLamp, stripFor(QStringLiteral("系統選別中"), 0));
    // Then the section's row, row 2 of 12.hy3, from cell 2 on; cell 1 keeps its 0.
    QCOMPARE(cells(), (QStringList{"0", "22", "23", "24", "25", "26"}));
    QCOMPARE(control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->stripImage(),
             stripFor(QStringLiteral("停留所2"), 0));
    QCOMPARE(m_ctl->fareData().strKeito, QStringLiteral("12"));
    QCOMPARE(m_ctl->fareData().nKukan, qint16(2));
    // The position counts from 0 and the section from 1, so section 2 gives position 1.
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(1));
    QVERIFY(m_ctl->Command2[0]->isEnabled());
    QVERIFY(m_ctl->Command2[1]->isEnabled());
    QVERIFY(m_ctl->Check1->isEnabled());
    QCOMPARE(m_ctl->strSeiriDate, QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy")));
    // The entry stays for the next reset.
    QCOMPARE(m_ctl->Label2[0]->text(), QStringLiteral("12"));
}

void TestFarePanel::resetFromLists_data()
{
    QTest::addColumn<QString>("route"); // one character per list, "-" = nothing selected
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("keito");
    QTest::addColumn<int>("pos");
    // Five characters choose the route and three the section. Section 003 is row 3 of the file and
    // so position 2; the zeros in front stay part of the stored route number.
    QTest::newRow("00012 / 003") << "00012"
                                 << "003"
                                 << "00012" << 2;
    // A list without a selection contributes no digit at all, not a 0: "---12" becomes "12" and
    // "--4" becomes 4, which is position 3.
    QTest::newRow("unselected lists add nothing") << "---12"
                                                  << "--4"
                                                  << "12" << 3;
    QTest::newRow("section 000 is 1") << "----5"
                                      << "000"
                                      << "5" << 0;
}

void TestFarePanel::resetFromLists()
{
    QFETCH(QString, route);
    QFETCH(QString, section);
    QFETCH(QString, keito);
    QFETCH(int, pos);
    m_ctl->Frame1_DblClick(1); // the lists in front
    const auto pick = [](QListWidget *list, QChar c) {
        if (c == u'-')
            return;
        // The digit serves as the row number in the list. The row is scrolled into view first,
        // since the click goes to a point in the viewport and would miss a row outside it.
        QListWidgetItem *item = list->item(c.digitValue());
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(item).center());
    };
    for (int i = 0; i < 5; ++i)
        pick(m_ctl->List2[std::size_t(i)], route[i]);
    for (int i = 0; i < 3; ++i)
        pick(m_ctl->List3[std::size_t(i)], section[i]);
    reset(0);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'|')));
    QCOMPARE(m_ctl->fareData().strKeito, keito);
    QCOMPARE(int(m_ctl->fareData().nDataPos), pos);
    // The last cell is compared because the section leaves the cells in front of it at 0, while
    // cell 6 is filled in every row here. Position 2 gives 10 * 3 + 6 = 36.
    QCOMPARE(cells().last(), QString::number(10 * (pos + 1) + 6));
}

// Each row is a file that must be refused, with the exact message. A null byte array stands for no
// file and differs from le16(0), which is a file with a count of zero.
void TestFarePanel::refusedResetKeepsRouteSteppable_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: no file
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("message");
    const QString eof = QStringLiteral("ファイルにこれ以上データがありません。");
    QTest::newRow("missing file") << QByteArray() << "1"
                                  << QStringLiteral("指定した系統のデータがありません...");
    QTest::newRow("N = 0") << le16(0) << "1"
                           << QStringLiteral(
                                  "指定した系統はデータの数が0(未登録)の可能性があります...");
    QTest::newRow("N = -1") << le16(-1) << "1" << SectionMessage;
    // The lowest 16-bit count is reported as an overflow, unlike -1, which gets the ordinary
    // section message.
    QTest::newRow("N = -32768") << le16(-32768) << "1"
                                << QStringLiteral("オーバーフローしました。");
    // The section has to be smaller than the count, not merely equal to it: with three records 1
    // and 2 are accepted and 3 is refused.
    QTest::newRow("section not below N") << plainFile(3) << "3" << SectionMessage;
    // The count is 2 and the section 1, so the section check passes and reading reaches the second
    // record. That one announces a name of 4000 bytes but only two follow.
    QTest::newRow("name length past the end")
        << (le16(2) + record("A", 1, {}) + le16(4000) + QByteArray("xy")) << "1" << eof;
    QTest::newRow("truncated record") << plainFile(3).chopped(7) << "1" << eof;
    // The records are complete and the section is valid; the refusal comes from the number of
    // records alone.
    QTest::newRow("302 records") << plainFile(302) << "1"
                                 << QStringLiteral("インデックスが有効範囲にありません。");
}

void TestFarePanel::refusedResetKeepsRouteSteppable()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, section);
    QFETCH(QString, message);
    // A good route is loaded first and stepped to row 3, so that there is something to lose:
    // position 2 with cells 31 to 36.
    resetRoute(QStringLiteral("5"), QStringLiteral("1"));
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(cells().first(), QStringLiteral("31"));

    const QString path = m_dir.filePath(QStringLiteral("77.hy3"));
    // An earlier data row may have left 77.hy3 in the shared folder, and then the missing-file
    // case would find it.
    QFile::remove(path);
    if (!bytes.isNull())
        writeRoute(QStringLiteral("77.hy3"), bytes);
    // The successful reset above has already recorded a three-second wait. It is dropped so that
    // the check below speaks only of the refused one, which must fail before the lamp check
    // starts.
    m_sleeps.clear();
    resetRoute(QStringLiteral("77"), section);
    QCOMPARE(m_messages, QStringList{message});
    QVERIFY(!m_sleeps.contains(3000));
    // A refused read must not leave an empty file behind under the name it looked for.
    if (bytes.isNull())
        QVERIFY(!QFile::exists(path));
    // The display and the old rows stay; the steps keep within the five rows held.
    QCOMPARE(cells().last(), QStringLiteral("36"));
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(2));
    QVERIFY(m_ctl->Command2[1]->isEnabled());
    // Eight clicks are more than the two steps left from position 2, so the position has to stop
    // at 4, the last of the five old rows. The eight clicks back likewise have to stop at 0.
    for (int i = 0; i < 8; ++i)
        QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(4));
    QCOMPARE(cells().last(), QStringLiteral("56"));
    for (int i = 0; i < 8; ++i)
        QTest::mouseClick(m_ctl->Command2[0], Qt::LeftButton);
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(0));
    QCOMPARE(cells().last(), QStringLiteral("16"));
}

void TestFarePanel::emptyFolderReadsCurrentDirectory()
{
    // With no folder set, the route file is looked up in the current directory.
    control<QLineEdit>(*m_opt, "Text2", 0)->clear();
    const QString before = QDir::currentPath();
    QDir::setCurrent(m_dir.path());
    resetRoute(QStringLiteral("00005"), QStringLiteral("1"));
    // Put back before the first check, because a failing check returns at once and would leave the
    // changed directory to the tests that follow.
    QDir::setCurrent(before);
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'|')));
    QCOMPARE(cells().first(), QStringLiteral("11"));
    // Only 5.hy3 exists, so the zeros in front are dropped for the file name, while the stored
    // route number keeps them as typed.
    QCOMPARE(m_ctl->fareData().strKeito, QStringLiteral("00005"));
}

void TestFarePanel::steppingBounds()
{
    const QString step = m_dir.filePath(QStringLiteral("step.wav"));
    {
        QFile f(step);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(SoundFixtures::wav(QList<qint16>(200, 1000)));
    }
    control<QLineEdit>(*m_opt, "txtSelectSound", 7)->setText(step);
    // Section 4 starts at position 3, so a single step reaches the last row.
    resetRoute(QStringLiteral("5"), QStringLiteral("4"));
    const QString s2 = ApiLib::ProgramBaseName() + QStringLiteral("S2");

    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(cells().last(), QStringLiteral("56"));
    QCOMPARE(SoundOutput::instance().channelInfo(s2).fileName, step);
    // At the last row: nothing moves and nothing sounds.
    SoundOutput::instance().close(s2);
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(4));
    QVERIFY(!SoundOutput::instance().channelInfo(s2).open);

    // Back goes below the section, down to row 1 and no further.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(m_ctl->Command2[0], Qt::LeftButton);
    QCOMPARE(cells().last(), QStringLiteral("16"));
    SoundOutput::instance().close(s2);
    QTest::mouseClick(m_ctl->Command2[0], Qt::LeftButton);
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(0));
    QVERIFY(!SoundOutput::instance().channelInfo(s2).open);
}

void TestFarePanel::sectionLeavesLeadingCells()
{
    resetRoute(QStringLiteral("5"), QStringLiteral("3"));
    // Section 3 fills cells 3 to 6 only. Stepping never touches the two cells in front, not even
    // on row 2, which lies before the section.
    QCOMPARE(cells(), (QStringList{"0", "0", "33", "34", "35", "36"}));
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(cells(), (QStringList{"0", "0", "43", "44", "45", "46"}));
    QTest::mouseClick(m_ctl->Command2[0], Qt::LeftButton);
    QTest::mouseClick(m_ctl->Command2[0], Qt::LeftButton);
    QCOMPARE(cells(), (QStringList{"0", "0", "23", "24", "25", "26"}));
}

void TestFarePanel::nightFares()
{
    m_ctl->Check2->setChecked(true);
    resetRoute(QStringLiteral("8"), QStringLiteral("1"));
    // A doubled fare held at 32767 does not fit three cells: dashes, not its last digits.
    QCOMPARE(cells(), (QStringList{"460", "0", "-1", "---", "10", "12"}));
    // Switching it acts at the next row shown.
    m_ctl->Check2->setChecked(false);
    QCOMPARE(cells().first(), QStringLiteral("460"));
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(cells(), (QStringList{"231", "0", "-1", "100", "5", "6"}));
}

void TestFarePanel::informationNumbers()
{
    // Stop order in cell 1 counted from 0, ticket number and column 8 both in cell 2 (the
    // column wins), the route number as entered in cell 6; at night, none is doubled.
    control<VbCheckBox>(*m_opt, "Check3", 0)->setValue(1);
    control<QComboBox>(*m_opt, "Combo4", 0)->setCurrentIndex(0);
    control<VbCheckBox>(*m_opt, "Check3", 4)->setValue(1);
    control<VbCheckBox>(*m_opt, "Check3", 1)->setValue(1);
    control<QComboBox>(*m_opt, "Combo4", 1)->setCurrentIndex(1);
    control<VbCheckBox>(*m_opt, "Check3", 3)->setValue(1);
    control<QComboBox>(*m_opt, "Combo4", 4)->setCurrentIndex(7);
    control<QComboBox>(*m_opt, "Combo4", 3)->setCurrentIndex(1);
    control<VbCheckBox>(*m_opt, "Check3", 2)->setValue(1);
    control<QComboBox>(*m_opt, "Combo4", 2)->setCurrentIndex(5);
    m_ctl->Check2->setChecked(true);
    resetRoute(QStringLiteral("00012"), QStringLiteral("1"));
    // Row 1 gives stop order 0 and column 8 = 701; the fares 13, 14 and 15 are doubled to 26, 28
    // and 30, and the route number replaces the fare in cell 6.
    QCOMPARE(cells(), (QStringList{"0", "701", "26", "28", "30", "00012"}));
    // The route number has to reach the cell as text, since a number would lose its leading zeros.
    QCOMPARE(control<M_Degit>(*m_form, "Degit", 6)->Value().typeId(), QMetaType::QString);

    control<VbCheckBox>(*m_opt, "Check3", 3)->setValue(0);
    control<VbCheckBox>(*m_opt, "Check3", 4)->setValue(0);
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    // With the column off, the ticket number shows in cell 2: row 2 has 3. With Check3(4) off the
    // stop order counts from 1 and gives 2. The fares 23, 24 and 25 are still doubled.
    QCOMPARE(cells(), (QStringList{"2", "3", "46", "48", "50", "00012"}));
}

void TestFarePanel::firstRowWithoutPrefix()
{
    control<QComboBox>(*m_opt, "Combo6")->setCurrentIndex(1);
    resetRoute(QStringLiteral("5"), QStringLiteral("1"));
    QCOMPARE(control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->stripImage(),
             stripFor(QStringLiteral("停留所1"), 0));
    // Mode 0 holds only while the first row is drawn. The chosen mode is back on the control
    // afterwards, so the next step draws with it.
    QCOMPARE(control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->TsugiwaMode(), qint16(1));
    QCOMPARE(m_ctl->nTsugiwaSave, qint16(1));
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->stripImage(),
             stripFor(QStringLiteral("停留所2"), 1));
}

void TestFarePanel::stepSoundByColumn()
{
    QStringList files;
    for (int v = 1; v <= 3; ++v) {
        files << m_dir.filePath(QStringLiteral("s%1.wav").arg(v));
        QFile f(files.last());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(SoundFixtures::wav(QList<qint16>(100, qint16(500 * v))));
        // File numbers 8, 9 and 10 belong to the column values 1, 2 and 3, so files[v - 1] is the
        // sound for value v.
        control<QLineEdit>(*m_opt, "txtSelectSound", std::size_t(7 + v))->setText(files.last());
    }
    control<OptionButton>(*m_opt, "Option2", 1)->setChecked(true);
    control<QComboBox>(*m_opt, "Combo1")->setCurrentIndex(6); // column 7
    resetRoute(QStringLiteral("5"), QStringLiteral("1"));
    const QString s2 = ApiLib::ProgramBaseName() + QStringLiteral("S2");
    SoundOutput &out = SoundOutput::instance();

    // Column 7 of rows 2..5 holds 2, 4, 3, 0.
    out.close(s2);
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(out.channelInfo(s2).fileName, files[1]);
    out.close(s2);
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    // Row 3 holds 4, which has no sound. The channel stays closed although the cells move on to
    // 31.
    QVERIFY(!out.channelInfo(s2).open);
    QCOMPARE(cells().first(), QStringLiteral("31"));
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(out.channelInfo(s2).fileName, files[2]);
    out.close(s2);
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QVERIFY(!out.channelInfo(s2).open);
    // Back to row 1: column value 1.
    for (int i = 0; i < 4; ++i)
        QTest::mouseClick(m_ctl->Command2[0], Qt::LeftButton);
    QCOMPARE(out.channelInfo(s2).fileName, files[0]);
}

void TestFarePanel::stepSoundIsHeard()
{
    const QString file = m_dir.filePath(QStringLiteral("loud.wav"));
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(SoundFixtures::wav(QList<qint16>(22050, 12000)));
    }
    control<QLineEdit>(*m_opt, "txtSelectSound", 7)->setText(file);
    control<OptionButton>(*m_opt, "Option6", 1)->setChecked(true); // asynchronous
    resetRoute(QStringLiteral("5"), QStringLiteral("1"));

    // The peak is atomic because the observer may be called from the audio thread while the test
    // polls it.
    std::atomic<int> peak{0};
    SoundOutput::instance().setPostMixObserver([&peak](const qint16 *s, int frames, int ch) {
        for (int i = 0; i < frames * ch; ++i)
            peak = std::max(peak.load(), std::abs(int(s[i])));
    });
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    // Half the amplitude of 12000 in the file is enough, which leaves room for the mix to change
    // the level. This looks at the mixed samples, where the other sound tests look only at the
    // state of a channel.
    QTRY_VERIFY_WITH_TIMEOUT(peak.load() > 6000, 5000);
    SoundOutput::instance().setPostMixObserver({});
    SoundOutput::instance().close(ApiLib::ProgramBaseName() + QStringLiteral("S2"));
}

void TestFarePanel::focusAloneChoosesNothingAndIsSilent_data()
{
    // One row for each way focus can arrive; none of them may select a line or start a sound.
    QTest::addColumn<int>("reason");
    QTest::newRow("window activated") << int(Qt::ActiveWindowFocusReason);
    QTest::newRow("tab") << int(Qt::TabFocusReason);
    QTest::newRow("other") << int(Qt::OtherFocusReason);
}

void TestFarePanel::focusAloneChoosesNothingAndIsSilent()
{
    // Under a window manager the focus lands on the first route list at start. Sounds
    // answer the user's clicks and keys only, and the lists start with no line chosen.
    QFETCH(int, reason);
    const QString keySound = m_dir.filePath(QStringLiteral("key.wav"));
    {
        QFile f(keySound);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(SoundFixtures::wav(QList<qint16>(100, 700)));
    }
    control<QLineEdit>(*m_opt, "txtSelectSound", 1)->setText(keySound);
    SoundOutput &out = SoundOutput::instance();
    const QString s1 = ApiLib::ProgramBaseName() + QStringLiteral("S1");
    out.close(s1);
    QListWidget *list = m_ctl->List2[0];
    QVERIFY(!list->currentItem());
    // What the window system's focus does to the list: its focus-in, with that reason.
    QFocusEvent focusIn(QEvent::FocusIn, Qt::FocusReason(reason));
    // The event is sent straight to the list, so the test does not depend on whether the platform
    // really gives the window focus.
    QCoreApplication::sendEvent(list, &focusIn);
    QCoreApplication::processEvents();
    QVERIFY(!out.channelInfo(s1).open);
    QVERIFY(!list->currentItem());
    QVERIFY(list->selectedItems().isEmpty());
    // A key in the list is the user's choice, with its sound.
    QTest::keyClick(list, Qt::Key_Down);
    QVERIFY(list->currentItem());
    QCOMPARE(out.channelInfo(s1).fileName, keySound);
    out.close(s1);
}

void TestFarePanel::entrySounds()
{
    const QString keySound = m_dir.filePath(QStringLiteral("key.wav"));
    const QString routeSound = m_dir.filePath(QStringLiteral("route.wav"));
    // Both files hold the same samples; the checks tell them apart by file name alone.
    for (const QString &p : {keySound, routeSound}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(SoundFixtures::wav(QList<qint16>(100, 700)));
    }
    control<QLineEdit>(*m_opt, "txtSelectSound", 0)->setText(routeSound);
    control<QLineEdit>(*m_opt, "txtSelectSound", 1)->setText(keySound);
    SoundOutput &out = SoundOutput::instance();
    const QString s1 = ApiLib::ProgramBaseName() + QStringLiteral("S1");

    // Every key, also a digit that is then ignored.
    keys({10, 1, 2, 3, 4, 5});
    out.close(s1);
    // The route read-out is full after five digits, so this sixth one changes no text and the
    // sound is its only effect.
    keys({6});
    QCOMPARE(out.channelInfo(s1).fileName, keySound);
    QCOMPARE(m_ctl->Label2[0]->text(), QStringLiteral("12345"));

    m_ctl->Frame1_DblClick(1);
    const auto clickItem = [](QListWidget *list) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(0)).center());
    };
    out.close(s1);
    // The section lists answer with the route sound and the route lists with the key sound.
    clickItem(m_ctl->List3[0]);
    QCOMPARE(out.channelInfo(s1).fileName, routeSound);
    out.close(s1);
    clickItem(m_ctl->List2[0]);
    QCOMPARE(out.channelInfo(s1).fileName, keySound);
    // Clicking the line already selected, and choosing a line by keyboard, are clicks too.
    out.close(s1);
    clickItem(m_ctl->List2[0]);
    QCOMPARE(out.channelInfo(s1).fileName, keySound);
    out.close(s1);
    // The click above left row 0 current, so one press of the down key moves to row 1.
    QTest::keyClick(m_ctl->List3[0], Qt::Key_Down);
    QCOMPARE(m_ctl->List3[0]->currentRow(), 1);
    QCOMPARE(out.channelInfo(s1).fileName, routeSound);

    out.close(s1);
    resetRoute(QStringLiteral("5"), QStringLiteral("1"));
    // The last digit typed leaves the key sound on the channel, so finding the route sound shows
    // that the reset button played its own.
    QCOMPARE(out.channelInfo(s1).fileName, routeSound);
    out.close(s1);
}

void TestFarePanel::keypadRules()
{
    // Right after the panel opens digits go to the section.
    keys({7});
    QCOMPARE(m_ctl->Label2[2]->text(), QStringLiteral("7"));
    QCOMPARE(m_ctl->Label2[0]->text(), QString());
    // The route takes five digits, so the 6 is ignored. The target -1 means the route and 0 means
    // the section.
    keys({10, 1, 2, 3, 4, 5, 6});
    QCOMPARE(m_ctl->Label2[0]->text(), QStringLiteral("12345"));
    QCOMPARE(m_ctl->nKeyTarget, qint16(-1));
    // The section read-out is left as it was; "系統" again empties the route.
    QCOMPARE(m_ctl->Label2[2]->text(), QStringLiteral("7"));
    keys({10});
    QCOMPARE(m_ctl->Label2[0]->text(), QString());
    // Key 10 still has the route as target, so the 1 goes there; after key 11 the section takes
    // three of the four nines.
    keys({1, 11, 9, 9, 9, 9});
    QCOMPARE(m_ctl->Label2[0]->text(), QStringLiteral("1"));
    QCOMPARE(m_ctl->Label2[2]->text(), QStringLiteral("999"));
    QCOMPARE(m_ctl->nKeyTarget, qint16(0));
    // Choosing the section again empties it first, and a leading zero is kept as typed.
    keys({11, 0, 1});
    QCOMPARE(m_ctl->Label2[2]->text(), QStringLiteral("01"));
}

void TestFarePanel::doubleClickOnAReadOutSwapsNothing_data()
{
    // The frame that holds the control: 1 is the keypad frame, 0 the list frame. The second column
    // names the control to be double-clicked.
    QTest::addColumn<int>("frame");
    QTest::addColumn<QString>("control");
    QTest::newRow("route read-out") << 1 << "Label2_0";
    QTest::newRow("dash") << 1 << "Label2_1";
    QTest::newRow("section read-out") << 1 << "Label2_2";
    QTest::newRow("box behind the read-outs") << 1 << "Label9";
    QTest::newRow("list frame caption") << 0 << "Label5";
    QTest::newRow("route caption") << 0 << "Label6";
    QTest::newRow("section caption") << 0 << "Label7";
    QTest::newRow("separator") << 0 << "Picture1";
}

void TestFarePanel::doubleClickOnAReadOutSwapsNothing()
{
    // Only the frame's own background swaps the frames, not the labels on it.
    QFETCH(int, frame);
    QFETCH(QString, control);
    if (frame == 0)
        m_ctl->Frame1_DblClick(1); // the lists in front
    const qint16 before = m_ctl->nEntryPanel;
    QWidget *target = nullptr;
    if (control.startsWith(QLatin1String("Label2_")))
        target = m_ctl->Label2[std::size_t(control.back().digitValue())];
    else if (control == QLatin1String("Label9"))
        target = m_ctl->Label9;
    else if (control == QLatin1String("Label5"))
        target = m_ctl->Label5;
    else if (control == QLatin1String("Label6"))
        target = m_ctl->Label6;
    else if (control == QLatin1String("Label7"))
        target = m_ctl->Label7;
    else
        target = m_ctl->Picture1;
    QVERIFY(target);
    // A mouse event that a child ignores passes on to its parent, so the test is worth something
    // only if the control really sits on this frame.
    QCOMPARE(target->parentWidget(), m_ctl->Frame1[std::size_t(frame)]);
    QTest::mouseDClick(target, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(m_ctl->nEntryPanel, before);
    QVERIFY(m_ctl->Frame1[std::size_t(frame)]->isVisible());
}

void TestFarePanel::frameSwap()
{
    // Finds the frame on top by asking for the widget at the middle of the list frame and walking
    // up to the enclosing EntryFrame; -1 means there is none at that point. This works because the
    // two frames share the same place.
    const auto inFront = [this]() {
        QWidget *w = m_ctl->childAt(m_ctl->Frame1[0]->geometry().center());
        while (w && !qobject_cast<EntryFrame *>(w))
            w = w->parentWidget();
        return w ? qobject_cast<EntryFrame *>(w)->index() : -1;
    };
    QCOMPARE(inFront(), 1); // the keypad, before any saved state
    // A double-click on the keypad frame's background, away from every key.
    QTest::mouseDClick(m_ctl->Frame1[1], Qt::LeftButton, {}, QPoint(4, 150));
    QCOMPARE(inFront(), 0);
    // The value 1 means that the lists are in front, 0 the keypad.
    QCOMPARE(m_ctl->nEntryPanel, qint16(1));
    QTest::mouseDClick(m_ctl->Frame1[0], Qt::LeftButton, {}, QPoint(4, 150));
    QCOMPARE(inFront(), 1);
    QCOMPARE(m_ctl->nEntryPanel, qint16(0));
    // A double-click on a key is no frame double-click.
    QTest::mouseDClick(m_ctl->CommandButton1[5], Qt::LeftButton);
    QCOMPARE(inFront(), 1);
    // There is no frame with index 2, and the call must leave the state alone.
    m_ctl->Frame1_DblClick(2);
    QCOMPARE(m_ctl->nEntryPanel, qint16(0));
}

void TestFarePanel::keyShapes()
{
    for (QPushButton *key : m_ctl->CommandButton1) {
        const QRegion mask = key->mask();
        // QRect takes both corner points as part of the rectangle, so the key is 26 by 23 pixels.
        // Its corner pixels (2, 2) and (27, 24) are cut off, while the neighbour at (3, 2) belongs
        // to it.
        QCOMPARE(mask.boundingRect(), QRect(QPoint(2, 2), QPoint(27, 24)));
        QVERIFY(!mask.contains(QPoint(2, 2)));
        QVERIFY(!mask.contains(QPoint(27, 24)));
        QVERIFY(mask.contains(QPoint(3, 2)));
        QVERIFY(!mask.contains(QPoint(1, 10)));
    }
}

void TestFarePanel::displayClear()
{
    // The clock cells are shown first because the timer is started again after a clear only when
    // they are visible.
    control<M_Degit>(*m_form, "TimeDegit", 0)->show();
    control<M_Degit>(*m_form, "TimeDegit", 1)->show();
    resetRoute(QStringLiteral("5"), QStringLiteral("1"));
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    // The cells and the strip are remembered after a step, so the restore has to bring back row 2
    // and not the row the section began with.
    const QStringList shown = cells();
    const QImage strip = control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->stripImage();
    control<QTimer>(*m_form, "Timer1")->start();

    QTest::mouseClick(m_ctl->Check1, Qt::LeftButton);
    QVERIFY(m_ctl->Check1->isChecked());
    QCOMPARE(cells(), QStringList(6, QString()));
    QCOMPARE(control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->stripImage(), stripFor(QString(), 0));
    QVERIFY(!control<QTimer>(*m_form, "Timer1")->isActive());
    QCOMPARE(control<M_Degit>(*m_form, "TimeDegit", 0)->Value().toString(), QString());
    QCOMPARE(control<M_Degit>(*m_form, "TimeDegit", 1)->Value().toString(), QString());
    // While the display is cleared nothing may change the row underneath, so entry, stepping and
    // the other controls listed are locked.
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_ctl->Frame1[0], m_ctl->Frame1[1], m_ctl->Command2[0],
                                          m_ctl->Command2[1], m_ctl->grpM_Tape, m_ctl->Frame6})
        QVERIFY(!w->isEnabled());
    // The backlight and the settings stay usable.
    QVERIFY(m_ctl->Frame2->isEnabled());
    QVERIFY(m_ctl->Command4->isEnabled());

    QTest::mouseClick(m_ctl->Check1, Qt::LeftButton);
    QVERIFY(!m_ctl->Check1->isChecked());
    QCOMPARE(cells(), shown);
    QCOMPARE(control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->stripImage(), strip);
    QVERIFY(control<QTimer>(*m_form, "Timer1")->isActive());
    for (QWidget *w :
         std::initializer_list<QWidget *>{m_ctl->Frame1[0], m_ctl->Frame1[1], m_ctl->Command2[0],
                                          m_ctl->Command2[1], m_ctl->Frame6})
        QVERIFY(w->isEnabled());

    // With the clock cells hidden the clock stays stopped.
    control<M_Degit>(*m_form, "TimeDegit", 0)->hide();
    QTest::mouseClick(m_ctl->Check1, Qt::LeftButton);
    QTest::mouseClick(m_ctl->Check1, Qt::LeftButton);
    QVERIFY(!control<QTimer>(*m_form, "Timer1")->isActive());
    QCOMPARE(cells(), shown);
}

void TestFarePanel::previewToggle()
{
    const int closed = m_ctl->width();
    // The widths are given in twips, 1440 to the inch. At 96 dots per inch that is 15 to the
    // pixel, so the panel goes from 353 to 594 pixels.
    QCOMPARE(closed, ApiLib::twipsToPx(5295));
    QTest::mouseClick(m_ctl->Check4, Qt::LeftButton);
    QCOMPARE(m_ctl->width(), ApiLib::twipsToPx(9000 - 90));
    QCOMPARE(m_ctl->Check4->text(), QStringLiteral("<<"));
    QCOMPARE(m_ctl->Check4->toolTip(), QStringLiteral("整理券プレビューを隠します"));
    QTest::mouseClick(m_ctl->Check4, Qt::LeftButton);
    QCOMPARE(m_ctl->width(), closed);
    QCOMPARE(m_ctl->Check4->text(), QStringLiteral(">>"));
    QCOMPARE(m_ctl->Check4->toolTip(), QStringLiteral("整理券プレビューを開きます"));
}

void TestFarePanel::previewOpensInView()
{
    // At its start place in the bottom-right corner the widened panel still ends on the
    // screen; a panel put off the screen on purpose keeps its place.
    const QRect area = m_ctl->screen()->availableGeometry();
    QVERIFY(area.contains(m_ctl->frameGeometry()));
    QTest::mouseClick(m_ctl->Check4, Qt::LeftButton);
    // A window manager may carry out the move later, so the position is polled. The right edges
    // then have to meet exactly, which means the panel moved no further than needed.
    QTRY_VERIFY_WITH_TIMEOUT(area.contains(m_ctl->frameGeometry()), 2000);
    QCOMPARE(m_ctl->frameGeometry().right(), area.right());
    QTest::mouseClick(m_ctl->Check4, Qt::LeftButton);

    // The left edge lies 50 pixels beyond the screen, so no part of the panel shows and the
    // widening must not pull it back.
    const QPoint offScreen(area.right() + 50, area.top());
    m_ctl->move(offScreen);
    QTest::mouseClick(m_ctl->Check4, Qt::LeftButton);
    QCOMPARE(m_ctl->pos(), offScreen);
    QTest::mouseClick(m_ctl->Check4, Qt::LeftButton);
}

void TestFarePanel::versionBox()
{
    QTest::mouseClick(m_ctl->Command8, Qt::LeftButton);
    QCOMPARE(m_dialogs.size(), 1);
    const Zelk4Res::DialogCall &call = m_dialogs.first();
    QCOMPARE(call.function, QStringLiteral("Call_dlg110"));
    QCOMPARE(call.shown.value(QStringLiteral("mode")).toInt(), 1);
    // The display is locked while the box is open and, by the next check, free again once it has
    // closed.
    QCOMPARE(call.shown.value(QStringLiteral("displayEnabled")).toBool(), false);
    QVERIFY(m_form->isEnabled());
    const QString text = call.shown.value(QStringLiteral("text")).toString();
    QVERIFY(text.endsWith(QStringLiteral("\r\n")));
    // Each line ends in CR LF. The last pair is cut off before splitting, since it would otherwise
    // give a sixth, empty line.
    const QStringList lines = text.chopped(2).split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("機種：mirasel"));
    QCOMPARE(lines[1], QStringLiteral("バージョン：%1.%2.%3  ServiceRelease 1")
                           .arg(MIRASEL_VERSION_MAJOR)
                           .arg(MIRASEL_VERSION_MINOR)
                           .arg(MIRASEL_VERSION_PATCH));
    QCOMPARE(lines[2], QString());
    QVERIFY(!lines[3].isEmpty());
    QVERIFY(lines[4].endsWith(QString::number(QDate::currentDate().year())));
}

void TestFarePanel::sliders()
{
    m_ctl->HScroll1[0]->setValue(250);
    QCOMPARE(m_ctl->Label1[0]->text(), QStringLiteral("250"));
    QCOMPARE(control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->Speed(), qint16(250));
    m_ctl->HScroll1[1]->setValue(1800);
    QCOMPARE(m_ctl->Label1[1]->text(), QStringLiteral("1800"));
    QCOMPARE(control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->ScrollStartWait(), 1800);
    // The second slider must set only the wait before scrolling and leave the speed from the first
    // one alone.
    QCOMPARE(control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->Speed(), qint16(250));
}

void TestFarePanel::previewCopy()
{
    QImage &picture = m_ctl->picSeirikenPrev->image();
    {
        QPainter p(&picture);
        p.fillRect(QRect(10, 10, 30, 20), Qt::red);
    }
    // A deep copy, so that the expected picture stays fixed whatever the panel does with its own
    // image afterwards.
    const QImage drawn = picture.copy();
    QTest::mouseClick(m_ctl->picSeirikenPrev, Qt::RightButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_ctl->MnuHide->isVisible(), 2000);
    m_ctl->MnuHideCopy->trigger();
    m_ctl->MnuHide->hide();
    const QImage copied = QGuiApplication::clipboard()->image();
    // The clipboard may hand the picture back in another pixel format, so both are converted
    // before they are compared.
    QCOMPARE(copied.convertToFormat(QImage::Format_RGB32),
             drawn.convertToFormat(QImage::Format_RGB32));
}

// Supplies main() with an application object, which the widgets need. The moc file is included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestFarePanel)
#include "tst_farepanel.moc"
