/*
 * Drives the feed import end to end through real widgets: a feed folder is loaded, a pattern
 * picked and given a number, previewed, then imported into the fare and tape folders. init()
 * builds a fresh Form1 per test and cleanup() destroys it, while the temporary directory and the
 * message box hook outlast a single test. Reading, preview and import run in the background, so
 * the tests start a step and then spin the event loop until busy() falls or a button or status
 * text changes. Results are checked in the dialog, in the files written and, for one route, on the
 * fare board itself.
 */
#include "Controls.h"
#include "FeedFixture.h"
#include "SmallDisk.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/ErrInfo.h"
#include "base/MsgBox.h"
#include "fare/Hy3Csv.h"
#include "fare/Hy3Reader.h"
#include "panel/frmCtl.h"
#include "panel/frmGtfsImport.h"
#include "settings/frmOption.h"
#include "sound/TapeFile.h"
#include "widgets/M_Degit.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSemaphore>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// 路線データの取り込み… from the control panel's menu, into the folders the reset reads.
class TestGtfsDialog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void menuOpensTheDialog();
    void importedRouteRunsOnTheBoard();
    void aBrokenFeedSaysWhere();
    void closingWhileReading();
    void cancellingOrClosingNeverWaits_data();
    void cancellingOrClosingNeverWaits();
    void replacingARouteAsks_data();
    void replacingARouteAsks();
    void aRouteWithoutFaresIsRefused();
    void aFullDiskSaysSoAndKeepsTheRoute();
    void dateSectionAndTrip();

private:
    // Goes through the panel, as the menu entry does, so calling it after an earlier dialog was
    // closed also shows that the panel does not hold on to the old one.
    frmGtfsImport *open();
    // Reads the feed, picks its first pattern as 系統 keito and waits for the preview.
    void previewFirst(frmGtfsImport *d, const QString &feed, const QString &keito);
    // The six fare columns of the board as text, read from the display widgets rather than from
    // the fare data behind them.
    QStringList cells() const;

    // One directory for the whole run: files imported by one test are still there for the next.
    // replacingARouteAsks() therefore empties the folders first, and
    // cancellingOrClosingNeverWaits() compares against a listing taken at its start.
    QTemporaryDir m_dir;
    std::unique_ptr<Form1> m_form;
    // Borrowed from m_form and fetched again in init(); it must not be used once cleanup() has
    // reset the form.
    frmCtl *m_ctl = nullptr;
};

void TestGtfsDialog::initTestCase()
{
    // A failure here stops the run before any form is built; without the directory no path below
    // would mean anything.
    QVERIFY(m_dir.isValid());
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
    // A real message box would wait for a click that never comes, so the hook answers OK. Tests
    // that need another answer install their own hook and put this one back.
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &) { return int(ApiLib::vbOK); });
    // Sleeps return at once, so simulated delays add no time to the run.
    ApiLib::setSleepHook([](int) {});
}

void TestGtfsDialog::init()
{
    m_form = std::make_unique<Form1>();
    // The form is started before its panel is asked for, and the folder options are set last, so
    // they override whatever startUp() put there.
    m_form->startUp();
    m_ctl = m_form->controlPanel();
    QVERIFY(m_ctl);
    QDir().mkpath(m_dir.filePath("fare"));
    QDir().mkpath(m_dir.filePath("tape"));
    m_form->options()->setValue<&mdlIniIoEx::FolderInfo::FareDataDir>(m_dir.filePath("fare"));
    m_form->options()->setValue<&mdlIniIoEx::FolderInfo::TapeDataDir>(m_dir.filePath("tape"));
}

void TestGtfsDialog::cleanup()
{
    m_form.reset();
}

frmGtfsImport *TestGtfsDialog::open()
{
    return m_ctl->openGtfsImport();
}

QStringList TestGtfsDialog::cells() const
{
    QStringList out;
    // The display widgets are numbered from 1, so the first string in the result belongs to Degit
    // 1.
    for (int i = 1; i <= 6; ++i)
        out << control<M_Degit>(*m_form, "Degit", std::size_t(i))->Value().toString();
    return out;
}

