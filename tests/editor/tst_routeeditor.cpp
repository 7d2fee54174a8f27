/*
 * Drives the route editor through the control panel of a whole Form1 and compares the route it
 * holds, the files it saves and the board it draws. Before a test, init writes one route of five
 * stops as 7.csv and 7.hy3 and starts a new form that looks for fares and tapes in the temporary
 * folder; cleanup destroys the form. The folder itself is shared, and other files made in it stay
 * from test to test. Message boxes go to a hook that records the prompt and returns m_answer, so a
 * test sets the answer before the call that may ask and clears m_messages before counting.
 */
#include "Controls.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "editor/RouteEditor.h"
#include "fare/Hy3Csv.h"
#include "panel/frmCtl.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "sound/mdlM_Tape.h"
#include "widgets/ChimeiCtl_DX.h"
#include "widgets/M_Degit.h"

#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QUndoStack>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Here a missing file reads as empty, which still differs from the route data the tests compare
// with.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// The tests compare whole files byte for byte, so these two comment lines have to come back
// unchanged from an edit or a save.
const QByteArray Header = "# 系統7 テスト線\n"
                          "# 停留所名,整理券番号,列1..列150 (運賃1..運賃6 が列1..列6)\n";
// A row is the stop name, its ticket number, the six fares and column 7. A ticket pays 0 at its
// own stop and before it is issued, which gives the triangle of fares: at the third stop ticket 1
// pays 200 and ticket 2 pays 150. The 701 to 705 in column 7 show whether data past the fares
// survive. Columns after the last number are 0 and are not written out.
const QByteArray FiveStops = Header + "駅前,1,0,0,0,0,0,0,701\n"
                                      "本町,2,150,0,0,0,0,0,702\n"
                                      "中央,3,200,150,0,0,0,0,703\n"
                                      "病院,4,250,200,150,0,0,0,704\n"
                                      "終点,5,300,250,200,150,0,0,705\n";

using Step = std::function<void(RouteEditor &)>;

} // namespace

class TestRouteEditor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void undoAllRedoAll();
    void boardShowsTheEditedRouteUnsaved();
    void closingAsksAndSavingSaysWhatIsWrong();
    void refusedFileIsShownAndKept();
    void aFareDataFileOpensItsRoute_data();
    void aFareDataFileOpensItsRoute();

private:
    QStringList cells() const;
    QTemporaryDir m_dir;
    std::unique_ptr<Form1> m_form;
    // Belongs to m_form and is valid only between init and cleanup.
    frmCtl *m_ctl = nullptr;
    QStringList m_messages;
    // What the message box hook returns; init sets it back to vbOK, so an answer does not carry
    // over to the next test.
    int m_answer = ApiLib::vbOK;
};

// Runs once before the other slots. The program path and the hooks have to be in place before the
// first Form1 is built, and they stay for the whole run.
void TestRouteEditor::initTestCase()
{
    QVERIFY(m_dir.isValid());
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
    ApiLib::InstallFontSubstitutes();
    ApiLib::setMsgBoxHook([this](const ApiLib::MsgBoxCall &call) {
        m_messages << call.prompt;
        return m_answer;
    });
    // An empty hook makes the program's own pauses cost no time in the tests.
    ApiLib::setSleepHook([](int) {});
}

void TestRouteEditor::init()
{
    m_messages.clear();
    m_answer = ApiLib::vbOK;
    // The .hy3 is encoded from the parsed CSV, so both files hold the same route and either may be
    // read.
    const Hy3Csv::ParseResult parsed = Hy3Csv::parseCsv(FiveStops);
    QVERIFY(parsed.ok());
    writeAll(m_dir.filePath("7.csv"), FiveStops);
    writeAll(m_dir.filePath("7.hy3"), Hy3Csv::encodeHy3(parsed.rows));
    m_form = std::make_unique<Form1>();
    m_form->startUp();
    m_ctl = m_form->controlPanel();
    QVERIFY(m_ctl);
    // Fares and tapes share one folder, which is why 7tp.csv is looked for beside 7.hy3.
    m_form->options()->setValue<&mdlIniIoEx::FolderInfo::FareDataDir>(m_dir.path());
    m_form->options()->setValue<&mdlIniIoEx::FolderInfo::TapeDataDir>(m_dir.path());
}

void TestRouteEditor::cleanup()
{
    // The panel goes with the form, so the pointer is cleared before the form is destroyed.
    m_ctl = nullptr;
    m_form.reset();
}

