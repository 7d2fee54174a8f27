/*
 * Drives the ticket preview through the real forms, from picking a plugin in the options window to
 * the picture drawn on the control panel, and reads the result back with a barcode reader. A test
 * writes a plugin as JSON, picks it through a mouse click with the file dialog answered by a hook,
 * sets route 12 and steps through its stops. The echo plugin puts the values it receives into one
 * QR code, so the text that zbarimg returns shows what was passed to the drawing. Message boxes
 * and dialogs are recorded instead of shown. Plugin, route and settings files live in a temporary
 * folder made anew for each test.
 */
#include "Controls.h"
#include "Hy3Fixture.h"
#include "SampleSettings.h"
#include "app/Form1.h"
#include "app/SettingsLoad.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/SeirikenPreview.h"
#include "panel/frmCtl.h"
#include "settings/OptionButton.h"
#include "settings/VbCheckBox.h"
#include "settings/frmOption.h"
#include "settings/mdlIniIoEx.h"
#include "ticket/Zelk4ResDialogs.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace Hy3Fixture;

namespace {

// A plugin whose one QR code carries every value the drawing receives, so that the
// ticket read back tells what DispData passed.
const QByteArray EchoItems =
    R"("items": [{"barcode": "{stop}|{date}|{time}|{route}|{ticket}|{index}|{company}",
                  "symbology": "qr", "x": 8, "y": 8, "w": 144, "h": 144}])";

// The companies argument is JSON text pasted in unquoted, so it must be a whole array: ["一社"] for
// one company, [] for none. The picture is 160 × 160 and the code takes 144 of it from 8, which
// leaves 8 pixels on each side.
QByteArray echoPlugin(const QByteArray &companies)
{
    return R"({"format": "mirasel-ticket 1", "width": 160, "height": 160, "notes": "echo",
               "companies": )" +
           companies + ", " + EchoItems + "}";
}

