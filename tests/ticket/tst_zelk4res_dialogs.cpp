/*
 * Tests the file, folder, text, colour and date dialogs of Zelk4Res along two routes. The
 * table-driven tests install a Recorder through setDialogAnswerer, so a dialog call gets a
 * prepared answer and the test compares both what the dialog was given and what reached the
 * caller. The tests whose names start with real install no answerer and drive actual Qt windows
 * through onModal, which has to be armed before the blocking call because only its timer can act
 * while that call waits. cleanup takes the answerer away after a test, which is what separates the
 * two routes.
 */
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "ticket/Zelk4ResDialogs.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <cstring>

// QtTest keeps row values in QVariant, so the SYSTEMTIME columns of date_data need this. It has to
// stand outside any namespace and before the first use of the type in a column or QFETCH.
Q_DECLARE_METATYPE(Zelk4Res::SYSTEMTIME)

using namespace Zelk4Res;

namespace {

// Separates the parts of a filter string. It is appended as a character, because a NUL inside an
// ordinary literal converted to QString could end the text early.
const QChar Nul(0);

// Puts a NUL after each part, the last one included. A final empty part therefore yields the
// second NUL that ends a list: {"Wave", "*.wav", ""} becomes Wave, NUL, *.wav, NUL, NUL. Rows that
// leave the empty part out test a list with no end mark.
QString filterOf(std::initializer_list<QString> parts)
{
    QString out;
    for (const QString &p : parts)
        out += p + Nul;
    return out;
}

// Answers every dialog with a fixed map and keeps what it was shown.
struct Recorder
{
    // In the order the dialogs were called, so first() is the earliest call.
    QList<DialogCall> calls;
    // Read afresh on each dialog call, so a test may change it after install(). While it is empty,
    // the answer holds no result at all.
    QVariantMap answer;
    void install()
    {
        // The handler holds a pointer to this Recorder, so the Recorder must stay alive and in
        // place for as long as dialogs may be called. Tests keep it on the stack, and cleanup
        // drops the handler before another test can open a dialog.
        setDialogAnswerer([this](const DialogCall &call) {
            calls.append(call);
            return answer;
        });
    }
};

// Gives each entry its own value, so that a shifted, swapped or lost entry shows up in a
// comparison. Entry 0 is 0x010203, entry 3 is 0x04080C and entry 16 is 0x112233.
CustColorTable sampleCust()
{
    CustColorTable t{};
    for (size_t i = 0; i < t.size(); ++i)
        t[i] = quint32(0x010203 * (i + 1));
    return t;
}

// Brings a table into the form in which the answer and the recorded call carry custColors, keeping
// the order of the entries.
QVariantList listOf(const CustColorTable &t)
{
    QVariantList out;
    for (quint32 c : t)
        out.append(c);
    return out;
}

// Runs act on the next modal dialog once it is up (the call that opens it blocks).
void onModal(std::function<void(QWidget *)> act)
{
    // The timer has to outlive this function, since it fires from the event loop of the dialog
    // opened later. It therefore lives on the heap and disposes of itself in its handler.
    auto *poll = new QTimer;
    // Shared through a pointer because the captures of a non-mutable lambda are const, while the
    // count has to grow from one timeout to the next.
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act, tries] {
        QWidget *modal = QApplication::activeModalWidget();
        // Counts only timeouts without a modal window. At 10 ms each, the 500th miss ends the
        // polling after about five seconds, and act is then not run.
        if (!modal && ++*tries < 500)
            return;
        // Stopped before act runs: if act enters an event loop, a running timer would fire again
        // and apply act a second time. deleteLater is needed because the timer is still emitting
        // the signal that led here.
        poll->stop();
        poll->deleteLater();
        if (modal)
            act(modal);
    });
    poll->start(10);
}

} // namespace