void TestRouteEditor::aFareDataFileOpensItsRoute_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("said");
    // What the desktop hands over on a double click (Exec=mirasel %f).
    QTest::newRow("a route of the fare folder") << "7.hy3" << true << "";
    QTest::newRow("a route in another folder") << "other/8.hy3" << true << "";
    QTest::newRow("a file named by no route number")
        << "other/route.hy3" << false << "route.hy3 は系統の運賃データ";
    QTest::newRow("no fare data") << "other/8.csv" << false << "8.csv は系統の運賃データ";
    QTest::newRow("a route file that is not there") << "other/9.hy3" << false << "が見つかりません";
}

void TestRouteEditor::aFareDataFileOpensItsRoute()
{
    QFETCH(QString, file);
    QFETCH(bool, opens);
    QFETCH(QString, said);
    QVERIFY(QDir().mkpath(m_dir.filePath("other")));
    // The three copies have the bytes of 7.hy3, so 8.csv and route.hy3 are refused for their names
    // and not for their content. QFile::copy does not overwrite and fails if the target exists,
    // hence the test for a copy left by an earlier row.
    for (const QString &copy : QStringList{"other/8.hy3", "other/route.hy3", "other/8.csv"})
        QVERIFY(QFile::exists(m_dir.filePath(copy)) ||
                QFile::copy(m_dir.filePath("7.hy3"), m_dir.filePath(copy)));
    RouteEditor *editor = m_ctl->openRouteFile(m_dir.filePath(file));
    QCOMPARE(editor != nullptr, opens);
    if (!opens) {
        // A refusal gives no editor and exactly one message; an opened file gives none.
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(said), qPrintable(m_messages.first()));
        return;
    }
    QVERIFY(m_messages.isEmpty());
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->route().stopCount(), 5);
    QCOMPARE(editor->route().stops.front().row.strChimei, QStringLiteral("駅前"));
    editor->close();
}

// Reads the six fare digits from the controls on the form, so a test sees what the board shows and
// not what the editor holds.
QStringList TestRouteEditor::cells() const
{
    QStringList out;
    for (int i = 1; i <= 6; ++i)
        out << control<M_Degit>(*m_form, "Degit", std::size_t(i))->Value().toString();
    return out;
}