// The texts in row order, so that a comparison also catches lines that are missing, added or
// moved.
QStringList lines(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The entries in list order; a combo box without entries gives an empty list, which the tests
// compare with a plugin that names no company.
QStringList items(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

// Masks off the alpha byte, so pixels count as white by their colour alone. An image of no size
// has no pixel to fail on and counts as white too.
bool allWhite(const QImage &img)
{
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF)
                return false;
    return true;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, with init() and cleanup() around
// each test row. The helpers below are not slots, so they are not run as tests.
class TestSeirikenPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void pickDescribesThePlugin_data();
    void pickDescribesThePlugin();
    void refusedPickKeepsThePlugin_data();
    void refusedPickKeepsThePlugin();
    void cancelledPickChangesNothing();
    void pluginWithoutCompaniesEmptiesTheList();
    void forgetKeepsCompaniesAndSize();

    void ticketAtEveryStop();
    void pickedPluginDrawsAtOnce();
    void ticketDate_data();
    void ticketDate();
    void previewOffStaysWhite();
    void companyListSwitchesTheCompany();

    void settingsKeepThePlugin();
    void damagedPluginAtLoadIsSilent();
    void sampleSettingsShowTheFullTicket();
    void format2SamplesShowWhole_data();
    void format2SamplesShowWhole();

private:
    QString writeFile(const QString &name, const QByteArray &bytes);
    void start();
    void pick(const QString &path);
    void resetRoute12();
    QString ticket(const QStringList &readerOptions = {});
    // Looks a control of the options window up by its name. The index picks one out of several
    // that share the name, as with the date choices Option4; -1 is for controls used without an
    // index.
    template <typename T> T *option(const char *name, int index = -1) const
    {
        return control<T>(*m_opt, name, index);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    // Owns the windows that m_ctl and m_opt point into. Both pointers are good only until the next
    // start() or cleanup(), so a test must not keep controls across a restart.
    std::unique_ptr<Form1> m_form;
    frmCtl *m_ctl = nullptr;
    frmOption *m_opt = nullptr;
    // What the hooks recorded since init(), including calls made while the form started. A test
    // that expects silence checks that this is empty.
    QList<ApiLib::MsgBoxCall> m_messages;
    QList<Zelk4Res::DialogCall> m_dialogs;
    // The path the next file dialog returns. An empty one stands for a cancelled dialog.
    QString m_pickAnswer;
};

// The hooks are set once and capture this object, which outlives all the tests. They have to be in
// place before the first form is made, because a real message box or dialog would wait for a user
// who is not there.
void TestSeirikenPreview::initTestCase()
{
    ApiLib::InstallFontSubstitutes();
    ApiLib::setMsgBoxHook([this](const ApiLib::MsgBoxCall &call) {
        m_messages << call;
        return int(ApiLib::vbOK);
    });
    // Waits asked for through ApiLib return at once, which keeps the route setting and the stop
    // changes quick.
    ApiLib::setSleepHook([](int) {});
    Zelk4Res::setDialogAnswerer([this](const Zelk4Res::DialogCall &call) {
        m_dialogs << call;
        // The result stays 1 even when a test cancels; the empty path alone tells the caller that
        // nothing was chosen.
        return QVariantMap{{QStringLiteral("path"), m_pickAnswer}, {QStringLiteral("result"), 1}};
    });
}

// Each test gets its own program path and configuration folder before the form starts, so the
// settings read at start are those of this test and not of the user or of an earlier test.
void TestSeirikenPreview::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    ApiLib::setProgramFilePath(m_dir->filePath(QStringLiteral("mirasel")));
    qputenv("XDG_CONFIG_HOME", m_dir->filePath(QStringLiteral("config")).toLocal8Bit());
    m_messages.clear();
    m_dialogs.clear();
    // A route of three rows: the count, then one record for each stop with its name in Shift_JIS,
    // its ticket number and one fare. Stop 2 gets number 6 and 200. The ticket number is the row
    // plus 4, so a ticket that mixes up the two fields is noticed.
    QByteArray route = le16(3);
    for (int e = 1; e <= 3; ++e)
        route +=
            record(ApiLib::toSjis(QStringLiteral("停留所%1").arg(e)), qint16(e + 4), {100 * e});
    writeFile(QStringLiteral("12.hy3"), route);
    start();
}

// The borrowed pointers go first, then the form they point into, and the folder last, so that the
// files are still there while the form is taken down.
void TestSeirikenPreview::cleanup()
{
    m_ctl = nullptr;
    m_opt = nullptr;
    m_form.reset();
    m_dir.reset();
}

// Starts the program anew, in place of a form that is already running. The old form is destroyed
// before the new one is made, so the two never exist together and the new one reads its settings
// from the file. The tests of saved settings call this a second time as a restart.
void TestSeirikenPreview::start()
{
    m_ctl = nullptr;
    m_opt = nullptr;
    m_form.reset();
    m_form = std::make_unique<Form1>();
    m_form->startUp();
    m_ctl = m_form->controlPanel();
    m_opt = m_form->options();
    QVERIFY(m_ctl && m_opt);
    // Points the form at the folder holding 12.hy3. It is set after startUp(), so it also replaces
    // a folder that came from loaded settings.
    option<QLineEdit>("Text2", 0)->setText(m_dir->path());
}

// Replaces an existing file of that name. When the file cannot be opened it returns an empty path,
// which pick() would then pass on as a cancelled dialog.
QString TestSeirikenPreview::writeFile(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write(bytes);
    return path;
}

void TestSeirikenPreview::pick(const QString &path)
{
    // The "..." button is there only with the preview switched on.
    option<VbCheckBox>("chkUseSeiriPrev")->setValue(1);
    // A failed check returns from this helper only. The calling test runs on, but is still counted
    // as failed.
    QVERIFY(option<QPushButton>("Command1")->isEnabled());
    // Has to be set before the click: the dialog opens and is answered while the click is being
    // handled.
    m_pickAnswer = path;
    QTest::mouseClick(option<QPushButton>("Command1"), Qt::LeftButton);
}

// Sets route 12 through the panel's own buttons and ends on its first stop. Position 0 in nDataPos
// is row 1 on the ticket, so after one step with Command2[1] the position is 1 and the ticket's
// index 2.
void TestSeirikenPreview::resetRoute12()
{
    for (int k : {10, 1, 2, 11, 1})
        QTest::mouseClick(m_ctl->CommandButton1[std::size_t(k)], Qt::LeftButton);
    QTest::mouseClick(m_ctl->Command1[1], Qt::LeftButton);
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(0));
}

