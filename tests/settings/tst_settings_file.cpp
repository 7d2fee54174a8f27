/*
 * Runs the program's windows against settings files in a throwaway folder and checks what is
 * loaded, shown, reported and saved. A test usually writes fixture bytes, some of them altered
 * through the codec, and then calls start(), which builds a Form1 and lets it load them. It then
 * looks at the main window, its option dialog and its control panel, and saves through
 * SaveSettings or by closing the panel with Yes. Message boxes go to a hook that records them and
 * returns a preset answer, so the hook, the program path and the configuration folder must be in
 * place before start().
 */
#include "Controls.h"
#include "SettingsFixture.h"
#include "app/Form1.h"
#include "app/SettingsLoad.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "settings/ColorButton.h"
#include "settings/Settings.h"
#include "settings/SettingsCodec.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "widgets/ChimeiCtl_DX.h"
#include "widgets/M_Degit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>

using namespace mdlIniIoEx;
using namespace SettingsFixture;

namespace {

// Returns an empty array both for a missing file and for an empty one. Tests that care about the
// difference ask QFile::exists.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Replaces what the file held. A failed check marks the test as failed but returns only from this
// helper, not from the test that called it.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The full fixture with one field changed.
QByteArray fullFileWith(const std::function<void(SettingsFile &)> &change)
{
    // Going through the record spares the tests any byte offsets, and the result is a well-formed
    // file even when the changed value is one the windows refuse. The change must be callable, as
    // it is not checked here.
    SettingsFile f = decodeSettings(fullFile()).file;
    change(f);
    return encodeSettings(f);
}

// Closing the panel with Yes ends the program's main loop. A test runs none, so the
// request would stay pending and end the next modal loop at once: let it run out here.
void letTheQuitRequestRunOut()
{
    // The timer ends the loop when no quit request is pending, so the helper returns in either
    // case.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

// The full fixture with the display window stored where the screen shows it whole (the
// fixture's own place, 2000 pixels down, is brought back onto the screen at start).
QByteArray fullFileOnScreen(const std::function<void(SettingsFile &)> &change = {})
{
    return fullFileWith([&change](SettingsFile &f) {
        // Set before the caller's change runs, so a test can still choose another place. The
        // fixture holds 30000 twips, at 15 to the pixel 2000 pixels; 200 pixels are stored as
        // 3000.
        f.Form.DisplayTop = ApiLib::pxToTwips(200);
        if (change)
            change(f);
    });
}

QString message(int number, const char16_t *description)
{
    // The number is filled in before the description is appended, so a percent sign in the
    // description is left alone.
    return QStringLiteral("エラー Code:%1\r\n内容:").arg(number) + QString::fromUtf16(description);
}

} // namespace

// QtTest calls init() before and cleanup() after each test, and for tests with a table around each
// row. No row sees the files, windows or messages of another.
class TestSettingsFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void noFileStartsSilentlyAndTheFirstExitCreatesIt();
    void roundTripKeepsEveryByte();
    void changesSurviveTheNextStart();
    void damagedFileStopsWhereItFails_data();
    void damagedFileStopsWhereItFails();
    void panelStateIsInTheModel_data();
    void panelStateIsInTheModel();
    void failedWriteKeepsThePreviousFile();
    void staleTemporaryFilesGoAtTheNextSave();
    void placesOffTheScreenComeBack_data();
    void placesOffTheScreenComeBack();
    void unwritableFolderSavesInTheUserFolder_data();
    void unwritableFolderSavesInTheUserFolder();
    void userFileIsPreferredAndKeptUpToDate();
    void noFolderWritableShowsTheErrorAndQuits();
    void closingAsksFirst();
    void everyWayOfClosingAsks_data();
    void everyWayOfClosingAsks();
    void settingsButtonShowsTheDialogModally();

private:
    // One run of the program in the temporary folder: the windows, started.
    void start();
    void stop();
    // The program looks for its settings beside its own file, whose path init() sets to a name in
    // the temporary folder.
    QString settingsPath() const { return m_dir->filePath(QStringLiteral("mirasel.in4")); }
    // The user's configuration folder of this run (XDG_CONFIG_HOME points into m_dir).
    QString userSettingsPath() const
    {
        return m_dir->filePath(QStringLiteral("config/mirasel/mirasel.in4"));
    }

    // Declared before m_form, so that without a cleanup() the windows would still be destroyed
    // before their folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Form1> m_form;
    // Collects the message boxes since init(). start() does not empty it, so a test with two runs
    // clears it itself if it wants to count anew.
    QList<ApiLib::MsgBoxCall> m_shown;
    // What the hook answers to the next message box; tests change it between two attempts to
    // close.
    int m_answer = ApiLib::vbOK;
};

void TestSettingsFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only the path counts: no program file is created there.
    ApiLib::setProgramFilePath(m_dir->filePath(QStringLiteral("mirasel")));
    QCoreApplication::setApplicationName(QStringLiteral("mirasel"));
    // Keeps the tests away from the real configuration of whoever runs them. The folder itself is
    // not made here, so a save that falls back to it has to create it.
    qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("config")).toLocal8Bit());
    m_shown.clear();
    m_answer = ApiLib::vbOK;
    // The hook reads m_answer at the time of the call, so setting the member later is enough and
    // the hook need not be installed again.
    ApiLib::setMsgBoxHook([this](const ApiLib::MsgBoxCall &call) {
        m_shown.append(call);
        return m_answer;
    });
}

void TestSettingsFile::cleanup()
{
    // The windows go first, while the hook and the folder they may use are still there.
    stop();
    // The hook holds a pointer to this object and must not outlive the tests.
    ApiLib::setMsgBoxHook({});
    ApiLib::setProgramFilePath(QString());
    m_dir.reset();
}

void TestSettingsFile::start()
{
    // Without this, make_unique would build the new Form1 before the assignment destroyed the old
    // one, and two sets of windows would exist for a moment.
    stop();
    m_form = std::make_unique<Form1>();
    m_form->startUp();
}

void TestSettingsFile::stop()
{
    // Ends a run without the closing question. Tests that want a file call SaveSettings before
    // they start again.
    m_form.reset();
}

// A missing file is the normal first start, not an error: no message, default places, and a save
// that writes the defaults of the controls.
void TestSettingsFile::noFileStartsSilentlyAndTheFirstExitCreatesIt()
{
    start();
    QVERIFY(m_shown.isEmpty());
    frmCtl &ctl = *m_form->controlPanel();
    const QRect screen = ctl.screen()->geometry();
    // By default the panel sits in the bottom right corner of the whole screen; its frame is
    // counted, so the title bar and borders stay inside.
    QCOMPARE(ctl.pos(), QPoint(screen.width() - ctl.frameGeometry().width(),
                               screen.height() - ctl.frameGeometry().height()));
    QCOMPARE(m_form->pos(), QPoint(0, 0));

    SaveSettings(*m_form);
    QVERIFY(m_shown.isEmpty());
    const QByteArray bytes = readAll(settingsPath());
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd"));
    // The date is the only text that is not empty by default. Its ten characters take one byte
    // each, which makes 284 + 10 = 294 bytes.
    QCOMPARE(bytes.size(), EmptySettingsFileSize + today.size());

    const DecodeResult r = decodeSettings(bytes);
    QCOMPARE(r.error.Number, 0);
    const SettingsFile &f = r.file;
    // These defaults come from the windows and differ from the zeros and empty texts of a fresh
    // record, so they show that the save collected the state of the controls.
    QCOMPARE(f.Panel.SeiriNumAuto, qint16(1));
    QCOMPARE(f.Panel.SeiriNumColor[0], 0xFFFFFFu);
    QCOMPARE(f.Panel.SeiriNumColor[1], 0xC0FFC0u);
    QCOMPARE(f.Panel.PanelAssign[0], OptionOn);
    QCOMPARE(f.Panel.PanelSource[1][0], OptionOn);
    QCOMPARE(f.Panel.PanelSource[1][1], OptionOff);
    QCOMPARE(f.DegitColor.DigitForeColor, 0x72D2F8u);
    QCOMPARE(f.Chimei.ChimeiFontMode, qint16(-1));
    QCOMPARE(f.Chimei.TsugiwaMode, qint16(-1));
    QCOMPARE(f.Chimei.TsugiwaFontMode, qint16(-1));
    QCOMPARE(f.Sound.StepSoundSync[0], OptionOff);
    QCOMPARE(f.Sound.StepSoundSync[1], OptionOn);
    QCOMPARE(f.Sound.PreAnnounceSync[0], OptionOn);
    QCOMPARE(f.Seiriken.SeiriDateMode[0], OptionOn);
    QCOMPARE(f.Seiriken.SeiriFixedDate, today);
    QCOMPARE(f.Ctrl.ScrollSpeed, 1);
    QCOMPARE(f.Ctrl.ScrollInterval, 0);
    // Places are kept in twips in the file and in pixels on the screen; the conversion belongs to
    // both loading and saving.
    QCOMPARE(f.Ctrl.ControlPanelLeft, ApiLib::pxToTwips(ctl.x()));
    QCOMPARE(f.Ctrl.ControlPanelTop, ApiLib::pxToTwips(ctl.y()));
    QCOMPARE(f.Form.DisplayLeft, 0);
    QCOMPARE(f.Form.DisplayTop, 0);
    // Same position as in the codec test: two bytes of count before 36 bytes of digit formats.
    QCOMPARE(bytes.mid(bytes.size() - 38, 2), hex("0600"));
}