void TestGtfsDialog::menuOpensTheDialog()
{
    m_ctl->show();
    // Carries both the position inside the panel and the matching screen position, as a right
    // click would.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            m_ctl->mapToGlobal(QPoint(5, 5)));
    // sendEvent() returns only after the handler has run, so the menu must open without blocking;
    // a menu that ran its own loop here would keep the test from reaching the lines below.
    QApplication::sendEvent(m_ctl, &event);
    QMenu *menu = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())),
                             10000);
    QAction *import = menu->findChild<QAction *>("gtfsImport");
    QVERIFY(import);
    QCOMPARE(import->text(), QStringLiteral("路線データの取り込み…"));
    // The board's own entries stay in the same menu.
    QVERIFY(menu->findChild<QAction *>("zoom1"));
    import->trigger();
    // trigger() runs the action without touching the popup, so the menu is closed by hand before
    // the dialog is looked at.
    menu->close();
    // The lookup also requires the dialog to be a descendant of the panel, which ties its lifetime
    // to the panel's.
    auto *dialog = m_ctl->findChild<frmGtfsImport *>();
    QVERIFY(dialog);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->isVisible(), 10000);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("路線データの取り込み"));
}

void TestGtfsDialog::importedRouteRunsOnTheBoard()
{
    frmGtfsImport *d = open();
    // The panel keeps handling events while the feed is read.
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 1 ms timer on the GUI thread can count only while the event loop turns, so a load that
    // blocked that thread would leave ticks at 0.
    timer.start(1);
    d->loadFeed(DONAN_FEED);
    // busy() must be true as soon as loadFeed() returns. The other tests wait for it to become
    // false, and that wait would pass before the reading began if the flag rose later.
    QVERIFY(d->busy());
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy(), 30000);
    QVERIFY(ticks > 0);
    QCOMPARE(d->patternList->count(), 2);
    d->patternList->setCurrentRow(0);
    // Route 104300 does not fit the keypad: the number is the user's.
    QCOMPARE(d->keitoEdit->text(), QString());
    // With no number there is nothing to name the files after, and no preview has been made yet.
    QVERIFY(!d->importButton->isEnabled());
    d->keitoEdit->setText("43");
    d->speechCombo->setCurrentIndex(1); // kana
    QTest::mouseClick(d->previewButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(d->importButton->isEnabled(), 30000);
    // The table has one row per stop. Column 0 is the stop name, column 4 the editable spoken form
    // and column 6 the flags; rows count from 0, so row 1 is the second stop.
    QCOMPARE(d->reviewTable->rowCount(), 32);
    QCOMPARE(d->reviewTable->item(1, 0)->text(), QStringLiteral("寿町3丁目"));
    QCOMPARE(d->reviewTable->item(1, 4)->text(), QStringLiteral("コトブキチョウサンチョウメ"));
    // Its flags in Japanese, like the labels (after what the engine says for the spoken form).
    QCOMPARE(d->reviewTable->item(1, 6)->text(), QStringLiteral("全角に"));
    const QString warnings = d->warningsText->toPlainText();
    // In Japanese, like the dialog's labels.
    QVERIFY2(warnings.contains("routes.txt: 注意: 系統番号 104300 は 5 桁を超えます。系統 43 "
                               "として取り込みます"),
             qPrintable(warnings));
    QVERIFY(warnings.contains("列149に停留所コード"));
    // The unit's board shows six of the 31 fare columns; a board of 40 columns all of them.
    QVERIFY2(
        warnings.contains("整理券番号 31 枚: 運賃は列1〜列31（盤に出るのは列1〜列6。設定... "
                          "→ 表示盤 → 運賃の列数（整理券番号の数）を 31 にすると全部並びます）"),
        qPrintable(warnings));
    // The shape is read when the preview is made, so the button is pressed again. With 40 columns
    // all 31 tickets fit and the line ends right after 列31; the newline in the expected text tells
    // it from the earlier message, where a bracket follows.
    m_form->settings().setBoardShape(40, 3, 3, 1);
    QTest::mouseClick(d->previewButton, Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(
        d->warningsText->toPlainText().contains("整理券番号 31 枚: 運賃は列1〜列31\n"),
        qPrintable(d->warningsText->toPlainText()), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(d->importButton->isEnabled(), 30000);
    // Back to six columns before the import, since cells() reads six displays. Nothing is
    // previewed after this, so the edit below is the last word on the spoken form.
    m_form->settings().setBoardShape(6, 3, 3, 1);
    // The user changes what the voice says for one name.
    d->reviewTable->item(1, 4)->setText("コトブキチョウ、サンチョウメ");
    QTest::mouseClick(d->importButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(d->status->text().contains("系統 43 を取り込みました"), 30000);
    QVERIFY(QFile::exists(m_dir.filePath("fare/43.hy3")));
    QVERIFY(QFile::exists(m_dir.filePath("fare/43.csv")));
    QVERIFY(QFile::exists(m_dir.filePath("fare/43-review.csv")));
    QFile tape(m_dir.filePath("tape/43tp.csv"));
    QVERIFY(tape.open(QIODevice::ReadOnly));
    // The announcement file is parsed back rather than compared byte for byte; entry 1 belongs to
    // the same stop as row 1 of the table, with the edited name set between 次は、 and です。
    const mdlM_Tape::TapeFileContent c = mdlM_Tape::parseTapeFile(tape.readAll());
    QCOMPARE(c.entries[1].strTapeText, QStringLiteral("次は、コトブキチョウ、サンチョウメです。"));

    // At once on the keypad: 系統 43, 区間 1, reset, one step.
    for (int k : {10, 4, 3, 11, 1})
        QTest::mouseClick(m_ctl->CommandButton1[std::size_t(k)], Qt::LeftButton);
    // The reset loads the route chosen on the keypad from the folders set in init(), so the 32
    // rows held here come from the files just written, not from the dialog.
    QTest::mouseClick(m_ctl->Command1[1], Qt::LeftButton);
    QCOMPARE(m_ctl->fareData().nRowsHeld, qint16(32));
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(cells(), (QStringList{"210", "0", "0", "0", "0", "0"}));
    // Held rows count from 1, so row 2 is row 1 of the dialog's table. The feed's 寿町3丁目 now has a
    // full-width ３, which is the change the 全角に flag announced.
    QCOMPARE(m_ctl->fareData().row(2).strChimei, QStringLiteral("寿町３丁目"));
}

void TestGtfsDialog::aBrokenFeedSaysWhere()
{
    QDir().mkpath(m_dir.filePath("broken"));
    QFile stops(m_dir.filePath("broken/stops.txt"));
    QVERIFY(stops.open(QIODevice::WriteOnly));
    stops.write("stop_id,stop_name\nP1,\"駅前\n");
    // Closed before the dialog reads it, so the buffered text is on disk.
    stops.close();
    frmGtfsImport *d = open();
    // Return in the path field reads it.
    d->feedPath->setText(m_dir.filePath("broken"));
    QTest::keyClick(d->feedPath, Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy(), 30000);
    QCOMPARE(d->status->text(),
             QStringLiteral("読み込めません: stops.txt:2: field 2: the quote is never closed"));
    QCOMPARE(d->patternList->count(), 0);
    QVERIFY(!d->previewButton->isEnabled());
}

void TestGtfsDialog::closingWhileReading()
{
    // The dialog deletes itself after closing; a QPointer turns null then, where a plain pointer
    // would dangle.
    QPointer<frmGtfsImport> d = open();
    d->loadFeed(DONAN_FEED);
    QVERIFY(d->busy());
    d->close();
    // Closed, it goes, and its reading with it.
    QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 30000);
    // The panel must give out a new dialog rather than the one just destroyed.
    QVERIFY(open() != nullptr);
}

void TestGtfsDialog::cancellingOrClosingNeverWaits_data()
{
    QTest::addColumn<bool>("close");
    QTest::newRow("中止 while 確認 reads the names") << false;
    QTest::newRow("closing while 確認 reads the names") << true;
}

void TestGtfsDialog::cancellingOrClosingNeverWaits()
{
    QFETCH(bool, close);
    // Earlier imports may have left files here, so the closing case checks that the listing is
    // unchanged, not that it is empty.
    const QStringList before = QDir(m_dir.filePath("fare")).entryList(QDir::Files);
    QPointer<frmGtfsImport> d = open();
    d->loadFeed(DONAN_FEED);
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy(), 30000);
    d->patternList->setCurrentRow(0);
    d->keitoEdit->setText("43");
    // This choice makes the preview ask machineReadings for the spoken forms, which is where the
    // gate below holds it. It has to be set before the preview starts.
    d->speechCombo->setCurrentIndex(0);
    // The names' reading holds the build until the test opens the gate for good (at most a
    // minute, so that a dialog that waits fails rather than hangs).
    struct Gate
    {
        QSemaphore open;
        // Written on the worker thread and polled from the GUI thread, hence atomic.
        std::atomic<bool> entered{false};
    };
    // Shared, because the worker may still be inside the function after the dialog, or even this
    // test, has gone; the captured copy keeps the semaphore alive until then.
    auto gate = std::make_shared<Gate>();
    // Stands in for the speech engine and returns one blank reading per text, so the list keeps
    // the length the caller asked for. The result of tryAcquire() does not matter: after a timeout
    // the worker simply goes on.
    d->machineReadings = [gate](const QStringList &texts) {
        gate->entered = true;
        gate->open.tryAcquire(1, 60000);
        return QList<JTalkReading::VoicedWords>(texts.size());
    };
    QTest::mouseClick(d->previewButton, Qt::LeftButton);
    // Waiting for the gate to be entered puts the worker provably in the middle of its work, so
    // the close or cancel below cannot come too early.
    QTRY_VERIFY_WITH_TIMEOUT(gate->entered.load(), 30000);
    QVERIFY(d->cancelButton->isEnabled());
    // The thread is watched through a QPointer because it has to outlive the dialog in one case
    // and is deleted in both.
    const QPointer<QThread> worker = d->worker();
    QVERIFY(worker);
    // The dialog must vanish within 10 s while the gate can hold for 60 s, so one that joined its
    // worker on closing would fail here.
    if (close) {
        d->close();
        // The dialog goes while its worker is still held, and the panel keeps answering.
        QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 10000);
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(1);
        QTRY_VERIFY_WITH_TIMEOUT(ticks > 5, 10000);
        // Still alive with the dialog gone: the thread was left to finish, neither waited for nor
        // killed.
        QVERIFY(worker);
        // Over a million permits, so any later reading passes the gate without waiting, however
        // often the function is called.
        gate->open.release(1 << 20);
        // The worker stops at its next check and its thread goes on its own.
        QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 30000);
        // The abandoned preview has written nothing to the fare folder.
        QCOMPARE(QDir(m_dir.filePath("fare")).entryList(QDir::Files), before);
        QVERIFY(open() != nullptr);
        return;
    }
    QTest::mouseClick(d->cancelButton, Qt::LeftButton);
    // Checked while the gate is still shut: the click only asks for the stop and returns, and the
    // dialog stays busy until the worker notices.
    QCOMPARE(d->status->text(), QStringLiteral("中止しています..."));
    gate->open.release(1 << 20);
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy(), 30000);
    QCOMPARE(d->status->text(), QStringLiteral("確認を中止しました。"));
    // A cancelled preview leaves no partial rows that could be taken for a result and imported.
    QCOMPARE(d->reviewTable->rowCount(), 0);
    QVERIFY(!d->importButton->isEnabled());
    QVERIFY(!d->cancelButton->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(worker.isNull(), 30000);
    // What was cancelled can be asked for again.
    QTest::mouseClick(d->previewButton, Qt::LeftButton);
    // The gate still has permits left, so this second preview runs through without being held.
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy(), 30000);
    QVERIFY2(d->importButton->isEnabled(), qPrintable(d->status->text()));
}