// The preview's ticket as a barcode reader reads it.
QString TestSeirikenPreview::ticket(const QStringList &readerOptions)
{
    const QString file = m_dir->filePath(QStringLiteral("preview.png"));
    // A white border of 20 pixels on each side, hence 40 more in width and height. A reader needs
    // a quiet zone around a code, and a ticket may carry one close to its edge.
    QImage framed(m_ctl->seirikenPicture().size() + QSize(40, 40), QImage::Format_RGB32);
    framed.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so the drawing is complete before
    // the image is saved.
    QPainter(&framed).drawImage(20, 20, m_ctl->seirikenPicture());
    // Failures come back as text in brackets, so the comparison in the test fails and its message
    // can show the reason.
    if (!framed.save(file))
        return QStringLiteral("(not saved)");
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"),
               readerOptions + QStringList{QStringLiteral("-q"), QStringLiteral("--raw"), file});
    // Also false when zbarimg could not be started at all, for instance because it is not
    // installed.
    if (!zbar.waitForFinished(30000))
        return QStringLiteral("(zbarimg did not finish)");
    // The reader ends each code with a line break. Trimming takes off the last one and leaves
    // those between several codes, and it also removes spaces at the ends of the text.
    const QString read = QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    if (read.isEmpty())
        qWarning() << "zbar:" << zbar.exitCode() << zbar.readAllStandardError();
    return read;
}

void TestSeirikenPreview::pickDescribesThePlugin_data()
{
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<QStringList>("capabilities");
    QTest::addColumn<QStringList>("companies");
    // Capabilities that the plugin does not mention are listed as 不可. Without a "barcode" part the
    // list has six lines: four for the prints, one for the barcode and one for the companies.
    QTest::newRow("no barcode, no company")
        << QByteArray(R"("prints": {"date": true, "stop": true})")
        << QStringList{QStringLiteral("日付の印字 ---> 可能"),
                       QStringLiteral("時刻の印字 ---> 不可"),
                       QStringLiteral("系統番号の印字 ---> 不可"),
                       QStringLiteral("停名の印字 ---> 可能"),
                       QStringLiteral("バーコード印字 ---> 不可"),
                       QStringLiteral("社名切り替え:---> 不可")}
        << QStringList{};
    // With a "barcode" part four more lines follow the barcode line, ten in all. The route range
    // is shown from 1 up to routeRange, the stop range from firstStop to lastStop. A single
    // company is enough for 社名切り替え to be 可能.
    QTest::newRow("serial barcodes, one company")
        << QByteArray(R"("prints": {"time": true, "route": true},
                         "barcode": {"count": 2, "routeMethod": "serial", "routeRange": 999,
                                     "firstStop": 3, "lastStop": 45},
                         "companies": ["一社"])")
        << QStringList{QStringLiteral("日付の印字 ---> 不可"),
                       QStringLiteral("時刻の印字 ---> 可能"),
                       QStringLiteral("系統番号の印字 ---> 可能"),
                       QStringLiteral("停名の印字 ---> 不可"),
                       QStringLiteral("バーコード印字 ---> 可能"),
                       QStringLiteral("バーコード本数 ---> 2"),
                       QStringLiteral("バーコード系統方式 ---> 連番式"),
                       QStringLiteral("設定可能な系統範囲 ---> 1 ～ 999"),
                       QStringLiteral("停留所認識範囲 ---> 3 ～ 45"),
                       QStringLiteral("社名切り替え:---> 可能")}
        << QStringList{QStringLiteral("一社")};
    // The same ten lines with the other route method and with no "prints" part at all, which
    // leaves all four prints at 不可.
    QTest::newRow("route and direction, two companies")
        << QByteArray(
               R"("barcode": {"count": 8, "routeMethod": "route+direction", "routeRange": 99999,
                                     "firstStop": 1, "lastStop": 301},
                         "companies": ["一社", "二社"])")
        << QStringList{QStringLiteral("日付の印字 ---> 不可"),
                       QStringLiteral("時刻の印字 ---> 不可"),
                       QStringLiteral("系統番号の印字 ---> 不可"),
                       QStringLiteral("停名の印字 ---> 不可"),
                       QStringLiteral("バーコード印字 ---> 可能"),
                       QStringLiteral("バーコード本数 ---> 8"),
                       QStringLiteral("バーコード系統方式 ---> 系統番号＋往復フラグ"),
                       QStringLiteral("設定可能な系統範囲 ---> 1 ～ 99999"),
                       QStringLiteral("停留所認識範囲 ---> 1 ～ 301"),
                       QStringLiteral("社名切り替え:---> 可能")}
        << QStringList{QStringLiteral("一社"), QStringLiteral("二社")};
}