void TestSettingsFile::roundTripKeepsEveryByte()
{
    // The fixture's own place for the display window would be corrected at start and saved in its
    // new form, and the bytes could then not be equal at the end.
    writeAll(settingsPath(), fullFileOnScreen());
    start();
    QCOMPARE(m_shown.size(), 0);

    // What the file says is what the windows show.
    Form1 &f = *m_form;
    frmOption &o = *f.options();
    frmCtl &ctl = *f.controlPanel();
    QCOMPARE(o.settings().FareDataDir(), QStringLiteral("/home/運賃"));
    QCOMPARE(o.settings().PanelFile(1), QStringLiteral("C:\\パネル\\ON1.gif"));
    QCOMPARE(o.settings().InfoColumnIndex(), 149);
    QCOMPARE(o.settings().InfoColumnCell(), 5);
    // The digit controls count from 1 and the records from 0: Degit 1 has the values of
    // DegitFormat[0], Degit 6 those of DegitFormat[5].
    QCOMPARE(control<M_Degit>(f, "Degit", 1)->Shift(), qint16(1));
    QCOMPARE(control<M_Degit>(f, "Degit", 6)->ZeroMode(), qint16(3));
    QCOMPARE(control<M_Degit>(f, "Degit", 3)->DegitForeColor(), 0x070809u);
    QCOMPARE(control<M_Degit>(f, "TimeDegit", 1)->BackColor(), 0x010203u);
    QCOMPARE(control<ChimeiCtl_DX>(f, "ChimeiCtl")->BackColor(), 0x0a0b0cu);
    QCOMPARE(control<ChimeiCtl_DX>(f, "ChimeiCtl")->FontMode(), qint16(2));
    QCOMPARE(control<ChimeiCtl_DX>(f, "ChimeiCtl")->Speed(), qint16(500));
    QCOMPARE(control<ChimeiCtl_DX>(f, "ChimeiCtl")->ScrollStartWait(), 1200);
    for (int i = 1; i <= 6; ++i)
        QVERIFY(control<QLabel>(f, "lblSeiriNum", i)->isHidden());
    // 1500 / 15 = 100 and -300 / 15 = -20. A panel slightly above the screen edge is left where it
    // is.
    QCOMPARE(ctl.pos(), QPoint(100, -20));
    QCOMPARE(f.pos(), QPoint(-3, 200));
    QCOMPARE(ctl.HScroll1[0]->value(), 500);
    QCOMPARE(ctl.Label1[1]->text(), QStringLiteral("1200"));
    QVERIFY(ctl.Check2->isChecked());
    QVERIFY(ctl.Check4->isChecked());
    QCOMPARE(ctl.Check4->text(), QStringLiteral("<<"));
    QCOMPARE(ctl.nEntryPanel, qint16(1));
    // The list frame comes forward with its digit lists made and shown.
    const auto lists = ctl.Label5->parentWidget()->findChildren<QListWidget *>();
    QCOMPARE(lists.size(), 8);
    // isVisibleTo asks whether the list would be seen if the panel were, so the answer does not
    // depend on the panel being on screen.
    QVERIFY(lists.front()->isVisibleTo(&ctl));
    // The last of the 17 custom colours; the fixture stores i + 1 at index i.
    QCOMPARE(f.settings().custColors()[16], 17u);

    SaveSettings(f);
    QVERIFY(m_shown.isEmpty());
    // Any setting that a window drops, rounds or changes on its way from the file to the controls
    // and back shows up here as a different byte.
    QCOMPARE(readAll(settingsPath()), fullFileOnScreen());
}