// Every kind of edit through the window, undone to the file as opened and redone to the
// same result, then saved as the tools would write it.
void TestRouteEditor::undoAllRedoAll()
{
    RouteEditor *editor = m_ctl->openRouteEditor("7");
    QVERIFY(editor);
    QCOMPARE(editor->route().stopCount(), 5);
    QVERIFY(!editor->isWindowModified());
    QVERIFY(editor->windowTitle().contains("系統 7"));

    QString block;
    // Cell (r, c) holds 100 + 10 * r + c, so the first row is 100 to 109 and a value tells where
    // it came from. The block has ten rows for five stops; the rest has nowhere to go and adds no
    // stop.
    for (int r = 0; r < 10; ++r) {
        QStringList row;
        for (int c = 0; c < 10; ++c)
            row << QString::number(100 + r * 10 + c);
        block += row.join('\t') + '\n';
    }
    const std::vector<Step> steps = {
        [](RouteEditor &e) {
            // The new stop goes below the current row: with row 1 current it becomes row 2, the
            // row the next step names.
            e.stopsView()->setCurrentIndex(e.stopsView()->model()->index(1, 0));
            e.insertStop();
        },
        [](RouteEditor &e) {
            QVERIFY(e.stopsView()->model()->setData(e.stopsView()->model()->index(2, 0),
                                                    QStringLiteral("新町🚌"), Qt::EditRole));
        },
        [](RouteEditor &e) {
            e.stopsView()->setCurrentIndex(e.stopsView()->model()->index(0, 0));
            e.deleteStop();
        },
        [block](RouteEditor &e) {
            e.faresView()->setCurrentIndex(e.faresView()->model()->index(0, 0));
            e.pasteFares(block);
        },
        [](RouteEditor &e) { e.fillBySections(160, 40); },
        [](RouteEditor &e) {
            // Column 1 is ticket 2, held by 新町🚌. Merging gives 中央 the same ticket, drops the
            // column 中央 had and moves the later fares one to the left: 終点 goes from 280, 240, 200,
            // 160 to 280, 240, 160. Columns 7 to 10 do not move.
            e.faresView()->setCurrentIndex(e.faresView()->model()->index(0, 1));
            e.mergeTicketOfCurrentColumn();
        },
        [](RouteEditor &e) {
            // Row 3 is 病院, where ticket 1 paid 240 after the fill; the 999 shows that a single
            // cell can be set on top of it.
            QVERIFY(e.faresView()->model()->setData(e.faresView()->model()->index(3, 0), 999,
                                                    Qt::EditRole));
        },
    };
    std::vector<QByteArray> after;
    for (const Step &step : steps) {
        step(*editor);
        after.push_back(RouteDoc::encodeCsv(editor->route()));
    }
    // A step has to be one undo command however many cells it changes, since the loops below undo
    // and redo once per step.
    QCOMPARE(editor->undoStack()->count(), int(steps.size()));
    QVERIFY(editor->isWindowModified());
    // The paste reaches past the fares into columns 7..10; the sections refill the fares.
    const QByteArray expected = Header + "本町,1,0,0,0,0,0,0,106,107,108,109\n"
                                         "新町🚌,2,160,0,0,0,0,0,116,117,118,119\n"
                                         "中央,2,200,160,0,0,0,0,126,127,128,129\n"
                                         "病院,3,999,200,0,0,0,0,136,137,138,139\n"
                                         "終点,4,280,240,160,0,0,0,146,147,148,149\n";
    QCOMPARE(QString::fromUtf8(after.back()), QString::fromUtf8(expected));

    // The state is compared before it is undone, so after[6] is checked first and after[0] last;
    // the undo after that has to give the opened file.
    for (int i = int(steps.size()) - 1; i >= 0; --i) {
        QCOMPARE(RouteDoc::encodeCsv(editor->route()), after[std::size_t(i)]);
        editor->undoStack()->undo();
    }
    QCOMPARE(RouteDoc::encodeCsv(editor->route()), FiveStops);
    QVERIFY(!editor->isWindowModified());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        editor->undoStack()->redo();
        QCOMPARE(RouteDoc::encodeCsv(editor->route()), after[i]);
    }

    // The name Shift-JIS cannot hold: saving says so, and No keeps the files.
    m_answer = ApiLib::vbNo;
    // The emoji is the third character of the name, after 新 and 町, and the message has to give
    // that position.
    QVERIFY(!editor->save());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.front().contains("3 文字目「🚌」"), qPrintable(m_messages.front()));
    QCOMPARE(readAll(m_dir.filePath("7.csv")), FiveStops);

    // Mended, it saves as mirasel-hy3 build would write it.
    QVERIFY(editor->stopsView()->model()->setData(editor->stopsView()->model()->index(1, 0),
                                                  QStringLiteral("新町"), Qt::EditRole));
    // The list still holds the warning about the emoji. The answer is still No as well, so a
    // second question would make the save fail.
    m_messages.clear();
    QVERIFY(editor->save());
    QVERIFY(m_messages.isEmpty());
    QVERIFY(!editor->isWindowModified());
    QByteArray mended = expected;
    mended.replace("新町🚌", "新町");
    QCOMPARE(readAll(m_dir.filePath("7.csv")), mended);
    QCOMPARE(readAll(m_dir.filePath("7.hy3")), Hy3Csv::encodeHy3(Hy3Csv::parseCsv(mended).rows));
    editor->close();
}