void TestSeirikenPreview::pickDescribesThePlugin()
{
    QFETCH(QByteArray, extra);
    QFETCH(QStringList, capabilities);
    QFETCH(QStringList, companies);
    // In the raw string \n stays a backslash and an n, which JSON reads as a line break; the
    // comment box must then show two lines.
    const QString path = writeFile(QStringLiteral("p.4SP"),
                                   R"({"format": "mirasel-ticket 1", "width": 120, "height": 70,
                                       "notes": "一行目\n二行目", )" +
                                       extra + "}");
    pick(path);

    QCOMPARE(m_dialogs.size(), 1);
    const Zelk4Res::DialogCall &call = m_dialogs.first();
    QCOMPARE(call.function, QStringLiteral("Zk3FileDlg"));
    // The filter is a list of texts that each end in a NUL, closed by one more NUL. The NULs are
    // added as QChar(0) so that they are part of the string and do not end it.
    QCOMPARE(call.shown.value(QStringLiteral("filter")).toString(),
             QStringLiteral("整理券プラグイン(*.4SP)") + QChar(0) + QStringLiteral("*.4SP") +
                 QChar(0) + QChar(0));
    QCOMPARE(call.shown.value(QStringLiteral("initialName")).toString(), QString());
    QCOMPARE(call.shown.value(QStringLiteral("title")).toString(),
             QStringLiteral("プラグインの選択"));

    QVERIFY(m_messages.isEmpty());
    QCOMPARE(option<QLineEdit>("txtSeiriPlgDir")->text(), path);
    QCOMPARE(lines(option<QListWidget>("List1")), capabilities);
    QCOMPARE(option<QPlainTextEdit>("txtPlginComment")->toPlainText(),
             QStringLiteral("一行目\n二行目"));
    QCOMPARE(m_ctl->seirikenPicture().size(), QSize(120, 70));
    QCOMPARE(m_ctl->picSeirikenPrev->size(), QSize(120, 70));
    // The company list is refilled from the plugin and its first entry chosen; without companies
    // nothing is chosen and the index is -1.
    QCOMPARE(items(m_ctl->Combo1), companies);
    QCOMPARE(m_ctl->Combo1->currentIndex(), companies.isEmpty() ? -1 : 0);
}

void TestSeirikenPreview::refusedPickKeepsThePlugin_data()
{
    // An empty file is QByteArray(""), which is empty but not null; only the null QByteArray()
    // stands for a missing file. The test tells them apart with isNull().
    QTest::addColumn<QByteArray>("content"); // null: the file does not exist
    QTest::addColumn<QString>("fault");      // the first fault, after the fixed text
    QTest::newRow("empty file") << QByteArray("") << "1 行 1 列: ";
    // The length is given because the last byte is a NUL. The byte 0x90 cannot begin a UTF-8
    // character, and as the third byte it is reported at column 3.
    QTest::newRow("not JSON") << QByteArray("MZ\x90\x00", 4) << "1 行 3 列: the file is not UTF-8";
    // The column is where the faulty value begins: the brace is 1, "format" takes 2 to 9, the
    // colon is 10, the space 11, and the value's opening quote 12.
    QTest::newRow("wrong format")
        << QByteArray(R"({"format": "mirasel-ticket 9", "width": 50, "height": 50})")
        << "1 行 12 列: \"format\" must be";
    // Counting starts again on the second line: a space, "width" in columns 2 to 8, the colon, a
    // space, and the number at column 11.
    QTest::newRow("width 100000 on the second line")
        << QByteArray("{\"format\": \"mirasel-ticket 1\",\n \"width\": 100000, \"height\": 50}")
        << "2 行 11 列: \"width\" is out of range";
    QTest::newRow("missing file") << QByteArray() << "1 行 1 列: the file does not exist";
}

