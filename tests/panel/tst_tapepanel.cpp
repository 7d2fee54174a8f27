#include "Controls.h"
#include "Hy3Fixture.h"
#include "SoundFixtures.h"
#include "SpeechFixtures.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "settings/OptionButton.h"
#include "settings/Settings.h"
#include "settings/frmOption.h"
#include "sound/SoundOutput.h"
#include "sound/SpeechEngine.h"
#include "sound/SpeechWave.h"
#include "sound/frmVoiceAdjust.h"
#include "sound/mdlM_Tape.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <mutex>
#include <vector>

using namespace Hy3Fixture;
using namespace SoundFixtures;
using namespace SpeechFixtures;
using namespace Qt::StringLiterals;

namespace {

// The frame's full titles with and without a working engine. They are compared whole, while a
// route whose tape file cannot be used shows one of the shorter captions spelled out in the tests.
const QString Usable = QStringLiteral("音合使用可");
const QString Unusable = QStringLiteral("音合使用不可");

// Makes one tape entry as the bytes of a Shift-JIS file. Only the text needs converting, since the
// digits, commas and line end are plain ASCII: text, step 1 and sound 2 give the text's bytes
// followed by ",1,2" and CR LF.
QByteArray tapeLine(const QString &text, int step, int snd)
{
    return ApiLib::toSjis(text) + ',' + QByteArray::number(step) + ',' + QByteArray::number(snd) +
           "\r\n";
}

// What the announcement module logged.
QStringList tapeLog;
// Takes what qInstallMessageHandler returns, so it is filled just after the catcher goes in. A
// message arriving between the two finds it null the first time, which is why the catcher checks
// it.
QtMessageHandler previousHandler = nullptr;

// Keeps the announcement module's messages for the checks and hands the rest on, so that Qt's and
// QtTest's own output still appears while the catcher is installed.
void catchTapeLog(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    // The category pointer may be null, so it is tested before a view is made of it.
    if (context.category && QByteArrayView(context.category) == "mirasel.tape") {
        tapeLog << msg;
        return;
    }
    if (previousHandler)
        previousHandler(type, context, msg);
}

// Five stops; the fares of row e start at 10 * e + 1.
QByteArray fiveStops()
{
    // Routes 5, 6 and 7 all get this same fare data, so a difference in behaviour between them
    // comes from their tape files and not from the fares.
    return numberedStops(5, QStringLiteral("停留所%1"), 10);
}

} // namespace

// QtTest runs initTestCase once, then init and cleanup around each data row, not merely around
// each function. A check that fails returns from the test function at once, so anything that must
// be undone belongs in cleanup or in a scope guard.
class TestTapePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void frameFollowsEngineAndFile_data();
    void frameFollowsEngineAndFile();
    void fileTroubleIsExplained_data();
    void fileTroubleIsExplained();
    void everyFaultIsTold();
    void unusableVoiceFolder();
    void readingsChangeTheSpeech_data();
    void readingsChangeTheSpeech();
    void tapeButtonsStepFareData_data();
    void tapeButtonsStepFareData();
    void preAnnounceSounds_data();
    void preAnnounceSounds();
    void chimeThenVoice_data();
    void chimeThenVoice();
    void stepChimeOrder_data();
    void stepChimeOrder();
    void chimesAreLevelledToTheVoice_data();
    void chimesAreLevelledToTheVoice();
    void stopButtonCutsOffSpeech();
    void adjustDialogKeepsTheChoice_data();
    void adjustDialogKeepsTheChoice();
    void adjustOkUnchangedKeepsTheCache_data();
    void adjustOkUnchangedKeepsTheCache();
    void quitReleasesTheEngineBeforeSaving();
    void sampleRideSpeaks();

private:
    // Must come before resetRoute and before any use of m_ctl or m_opt, which are null until it
    // has run. A count of voices above 1 adds one further voice, however large it is.
    void start(bool withEngine, int voices = 1);
    void resetRoute(int route, int section);
    QString fixture(const QString &name, const QByteArray &bytes);
    QString voiceFile() const;

    // Stands for the program's folder and holds the fare, tape and config folders, the sound files
    // and voice.ini. It lives as long as the test object, so a file left in it is seen by the
    // tests that follow.
    QTemporaryDir m_dir;
    QTemporaryDir m_engineDir;
    // Owns the whole window tree. The two pointers below are borrowed from it and are dangling
    // once it is reset.
    std::unique_ptr<Form1> m_form;
    frmCtl *m_ctl = nullptr;
    frmOption *m_opt = nullptr;
    // Read by the message box hook each time a box would open. It is vbOK except while the quit
    // test needs a Yes.
    int m_answer = ApiLib::vbOK;
};

void TestTapePanel::initTestCase()
{
    // A driver named in the environment wins; otherwise the dummy one lets the sound tests run on
    // a machine without a sound card. SDL reads the variable when its audio starts, so it is set
    // before anything can open the output.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    QVERIFY(m_dir.isValid() && m_engineDir.isValid());
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
    // Without the hook a message box would wait for a click that never comes. It captures the test
    // object rather than a value, so a test changes the answer just by assigning m_answer.
    ApiLib::setMsgBoxHook([this](const ApiLib::MsgBoxCall &) { return m_answer; });
    // The lamp test's three seconds are not waited for.
    ApiLib::setSleepHook([](int) {});
    // Route 6 gets fares but no tape file, which is the case of a route without announcements.
    fixture(QStringLiteral("fare/5.hy3"), fiveStops());
    fixture(QStringLiteral("fare/6.hy3"), fiveStops());
    // Three entries with steps 1, 1, 0 and sounds 1, 2, 4. The button tests rely on the last one
    // not moving the fares, the sound tests on the three different flags, and many waits on the
    // count of three.
    fixture(QStringLiteral("tape/5tp.csv"), tapeLine(QStringLiteral("一番目"), 1, 1) +
                                                tapeLine(QStringLiteral("二番目"), 1, 2) +
                                                tapeLine(QStringLiteral("三番目"), 0, 4));
    mdlM_Tape::setVoiceSettingsPath(m_dir.filePath(QStringLiteral("voice.ini")));
    // The user's own readings are not this test's: none unless a test writes them.
    mdlM_Tape::setUserReadingsPath(m_dir.filePath(QStringLiteral("config/none.csv")));
}

// A voice file left by the previous row would change the parameters the engine starts with, and an
// old engine log would make a text look spoken when this row never asked for it.
void TestTapePanel::init()
{
    QFile::remove(voiceFile());
    QFile::remove(QDir(m_engineDir.path()).filePath(QStringLiteral("engine.log")));
}