// QtTest runs the private slots in order of declaration. A slot whose name ends in _data is not a
// test itself but fills the rows for the slot it is named after, which then runs once for each
// row.
class TestZelk4ResDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test row. Without it the real dialog tests would get an answer instead of a
    // window, and the handler would still point at a Recorder that has gone out of scope.
    void cleanup() { setDialogAnswerer({}); }

    void fileFilter_data();
    void fileFilter();
    void filePickerAnswer_data();
    void filePickerAnswer();
    void folderPicker();
    void textBoxShowsLines_data();
    void textBoxShowsLines();
    void colour_data();
    void colour();
    void date_data();
    void date();

    // From here on no answerer is installed, so these calls open real windows and return only
    // after onModal's callback has closed them.
    void realTextBox();
    void realDatePicker();
    void realColourPicker();
    void realFilePicker();
};

// A filter is a run of description and pattern pairs. Each pair should become one Qt name filter,
// the description followed by its patterns in brackets. The remaining rows settle where reading
// stops when the list is cut short or badly ended.
void TestZelk4ResDialogs::fileFilter_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("nameFilters");

    QTest::newRow("sound files") << filterOf({"Waveサウンド(*.wav)", "*.wav", "MIDIサウンド(*.mid)",
                                              "*.mid", ""})
                                 << QStringList{"Waveサウンド(*.wav) (*.wav *.WAV)",
                                                "MIDIサウンド(*.mid) (*.mid *.MID)"};
    QTest::newRow("panel pictures")
        << filterOf({"ビットマップ(*.bmp)", "*.bmp", "GIF画像(*.gif)", "*.gif", "JPEG画像(*.jpg)",
                     "*.jpg", ""})
        << QStringList{"ビットマップ(*.bmp) (*.bmp *.BMP)", "GIF画像(*.gif) (*.gif *.GIF)",
                       "JPEG画像(*.jpg) (*.jpg *.JPG)"};
    // The pattern as written comes first, then its lower-case and upper-case forms, leaving out
    // repeats. *.4SP is already upper case, so only *.4sp is added.
    QTest::newRow("upper-case plugin pattern")
        << filterOf({"整理券プラグイン(*.4SP)", "*.4SP", ""})
        << QStringList{"整理券プラグイン(*.4SP) (*.4SP *.4sp)"};
    // Each pattern gets its own case forms and the space after the semicolon is dropped. *.Gif
    // matches neither of its forms, so it yields three patterns where *.bmp yields two.
    QTest::newRow("several patterns joined by ;")
        << filterOf({"画像", "*.bmp; *.Gif", ""})
        << QStringList{"画像 (*.bmp *.BMP *.Gif *.gif *.GIF)"};
    // There are no letters to vary, so the pattern stays single.
    QTest::newRow("all files") << filterOf({"すべて", "*.*", ""}) << QStringList{"すべて (*.*)"};
    QTest::newRow("empty filter") << QString() << QStringList{};
    QTest::newRow("only the end mark") << QString(Nul) << QStringList{};
    QTest::newRow("final NUL missing")
        << filterOf({"Wave", "*.wav"}) << QStringList{"Wave (*.wav *.WAV)"};
    QTest::newRow("pattern not ended") << QStringLiteral("Wave") + Nul + QStringLiteral("*.wav")
                                       << QStringList{"Wave (*.wav *.WAV)"};
    // The text after MIDI is empty, so the pair has no pattern and is dropped, while the complete
    // pair before it stays.
    QTest::newRow("odd count: description without pattern")
        << filterOf({"Wave", "*.wav", "MIDI", ""}) << QStringList{"Wave (*.wav *.WAV)"};
    QTest::newRow("odd count: trailing description not ended")
        << filterOf({"Wave", "*.wav"}) + QStringLiteral("MIDI")
        << QStringList{"Wave (*.wav *.WAV)"};
    // The missing pattern ends the reading altogether: the well-formed pair B after it must not
    // appear.
    QTest::newRow("empty pattern ends the list")
        << filterOf({"A", "", "B", "*.b", ""}) << QStringList{};
    // Here an empty description stands where the next pair would start, and that is the end mark.
    QTest::newRow("nothing after the end mark is read")
        << filterOf({"A", "*.a", "", "B", "*.b", ""}) << QStringList{"A (*.a *.A)"};
    QTest::newRow("no NUL at all") << QStringLiteral("Wave(*.wav)") << QStringList{};
}