// A good plugin is picked first, so there is something to lose. After the refusal the path, the
// capabilities, the notes, the companies and the picture size must all still be those of the good
// one.
void TestSeirikenPreview::refusedPickKeepsThePlugin()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, fault);
    const QString good = writeFile(QStringLiteral("good.4SP"), echoPlugin(R"(["一社", "二社"])"));
    pick(good);
    const QStringList before = lines(option<QListWidget>("List1"));
    // Six lines although the plugin draws a QR code: the list follows the "barcode" part, which
    // the echo plugin does not have, and not the drawn items.
    QCOMPARE(before.size(), 6);

    const QString bad = content.isNull() ? m_dir->filePath(QStringLiteral("none.4SP"))
                                         : writeFile(QStringLiteral("bad.4SP"), content);
    pick(bad);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(
        m_messages[0].prompt.startsWith(
            QStringLiteral("指定したファイルはプラグインでないか、内容が不正です\n\n") + fault),
        qPrintable(m_messages[0].prompt));
    QCOMPARE(m_messages[0].title, QStringLiteral("プラグインロードエラー"));
    QCOMPARE(m_messages[0].style, int(ApiLib::vbCritical));
    QCOMPARE(option<QLineEdit>("txtSeiriPlgDir")->text(), good);
    QCOMPARE(lines(option<QListWidget>("List1")), before);
    QCOMPARE(option<QPlainTextEdit>("txtPlginComment")->toPlainText(), QStringLiteral("echo"));
    QCOMPARE(items(m_ctl->Combo1), (QStringList{QStringLiteral("一社"), QStringLiteral("二社")}));
    QCOMPARE(m_ctl->seirikenPicture().size(), QSize(160, 160));
}

void TestSeirikenPreview::cancelledPickChangesNothing()
{
    const QString good = writeFile(QStringLiteral("good.4SP"), echoPlugin(R"(["一社", "二社"])"));
    pick(good);
    // Moved off the first entry, so that a list filled again by the cancelled pick would show by
    // falling back to 0.
    m_ctl->Combo1->setCurrentIndex(1);
    const QStringList before = lines(option<QListWidget>("List1"));

    pick(QString());
    // One dialog for the good plugin and one for the cancelled pick, which shows that the second
    // click did open it.
    QCOMPARE(m_dialogs.size(), 2);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(option<QLineEdit>("txtSeiriPlgDir")->text(), good);
    QCOMPARE(lines(option<QListWidget>("List1")), before);
    QCOMPARE(option<QPlainTextEdit>("txtPlginComment")->toPlainText(), QStringLiteral("echo"));
    QCOMPARE(items(m_ctl->Combo1), (QStringList{QStringLiteral("一社"), QStringLiteral("二社")}));
    QCOMPARE(m_ctl->Combo1->currentIndex(), 1);
}

void TestSeirikenPreview::pluginWithoutCompaniesEmptiesTheList()
{
    pick(writeFile(QStringLiteral("two.4SP"), echoPlugin(R"(["一社", "二社"])")));
    QCOMPARE(m_ctl->Combo1->count(), 2);
    pick(writeFile(QStringLiteral("none.4SP"), echoPlugin("[]")));
    QCOMPARE(m_ctl->Combo1->count(), 0);
    QCOMPARE(m_ctl->Combo1->currentIndex(), -1);

    // The drawing then gets company -1: an empty company on the ticket.
    option<VbCheckBox>("chkUseSeiriPrev")->setValue(1);
    resetRoute12();
    // Ticket number 5, row 1 and nothing after the last bar, where the company would stand.
    QVERIFY(ticket().endsWith(QLatin1String("|5|1|")));
}

// Command11 drops the plugin's path, description and notes, but the company list and the picture
// size stay as the plugin left them. The ticket is read before that, so the white picture at the
// end cannot come from a preview that never drew.
void TestSeirikenPreview::forgetKeepsCompaniesAndSize()
{
    pick(writeFile(QStringLiteral("good.4SP"), echoPlugin(R"(["一社"])")));
    resetRoute12();
    QVERIFY2(ticket().startsWith(QStringLiteral("停留所1|")), qPrintable(ticket()));

    QTest::mouseClick(option<QPushButton>("Command11"), Qt::LeftButton);
    QCOMPARE(option<QLineEdit>("txtSeiriPlgDir")->text(), QString());
    QCOMPARE(option<QListWidget>("List1")->count(), 0);
    QCOMPARE(option<QPlainTextEdit>("txtPlginComment")->toPlainText(), QString());
    QCOMPARE(items(m_ctl->Combo1), QStringList{QStringLiteral("一社")});
    QCOMPARE(m_ctl->seirikenPicture().size(), QSize(160, 160));

    // With the preview still on, every stop draws with no plugin: an empty ticket.
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(1));
    QVERIFY(allWhite(m_ctl->seirikenPicture()));
}

