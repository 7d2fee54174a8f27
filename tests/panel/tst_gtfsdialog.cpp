#include "Controls.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "panel/frmGtfsImport.h"
#include "settings/frmOption.h"
#include "sound/TapeFile.h"
#include "widgets/M_Degit.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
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

private:
    frmGtfsImport *open();
    QStringList cells() const;

    QTemporaryDir m_dir;
    std::unique_ptr<Form1> m_form;
    frmCtl *m_ctl = nullptr;
};

void TestGtfsDialog::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &) { return int(ApiLib::vbOK); });
    ApiLib::setSleepHook([](int) {});
}

void TestGtfsDialog::init()
{
    m_form = std::make_unique<Form1>();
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
    for (int i = 1; i <= 6; ++i)
        out << control<M_Degit>(*m_form, "Degit", std::size_t(i))->Value().toString();
    return out;
}

void TestGtfsDialog::menuOpensTheDialog()
{
    m_ctl->show();
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5),
                            m_ctl->mapToGlobal(QPoint(5, 5)));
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
    menu->close();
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
    timer.start(1);
    d->loadFeed(DONAN_FEED);
    QVERIFY(d->busy());
    QTRY_VERIFY_WITH_TIMEOUT(!d->busy(), 30000);
    QVERIFY(ticks > 0);
    QCOMPARE(d->patternList->count(), 2);
    d->patternList->setCurrentRow(0);
    // Route 104300 does not fit the keypad: the number is the user's.
    QCOMPARE(d->keitoEdit->text(), QString());
    QVERIFY(!d->importButton->isEnabled());
    d->keitoEdit->setText("43");
    d->speechCombo->setCurrentIndex(1); // kana
    QTest::mouseClick(d->previewButton, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(d->importButton->isEnabled(), 30000);
    QCOMPARE(d->reviewTable->rowCount(), 32);
    QCOMPARE(d->reviewTable->item(1, 0)->text(), QStringLiteral("寿町3丁目"));
    QCOMPARE(d->reviewTable->item(1, 4)->text(), QStringLiteral("コトブキチョウサンチョウメ"));
    const QString warnings = d->warningsText->toPlainText();
    // In Japanese, like the dialog's labels.
    QVERIFY2(warnings.contains("routes.txt: 注意: 系統番号 104300 は 5 桁を超えます。系統 43 "
                               "として取り込みます"),
             qPrintable(warnings));
    QVERIFY(warnings.contains("列149に停留所コード"));
    // The unit's board shows six of the 31 fare columns; a board of 40 columns all of them.
    QVERIFY2(warnings.contains("整理券番号 31 枚: 運賃は列1〜列31（盤に出るのは列1〜列6。設定... "
                               "→ 表示盤 → 運賃の列数（整理券番号の数）を 31 にすると全部並びます）"),
             qPrintable(warnings));
    m_form->settings().setBoardShape(40, 3, 3, 1);
    QTest::mouseClick(d->previewButton, Qt::LeftButton);
    QTRY_VERIFY2_WITH_TIMEOUT(
        d->warningsText->toPlainText().contains("整理券番号 31 枚: 運賃は列1〜列31\n"),
        qPrintable(d->warningsText->toPlainText()), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(d->importButton->isEnabled(), 30000);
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
    const mdlM_Tape::TapeFileContent c = mdlM_Tape::parseTapeFile(tape.readAll());
    QCOMPARE(c.entries[1].strTapeText, QStringLiteral("次は、コトブキチョウ、サンチョウメです。"));

    // At once on the keypad: 系統 43, 区間 1, reset, one step.
    for (int k : {10, 4, 3, 11, 1})
        QTest::mouseClick(m_ctl->CommandButton1[std::size_t(k)], Qt::LeftButton);
    QTest::mouseClick(m_ctl->Command1[1], Qt::LeftButton);
    QCOMPARE(m_ctl->fareData().nRowsHeld, qint16(32));
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(cells(), (QStringList{"210", "0", "0", "0", "0", "0"}));
    QCOMPARE(m_ctl->fareData().row(2).strChimei, QStringLiteral("寿町３丁目"));
}

void TestGtfsDialog::aBrokenFeedSaysWhere()
{
    QDir().mkpath(m_dir.filePath("broken"));
    QFile stops(m_dir.filePath("broken/stops.txt"));
    QVERIFY(stops.open(QIODevice::WriteOnly));
    stops.write("stop_id,stop_name\nP1,\"駅前\n");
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
    QPointer<frmGtfsImport> d = open();
    d->loadFeed(DONAN_FEED);
    QVERIFY(d->busy());
    d->close();
    // Closed, it goes, and its reading with it.
    QTRY_VERIFY_WITH_TIMEOUT(d.isNull(), 30000);
    QVERIFY(open() != nullptr);
}

QTEST_MAIN(TestGtfsDialog)
#include "tst_gtfsdialog.moc"