void TestZelk4ResDialogs::fileFilter()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, nameFilters);
    Recorder rec;
    rec.install();
    // The Recorder's answer is left empty and the returned path is not looked at, since this test
    // is about what the dialog is given.
    Zk3FileDlg(nullptr, 0, filter, QString(), QStringLiteral("サウンドの選択"));
    QCOMPARE(rec.calls.size(), 1);
    const DialogCall &call = rec.calls.first();
    QCOMPARE(call.function, QStringLiteral("Zk3FileDlg"));
    // The recorded filter is the raw string with its NULs. QString compares by full length, so
    // text after the first NUL counts too.
    QCOMPARE(call.shown.value("filter").toString(), filter);
    QCOMPARE(call.shown.value("nameFilters").toStringList(), nameFilters);
    QCOMPARE(call.shown.value("flags").toInt(), 0);
    QCOMPARE(call.shown.value("initialName").toString(), QString());
    QCOMPARE(call.shown.value("title").toString(), QStringLiteral("サウンドの選択"));
}

void TestZelk4ResDialogs::filePickerAnswer_data()
{
    QTest::addColumn<QVariantMap>("answer");
    QTest::addColumn<QString>("path");
    QTest::newRow("chosen") << QVariantMap{{"result", 1}, {"path", "/data/音/チャイム.wav"}}
                            << QStringLiteral("/data/音/チャイム.wav");
    // The answer has no path, and an empty string is how the caller learns of the cancel.
    QTest::newRow("cancelled") << QVariantMap{{"result", 0}} << QString();
}

void TestZelk4ResDialogs::filePickerAnswer()
{
    QFETCH(QVariantMap, answer);
    QFETCH(QString, path);
    Recorder rec;
    rec.answer = answer;
    rec.install();
    QCOMPARE(Zk3FileDlg(nullptr, 0, filterOf({"Wave", "*.wav", ""}), QString(), "t"), path);
}

void TestZelk4ResDialogs::folderPicker()
{
    Recorder rec;
    rec.install();
    const QString title = QStringLiteral("フォルダーを選択してください");
    rec.answer = {{"result", 1}, {"folder", "/home/運転士/路線"}};
    QCOMPARE(Zk3FolderDlg(nullptr, title), QStringLiteral("/home/運転士/路線"));
    // Takes effect without another install(), because the handler reads the member at the time of
    // the call.
    rec.answer = {{"result", 0}};
    QCOMPARE(Zk3FolderDlg(nullptr, title), QString());
    QCOMPARE(rec.calls.size(), 2);
    QCOMPARE(rec.calls.first().function, QStringLiteral("Zk3FolderDlg"));
    QCOMPARE(rec.calls.first().shown.value("title").toString(), title);
}

void TestZelk4ResDialogs::textBoxShowsLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");
    // The two line ends in a row give the empty fourth entry, and the final line end gives an
    // empty last one, so four line ends make five lines.
    QTest::newRow("version text")
        << QStringLiteral("機種：mirasel\r\nバージョン：1.2.3  ServiceRelease 1\r\n\r\nA\r\n")
        << QStringList{"機種：mirasel", "バージョン：1.2.3  ServiceRelease 1", "", "A", ""};
    QTest::newRow("bare LF breaks too")
        << QStringLiteral("a\nb\r\nc") << QStringList{"a", "b", "c"};
    QTest::newRow("one line") << QStringLiteral("abc") << QStringList{"abc"};
}

void TestZelk4ResDialogs::textBoxShowsLines()
{
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    Recorder rec;
    rec.install();
    Call_dlg110(nullptr, 1, text);
    QCOMPARE(rec.calls.size(), 1);
    QCOMPARE(rec.calls.first().function, QStringLiteral("Call_dlg110"));
    QCOMPARE(rec.calls.first().shown.value("mode").toInt(), 1);
    // The text is recorded as passed, with its CR LF pairs. Only the separate list of lines is
    // broken up.
    QCOMPARE(rec.calls.first().shown.value("text").toString(), text);
    QCOMPARE(rec.calls.first().shown.value("lines").toStringList(), lines);
}