void TestSettingsFile::changesSurviveTheNextStart()
{
    start();
    // The texts and the list are changed in the dialog's controls and no OK is pressed; the save
    // has to take them all the same.
    control<QLineEdit>(*m_form->options(), "Text2", 0)->setText(QStringLiteral("/データ/運賃"));
    control<QComboBox>(*m_form->options(), "Combo2")->setCurrentIndex(5);
    m_form->controlPanel()->HScroll1[1]->setValue(250);
    m_form->move(30, 40);
    SaveSettings(*m_form);

    // Builds new windows, so the values checked from here on can only come from the file.
    start();
    QVERIFY(m_shown.isEmpty());
    QCOMPARE(m_form->settings().FareDataDir(), QStringLiteral("/データ/運賃"));
    QCOMPARE(m_form->settings().SeiriNumStyle(), 5);
    QCOMPARE(control<QLabel>(*m_form, "lblSeiriNum", 1)->text(), QStringLiteral("無 券"));
    QCOMPARE(m_form->controlPanel()->HScroll1[1]->value(), 250);
    QCOMPARE(m_form->pos(), QPoint(30, 40));
}

// Two kinds of damage. Bytes that cannot be decoded give error 62 and nothing is applied; bytes
// that decode well but hold a value a control does not accept give error 380 at that control, and
// what was applied before it stays.
void TestSettingsFile::damagedFileStopsWhereItFails_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    // How far the load got: 0 nothing, 1 digits and strip, 2 the whole dialog and the
    // panel's position, 3 the preview toggle, 4 the display window's position.
    QTest::addColumn<int>("reached");

    const QString pastEnd = message(62, u"ファイルにこれ以上データがありません。");
    const QString refused = message(380, u"プロパティの値が不正です。");
    // A file that exists but is empty is reported, unlike a missing one.
    QTest::newRow("empty") << QByteArray() << pastEnd << 0;
    QTest::newRow("short") << fullFile().left(200) << pastEnd << 0;
    QTest::newRow("text length past the end") << hex("ffff 2f2f") << pastEnd << 0;
    QTest::newRow("cell beyond its list")
        << fullFileWith([](SettingsFile &f) { f.DegitColor.InfoSeiriNumCell = 6; }) << refused << 1;
    QTest::newRow("check value 3")
        << fullFileWith([](SettingsFile &f) { f.Panel.SeiriNumZeroPad = 3; }) << refused << 1;
    // 2001 is the first value above the slider's range, and -1 in the next row the first one below
    // it, so the limits themselves are what is tested.
    QTest::newRow("speed slider beyond 2000")
        << fullFileWith([](SettingsFile &f) { f.Ctrl.ScrollSpeed = 2001; }) << refused << 2;
    QTest::newRow("interval slider below 0")
        << fullFileWith([](SettingsFile &f) { f.Ctrl.ScrollInterval = -1; }) << refused << 2;
    QTest::newRow("night fare value 3")
        << fullFileWith([](SettingsFile &f) { f.Ctrl.NightFare = 3; }) << refused << 3;
}

void TestSettingsFile::damagedFileStopsWhereItFails()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QFETCH(int, reached);
    writeAll(settingsPath(), bytes);
    start();

    // Exactly one message: the load stops at the first failure and does not go on to report
    // others.
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].prompt, shown);
    QCOMPARE(m_shown[0].style, int(ApiLib::vbOKOnly));
    QCOMPARE(m_shown[0].title, ApiLib::AppTitle());

    Form1 &f = *m_form;
    frmCtl &ctl = *f.controlPanel();
    // Both sides are truth values, so each line also proves that a later stage was not reached. A
    // plain check of the value could show only that a stage had run.
    QCOMPARE(control<M_Degit>(f, "Degit", 2)->DegitForeColor() == 0x070809u, reached >= 1);
    QCOMPARE(control<ChimeiCtl_DX>(f, "ChimeiCtl")->BackColor() == 0x0a0b0cu, reached >= 1);
    QCOMPARE(f.settings().FareDataDir() == QStringLiteral("/home/運賃"), reached >= 1);
    // The folder is taken before the refused dialog values and this sound after them. A load that
    // stops at stage 1 therefore leaves the dialog partly filled.
    QCOMPARE(f.settings().PreAnnounceSound3() == QStringLiteral("p3.wav"), reached >= 2);
    // The panel moves first, before its values are refused.
    QCOMPARE(ctl.pos() == QPoint(100, -20), reached >= 2);
    QCOMPARE(ctl.Check4->isChecked(), reached >= 3);
    // No row gets as far as 4, so the display window must not stand at the stored 30000 / 15 =
    // 2000 in any of them.
    QCOMPARE(f.pos() == QPoint(-3, 2000), reached >= 4);
    // SetProp did not run: the ticket numbers are still shown.
    QVERIFY(!control<QLabel>(f, "lblSeiriNum", 1)->isHidden());

    // The next run writes a whole file, and the start after it is clean.
    SaveSettings(f);
    // The message of the first start is still recorded and would spoil the check after the second.
    m_shown.clear();
    start();
    QVERIFY(m_shown.isEmpty());
}