// The borrowed pointers go first, then the form, then the engine, and last the setup function. It
// runs after a failed or skipped test too, and can be called a second time with nothing left to
// release.
void TestTapePanel::cleanup()
{
    m_ctl = nullptr;
    m_opt = nullptr;
    m_form.reset();
    mdlM_Tape::TapeRelease();
    mdlM_Tape::setEngineSetupSource({});
}

QString TestTapePanel::voiceFile() const
{
    return m_dir.filePath(QStringLiteral("voice.ini"));
}

// Writes a file under m_dir, making its folders and replacing earlier contents. It returns the
// full path, so a call can stand directly inside setText.
QString TestTapePanel::fixture(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir.filePath(name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
    return path;
}

// Brings the panel up with the engine chosen by the arguments. The setup function is installed
// before startUp because the engine's state is already shown in the frame's title when startUp
// returns. The fare and tape folders are entered in the options afterwards, which is early enough
// because they are read when a route is set.
void TestTapePanel::start(bool withEngine, int voices)
{
    const QString engineDir = m_engineDir.path();
    const QByteArray answer = wav(level(6000, 3000));
    // Captures by value, since the module keeps this function after start has returned, until
    // cleanup replaces it.
    mdlM_Tape::setEngineSetupSource([withEngine, engineDir, answer, voices] {
        JTalkSetup setup = makeEngine(QDir(engineDir), Engine::Answers, answer);
        // A second voice is only a name to the stand-in engine.
        if (voices > 1)
            setup.voices << QDir(engineDir).filePath(QStringLiteral("second.htsvoice"));
        // A missing engine is played by naming a program that is not in the folder; the dictionary
        // and voices stay as they were, so the program alone makes the difference.
        if (!withEngine)
            setup.program = QDir(engineDir).filePath(QStringLiteral("no_open_jtalk"));
        return setup;
    });
    m_form = std::make_unique<Form1>();
    m_form->startUp();
    m_ctl = m_form->controlPanel();
    m_opt = m_form->options();
    control<QLineEdit>(*m_opt, "Text2", 0)->setText(m_dir.filePath(QStringLiteral("fare")));
    control<QLineEdit>(*m_opt, "Text2", 1)->setText(m_dir.filePath(QStringLiteral("tape")));
}

// Sets a route as a user does, by the panel's keys. Route 12, section 1 clicks button 10, the
// digits 1 and 2, button 11, the digit 1, and then Command1[1], which applies it. The digit keys
// sit at the indexes 0 to 9, so a digit's value is its index.
void TestTapePanel::resetRoute(int route, int section)
{
    m_ctl->CommandButton1[10]->click();
    for (const QChar c : QString::number(route))
        m_ctl->CommandButton1[std::size_t(c.digitValue())]->click();
    m_ctl->CommandButton1[11]->click();
    for (const QChar c : QString::number(section))
        m_ctl->CommandButton1[std::size_t(c.digitValue())]->click();
    m_ctl->Command1[1]->click();
}

// The frame and its buttons have separate columns because they can differ: on route 6 the frame
// comes back after a display clear although the route has no announcements to play.
void TestTapePanel::frameFollowsEngineAndFile_data()
{
    QTest::addColumn<bool>("engine");
    QTest::addColumn<int>("route"); // 5 has announcements, 6 has none
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("enabledAfterReset");
    QTest::addColumn<bool>("buttonsAfterReset");
    QTest::addColumn<bool>("enabledAfterClear");
    // What the caption says once the route is set: why the tape cannot be used.
    QTest::addColumn<QString>("captionAfterReset");
    QTest::newRow("voice and announcements")
        << true << 5 << Usable << true << true << true << Usable;
    QTest::newRow("voice, no announcement file: display clear enables it again")
        << true << 6 << Usable << false << false << true << u"音合：台本なし"_s;
    QTest::newRow("no voice") << false << 5 << Unusable << false << false << false << Unusable;
}

void TestTapePanel::frameFollowsEngineAndFile()
{
    QFETCH(bool, engine);
    QFETCH(int, route);
    QFETCH(QString, caption);
    QFETCH(bool, enabledAfterReset);
    QFETCH(bool, buttonsAfterReset);
    QFETCH(bool, enabledAfterClear);
    QFETCH(QString, captionAfterReset);

    start(engine);
    QCOMPARE(m_ctl->grpM_Tape->title(), caption);
    QCOMPARE(m_ctl->grpM_Tape->isEnabled(), engine);
    QCOMPARE(mdlM_Tape::bVoiceUse(), engine);
    // Before a route is set there is nothing to step through, even with a working voice.
    QVERIFY(!m_ctl->cmdTapeNext->isEnabled());

    resetRoute(route, 1);
    QCOMPARE(m_ctl->grpM_Tape->isEnabled(), enabledAfterReset);
    // isEnabled is false for any child of a disabled frame, so it could not tell whether the
    // button itself was switched off. WA_ForceDisabled records the button's own state, independent
    // of the frame's.
    for (QPushButton *b :
         {m_ctl->cmdTapeBack, m_ctl->cmdTapeNext, m_ctl->cmdTapeStop, m_ctl->cmdTapeSet})
        QCOMPARE(b->testAttribute(Qt::WA_ForceDisabled), !buttonsAfterReset);

    // The first click clears the display and must darken the frame in each row; the second shows
    // it again. On route 6 this turns a frame that was disabled after the reset into an enabled
    // one.
    m_ctl->Check1->click();
    QVERIFY(!m_ctl->grpM_Tape->isEnabled());
    m_ctl->Check1->click();
    QCOMPARE(m_ctl->grpM_Tape->isEnabled(), enabledAfterClear);
    QCOMPARE(m_ctl->grpM_Tape->title(), captionAfterReset);
}

// Each row is a tape file that differs from a good one in a single point, with the start of the
// log line and a part of the tooltip it must give. An empty byte array means that no file is
// written at all.
void TestTapePanel::fileTroubleIsExplained_data()
{
    QTest::addColumn<QByteArray>("tape"); // route 7's file; none: no file
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QString>("log");     // the line logged, after the folder
    QTest::addColumn<QString>("toolTip"); // a part of the frame's tooltip
    QTest::newRow("a blank line in the middle")
        << tapeLine(u"一番目"_s, 1, 1) + "\r\n" + tapeLine(u"二番目"_s, 1, 1) << false
        << u"7tp.csv:2: empty line"_s << u"7tp.csv の 2 行目：空行があります"_s;
    // The step is written as a kanji numeral, which reads as a number to a person but is not a
    // whole number to the loader.
    QTest::newRow("a number that is not one")
        << tapeLine(u"一番目"_s, 1, 1) + ApiLib::toSjis(u"二番目,一,1\r\n"_s) << false
        << u"7tp.csv:2: not a whole number"_s << u"7tp.csv の 2 行目：送り・音の欄が整数"_s;
    QTest::newRow("no file") << QByteArray() << false << u"7tp.csv: cannot be read"_s
                             << u"音合使用不可：7tp.csv：読めません"_s;
    // Encoding is judged for the file as a whole: one UTF-8 line among Shift-JIS lines is refused
    // with its line number, while the last row, UTF-8 throughout, is accepted.
    QTest::newRow("a UTF-8 line among Shift-JIS lines")
        << tapeLine(u"一番目"_s, 1, 1) + u"二番目,1,1\r\n"_s.toUtf8() << false
        << u"7tp.csv:2: a line in UTF-8"_s << u"7tp.csv の 2 行目：シフトJISの行の中にUTF-8"_s;
    QTest::newRow("a byte order mark before Shift-JIS")
        << "\xEF\xBB\xBF" + tapeLine(u"一番目"_s, 1, 1) << false
        << u"7tp.csv:1: a UTF-8 byte order mark"_s << u"7tp.csv の 1 行目：UTF-8の印"_s;
    QTest::newRow("saved as UTF-8: read and spoken")
        << QByteArray("\xEF\xBB\xBF") + u"一番目,1,1\r\n二番目,0,0\r\n"_s.toUtf8() << true
        << QString() << QString();
}

// A file that cannot be used says why, once in the log and for as long as it lasts in the
// tape frame's tooltip; a UTF-8 file is simply used.
void TestTapePanel::fileTroubleIsExplained()
{
    QFETCH(QByteArray, tape);
    QFETCH(bool, usable);
    QFETCH(QString, log);
    QFETCH(QString, toolTip);
    // Route 7 belongs to the trouble tests, so the good files of routes 5 and 6 stay untouched for
    // the others.
    fixture(u"fare/7.hy3"_s, fiveStops());
    const QString file = m_dir.filePath(u"tape/7tp.csv"_s);
    QFile::remove(file);
    if (!tape.isEmpty())
        fixture(u"tape/7tp.csv"_s, tape);
    start(true);
    // Cleared after start, so that what is counted comes from setting the route and not from
    // starting up.
    tapeLog.clear();
    previousHandler = qInstallMessageHandler(catchTapeLog);
    resetRoute(7, 1);
    // Setting the same route again reads the same file again, and must not log its trouble a
    // second time.
    resetRoute(7, 1);
    // Put back before the first check. A failed check returns from here, and would otherwise leave
    // the catcher installed for the following tests.
    qInstallMessageHandler(previousHandler);
    QCOMPARE(m_ctl->grpM_Tape->isEnabled(), usable);
    if (usable) {
        QVERIFY(tapeLog.isEmpty());
        QCOMPARE(m_ctl->grpM_Tape->toolTip(), QString());
        // Accepting the file is not enough: the press shows that its text was decoded properly,
        // since the engine must receive the same characters.
        m_ctl->cmdTapeNext->click();
        QTRY_VERIFY_WITH_TIMEOUT(spokenTexts(QDir(m_engineDir.path())).contains(u"一番目"_s),
                                 10000);
    } else {
        // Said once, however often the route is set.
        QCOMPARE(tapeLog.size(), 1);
        // "7tp.csv" is 7 characters long, so cutting 7 from the path leaves the folder with its
        // closing slash. The expected text is then that folder followed by, for example,
        // "7tp.csv:2: empty line".
        QVERIFY2(tapeLog[0].startsWith(file.left(file.size() - 7) + log), qPrintable(tapeLog[0]));
        QVERIFY2(m_ctl->grpM_Tape->toolTip().contains(toolTip),
                 qPrintable(m_ctl->grpM_Tape->toolTip()));
    }
    // Route 5's good file: the tooltip goes again.
    resetRoute(5, 1);
    QVERIFY(m_ctl->grpM_Tape->isEnabled());
    QCOMPARE(m_ctl->grpM_Tape->toolTip(), QString());
    QFile::remove(file);
}

// Every fault of a file is in the log and the tooltip; a fault that is new, or comes back
// after a good load, is told again.
void TestTapePanel::everyFaultIsTold()
{
    fixture(u"fare/7.hy3"_s, fiveStops());
    const QString file = m_dir.filePath(u"tape/7tp.csv"_s);
    const auto tidy = qScopeGuard([&] { QFile::remove(file); });
    const QByteArray good = tapeLine(u"一番目"_s, 1, 1) + tapeLine(u"二番目"_s, 1, 1);
    const QByteArray twoFaults = good + "x,y,1\r\n" + good + "\r\n" + good;
    start(true);
    tapeLog.clear();
    previousHandler = qInstallMessageHandler(catchTapeLog);
    // Five loads give three log entries. The first is told, the second is the same and stays
    // silent, the short line is new and is told, the good file logs nothing but clears the memory,
    // and so the last is told again.
    for (const QByteArray &bytes :
         {twoFaults, twoFaults, good + "z,1\r\n" + good, good, twoFaults}) {
        fixture(u"tape/7tp.csv"_s, bytes);
        resetRoute(7, 1);
    }
    qInstallMessageHandler(previousHandler);
    QCOMPARE(tapeLog.size(), 3);
    // The faults of one load arrive as a single message with one line for each, in the order of
    // the file.
    QCOMPARE(tapeLog[0].split(u'\n'),
             (QStringList{file + u":3: not a whole number where the step or sound number stands"_s,
                          file + u":6: empty line (every line is one entry: text,step,sound)"_s}));
    QVERIFY2(tapeLog[1].startsWith(file + u":3: the line ends before"_s), qPrintable(tapeLog[1]));
    QCOMPARE(tapeLog[2], tapeLog[0]);
    // The tooltip is that of the last load, which has both faults again.
    const QString tip = m_ctl->grpM_Tape->toolTip();
    QVERIFY2(tip.contains(u"7tp.csv の 3 行目"_s) && tip.contains(u"7tp.csv の 6 行目"_s),
             qPrintable(tip));
    QCOMPARE(m_ctl->grpM_Tape->title(), u"音合：台本不良"_s);
    QVERIFY(!m_ctl->grpM_Tape->isEnabled());
}

// A voice folder that cannot be used (a link planted in its place) is passed over for the
// cache folder; with both unusable the frame goes dark and says why, and a remote press is
// refused rather than answered as done.
void TestTapePanel::unusableVoiceFolder()
{
    QTemporaryDir runtime, cache, victim;
    QVERIFY(runtime.isValid() && cache.isValid() && victim.isValid());
    // A runtime folder is meant to be its owner's alone, so the folder itself gives no reason for
    // refusal and the link inside it is what decides.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    // The environment belongs to the whole process. The guard restores it even when a check below
    // fails and returns.
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", oldRuntime);
        qputenv("XDG_CACHE_HOME", oldCache);
    });
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    QVERIFY(QFile::link(victim.path(), QDir(runtime.path()).filePath(u"mirasel-voice"_s)));

    start(true);
    QCOMPARE(m_ctl->grpM_Tape->title(), Usable);
    resetRoute(5, 1);
    QVERIFY(m_ctl->cmdTapeNext->isEnabled());
    m_ctl->cmdTapeNext->click();
    QTRY_VERIFY_WITH_TIMEOUT(spokenTexts(QDir(m_engineDir.path())).contains(u"一番目"_s), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!mdlM_Tape::engine()->cachedFile(u"一番目"_s).isEmpty(), 10000);
    // The path proves that the voice went to the cache folder, into a run folder below
    // mirasel-voice, and not through the link in the runtime folder.
    QVERIFY(mdlM_Tape::engine()
                ->cachedFile(u"一番目"_s)
                .startsWith(cache.path() + u"/mirasel-voice/run-"_s));
    // Called by hand between the two starts, so that the first form and engine are gone before
    // their cache folder is deleted. QtTest calls it once more at the end.
    cleanup();

    const QString cached = QDir(cache.path()).filePath(u"mirasel-voice"_s);
    // The first half made a real folder here, and a link cannot be created until that name is
    // free.
    QDir(cached).removeRecursively();
    QVERIFY(QFile::link(victim.path(), cached));
    QVERIFY(QFileInfo(QDir(cache.path()).filePath(u"mirasel-voice"_s)).isSymLink());
    start(true);
    QVERIFY(!mdlM_Tape::bVoiceUse());
    QVERIFY(!m_ctl->grpM_Tape->isEnabled());
    QCOMPARE(m_ctl->grpM_Tape->title(), u"音合：保存先なし"_s);
    QVERIFY2(m_ctl->grpM_Tape->toolTip().contains(u"フォルダが作れません"_s),
             qPrintable(m_ctl->grpM_Tape->toolTip()));
    resetRoute(5, 1);
    QVERIFY(!m_ctl->grpM_Tape->isEnabled());
    // The remote gets false, so the far end can tell a refused press from one that was carried
    // out.
    QVERIFY(!m_ctl->pressControl(RemoteBoard::Control::TapeNext));
    // Both links point here, so an empty folder shows that nothing was written through either of
    // them.
    QVERIFY(QDir(victim.path()).isEmpty());
}