void TestSeirikenPreview::ticketAtEveryStop()
{
    pick(writeFile(QStringLiteral("echo.4SP"), echoPlugin(R"(["一社", "二社"])")));
    option<VbCheckBox>("chkUseSeiriPrev")->setValue(1);
    resetRoute12();
    const QString today = QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy"));
    // Four captures: the stop, the date, the time, and the rest with route, ticket number, row and
    // company. The time is checked by its shape only, since it changes from print to print.
    const QRegularExpression shape(
        QStringLiteral("^([^|]*)\\|([^|]*)\\|(\\d\\d:\\d\\d:\\d\\d)\\|(.*)$"));
    for (int stop = 1; stop <= 3; ++stop) {
        const QRegularExpressionMatch m = shape.match(ticket());
        QVERIFY2(m.hasMatch(), qPrintable(ticket()));
        QCOMPARE(m.captured(1), QStringLiteral("停留所%1").arg(stop));
        // For stop 2 this is 12|6|2|一社.
        QCOMPARE(m.captured(2), today);
        // route 12, the row's ticket number, the row, the first company.
        QCOMPARE(m.captured(4), QStringLiteral("12|%1|%2|一社").arg(stop + 4).arg(stop));
        QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    }
}

// A plugin picked while a stop is on the display draws that stop's ticket at once.
void TestSeirikenPreview::pickedPluginDrawsAtOnce()
{
    pick(writeFile(QStringLiteral("one.4SP"), echoPlugin(R"(["一社"])")));
    resetRoute12();
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QVERIFY2(ticket().startsWith(QStringLiteral("停留所2|")), qPrintable(ticket()));
    QVERIFY2(ticket().endsWith(QStringLiteral("|12|6|2|一社")), qPrintable(ticket()));
    // Only the company differs between the two plugins. Stop 2 with ticket number 6 must stay on
    // the ticket while 一社 turns into 三社, without another step or route setting.
    pick(writeFile(QStringLiteral("two.4SP"), echoPlugin(R"(["三社"])")));
    QVERIFY2(ticket().endsWith(QStringLiteral("|12|6|2|三社")), qPrintable(ticket()));
}

void TestSeirikenPreview::ticketDate_data()
{
    // The mode is also the index of the Option4 button the test presses. The three dates differ in
    // value or form, so a date taken from the wrong source fails the comparison.
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("date");
    QTest::newRow("system date at each print")
        << 0 << QDate::currentDate().toString(QStringLiteral("MM-dd-yyyy"));
    QTest::newRow("held at route set") << 1 << QStringLiteral("01-02-2003");
    QTest::newRow("fixed") << 2 << QStringLiteral("2001/02/03");
}

void TestSeirikenPreview::ticketDate()
{
    QFETCH(int, mode);
    QFETCH(QString, date);
    pick(writeFile(QStringLiteral("echo.4SP"), echoPlugin("[]")));
    option<VbCheckBox>("chkUseSeiriPrev")->setValue(1);
    // The date picker's label is set as the picker sets it.
    m_opt->setValue<&mdlIniIoEx::SeirikenInfo::SeiriFixedDate>(QStringLiteral("2001/02/03"));
    // Chosen before the route is set, because mode 1 takes its date at that moment.
    option<OptionButton>("Option4", mode)->setChecked(true);
    resetRoute12();
    // The held date is what the route setting left; stand in a day long gone for it.
    if (mode == 1)
        m_ctl->strSeiriDate = QStringLiteral("01-02-2003");
    // Steps to stops 2 and 3. The date must be the same on both, so a held or fixed date is not
    // replaced by a later print. Section 1, counted from 0, is the date field of the echoed text.
    for (int step = 0; step < 2; ++step) {
        QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
        QCOMPARE(ticket().section(QLatin1Char('|'), 1, 1), date);
    }
}