void TestSettingsFile::panelStateIsInTheModel_data()
{
    // A change of a control of the panel's saved state, and the record as the model holds
    // it at once, before any save.
    using Change = std::function<void(frmCtl &)>;
    using Expect = std::function<bool(const CtrlData &)>;
    // The column types must be the same std::function types that the test fetches, since QFETCH
    // compares them; the aliases in both functions have to change together.
    QTest::addColumn<Change>("change");
    QTest::addColumn<Expect>("held");
    QTest::newRow("speed slider") << Change([](frmCtl &c) { c.HScroll1[0]->setValue(700); })
                                  << Expect([](const CtrlData &d) { return d.ScrollSpeed == 700; });
    QTest::newRow("interval slider")
        << Change([](frmCtl &c) { c.HScroll1[1]->setValue(2500); })
        << Expect([](const CtrlData &d) { return d.ScrollInterval == 2500; });
    // The click turns the box on because it is off when there is no settings file, which the test
    // checks before each change.
    QTest::newRow("night fare") << Change([](frmCtl &c) { c.Check2->click(); })
                                << Expect([](const CtrlData &d) { return d.NightFare == 1; });
    QTest::newRow("preview toggle")
        << Change([](frmCtl &c) { c.Check4->click(); })
        << Expect([](const CtrlData &d) { return d.SeiriPreviewOpen == 1; });
}

void TestSettingsFile::panelStateIsInTheModel()
{
    using Change = std::function<void(frmCtl &)>;
    using Expect = std::function<bool(const CtrlData &)>;
    QFETCH(Change, change);
    QFETCH(Expect, held);
    start();
    // The record must not hold the value yet. Otherwise a row whose new value equals the default
    // would pass although the change never reached the model.
    QVERIFY(!held(m_form->settings().file().Ctrl));
    change(*m_form->controlPanel());
    QVERIFY(held(m_form->settings().file().Ctrl));
    // What the exit writes is what the model held.
    SaveSettings(*m_form);
    // Reads the file again from disk, so this compares what was written and not the model with
    // itself.
    QVERIFY(held(ReadSettingsFile().file.Ctrl));
}

void TestSettingsFile::failedWriteKeepsThePreviousFile()
{
    writeAll(settingsPath(), fullFile());
    start();
    // The 400 characters alone take the new file above the limit set below, so the write has to
    // fail part way.
    control<QLineEdit>(*m_form->options(), "Text2", 0)->setText(QString(400, QLatin1Char('x')));

    // The file system refuses a file larger than 300 bytes while saving.
    rlimit old{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
    // By default this signal ends the process when a write goes beyond the limit. Ignored, it
    // leaves the write to fail with an error that the program can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be put
    // back without special rights.
    small.rlim_cur = 300;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
    SaveSettings(*m_form);
    // The limit holds for the whole process. It is lifted before the first check, because a
    // failing check leaves the function at once and later tests would inherit it.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(m_shown.size(), 1);
    // Only the number and the frame of the message are compared; the rest of the text is left
    // open.
    QVERIFY(m_shown[0].prompt.startsWith(QStringLiteral("エラー Code:57\r\n内容:")));
    QCOMPARE(readAll(settingsPath()), fullFile());
    // The old file is whole and nothing else is left in the folder, so a partly written temporary
    // file was removed after the failure.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files),
             QStringList{QStringLiteral("mirasel.in4")});
}

void TestSettingsFile::staleTemporaryFilesGoAtTheNextSave()
{
    // What a save killed between its link and its rename leaves, next to names that only
    // look alike and must stay.
    start();
    const QDir dir(m_dir->path());
    // Only the first two names are the settings name, a dot and exactly six letters or digits. The
    // others have three or seven characters after the dot or another name before it.
    for (const char *name : {"mirasel.in4.AbC123", "mirasel.in4.k9Z0aB", "mirasel.in4.bak",
                             "mirasel.in4.AbC1234", "other.in4.AbC123", "mirasel.in4x.AbC123"})
        writeAll(dir.filePath(QString::fromLatin1(name)), "partial");
    // The name fits the pattern, but it is a folder, and folders must stay.
    QVERIFY(dir.mkdir(QStringLiteral("mirasel.in4.XyZ789")));
    SaveSettings(*m_form);
    QVERIFY(m_shown.isEmpty());
    // The order is by name with capitals before small letters, hence XyZ789 before bak, and
    // folders are not sorted apart from files.
    QCOMPARE(
        dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name),
        (QStringList{QStringLiteral("mirasel.in4"), QStringLiteral("mirasel.in4.AbC1234"),
                     QStringLiteral("mirasel.in4.XyZ789"), QStringLiteral("mirasel.in4.bak"),
                     QStringLiteral("mirasel.in4x.AbC123"), QStringLiteral("other.in4.AbC123")}));
}