// 盤に表示 puts the edited rows on the board unsaved: the board then looks exactly as it
// does once the same data are saved and the route set, and steps through the edited rows.
void TestRouteEditor::boardShowsTheEditedRouteUnsaved()
{
    RouteEditor *editor = m_ctl->openRouteEditor("7");
    editor->fillBySections(160, 40);
    // Row 2 now differs from the file in its name and in its fares, 200 and 160 instead of 200 and
    // 150, so the board cannot pass by showing the saved data.
    QVERIFY(editor->stopsView()->model()->setData(editor->stopsView()->model()->index(2, 0),
                                                  QStringLiteral("市役所"), Qt::EditRole));
    editor->stopsView()->setCurrentIndex(editor->stopsView()->model()->index(2, 0));
    editor->addNextEntry();
    // Five stops had one announcement each; the added entry makes six.
    QCOMPARE(editor->route().tape.size(), std::size_t(6));
    const QByteArray before = readAll(m_dir.filePath("7.hy3"));
    // Taken before the route is shown. Without it the comparison at the end would also hold for
    // two boards that had both stayed blank.
    const QImage blank = m_form->grab().toImage();
    QTest::mouseClick(control<QPushButton>(*editor, "showOnBoard"), Qt::LeftButton);
    QCOMPARE(readAll(m_dir.filePath("7.hy3")), before);
    QVERIFY(!QFile::exists(m_dir.filePath("7tp.csv")));
    QCOMPARE(cells(), QStringList({"200", "160", "0", "0", "0", "0"}));
    // The tape steps through the edited announcements.
    QCOMPARE(mdlM_Tape::GetTapeCount(), 6);
    // Command2[1] steps forward and Command2[0] back. Stepping forward to the fourth stop and back
    // returns to the one the editor had selected.
    QVERIFY(m_ctl->Command2[1]->isEnabled());
    const QImage shown = m_form->grab().toImage();
    QVERIFY(shown != blank);

    // Stepping goes through the edited rows.
    m_ctl->Command2[1]->click();
    QCOMPARE(cells(), QStringList({"240", "200", "160", "0", "0", "0"}));
    m_ctl->Command2[0]->click();

    // The same data saved and set on the panel give the same pixels.
    QVERIFY(editor->save());
    editor->close();
    // Closing the editor takes its route off the board through the event loop, so the check has to
    // wait for it.
    QTRY_VERIFY(!m_ctl->Command2[1]->isEnabled());
    // Entering the route starts at the first stop, and two steps forward reach the third, the one
    // shown from the editor.
    QVERIFY(m_ctl->enterRoute("7", "1"));
    m_ctl->Command2[1]->click();
    m_ctl->Command2[1]->click();
    QCOMPARE(cells(), QStringList({"200", "160", "0", "0", "0", "0"}));
    const QImage reset = m_form->grab().toImage();
    QCOMPARE(shown.size(), reset.size());
    QVERIFY(shown == reset);
}

void TestRouteEditor::closingAsksAndSavingSaysWhatIsWrong()
{
    RouteEditor *editor = m_ctl->openRouteEditor("7");
    editor->fillBySections(100, 10);
    QVERIFY(editor->isWindowModified());
    m_answer = ApiLib::vbCancel;
    editor->close();
    // Comparing the whole list also proves that the question was asked just once.
    QCOMPARE(m_messages, QStringList{"系統 7 の変更を保存しますか？"});
    QVERIFY(editor->isVisible());
    // Ending the program asks the editor first; Cancel there keeps both open.
    m_messages.clear();
    m_ctl->close();
    QCOMPARE(m_messages, QStringList{"系統 7 の変更を保存しますか？"});
    QVERIFY(editor->isVisible());
    m_answer = ApiLib::vbNo;
    // The closed editor is deleted later by the event loop. The QPointer turns null at that
    // moment, and from then on the plain pointer must not be used until it is set again.
    QPointer<RouteEditor> gone(editor);
    editor->close();
    QTRY_VERIFY(!gone);
    QCOMPARE(readAll(m_dir.filePath("7.csv")), FiveStops);

    // One stop only: the board would refuse it, and saving says so first.
    editor = m_ctl->openRouteEditor("7");
    // Row 1 is deleted four times because the stops below move up, which leaves the first of the
    // five.
    for (int i = 0; i < 4; ++i) {
        editor->stopsView()->setCurrentIndex(editor->stopsView()->model()->index(1, 0));
        editor->deleteStop();
    }
    m_messages.clear();
    m_answer = ApiLib::vbNo;
    QVERIFY(!editor->save());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY(m_messages.front().contains("停留所が1つだけです"));
    QCOMPARE(readAll(m_dir.filePath("7.csv")), FiveStops);
    m_answer = ApiLib::vbNo;
    editor->close();
}

void TestRouteEditor::refusedFileIsShownAndKept()
{
    QByteArray cut = readAll(m_dir.filePath("7.hy3"));
    // Seven bytes less leave the last record cut short, so the file cannot be read to its end.
    cut.chop(7);
    writeAll(m_dir.filePath("7.hy3"), cut);
    RouteEditor *editor = m_ctl->openRouteEditor("7");
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.front().contains("7.hy3 を読めません"), qPrintable(m_messages.front()));
    // The editor opens even so, but empty. Saving must be refused, since it would replace the
    // damaged file with a route of no stops.
    QCOMPARE(editor->route().stopCount(), 0);
    QVERIFY(!editor->save());
    QCOMPARE(readAll(m_dir.filePath("7.hy3")), cut);
    editor->close();
}

// Widgets are shown and grabbed as images, so this test needs a full application and not the one
// without a GUI.
QTEST_MAIN(TestRouteEditor)
#include "tst_routeeditor.moc"