void TestGtfsDialog::previewFirst(frmGtfsImport *d, const QString &feed, const QString &keito)
{
    d->loadFeed(feed);
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy(), 30000);
    QVERIFY2(d->patternList->count() > 0, qPrintable(d->status->text()));
    // The row is picked before the number is typed, since picking a pattern can itself set the
    // number field.
    d->patternList->setCurrentRow(0);
    d->keitoEdit->setText(keito);
    QTest::mouseClick(d->previewButton, Qt::LeftButton);
    // Waits for the end of the preview, not for the import button, because a refusal is also a
    // valid outcome. Callers check which one they got.
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy(), 30000);
}

void TestGtfsDialog::replacingARouteAsks_data()
{
    QTest::addColumn<int>("answer");
    // The route number whose files should be new afterwards, or empty when nothing should be
    // written.
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("said");

    QTest::newRow("はい replaces 系統 43") << int(ApiLib::vbYes) << "43"
                                           << "系統 43 を取り込みました";
    QTest::newRow("いいえ takes the next free number") << int(ApiLib::vbNo) << "45"
                                                       << "系統 45 を取り込みました";
    QTest::newRow("キャンセル writes nothing")
        << int(ApiLib::vbCancel) << QString() << "取り込みをやめました。系統 43 はそのままです。";
}