void TestSettingsFile::placesOffTheScreenComeBack_data()
{
    // Stored places in pixels: the panel's frame and the display window.
    QTest::addColumn<QPoint>("panel");
    QTest::addColumn<QPoint>("display");
    QTest::addColumn<bool>("panelMoves");
    QTest::addColumn<bool>("displayMoves");
    QTest::newRow("both far off") << QPoint(5000, 5000) << QPoint(-3000, -3000) << true << true;
    // This row counts on a test screen that does not reach as far right as these places.
    QTest::newRow("a screen that was to the right")
        << QPoint(1500, 100) << QPoint(1200, 0) << true << true;
    // Partly off, but most of it shown: kept as stored.
    QTest::newRow("mostly shown") << QPoint(100, -20) << QPoint(-100, 0) << false << false;
}

void TestSettingsFile::placesOffTheScreenComeBack()
{
    QFETCH(QPoint, panel);
    QFETCH(QPoint, display);
    QFETCH(bool, panelMoves);
    QFETCH(bool, displayMoves);
    writeAll(settingsPath(), fullFileWith([&](SettingsFile &f) {
                 f.Ctrl.SeiriPreviewOpen = 0;
                 // 5000 pixels become 75000 twips, more than 16 bits can hold; the places are
                 // stored as wider numbers.
                 f.Ctrl.ControlPanelLeft = ApiLib::pxToTwips(panel.x());
                 f.Ctrl.ControlPanelTop = ApiLib::pxToTwips(panel.y());
                 f.Form.DisplayLeft = ApiLib::pxToTwips(display.x());
                 f.Form.DisplayTop = ApiLib::pxToTwips(display.y());
             }));
    start();
    QVERIFY(m_shown.isEmpty());
    frmCtl &ctl = *m_form->controlPanel();
    // The area without task bars and the like: a window that is brought back has to be fully
    // inside it, frame included.
    const QRect screen = ctl.screen()->availableGeometry();
    // A window is moved only when its row says so; in the last row both must stand exactly where
    // the file put them.
    QCOMPARE(ctl.pos() != panel, panelMoves);
    QCOMPARE(m_form->pos() != display, displayMoves);
    if (panelMoves)
        QVERIFY(screen.contains(ctl.frameGeometry()));
    if (displayMoves)
        QVERIFY(screen.contains(m_form->frameGeometry()));

    // Where they are now is what the next start finds.
    SaveSettings(*m_form);
    // The corrected place replaces the stored one, so a place off the screen does not have to be
    // corrected at each start.
    const SettingsFile saved = decodeSettings(readAll(settingsPath())).file;
    QCOMPARE(saved.Ctrl.ControlPanelLeft, ApiLib::pxToTwips(ctl.x()));
    QCOMPARE(saved.Form.DisplayTop, ApiLib::pxToTwips(m_form->y()));
}

void TestSettingsFile::unwritableFolderSavesInTheUserFolder_data()
{
    // The program path to switch to and what to put in its way: a trailing slash asks for a
    // folder, any other text for a plain file, and an empty one for nothing.
    QTest::addColumn<QString>("programFile");
    QTest::addColumn<QString>("blocker");
    // Tests run as any user, root too: what blocks writing is the file system's shape.
    QTest::newRow("folder below a plain file") << "plain/mirasel"
                                               << "plain";
    QTest::newRow("folder gone") << "gone/mirasel"
                                 << "";
    QTest::newRow("settings name taken by a folder") << "taken/mirasel"
                                                     << "taken/mirasel.in4/";
}