void TestTapePanel::readingsChangeTheSpeech_data()
{
    QTest::addColumn<bool>("emptyTapeFolder");
    QTest::newRow("tape folder named") << false;
    // An empty TapeDataDir reads the tapes from the working folder, and its readings too.
    QTest::newRow("tape folder empty, the working folder") << true;
}

// The route folder's readings.csv and the user's own change what the engine is given, the
// folder's winning, for the route's texts and the adjust dialog's sample alike; the fare
// data's names stay as they are.
void TestTapePanel::readingsChangeTheSpeech()
{
    QFETCH(bool, emptyTapeFolder);
    const QString userFile = m_dir.filePath(u"config/readings.csv"_s);
    // The current folder is shared by the whole process, so it is remembered and put back by the
    // guard along with the readings files and their path.
    const QString workingFolder = QDir::currentPath();
    const auto tidy = qScopeGuard([&] {
        QDir::setCurrent(workingFolder);
        QFile::remove(userFile);
        QFile::remove(m_dir.filePath(u"tape/readings.csv"_s));
        mdlM_Tape::setUserReadingsPath(m_dir.filePath(u"config/none.csv"_s));
    });
    mdlM_Tape::setUserReadingsPath(userFile);
    fixture(u"config/readings.csv"_s,
            u"一番目,ヒトツメ\n二番目,ニバンメ\n市役所前,シヤクショマエ\n"_s.toUtf8());
    // The text 一番目 is in both files with different readings, to show which one wins; 二番目 is in the
    // user's file alone, to show that it still counts. This file is Shift-JIS with a comment line,
    // the user's is UTF-8.
    fixture(u"tape/readings.csv"_s, ApiLib::toSjis(u"# 駅名\r\n一番目,イチバンメ\r\n"_s));
    start(true);
    if (emptyTapeFolder) {
        // As a first start has it, with no settings file: no folder at all.
        m_form->settings().setValue<&mdlIniIoEx::FolderInfo::TapeDataDir>(QString());
        QVERIFY(QDir::setCurrent(m_dir.filePath(u"tape"_s)));
    }
    resetRoute(5, 1);
    m_ctl->cmdTapeNext->click();
    m_ctl->cmdTapeNext->click();
    // Each entry's synthesis is logged when it ends, in whatever order.
    QTRY_VERIFY_WITH_TIMEOUT(spokenTexts(QDir(m_engineDir.path())).contains(u"ニバンメ"_s) &&
                                 spokenTexts(QDir(m_engineDir.path())).contains(u"イチバンメ"_s),
                             10000);
    const QStringList spoken = spokenTexts(QDir(m_engineDir.path()));
    // The losing reading must not reach the engine, and neither must the unconverted text.
    QVERIFY(!spoken.contains(u"ヒトツメ"_s) && !spoken.contains(u"一番目"_s));
    // Asked by the written text, as the tape knows it.
    QTRY_VERIFY_WITH_TIMEOUT(mdlM_Tape::engine()->isReady(u"一番目"_s), 10000);
    QCOMPARE(m_ctl->fareData().row(2).strChimei, u"停留所2"_s);

    bool sampleSpoken = false;
    // The click on cmdTapeSet returns only when the modal dialog closes, so the work on the dialog
    // is queued beforehand and runs inside the dialog's own event loop. If no dialog is up,
    // sampleSpoken stays false and the check after the click reports it.
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<frmVoiceAdjust *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        dialog->cmdTest->click();
        // The user's reading for 市役所前 is applied to the sample by hand here, giving the text the
        // engine should receive.
        const QString sample =
            QString(frmVoiceAdjust::SampleText).replace(u"市役所前"_s, u"シヤクショマエ"_s);
        sampleSpoken = QTest::qWaitFor(
            [&] { return spokenTexts(QDir(m_engineDir.path())).contains(sample); }, 10000);
        dialog->cmdCancel->click();
    });
    m_ctl->cmdTapeSet->click();
    QVERIFY(sampleSpoken);
}