void TestGtfsDialog::replacingARouteAsks()
{
    QFETCH(int, answer);
    QFETCH(QString, written);
    QFETCH(QString, said);
    // Both folders start empty for each data row; otherwise the route written by the row before
    // would change the question and the next free number.
    for (const char *folder : {"fare", "tape"}) {
        QDir(m_dir.filePath(QLatin1String(folder))).removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.filePath(QLatin1String(folder))));
    }
    // 系統 43 holds another route; 44 has only its announcements, which take it too.
    DataIo::FareRow first, last;
    first.strChimei = QStringLiteral("旧駅");
    last.strChimei = QStringLiteral("旧終点");
    // Two rows are enough to be told from the imported route, which has 32; their names appear in
    // the question as 旧駅 → 旧終点.
    const QByteArray old = Hy3Csv::encodeHy3({first, last});
    QVERIFY(FeedFixture::writeFolder(m_dir.filePath("fare"), {{"43.hy3", old}}));
    QVERIFY(
        FeedFixture::writeFolder(m_dir.filePath("tape"), {{"43tp.csv", "x"}, {"44tp.csv", "y"}}));

    QStringList asked;
    // The hook refers to local variables, so it has to be replaced before this function returns.
    ApiLib::setMsgBoxHook([&](const ApiLib::MsgBoxCall &call) {
        asked << call.prompt;
        return answer;
    });
    frmGtfsImport *d = open();
    previewFirst(d, DONAN_FEED, "43");
    QVERIFY(d->importButton->isEnabled());
    QTest::mouseClick(d->importButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy(), 30000);
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &) { return int(ApiLib::vbOK); });

    // One question for the whole import, not one per file. It lists just the files found, so
    // 43.csv does not appear, and it offers 45 because 44tp.csv already occupies 44.
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0],
             QStringLiteral("系統 43 にはすでに路線があります（旧駅 → 旧終点、2 停留所。"
                            "43.hy3、43tp.csv）。\n\n置き換えますか？\n「いいえ」を押すと、"
                            "空いている系統 45 に取り込みます。"));
    QVERIFY2(d->status->text().startsWith(said), qPrintable(d->status->text()));
    // Gives the number of stops in a fare file, or 0 if it cannot be opened, so one comparison
    // covers both contents and absence.
    auto rows = [&](const QString &base) {
        QFile f(m_dir.filePath("fare/" + base + ".hy3"));
        return f.open(QIODevice::ReadOnly) ? DataIo::readHy3(f.readAll()).rows.size()
                                           : std::size_t(0);
    };
    // はい gives 32 rows in 43 and 0 in 45; いいえ gives 2 and 32; キャンセル gives 2 and 0.
    QCOMPARE(rows("43"), written == "43" ? std::size_t(32) : std::size_t(2));
    QCOMPARE(rows("45"), written == "45" ? std::size_t(32) : std::size_t(0));
    QCOMPARE(QFile::exists(m_dir.filePath("tape/45tp.csv")), written == "45");
    QFile tape44(m_dir.filePath("tape/44tp.csv"));
    QVERIFY(tape44.open(QIODevice::ReadOnly));
    // The announcements of 44 are untouched whichever answer was given.
    QCOMPARE(tape44.readAll(), QByteArray("y"));
    if (written == "45")
        QCOMPARE(d->keitoEdit->text(), QStringLiteral("45"));
}