void TestSettingsFile::unwritableFolderSavesInTheUserFolder()
{
    QFETCH(QString, programFile);
    QFETCH(QString, blocker);
    start();
    control<QLineEdit>(*m_form->options(), "Text2", 0)->setText(QStringLiteral("/データ/運賃"));
    m_form->controlPanel()->HScroll1[1]->setValue(250);
    // What a writable folder gets.
    SaveSettings(*m_form);
    // Serves as the reference: the same windows are saved a second time below, so any difference
    // in the bytes would come from the other folder.
    const QByteArray beside = readAll(settingsPath());
    QVERIFY(!beside.isEmpty());
    // As long as the program's own folder can be written, the user's folder must stay untouched.
    QVERIFY(!QFile::exists(userSettingsPath()));
    QVERIFY(QFile::remove(settingsPath()));

    if (blocker.endsWith(u'/'))
        QVERIFY(QDir().mkpath(m_dir->filePath(blocker)));
    else if (!blocker.isEmpty())
        writeAll(m_dir->filePath(blocker), "x");
    if (blocker.startsWith(QLatin1String("taken")))
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("taken"))));
    // The path changes while the windows are running, so the save has to work out its folder anew
    // and cannot rely on where the first one went.
    ApiLib::setProgramFilePath(m_dir->filePath(programFile));
    SaveSettings(*m_form);
    // Falling back to the user's folder is not an error and is not reported.
    QVERIFY(m_shown.isEmpty());
    // Same name, same bytes, in the user's folder.
    QCOMPARE(readAll(userSettingsPath()), beside);

    // The next start reads it back.
    start();
    QVERIFY(m_shown.isEmpty());
    // Loading has to look in the same folder the save fell back to; otherwise the changes would be
    // stored but lost at the next start.
    QCOMPARE(m_form->settings().FareDataDir(), QStringLiteral("/データ/運賃"));
    QCOMPARE(m_form->controlPanel()->HScroll1[1]->value(), 250);
}

void TestSettingsFile::userFileIsPreferredAndKeptUpToDate()
{
    // Both files exist: the one in the user's folder wins, and saving goes there.
    writeAll(settingsPath(), fullFileOnScreen());
    // Nothing else has made the configuration folder in this test, and writeAll does not create
    // folders.
    QVERIFY(QDir().mkpath(QFileInfo(userSettingsPath()).absolutePath()));
    // The two files differ only in this folder text, which tells which of them was read.
    writeAll(userSettingsPath(), fullFileOnScreen([](SettingsFile &f) {
                 f.Folder.FareDataDir = QStringLiteral("/ユーザー");
             }));
    start();
    QVERIFY(m_shown.isEmpty());
    QCOMPARE(m_form->settings().FareDataDir(), QStringLiteral("/ユーザー"));

    control<QLineEdit>(*m_form->options(), "Text2", 0)->setText(QStringLiteral("/変更"));
    SaveSettings(*m_form);
    QVERIFY(m_shown.isEmpty());
    // The file beside the program must keep its old bytes: the save goes to one file and does not
    // update both.
    QCOMPARE(readAll(settingsPath()), fullFileOnScreen());
    QCOMPARE(readAll(userSettingsPath()), fullFileOnScreen([](SettingsFile &f) {
                 f.Folder.FareDataDir = QStringLiteral("/変更");
             }));
}

void TestSettingsFile::noFolderWritableShowsTheErrorAndQuits()
{
    // The program's folder and the user's configuration folder both lie below a plain
    // file: nothing can be written anywhere.
    writeAll(m_dir->filePath(QStringLiteral("plain")), "x");
    ApiLib::setProgramFilePath(m_dir->filePath(QStringLiteral("plain/mirasel")));
    // Replaces the value from init() for this test only; the next init() sets it again.
    qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("plain/config")).toLocal8Bit());
    start();
    // Folders that cannot be written matter only when saving. With no file in either place, the
    // start is an ordinary first start.
    QVERIFY(m_shown.isEmpty());

    m_answer = ApiLib::vbYes;
    frmCtl &ctl = *m_form->controlPanel();
    ctl.show();
    // The close succeeds although nothing could be saved. Refusing it would leave the user with a
    // program that cannot be ended.
    QVERIFY(ctl.close());
    // The first message is the question whether to quit, the second the error of the save that
    // followed the Yes.
    QCOMPARE(m_shown.size(), 2);
    QCOMPARE(m_shown[1].prompt, message(75, u"パス名が無効です。"));
    QVERIFY(!ctl.isVisible());
    letTheQuitRequestRunOut();
}