// Going forward, the entry reached decides the step: from row 1 the presses reach entries 1, 2 and
// 3 and show rows 2, 3 and 3, and a fourth press at the end changes nothing. Going back, the entry
// returned to decides as well: from entry 3 to 2 the row goes from 3 to 2. From section 3, back
// lands on entry 1 and row 2, then forward on entry 2 and row 3.
void TestTapePanel::tapeButtonsStepFareData_data()
{
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("presses"); // n forward, b back
    QTest::addColumn<QList<int>>("rows"); // fare row shown after each press
    QTest::addColumn<QList<int>>("tapePos");
    // Entries 1 and 2 step the fares, entry 3 does not.
    QTest::newRow("forward x4, back")
        << 1 << "nnnnb" << QList<int>{2, 3, 3, 3, 2} << QList<int>{1, 2, 3, 3, 2};
    // Nothing is spoken, but the entry reached (1) still steps the fares back.
    QTest::newRow("back right after loading") << 3 << "bn" << QList<int>{2, 3} << QList<int>{1, 2};
}

void TestTapePanel::tapeButtonsStepFareData()
{
    QFETCH(int, section);
    QFETCH(QString, presses);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, tapePos);
    start(true);
    resetRoute(5, section);
    QCOMPARE(mdlM_Tape::GetTapeCount(), 3);
    // Position 0 means that no entry has been reached; the entries count from 1.
    QCOMPARE(mdlM_Tape::GetTapePos(), 0);
    for (qsizetype i = 0; i < presses.size(); ++i) {
        (presses[i] == QLatin1Char('n') ? m_ctl->cmdTapeNext : m_ctl->cmdTapeBack)->click();
        QCOMPARE(mdlM_Tape::GetTapePos(), tapePos[i]);
        // nDataPos counts from 0, while the rows in the table count from 1 as the stops do.
        QCOMPARE(m_ctl->fareData().nDataPos + 1, rows[i]);
    }
}