void TestZelk4ResDialogs::colour_data()
{
    QTest::addColumn<QVariantMap>("answer");
    QTest::addColumn<bool>("chosen");

    CustColorTable picked{};
    // One colour in all entries, unlike any in sampleCust, so each entry of the result tells
    // whether it came from the answer or from the caller.
    picked.fill(0x00ABCDEF);
    QTest::newRow("accepted, 17 custom colours answered")
        << QVariantMap{{"result", 1}, {"color", 0x00112233u}, {"custColors", listOf(picked)}}
        << true;
    // The answer carries a colour and a table although the result is 0. Neither may reach the
    // caller.
    QTest::newRow("cancelled with values in the answer")
        << QVariantMap{{"result", 0}, {"color", 0x00112233u}, {"custColors", listOf(picked)}}
        << false;
}

void TestZelk4ResDialogs::colour()
{
    QFETCH(QVariantMap, answer);
    QFETCH(bool, chosen);
    Recorder rec;
    rec.answer = answer;
    rec.install();

    quint32 color = 0x000080FF;
    // Kept apart because Zk3ChooseColor writes into the table it is handed.
    const CustColorTable before = sampleCust();
    CustColorTable cust = before;
    const qint32 result = Zk3ChooseColor(nullptr, color, cust);

    QCOMPARE(rec.calls.size(), 1);
    QCOMPARE(rec.calls.first().function, QStringLiteral("Zk3ChooseColor"));
    QCOMPARE(rec.calls.first().shown.value("color").toUInt(), 0x000080FFu);
    // Compared with the copy, since cust may have been overwritten by now. All 17 entries are
    // passed to the dialog.
    QCOMPARE(rec.calls.first().shown.value("custColors").toList(), listOf(before));

    QCOMPARE(result != 0, chosen);
    if (!chosen) {
        QCOMPARE(color, 0x000080FFu);
        QCOMPARE(cust, before);
        return;
    }
    QCOMPARE(color, 0x00112233u);
    // Only the first 16 entries are taken over, the number of custom colours exchanged with
    // QColorDialog in realColourPicker. Entry 16 keeps the caller's value even though the answer
    // supplied one for it.
    for (size_t i = 0; i < 16; ++i)
        QCOMPARE(cust[i], 0x00ABCDEFu);
    QCOMPARE(cust[16], before[16]);
}

void TestZelk4ResDialogs::date_data()
{
    QTest::addColumn<SYSTEMTIME>("held");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QVariantMap>("answer");
    QTest::addColumn<SYSTEMTIME>("after");

    const SYSTEMTIME zero{};
    // The fields run year, month, day of week, day, then the four time fields. The day of week
    // counts from Sunday as 0, which makes Tuesday 2.
    const SYSTEMTIME march5{2024, 3, 2, 5, 0, 0, 0, 0}; // a Tuesday
    const SYSTEMTIME held{2023, 12, 1, 25, 13, 45, 10, 500};
    const QVariantMap pickMarch5{{"result", 1}, {"wYear", 2024}, {"wMonth", 3}, {"wDay", 5}};

    QTest::newRow("empty record starts today, accepted")
        << zero << QDate::currentDate() << pickMarch5 << march5;
    // The held time 13:45:10.500 has to become zero on acceptance, as march5 has no time part.
    QTest::newRow("held date starts there; time fields cleared")
        << held << QDate(2023, 12, 25) << pickMarch5 << march5;
    // The answer names no day of week, so the 0 for Sunday must be worked out from the date.
    QTest::newRow("a Sunday") << zero << QDate::currentDate()
                              << QVariantMap{{"result", 1},
                                             {"wYear", 2024},
                                             {"wMonth", 3},
                                             {"wDay", 10}}
                              << SYSTEMTIME{2024, 3, 0, 10, 0, 0, 0, 0};
    // 30 February cannot be shown in a calendar, so the start falls back to today just as for an
    // empty record.
    QTest::newRow("a day that does not exist is held as none")
        << SYSTEMTIME{2023, 2, 0, 30, 0, 0, 0, 0} << QDate::currentDate() << pickMarch5 << march5;
    QTest::newRow("cancelled leaves the record")
        << held << QDate(2023, 12, 25) << QVariantMap{{"result", 0}, {"wYear", 2024}} << held;
    // Even with result 1, 30 February 2024 is refused: the record stays as it was and the call
    // returns 0.
    QTest::newRow("accepted without a real day changes nothing")
        << held << QDate(2023, 12, 25)
        << QVariantMap{{"result", 1}, {"wYear", 2024}, {"wMonth", 2}, {"wDay", 30}} << held;
}