// The fare and tape folders on a full disk: the import says so in a message box, naming the
// file, and 系統 43 stays as it was, with nothing of the attempt left beside it.
void TestGtfsDialog::aFullDiskSaysSoAndKeepsTheRoute()
{
    SmallDisk disk(64 * 1024);
    // Mounting a small disk depends on the machine, so the test is skipped with the reason rather
    // than failed.
    if (!disk.mounted())
        QSKIP(qPrintable(disk.why()));
    const QStringList route{QStringLiteral("43.csv"), QStringLiteral("43.hy3"),
                            QStringLiteral("43tp.csv"), QStringLiteral("43-review.csv")};
    for (const QString &name : route)
        QVERIFY(FeedFixture::writeFolder(disk.path(), {{name, "old " + name.toUtf8()}}));
    // The old files are written first and the space is taken up afterwards, leaving 4096 bytes,
    // too little for the new route.
    QVERIFY(disk.leaveFree(4096));
    // Overrides the folders from init() for this test; the next one gets a new form and has them
    // set again.
    m_form->options()->setValue<&mdlIniIoEx::FolderInfo::FareDataDir>(disk.path());
    m_form->options()->setValue<&mdlIniIoEx::FolderInfo::TapeDataDir>(disk.path());

    QStringList shown;
    ApiLib::setMsgBoxHook([&](const ApiLib::MsgBoxCall &call) {
        shown << call.prompt;
        return int(ApiLib::vbYes); // replace 系統 43
    });
    frmGtfsImport *d = open();
    previewFirst(d, DONAN_FEED, "43");
    QTest::mouseClick(d->importButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy(), 30000);
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &) { return int(ApiLib::vbOK); });

    QVERIFY2(d->status->text().startsWith(QStringLiteral("書き込めません")),
             qPrintable(d->status->text()));
    // The first prompt may be the question about replacing 43, so the last one is examined. The
    // path is matched up to /43, which leaves open which of the route's files failed.
    QVERIFY2(!shown.isEmpty() && shown.last().contains(disk.path() + QStringLiteral("/43")) &&
                 shown.last().contains(ErrorDescription(ErrNo::DiskFull)),
             qPrintable(shown.join(QStringLiteral(" | "))));
    for (const QString &name : route) {
        QFile f(disk.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Each file holds "old " and its own name, so a truncated, replaced or swapped file would
        // show.
        QCOMPARE(f.readAll(), "old " + name.toUtf8());
    }
    // Apart from the route and the filler that takes up the space, no name may be left, such as a
    // temporary file from the failed write.
    QCOMPARE(strayNames(disk.path(), QStringList(route) << QStringLiteral("filler")),
             QStringList());
}