void TestSettingsFile::closingAsksFirst()
{
    start();
    frmCtl &ctl = *m_form->controlPanel();
    // Gives the strip something to show, so that the check for a blank strip at the end means
    // something.
    control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->SetChimei(QStringLiteral("市役所前"));

    m_answer = ApiLib::vbNo;
    // close() returns false when the window rejects its close event, which is how a No keeps the
    // panel open.
    QVERIFY(!ctl.close());
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].prompt, QStringLiteral("ミラセルを終了しますか？"));
    QCOMPARE(m_shown[0].title, QStringLiteral("ミラセルの終了確認"));
    // The styles are added as flags: 4 for the two buttons and 32 for the question mark, 36 in
    // all.
    QCOMPARE(m_shown[0].style, int(ApiLib::vbYesNo + ApiLib::vbQuestion));
    QVERIFY(ctl.isVisible());
    // After a No nothing may be written; the save belongs to the Yes alone.
    QVERIFY(!QFile::exists(settingsPath()));

    m_answer = ApiLib::vbYes;
    // Changed after the refused attempt, so finding it in the file proves that the save took place
    // at the second one.
    control<QLineEdit>(*m_form->options(), "Text2", 1)->setText(QStringLiteral("/放送"));
    QVERIFY(ctl.close());
    letTheQuitRequestRunOut();
    QVERIFY(!ctl.isVisible());
    QCOMPARE(decodeSettings(readAll(settingsPath())).file.Folder.TapeDataDir,
             QStringLiteral("/放送"));
    // The strip was blanked before the end.
    QVERIFY(!control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->isScrolling());
    // Two points far apart have the same colour when the strip shows only its background. This is
    // a sample, not a check of each pixel.
    QCOMPARE(control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->stripImage().pixel(10, 10),
             control<ChimeiCtl_DX>(*m_form, "ChimeiCtl")->stripImage().pixel(300, 30));
}

// The number selects the branch in closeIt, since the three ways are different calls and not
// different data.
void TestSettingsFile::everyWayOfClosingAsks_data()
{
    QTest::addColumn<int>("way");
    QTest::newRow("close box") << 0;
    QTest::newRow("Escape key") << 1;
    QTest::newRow("dialog dismissal") << 2;
}

void TestSettingsFile::everyWayOfClosingAsks()
{
    QFETCH(int, way);
    start();
    frmCtl &ctl = *m_form->controlPanel();
    ctl.show();
    // The window has to be on screen before a key press is sent to it.
    QVERIFY(QTest::qWaitForWindowExposed(&ctl));
    const auto closeIt = [&] {
        if (way == 0)
            ctl.close();
        else if (way == 1)
            QTest::keyClick(&ctl, Qt::Key_Escape);
        else
            ctl.reject();
    };

    m_answer = ApiLib::vbNo;
    closeIt();
    // One question for each attempt. A path that passes through both the dismissal and the close
    // handling must not ask twice.
    QCOMPARE(m_shown.size(), 1);
    QCOMPARE(m_shown[0].prompt, QStringLiteral("ミラセルを終了しますか？"));
    QVERIFY(ctl.isVisible());
    QVERIFY(!QFile::exists(settingsPath()));

    m_answer = ApiLib::vbYes;
    control<QLineEdit>(*m_form->options(), "Text2", 1)->setText(QStringLiteral("/放送"));
    closeIt();
    letTheQuitRequestRunOut();
    QCOMPARE(m_shown.size(), 2);
    QVERIFY(!ctl.isVisible());
    QCOMPARE(decodeSettings(readAll(settingsPath())).file.Folder.TapeDataDir,
             QStringLiteral("/放送"));
}

void TestSettingsFile::settingsButtonShowsTheDialogModally()
{
    start();
    Form1 &f = *m_form;
    frmCtl &ctl = *f.controlPanel();
    frmOption &o = *f.options();
    bool checked = false;
    // Queued before the click, because the click returns only after the dialog is closed. The
    // timer fires inside the dialog's own loop and is what closes it.
    QTimer::singleShot(0, &o, [&] {
        QTRY_VERIFY(o.isVisible());
        // Kept in a variable and checked after the click. If the timer never ran or gave up
        // waiting, it is still false and the test fails.
        checked = !f.isEnabled() && !ctl.isEnabled() && o.isModal();
        control<ColorButton>(o, "Command8", 2)->setBackColor(0x0000FF);
        // The dialog's own Command4, its OK button. The panel has a button of the same name, which
        // opened the dialog.
        control<QPushButton>(o, "Command4")->click();
    });
    ctl.Command4->click();
    QVERIFY(checked);
    QVERIFY(!o.isVisible());
    // Qt's modality blocks input without changing isEnabled(), so the windows were disabled
    // explicitly and have to be enabled again once the dialog is gone.
    QVERIFY(f.isEnabled() && ctl.isEnabled());
    // OK applied the display settings.
    QCOMPARE(control<M_Degit>(f, "Degit", 4)->DegitForeColor(), 0x0000FFu);
}

// Creates the QApplication that the windows need; the codec tests do without one.
QTEST_MAIN(TestSettingsFile)
#include "tst_settings_file.moc"