// A drawn ticket comes first, so that the white pictures show the effect of switching off. They
// are checked after a step to the next stop, not right after the switch.
void TestSeirikenPreview::previewOffStaysWhite()
{
    pick(writeFile(QStringLiteral("echo.4SP"), echoPlugin(R"(["一社"])")));
    option<VbCheckBox>("chkUseSeiriPrev")->setValue(1);
    resetRoute12();
    QVERIFY(!allWhite(m_ctl->seirikenPicture()));
    option<VbCheckBox>("chkUseSeiriPrev")->setValue(0);
    for (int step = 0; step < 2; ++step) {
        QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
        QVERIFY(allWhite(m_ctl->seirikenPicture()));
    }
}

void TestSeirikenPreview::companyListSwitchesTheCompany()
{
    pick(writeFile(QStringLiteral("echo.4SP"), echoPlugin(R"(["一社", "二社"])")));
    option<VbCheckBox>("chkUseSeiriPrev")->setValue(1);
    resetRoute12();
    QVERIFY(ticket().endsWith(QStringLiteral("|一社")));
    // Chosen as a user chooses: the ticket on the display changes at once.
    m_ctl->Combo1->setFocus();
    // A key press and not setCurrentIndex(), because a combo box emits activated() only for a
    // choice made by the user.
    QTest::keyClick(m_ctl->Combo1, Qt::Key_Down);
    QCOMPARE(m_ctl->Combo1->currentIndex(), 1);
    QVERIFY2(ticket().startsWith(QStringLiteral("停留所1|")), qPrintable(ticket()));
    QVERIFY(ticket().endsWith(QStringLiteral("|二社")));
    QTest::mouseClick(m_ctl->Command2[1], Qt::LeftButton);
    QVERIFY(ticket().endsWith(QStringLiteral("|2|二社")));
}

// Saves while the plugin is in use, restarts, and expects the path, the description, the notes,
// the size and the companies to be back without another pick. The ticket read at the end shows
// that the plugin also draws again and is not merely described.
void TestSeirikenPreview::settingsKeepThePlugin()
{
    const QString path = writeFile(QStringLiteral("echo.4SP"), echoPlugin(R"(["一社", "二社"])"));
    pick(path);
    option<VbCheckBox>("chkUseSeiriPrev")->setValue(1);
    const QStringList described = lines(option<QListWidget>("List1"));
    mdlIniIoEx::SaveSettings(*m_form);
    QVERIFY(QFile::exists(mdlIniIoEx::SettingsFilePath()));

    start();
    QCOMPARE(option<QLineEdit>("txtSeiriPlgDir")->text(), path);
    QCOMPARE(m_opt->settings().UseSeiriPreview(), 1);
    QVERIFY(option<QGroupBox>("Frame10")->isEnabled());
    QCOMPARE(lines(option<QListWidget>("List1")), described);
    QCOMPARE(option<QPlainTextEdit>("txtPlginComment")->toPlainText(), QStringLiteral("echo"));
    QCOMPARE(m_ctl->seirikenPicture().size(), QSize(160, 160));
    QCOMPARE(items(m_ctl->Combo1), (QStringList{QStringLiteral("一社"), QStringLiteral("二社")}));
    option<QLineEdit>("Text2", 0)->setText(m_dir->path());
    resetRoute12();
    QVERIFY2(ticket().startsWith(QStringLiteral("停留所1|")), qPrintable(ticket()));
    QVERIFY(m_messages.isEmpty());
}

void TestSeirikenPreview::damagedPluginAtLoadIsSilent()
{
    const QString path = writeFile(QStringLiteral("echo.4SP"), echoPlugin(R"(["一社"])"));
    pick(path);
    mdlIniIoEx::SaveSettings(*m_form);
    // Cuts the plugin file off in the middle after its path was saved. The restart finds the path,
    // fails to read the plugin, and leaves the description empty without a message, unlike a pick
    // by the user.
    writeFile(QStringLiteral("echo.4SP"), "{\"format\": \"mirasel-ticket 1\", \"width\": ");

    start();
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(option<QLineEdit>("txtSeiriPlgDir")->text(), path);
    QCOMPARE(option<QListWidget>("List1")->count(), 0);
    QCOMPARE(option<QPlainTextEdit>("txtPlginComment")->toPlainText(), QString());
    QCOMPARE(m_ctl->Combo1->count(), 0);
    // The preview keeps its designed size.
    QCOMPARE(m_ctl->seirikenPicture().size(), QSize(220, 93));
}