// The entries' sound flags are 1, 2 and 4. Pressing "nnb" ends on entry 1, so going back plays the
// sound for flag 1 on S2 even when the fixed sound is chosen for going forward. By flag, "nn" ends
// on entry 2 and plays two.wav on S3, and "nnn" ends on flag 4, which plays nothing.
void TestTapePanel::preAnnounceSounds_data()
{
    QTest::addColumn<bool>("always");
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QString>("channel");
    QTest::addColumn<QString>("sound"); // on that channel after the last press, "" none
    QTest::newRow("always, forward") << true << "n"
                                     << "S3"
                                     << "always.wav";
    QTest::newRow("always, back plays the flag's") << true << "nnb"
                                                   << "S2"
                                                   << "one.wav";
    QTest::newRow("by flag, forward") << false << "nn"
                                      << "S3"
                                      << "two.wav";
    QTest::newRow("by flag 4: nothing") << false << "nnn"
                                        << "S3"
                                        << "";
}

void TestTapePanel::preAnnounceSounds()
{
    QFETCH(bool, always);
    QFETCH(QString, presses);
    QFETCH(QString, channel);
    QFETCH(QString, sound);
    start(true);
    // One recording serves all four files, since the check goes by the file name the channel has
    // open.
    const QByteArray chime = wav(level(4000, 2000));
    control<QLineEdit>(*m_opt, "txtSelectSound", 3)
        ->setText(fixture(QStringLiteral("always.wav"), chime));
    control<QLineEdit>(*m_opt, "txtSelectSound", 4)
        ->setText(fixture(QStringLiteral("one.wav"), chime));
    control<QLineEdit>(*m_opt, "txtSelectSound", 5)
        ->setText(fixture(QStringLiteral("two.wav"), chime));
    control<QLineEdit>(*m_opt, "txtSelectSound", 6)
        ->setText(fixture(QStringLiteral("three.wav"), chime));
    // Index 2 plays the fixed sound from field 3 when going forward; index 3 picks the field by
    // the entry's flag.
    control<OptionButton>(*m_opt, "Option2", always ? 2 : 3)->setChecked(true);
    control<OptionButton>(*m_opt, "Option7", 1)
        ->setChecked(true); // asynchronous: no waiting for the chime
    resetRoute(5, 1);
    SoundOutput &out = SoundOutput::instance();
    const QString alias = ApiLib::ProgramBaseName() + channel;
    for (const QChar p : presses) {
        // Closed before each press, so a channel found open after the loop was opened by the last
        // press and not by an earlier one.
        out.close(alias);
        (p == QLatin1Char('n') ? m_ctl->cmdTapeNext : m_ctl->cmdTapeBack)->click();
    }
    if (!out.isAvailable())
        QSKIP("no audio output, not even the dummy driver");
    const SoundOutput::ChannelInfo info = out.channelInfo(alias);
    if (sound.isEmpty()) {
        QVERIFY(!info.open);
    } else {
        QVERIFY(info.open);
        QCOMPARE(QFileInfo(info.fileName).fileName(), sound);
    }
}

void TestTapePanel::chimeThenVoice_data()
{
    QTest::addColumn<bool>("sync");
    QTest::newRow("synchronous: the voice after the chime") << true;
    QTest::newRow("asynchronous: both at once") << false;
}

void TestTapePanel::chimeThenVoice()
{
    QFETCH(bool, sync);
    start(true);
    control<QLineEdit>(*m_opt, "txtSelectSound", 3)
        ->setText(fixture(QStringLiteral("short.wav"), wav(level(4000, 600))));
    control<OptionButton>(*m_opt, "Option2", 2)->setChecked(true);
    control<OptionButton>(*m_opt, "Option7", sync ? 0 : 1)->setChecked(true);
    resetRoute(5, 1);
    SpeechEngine *engine = mdlM_Tape::engine();
    // The entries must be synthesised before the press. Otherwise the voice would start whenever
    // the engine finished, and the order against the chime would say nothing.
    QTRY_VERIFY_WITH_TIMEOUT(engine->readyCount() == 3, 10000);
    SoundOutput &out = SoundOutput::instance();
    const QString chime = ApiLib::ProgramBaseName() + QStringLiteral("S3");
    m_ctl->cmdTapeNext->click();
    if (!out.isAvailable())
        QSKIP("no audio output, not even the dummy driver");
    // When the press returns, the voice is sounding; the chime has ended only when the
    // voice waited for it.
    QVERIFY(out.channelInfo(engine->soundingAlias()).playing);
    // A synchronous chime holds the press until it has ended, so it is silent here; an
    // asynchronous one is still sounding together with the voice.
    QCOMPARE(out.channelInfo(chime).playing, !sync);
}

void TestTapePanel::stepChimeOrder_data()
{
    QTest::addColumn<int>("order");
    QTest::newRow("with the voice (as always)") << int(VoiceParams::StepChime::WithVoice);
    QTest::newRow("ended before the voice") << int(VoiceParams::StepChime::BeforeVoice);
    QTest::newRow("after the voice") << int(VoiceParams::StepChime::AfterVoice);
}