void TestGtfsDialog::aRouteWithoutFaresIsRefused()
{
    const QString feed = m_dir.filePath("nofares");
    QVERIFY(FeedFixture::writeFolder(
        feed, FeedFixture::with(FeedFixture::baseFeed(),
                                {"fare_attributes.txt", "", "fare_rules.txt", ""})));
    frmGtfsImport *d = open();
    previewFirst(d, feed, "12");
    QVERIFY(!d->importButton->isEnabled());
    QCOMPARE(d->status->text(),
             QStringLiteral("取り込めません: この系統（R1）には運賃がひとつもありません"
                            "（fare_attributes.txt がありません）。取り込むと運賃がすべて空欄に"
                            "なります。停留所名と放送だけを取り込むときは「運賃なしで取り込む」を"
                            "選んでください。"));
    // Asked for, the names and announcements come.
    d->noFaresCheck->setChecked(true);
    // The check box takes effect through a new preview; the refused one is not reopened by ticking
    // it.
    QTest::mouseClick(d->previewButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(d->importButton->isEnabled(), 30000);
    QTest::mouseClick(d->importButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(d->status->text().contains("系統 12 を取り込みました"), 30000);
    QFile hy3(m_dir.filePath("fare/12.hy3"));
    QVERIFY(hy3.open(QIODevice::ReadOnly));
    // All five stops of the base feed are there although none has a fare.
    QCOMPARE(DataIo::readHy3(hy3.readAll()).rows.size(), std::size_t(5));
}

void TestGtfsDialog::dateSectionAndTrip()
{
    // A weekend trip of the same stops that boards nobody at 市役所前.
    FeedFixture::Files f = FeedFixture::baseFeed();
    // T3 visits the same five stops, so it joins the existing pattern as a third trip instead of
    // forming a second one. Service W runs on Saturday and Sunday, the last two day columns.
    f["trips.txt"] += "R1,W,T3,病院ゆき,0\n";
    f["calendar.txt"] += "W,0,0,0,0,0,1,1,20240101,20251231\n";
    // The last column is pickup_type: 1 at P2 means no boarding there, 0 is normal boarding.
    f["stop_times.txt"] += "T3,,,P1,1,0\nT3,,,P2,2,1\nT3,,,P3,3,0\nT3,,,P4,4,0\nT3,,,P5,5,0\n";
    const QString feed = m_dir.filePath("weekend");
    QVERIFY(FeedFixture::writeFolder(feed, f));
    frmGtfsImport *d = open();
    d->loadFeed(feed);
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy(), 30000);
    QCOMPARE(d->patternList->count(), 1);
    QCOMPARE(d->patternList->item(0)->text(),
             QStringLiteral("R1　1　方向 0　駅前 → 終点　5 停留所　3 便　テスト線"));
    // On a Saturday only T3 runs.
    d->dateEdit->setText("20240106");
    // setText() does not emit editingFinished, so the signal is sent by hand to make the dialog
    // filter by the date.
    Q_EMIT d->dateEdit->editingFinished();
    // The list has one entry before and after the filter, so the count proves nothing alone; 1 便
    // in place of 3 便 shows that it was rebuilt.
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy() && d->patternList->count() == 1 &&
                                 d->patternList->item(0)->text().contains("　1 便　"),
                             30000);
    d->patternList->setCurrentRow(0);
    // One entry stands ahead of the trips, so T3 is at index 1.
    QCOMPARE(d->tripCombo->count(), 2);
    QCOMPARE(d->tripCombo->itemText(1), QStringLiteral("T3（病院ゆき）"));
    d->tripCombo->setCurrentIndex(1);
    d->keitoEdit->setText("12");
    // A section backwards is refused, in Japanese.
    d->fromSpin->setValue(4);
    // The spin boxes accept the reversed pair as it is; the range is judged at the preview, whose
    // message quotes 4〜2.
    d->toSpin->setValue(2);
    QTest::mouseClick(d->previewButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy(), 30000);
    QCOMPARE(d->status->text(), QStringLiteral("取り込めません: 区間 4〜2 がパターンの 5 停留所に"
                                               "収まりません（2 停留所以上にしてください）"));
    QVERIFY(!d->importButton->isEnabled());
    // From 市役所前 to 病院: three stops.
    d->fromSpin->setValue(2);
    d->toSpin->setValue(4);
    QTest::mouseClick(d->previewButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(d->importButton->isEnabled(), 30000);
    QCOMPARE(d->reviewTable->rowCount(), 3);
    QCOMPARE(d->reviewTable->item(0, 0)->text(), QStringLiteral("市役所前"));
    QTest::mouseClick(d->importButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(d->status->text().contains("系統 12 を取り込みました"), 30000);
    QFile csv(m_dir.filePath("fare/12.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QVERIFY(csv.readAll().startsWith("# 系統 12: テスト線 (route_id R1, pattern 1, trip T3)\n"));
    // The trip's own boarding: nobody boards at 市役所前, so the first ticket is 中央's.
    QFile hy3(m_dir.filePath("fare/12.hy3"));
    QVERIFY(hy3.open(QIODevice::ReadOnly));
    const auto rows = DataIo::readHy3(hy3.readAll()).rows;
    QCOMPARE(rows.size(), std::size_t(3));
    // 0 stands for no ticket at 市役所前, where T3 does not pick up, so numbering starts with 1 at the
    // next stop.
    QCOMPARE(rows[0].nSeiriNum, qint16(0));
    QCOMPARE(rows[1].nSeiriNum, qint16(1));
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestGtfsDialog)
#include "tst_gtfsdialog.moc"