void TestSeirikenPreview::sampleSettingsShowTheFullTicket()
{
    // Written to the settings path of this test's own configuration folder, so it has to come
    // before start(), which reads it. An empty string means success; otherwise the comparison
    // shows what went wrong.
    QCOMPARE(writeSampleSettings(), QString());
    start();

    QVERIFY(m_messages.isEmpty());
    QCOMPARE(m_opt->settings().UseSeiriPreview(), 1);
    QCOMPARE(m_opt->settings().SeiriPluginFile(), QStringLiteral(SAMPLES_DIR "/tickets/full.4SP"));
    QCOMPARE(option<QListWidget>("List1")->count(), 10);
    QCOMPARE(items(m_ctl->Combo1),
             (QStringList{QStringLiteral("ミラセル交通"), QStringLiteral("ミラセル観光バス")}));
    QCOMPARE(m_ctl->seirikenPicture().size(), QSize(224, 112));

    // Route 12 of the samples, its first stop: the ticket's two NW-7 codes carry the route
    // and the stop.
    // The reader skips NW-7 codes of fewer than four characters unless told otherwise.
    resetRoute12();
    QStringList read = ticket({QStringLiteral("-Scodabar.min-length=1")}).split(QLatin1Char('\n'));
    // The reader's order for two codes on one picture is not relied on, so the lines are sorted.
    // The letters around the digits are the NW-7 start and stop characters: route 12 is read as
    // 012 and stop 1 as 01.
    read.sort();
    QCOMPARE(read, (QStringList{QStringLiteral("A012A"), QStringLiteral("B01B")}));
}

void TestSeirikenPreview::format2SamplesShowWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("read");
    // Route 12: its last digit, 2, is the direction flag 復.
    QTest::newRow("tategaki") << QStringLiteral("tategaki.4SP") << QStringLiteral("001201");
    // T05 is the ticket number of the first stop in 12.hy3, 1 + 4. The expected text is only the
    // beginning of the code, and its final space means that more has to follow.
    QTest::newRow("qr-wareki") << QStringLiteral("qr-wareki.4SP")
                               << QStringLiteral("R012復 S001 T05 ");
}

void TestSeirikenPreview::format2SamplesShowWhole()
{
    QFETCH(QString, name);
    QFETCH(QString, read);
    pick(QStringLiteral(SAMPLES_DIR "/tickets/") + name);
    QVERIFY(m_messages.isEmpty());
    m_ctl->show();
    QTest::mouseClick(m_ctl->Check4, Qt::LeftButton);
    // The panel must really be on the screen before it is grabbed below.
    QVERIFY(QTest::qWaitForWindowExposed(m_ctl));
    resetRoute12();
    const QImage picture = m_ctl->seirikenPicture();
    QCOMPARE(picture.size(), QSize(224, 112));
    QVERIFY(ticket().startsWith(read));
    // On the panel the whole ticket shows, above the company list.
    const QRect area = m_ctl->picSeirikenPrev->geometry();
    // Measured with the size of the picture and not of the label, so a label too small for the
    // ticket cannot hide that the ticket would run over the edge or into the company list.
    QVERIFY(area.x() + picture.width() <= m_ctl->width());
    QVERIFY(area.y() + picture.height() <= m_ctl->Combo1->y());
    // Grabbed from the panel and not from the label, so another control lying over the ticket, or
    // a part cut off, makes the images differ. Images of different formats never compare equal,
    // hence the conversion.
    const QImage seen = m_ctl->grab(QRect(area.topLeft(), picture.size()))
                            .toImage()
                            .convertToFormat(picture.format());
    QCOMPARE(seen, picture);
}

// Makes the application object the widgets need before the tests run. The included .moc file holds
// the meta-object code that Q_OBJECT needs for a class declared in a .cpp file.
QTEST_MAIN(TestSeirikenPreview)
#include "tst_seirikenpreview.moc"