// The step chime of a tape press that steps the fares, against the voice, on the mixer's
// channels as they play (the dummy driver mixes in real time).
void TestTapePanel::stepChimeOrder()
{
    QFETCH(int, order);
    VoiceParams stored;
    stored.stepChime = VoiceParams::StepChime(order);
    // Saved before start, because the order is taken from this file when the module starts. The
    // load that follows checks that the value survives the file.
    QVERIFY(stored.save(voiceFile()));
    QCOMPARE(int(VoiceParams::load(voiceFile()).stepChime), order);
    start(true);
    QCOMPARE(int(mdlM_Tape::stepChimeOrder()), order);
    control<QLineEdit>(*m_opt, "txtSelectSound", 7)
        ->setText(fixture(QStringLiteral("step.wav"), wav(level(4000, 700))));
    control<OptionButton>(*m_opt, "Option2", 0)->setChecked(true);
    control<OptionButton>(*m_opt, "Option6", 1)->setChecked(true); // asynchronous
    resetRoute(5, 1);
    SpeechEngine *engine = mdlM_Tape::engine();
    QTRY_VERIFY_WITH_TIMEOUT(engine->readyCount() == 3, 10000);
    SoundOutput &out = SoundOutput::instance();
    const QString step = ApiLib::ProgramBaseName() + QStringLiteral("S2");
    // Leaves no earlier sound on the channel that could pass for the step chime.
    out.close(step);
    m_ctl->cmdTapeNext->click();
    if (!out.isAvailable())
        QSKIP("no audio output, not even the dummy driver");
    // Asks for the sounding alias at each call, because the voice may move to another channel
    // while the test waits.
    auto voicePlaying = [&] { return out.channelInfo(engine->soundingAlias()).playing; };
    auto chimePlaying = [&] { return out.channelInfo(step).playing; };
    switch (VoiceParams::StepChime(order)) {
    case VoiceParams::StepChime::WithVoice:
        QVERIFY(voicePlaying());
        QVERIFY(chimePlaying());
        break;
    // The chime is asynchronous, so the press returns while it is still playing and the voice is
    // held back. Once the voice is heard the chime must be over.
    case VoiceParams::StepChime::BeforeVoice:
        QVERIFY(chimePlaying());
        QVERIFY(!voicePlaying());
        QTRY_VERIFY_WITH_TIMEOUT(voicePlaying(), 5000);
        QVERIFY(!chimePlaying());
        break;
    // The reverse: the voice starts within the press, and the chime may be heard only after the
    // voice has fallen silent. The longer wait covers the whole announcement.
    case VoiceParams::StepChime::AfterVoice:
        QVERIFY(voicePlaying());
        QVERIFY(!chimePlaying());
        QTRY_VERIFY_WITH_TIMEOUT(chimePlaying(), 10000);
        QVERIFY(!voicePlaying());
        break;
    }
    QFile::remove(voiceFile());
}

// The amplitudes 20000 and 1500 differ by a factor of 13.3, about 22.5 dB, yet both rows expect
// the chime at the voice's level. The third row expects the same loud recording 6 dB below the
// voice.
void TestTapePanel::chimesAreLevelledToTheVoice_data()
{
    QTest::addColumn<int>("chimeLevel"); // the voice file's chime level, dB against the voice
    QTest::addColumn<int>("amplitude");  // the chime as recorded
    QTest::newRow("a loud chime, as loud as the voice") << 0 << 20000;
    QTest::newRow("a soft chime, as loud as the voice") << 0 << 1500;
    QTest::newRow("6 dB under the voice") << -6 << 20000;
}

// What comes out of the mixer: a press's chime at the voice's active level (plus the
// setting), whatever its own; the voice as it was.
void TestTapePanel::chimesAreLevelledToTheVoice()
{
    QFETCH(int, chimeLevel);
    QFETCH(int, amplitude);
    VoiceParams stored;
    // With the chime finished before the voice begins, the two never overlap in the mix and can be
    // recorded and measured separately.
    stored.stepChime = VoiceParams::StepChime::BeforeVoice;
    stored.chimeLevelDb = chimeLevel;
    QVERIFY(stored.save(voiceFile()));
    start(true);
    control<QLineEdit>(*m_opt, "txtSelectSound", 7)
        ->setText(fixture(QStringLiteral("step.wav"), wav(tone(660, qint16(amplitude), 500))));
    control<OptionButton>(*m_opt, "Option2", 0)->setChecked(true);
    control<OptionButton>(*m_opt, "Option6", 0)->setChecked(true); // synchronous
    resetRoute(5, 1);
    SpeechEngine *engine = mdlM_Tape::engine();
    // Waits for the voice's measured level as well as for the entries: there is nothing to level
    // the chime against until it exists.
    QTRY_VERIFY_WITH_TIMEOUT(engine->readyCount() == 3 && engine->voiceLevelDb(), 10000);
    SoundOutput &out = SoundOutput::instance();
    // The mixer calls the tap from its audio thread while the test reads the same data, so the
    // buffer and its flag are touched under this lock.
    std::mutex lock;
    std::vector<qint16> mixed;
    int channels = 2;
    bool recording = true;
    const int tap = out.addPostMixTap([&](const qint16 *samples, int frames, int ch) {
        const std::lock_guard<std::mutex> hold(lock);
        // Samples are interleaved, so a block holds frames times channels values: 512 frames in
        // stereo are 1024 samples.
        if (recording)
            mixed.insert(mixed.end(), samples, samples + qsizetype(frames) * ch);
        channels = ch;
    });
    // Declared after the lock and the buffer, so it is destroyed before them. The tap is removed
    // while the things it refers to still exist.
    const auto untap = qScopeGuard([&] { out.removePostMixTap(tap); });
    // The chime alone (a synchronous one has been mixed whole when the press goes on), then
    // the voice alone.
    m_ctl->cmdTapeNext->click();
    if (!out.isAvailable())
        QSKIP("no audio output, not even the dummy driver");
    std::vector<qint16> chime;
    {
        const std::lock_guard<std::mutex> hold(lock);
        // Takes what has been mixed so far and leaves the buffer empty, so what gathers from here
        // on is the voice.
        chime.swap(mixed);
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const std::lock_guard<std::mutex> hold(lock);
            // Sample rate times channels is one second of sound, for example 44100 * 2 = 88200
            // samples. That is enough voice to measure.
            return mixed.size() > size_t(out.sampleRate() * channels);
        }(),
        10000);
    std::vector<qint16> voice;
    {
        const std::lock_guard<std::mutex> hold(lock);
        // Switched off in the same locked step that takes the buffer, so the tap stops copying
        // blocks nobody will read.
        recording = false;
        voice.swap(mixed);
    }
    const int rate = out.sampleRate();
    const auto chimeDb =
        SpeechWave::activeLevelDb(chime.data(), qsizetype(chime.size()) / channels, channels, rate);
    const auto voiceDb =
        SpeechWave::activeLevelDb(voice.data(), qsizetype(voice.size()) / channels, channels, rate);
    // Either level may be absent, so both are checked before they are dereferenced below.
    QVERIFY(chimeDb && voiceDb);
    // The voice in the mix must match the level measured from its file to within 1 dB, which shows
    // that the chime was adjusted and the voice was not.
    QVERIFY2(
        std::abs(*voiceDb - *engine->voiceLevelDb()) < 1.0,
        qPrintable(
            QStringLiteral("voice %1 dB, file %2 dB").arg(*voiceDb).arg(*engine->voiceLevelDb())));
    // With the voice at -20 dB and a setting of -6, the chime must lie between -28 and -24 dB.
    QVERIFY2(std::abs(*chimeDb - (*voiceDb + chimeLevel)) < 2.0,
             qPrintable(QStringLiteral("chime %1 dB, voice %2 dB").arg(*chimeDb).arg(*voiceDb)));
    QFile::remove(voiceFile());
}