void TestZelk4ResDialogs::date()
{
    QFETCH(SYSTEMTIME, held);
    QFETCH(QDate, start);
    QFETCH(QVariantMap, answer);
    QFETCH(SYSTEMTIME, after);
    Recorder rec;
    rec.answer = answer;
    rec.install();

    SYSTEMTIME date = held;
    const qint32 result = Call_dlg111(nullptr, date);
    QCOMPARE(rec.calls.size(), 1);
    QCOMPARE(rec.calls.first().function, QStringLiteral("Call_dlg111"));
    QCOMPARE(rec.calls.first().shown.value("start").toDate(), start);
    // The recorded year comes from the held record and not from the start date. For an empty
    // record it is 0 while start is today.
    QCOMPARE(rec.calls.first().shown.value("wYear").toInt(), int(held.wYear));

    // Derives the expected return value from the row: nonzero exactly where the record is meant to
    // change. Rows whose after equals held are the cancelled and refused ones.
    const bool changed = std::memcmp(&after, &held, sizeof after) != 0;
    QCOMPARE(result != 0, changed);
    QVERIFY(std::memcmp(&date, &after, sizeof date) == 0);
}

void TestZelk4ResDialogs::realTextBox()
{
    QString seen;
    QString title;
    // The callback runs inside Call_dlg110 below. The captured locals are still alive then,
    // because the call blocks until the dialog has closed.
    onModal([&](QWidget *w) {
        title = w->windowTitle();
        if (auto *label = w->findChild<QLabel *>())
            seen = label->text();
        // Pressing OK is what lets the blocked call return.
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    Call_dlg110(nullptr, 1, QStringLiteral("機種：mirasel\r\nバージョン：1.0.0"));
    // The label gets plain line feeds where the text had CR LF.
    QCOMPARE(seen, QStringLiteral("機種：mirasel\nバージョン：1.0.0"));
    QCOMPARE(title, ApiLib::AppTitle());
}

void TestZelk4ResDialogs::realDatePicker()
{
    // The hour of 9 is there to be cleared: march5 below has all time fields at zero.
    SYSTEMTIME date{2023, 12, 1, 25, 9, 0, 0, 0};
    QDate shownAt;
    onModal([&](QWidget *w) {
        auto *calendar = w->findChild<QCalendarWidget *>();
        shownAt = calendar->selectedDate();
        calendar->setSelectedDate(QDate(2024, 3, 5));
        qobject_cast<QDialog *>(w)->accept();
    });
    QVERIFY(Call_dlg111(nullptr, date) != 0);
    QCOMPARE(shownAt, QDate(2023, 12, 25));
    const SYSTEMTIME march5{2024, 3, 2, 5, 0, 0, 0, 0};
    QVERIFY(std::memcmp(&date, &march5, sizeof date) == 0);

    // The second round starts from the record as the first one left it. A different day is
    // selected before rejecting, so a date written back on cancel would show.
    onModal([](QWidget *w) {
        w->findChild<QCalendarWidget *>()->setSelectedDate(QDate(2020, 1, 1));
        qobject_cast<QDialog *>(w)->reject();
    });
    QCOMPARE(Call_dlg111(nullptr, date), 0);
    QVERIFY(std::memcmp(&date, &march5, sizeof date) == 0);
}

void TestZelk4ResDialogs::realColourPicker()
{
    // Leave other values in Qt's shared custom colours: the call must seed its own.
    for (int i = 0; i < 16; ++i)
        QColorDialog::setCustomColor(i, Qt::white);

    quint32 color = 0x000080FF;
    const CustColorTable before = sampleCust();
    CustColorTable cust = before;
    QColor seededColour;
    QList<quint32> seededCust;
    onModal([&](QWidget *w) {
        // The modal window itself has to be a QColorDialog, since custom colours and the current
        // colour are read from it directly.
        auto *dlg = qobject_cast<QColorDialog *>(w);
        seededColour = dlg->currentColor();
        // Read while the dialog is open, which shows that the caller's table was put in place
        // before the window appeared. Otherwise all 16 would be the white set above.
        for (int i = 0; i < 16; ++i)
            seededCust.append(ApiLib::ToOleColor(QColorDialog::customColor(i)));
        // The three colour bytes differ, so swapped channels would not survive the comparison
        // below.
        dlg->setCurrentColor(ApiLib::OleColor(0x00332211));
        QColorDialog::setCustomColor(3, ApiLib::OleColor(0x00445566));
        dlg->accept();
    });
    QVERIFY(Zk3ChooseColor(nullptr, color, cust) != 0);
    QCOMPARE(ApiLib::ToOleColor(seededColour), 0x000080FFu);
    QCOMPARE(seededCust, QList<quint32>(before.begin(), before.begin() + 16));
    QCOMPARE(color, 0x00332211u);
    // Changing one custom colour in the dialog must alter that entry alone. The other fifteen and
    // entry 16 stay as passed in.
    CustColorTable expected = before;
    expected[3] = 0x00445566;
    QCOMPARE(cust, expected);

    // Qt's shared custom colour 0 does change here, but after a reject it must not be copied back
    // into the caller's table.
    onModal([](QWidget *w) {
        auto *dlg = qobject_cast<QColorDialog *>(w);
        dlg->setCurrentColor(Qt::black);
        QColorDialog::setCustomColor(0, Qt::black);
        dlg->reject();
    });
    QCOMPARE(Zk3ChooseColor(nullptr, color, cust), 0);
    QCOMPARE(color, 0x00332211u);
    QCOMPARE(cust, expected);
}

void TestZelk4ResDialogs::realFilePicker()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The extension is lower case while the filter passed in says *.4SP, so the file is named in
    // the other case from the pattern.
    const QString file = dir.filePath(QStringLiteral("ticket.4sp"));
    {
        // The inner block closes the file before the dialog opens.
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QString filterShown;
    onModal([&](QWidget *w) {
        auto *dlg = qobject_cast<QFileDialog *>(w);
        // This is the object name of the type list inside Qt's own file dialog. If it is not
        // found, filterShown stays empty and the comparison at the end fails.
        if (auto *combo = dlg->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
            filterShown = combo->currentText();
        dlg->setDirectory(dir.path());
        // Typed as a user would: the folder model fills in a background thread and may not
        // know the file yet on a busy machine, but the dialog checks a typed name on disk.
        auto *name = dlg->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        name->setText(QFileInfo(file).fileName());
        // QFileDialog declares accept() protected, but QDialog has it public. The call is virtual,
        // so the file dialog's own version, with its check of the typed name, still runs.
        static_cast<QDialog *>(dlg)->accept();
    });
    const QString path = Zk3FileDlg(nullptr, 0, filterOf({"整理券プラグイン(*.4SP)", "*.4SP", ""}),
                                    QString(), QStringLiteral("プラグインの選択"));
    QCOMPARE(path, file);
    // The type list shows the description alone, without the bracketed case forms that fileFilter
    // expects in nameFilters.
    QCOMPARE(filterShown, QStringLiteral("整理券プラグイン(*.4SP)"));

    onModal([](QWidget *w) { qobject_cast<QDialog *>(w)->reject(); });
    QCOMPARE(Zk3FolderDlg(nullptr, QStringLiteral("フォルダーを選択してください")), QString());
}

QTEST_MAIN(TestZelk4ResDialogs)
#include "tst_zelk4res_dialogs.moc"