void TestTapePanel::stopButtonCutsOffSpeech()
{
    start(true);
    resetRoute(5, 1);
    SpeechEngine *engine = mdlM_Tape::engine();
    QVERIFY(engine);
    QTRY_VERIFY_WITH_TIMEOUT(engine->readyCount() == 3, 10000);
    QVERIFY(engine->alias().startsWith(ApiLib::ProgramBaseName()));
    m_ctl->cmdTapeNext->click();
    if (!SoundOutput::instance().isAvailable())
        QSKIP("no audio output, not even the dummy driver");
    // Kept in a variable because the next press may put its voice on another channel, and the
    // first channel is checked again afterwards.
    QString voice = engine->soundingAlias();
    // A ready entry sounds within the press.
    QCOMPARE(SoundOutput::instance().channelInfo(voice).fileName,
             engine->cachedFile(QStringLiteral("一番目")));
    QVERIFY(SoundOutput::instance().channelInfo(voice).playing);
    // The next press cuts it off with its own entry.
    m_ctl->cmdTapeNext->click();
    const QString first = voice;
    voice = engine->soundingAlias();
    QCOMPARE(SoundOutput::instance().channelInfo(voice).fileName,
             engine->cachedFile(QStringLiteral("二番目")));
    // Either the first channel has been silenced, or it was reused for the second entry and is
    // rightly playing.
    QVERIFY(!SoundOutput::instance().channelInfo(first).playing || first == voice);
    m_ctl->cmdTapeStop->click();
    QVERIFY(!SoundOutput::instance().channelInfo(voice).playing);
    QVERIFY(!SoundOutput::instance().channelInfo(first).playing);
}

void TestTapePanel::adjustDialogKeepsTheChoice_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("voices");
    QTest::newRow("OK keeps") << true << 1;
    QTest::newRow("cancel leaves") << false << 1;
    QTest::newRow("two voices: the second chosen") << true << 2;
}

// Moves the dialog's sliders, has the sample spoken, then leaves by OK or Cancel and compares the
// engine, the settings, the voice file and the cached announcements with what that button
// promises.
void TestTapePanel::adjustDialogKeepsTheChoice()
{
    QFETCH(bool, ok);
    QFETCH(int, voices);
    start(true, voices);
    resetRoute(5, 1);
    SpeechEngine *engine = mdlM_Tape::engine();
    // Starts from a full cache, so that afterwards it can be seen whether the announcements were
    // kept or dropped.
    QTRY_VERIFY_WITH_TIMEOUT(engine->readyCount() == 3, 10000);

    bool shown = false;
    bool voiceOffered = false;
    bool sampleSpoken = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<frmVoiceAdjust *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = dialog->windowTitle() == QStringLiteral("音声の調節") &&
                dialog->parentWidget() == m_ctl;
        // The voice list is hidden when there is a single voice, so its visibility must agree with
        // the number of voices.
        voiceOffered = !dialog->cboVoice->isHidden();
        // The speed slider counts in hundredths, so 130 becomes 1.30; pitch is in half tones and
        // volume in dB. Together they must reach the engine as "-r 1.30 -fm -2.00 -g 5.00".
        dialog->sldSpeed->setValue(130);
        dialog->sldPitch->setValue(-2);
        dialog->sldVolume->setValue(5);
        if (voiceOffered)
            dialog->cboVoice->setCurrentIndex(1);
        // The sample is spoken with the values as they stand, before any OK.
        dialog->cmdTest->click();
        // Waited for here, judged after the dialog: a failed check in this handler would
        // leave the dialog open and the test hanging.
        sampleSpoken = QTest::qWaitFor(
            [&] {
                return spokenTexts(QDir(m_engineDir.path())).contains(frmVoiceAdjust::SampleText);
            },
            10000);
        (ok ? dialog->cmdOK : dialog->cmdCancel)->click();
    });
    m_ctl->cmdTapeSet->click();
    QVERIFY(shown);
    QVERIFY(sampleSpoken);
    QCOMPARE(voiceOffered, voices > 1);
    bool sampleTried = false;
    for (const Call &call : calls(QDir(m_engineDir.path())))
        sampleTried =
            sampleTried || (call.input == frmVoiceAdjust::SampleText.toUtf8() + '\n' &&
                            call.arguments.contains(QStringLiteral(" -r 1.30 -fm -2.00 -g 5.00 ")));
    // Input and arguments have to match in the same call, so the sample spoken with other values
    // would not count.
    QVERIFY(sampleTried);

    const VoiceParams now = engine->params();
    // Trying the sample must leave no trace after Cancel: default parameters with the voice
    // resolved, untouched settings, no voice file, and the three announcements still ready without
    // new synthesis.
    if (!ok) {
        QCOMPARE(now, engine->resolved(VoiceParams{}));
        QCOMPARE(m_form->settings().voice(), VoiceParams{});
        QVERIFY(!QFile::exists(voiceFile()));
        for (const char16_t *text : {u"一番目", u"二番目", u"三番目"})
            QVERIFY(engine->isReady(QString::fromUtf16(text)));
        return;
    }
    QCOMPARE(now.speed, 1.3);
    QCOMPARE(now.halfTones, -2.0);
    QCOMPARE(now.volumeDb, 5.0);
    // The index of the chosen voice is voices - 1: 0 when there is one, 1 when the second was
    // picked from two.
    QCOMPARE(now.voicePath, engine->setup().voices.value(voices - 1));
    // The old voice's announcements are gone and are made again with the new one.
    QVERIFY(!engine->isReady(QStringLiteral("一番目")));
    QTRY_VERIFY_WITH_TIMEOUT(engine->readyCount() >= 3 && engine->isReady(QStringLiteral("一番目")),
                             10000);
    bool newVoiceUsed = false;
    for (const Call &call : calls(QDir(m_engineDir.path())))
        newVoiceUsed = newVoiceUsed ||
                       (call.input == "一番目\n" &&
                        call.arguments.contains(QStringLiteral(" -r 1.30 -fm -2.00 -g 5.00 ")) &&
                        call.arguments.contains(QStringLiteral(" -m ") + now.voicePath + u' '));
    QVERIFY(newVoiceUsed);
    // Kept for the next start, in the settings and in their file.
    QCOMPARE(m_form->settings().voice(), now);
    QCOMPARE(VoiceParams::load(voiceFile()), now);
    // Starts the module afresh as the next program start would. The engine is asked for again
    // because the old pointer need not survive this.
    mdlM_Tape::TapeInit();
    QCOMPARE(mdlM_Tape::engine()->params(), now);
}

// offGrid has an effect only together with savedByName, since the odd values are written in the
// same saved parameters.
void TestTapePanel::adjustOkUnchangedKeepsTheCache_data()
{
    QTest::addColumn<int>("voices");
    QTest::addColumn<bool>("savedByName");
    // Stored values between the sliders' steps, as a hand-edited file has them.
    QTest::addColumn<bool>("offGrid");
    QTest::newRow("one voice, none saved") << 1 << false << false;
    QTest::newRow("two voices, none saved") << 2 << false << false;
    QTest::newRow("two voices, the first saved by name") << 2 << true << false;
    QTest::newRow("values off the sliders' steps") << 1 << true << true;
}

// The dialog names the voice it shows; the engine started with the empty "first installed"
// voice (or that voice by name). OK without a change is no change.
void TestTapePanel::adjustOkUnchangedKeepsTheCache()
{
    QFETCH(int, voices);
    QFETCH(bool, savedByName);
    QFETCH(bool, offGrid);
    start(true, voices);
    VoiceParams named;
    if (savedByName) {
        // The voice's path is known only from the engine's setup. That is why the module is
        // started once, the file written, and TapeInit called to read it.
        named.voicePath = mdlM_Tape::engine()->setup().voices.value(0);
        if (offGrid) {
            // A speed of 1.234 lies between the slider positions 123 and 124. If OK wrote back
            // what the sliders show, the stored value would change and the cache would be lost.
            named.speed = 1.234;
            named.halfTones = 0.5;
            named.volumeDb = -1.4;
        }
        QVERIFY(named.save(voiceFile()));
        mdlM_Tape::TapeInit();
    }
    // The file as bytes, empty when there is none. Comparing it again at the end catches a rewrite
    // that loads to equal values but changes the text.
    const QByteArray stored = [&] {
        QFile f(voiceFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    resetRoute(5, 1);
    SpeechEngine *engine = mdlM_Tape::engine();
    QTRY_VERIFY_WITH_TIMEOUT(engine->readyCount() == 3, 10000);
    // Taken after TapeInit, from the engine now in use. The same path and an existing file after
    // OK show that the announcement was not made again.
    const QString file = engine->cachedFile(QStringLiteral("一番目"));
    bool shown = false;
    QTimer::singleShot(0, this, [&] {
        auto *dialog = qobject_cast<frmVoiceAdjust *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        shown = true;
        dialog->cmdOK->click();
    });
    m_ctl->cmdTapeSet->click();
    QVERIFY(shown);
    QCOMPARE(engine->readyCount(), 3);
    QCOMPARE(engine->cachedFile(QStringLiteral("一番目")), file);
    QVERIFY(QFile::exists(file));
    // Kept as stored, in the engine and in the file.
    if (savedByName)
        QCOMPARE(engine->params(), named);
    QFile f(voiceFile());
    QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), stored);
}

void TestTapePanel::quitReleasesTheEngineBeforeSaving()
{
    start(true);
    QVERIFY(mdlM_Tape::engine());
    // Answers the question asked on closing the panel with Yes, so that the close goes through;
    // the usual answer is put back right after it.
    m_answer = ApiLib::vbYes;
    m_ctl->show();
    QVERIFY(m_ctl->close());
    m_answer = ApiLib::vbOK;
    // Queued before exec so that the loop ends at once. Running it delivers what the close has
    // posted and emits aboutToQuit, as at a real exit, before the engine is looked for.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    QVERIFY(!mdlM_Tape::engine());
}

void TestTapePanel::sampleRideSpeaks()
{
    // The README's first ride on the bundled route 12, with the real engine.
    if (!JTalkSetup::find().usable()) {
        // On a build server a missing engine is an error, since a skip there could go unnoticed;
        // on a developer's machine it is a reason to skip.
        if (qEnvironmentVariableIsSet("CI"))
            QFAIL("Open JTalk, its dictionary or its voice is not installed");
        QSKIP("Open JTalk is not installed here");
    }
    mdlM_Tape::setEngineSetupSource([] { return JTalkSetup::find(); });
    m_form = std::make_unique<Form1>();
    m_form->startUp();
    m_ctl = m_form->controlPanel();
    m_opt = m_form->options();
    // The folder comes in as a macro from the build. The fares lie directly in it and the
    // announcements in its tape subfolder.
    const QDir samples(QStringLiteral(MIRASEL_SAMPLES_DIR));
    control<QLineEdit>(*m_opt, "Text2", 0)->setText(samples.path());
    control<QLineEdit>(*m_opt, "Text2", 1)->setText(samples.filePath(QStringLiteral("tape")));
    QCOMPARE(m_ctl->grpM_Tape->title(), Usable);
    resetRoute(12, 1);
    QVERIFY(m_ctl->cmdTapeNext->isEnabled());
    SpeechEngine *engine = mdlM_Tape::engine();
    // The greeting, then the first stop, which steps the board to 銀座通り.
    m_ctl->cmdTapeNext->click();
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(0));
    // Real synthesis takes its time, so the second entry is waited for before the press; the
    // checks below need it to sound as soon as the press returns.
    QTRY_VERIFY_WITH_TIMEOUT(engine->isReady(QStringLiteral("次は、銀座通りです。")), 30000);
    m_ctl->cmdTapeNext->click();
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(1));
    // Row 2 counted from 1 is the row at position 1 counted from 0, so both checks look at the
    // same stop.
    QCOMPARE(m_ctl->fareData().row(2).strChimei, QStringLiteral("銀座通り"));
    if (!SoundOutput::instance().isAvailable())
        QSKIP("no audio output, not even the dummy driver");
    const SoundOutput::ChannelInfo voice =
        SoundOutput::instance().channelInfo(engine->soundingAlias());
    QVERIFY(voice.playing);
    QCOMPARE(voice.fileName, engine->cachedFile(QStringLiteral("次は、銀座通りです。")));
    // More than half a second of sound shows that the engine produced an announcement and not just
    // an empty wave file.
    QVERIFY(voice.lengthMs > 500);
}

// Supplies a main with the QApplication the widgets need. The moc output is included below because
// a class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestTapePanel)
#include "tst_tapepanel.moc"
