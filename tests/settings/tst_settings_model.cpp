/*
 * Checks how a Settings model takes values in, announces changes and writes its board and voice
 * files back. The data-driven tests hand an edit, a stored file or a set of numbers to a fresh
 * model, then compare its getters, the bytes it saves and the Parts mask carried by the changed
 * signal, which a QSignalSpy collects. The expected board files are put together from text
 * builders that spell out the keys in file order, so a change to the saved format has to be made
 * there as well. Models and temporary folders are local to the test function that uses them, so
 * the tests share no state.
 */
#include "SettingsFixture.h"
#include "settings/Settings.h"
#include "settings/SettingsCodec.h"

#include <QDate>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

using namespace mdlIniIoEx;

class TestSettingsModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changesNameTheirParts_data();
    void changesNameTheirParts();
    void theSameValueIsNoChange();
    void defaultsHoldTodayAsTheFixedDate();
    void takeStopsAtTheRefusalWithTheStepsBeforeIt();
    void boardFileRoundTrip_data();
    void boardFileRoundTrip();
    void boardShapeTakesTheNearestEnd_data();
    void boardShapeTakesTheNearestEnd();
    void boardChangesSayBoard();
    void voiceFileRoundTrip_data();
    void voiceFileRoundTrip();
};

void TestSettingsModel::changesNameTheirParts_data()
{
    using Edit = std::function<void(SettingsFile &)>;
    // The column's type has to be the same here and in the test's QFETCH, which is why both
    // functions declare the same alias.
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<int>("parts");
    QTest::newRow("a folder") << Edit([](SettingsFile &f) { f.Folder.FareDataDir = "/運賃"; })
                              << int(Settings::Folders);
    // One edit touching two records: the expected mask is both flags joined, to arrive in a single
    // signal.
    QTest::newRow("a sound and a strip colour") << Edit([](SettingsFile &f) {
        f.Sound.StepSound = "s.wav";
        f.Chimei.TsugiwaColor = 1;
    }) << int(Settings::Sounds | Settings::ChimeiPart);
    QTest::newRow("the panel's slider")
        << Edit([](SettingsFile &f) { f.Ctrl.ScrollSpeed = 9; }) << int(Settings::Ctrl);
    QTest::newRow("a custom colour")
        << Edit([](SettingsFile &f) { f.CustColors[3] = 7; }) << int(Settings::CustColours);
}

void TestSettingsModel::changesNameTheirParts()
{
    using Edit = std::function<void(SettingsFile &)>;
    QFETCH(Edit, edit);
    QFETCH(int, parts);
    Settings s;
    QSignalSpy changes(&s, &Settings::changed);
    s.change(edit);
    // Counted before the first signal is indexed, and exactly one even where the edit touched two
    // parts.
    QCOMPARE(changes.size(), 1);
    QCOMPARE(int(changes[0][0].value<Settings::Parts>()), parts);
}

void TestSettingsModel::theSameValueIsNoChange()
{
    Settings s;
    QSignalSpy changes(&s, &Settings::changed);
    // 1 is already the default of SeiriNumAuto, so setting it must stay silent, just as handing
    // the model its own file back must. The 7 further down differs from the default and shows that
    // the spy does hear a real change.
    s.setValue<&PanelInfo::SeiriNumAuto>(qint16(1));
    s.setFile(s.file());
    QCOMPARE(changes.size(), 0);
    s.setValue<&SoundInfo::StepSoundColumn>(qint16(7));
    QCOMPARE(changes.size(), 1);
    QCOMPARE(s.StepSoundColumn(), 7);
}

void TestSettingsModel::defaultsHoldTodayAsTheFixedDate()
{
    const Settings s;
    QCOMPARE(s.SeiriFixedDate(), QDate::currentDate().toString(QStringLiteral("yyyy/MM/dd")));
    QCOMPARE(s.SeiriDateMode(), 0);
    QCOMPARE(s.StepSoundSync(), false);
    QCOMPARE(s.PreAnnounceSync(), true);
    QCOMPARE(s.TsugiwaMode(), -1);
}

void TestSettingsModel::takeStopsAtTheRefusalWithTheStepsBeforeIt()
{
    // A refused strip list: the folders and digits are taken, the sounds after it keep their
    // defaults, and the steps seen are those before the refusal, each with what was taken
    // up to it.
    SettingsFile loaded = decodeSettings(SettingsFixture::fullFile()).file;
    // The fixture holds a valid 1 here; 3 is a value the model refuses. The check for -1 below
    // therefore tells the untouched default from both the file's value and the refused one.
    loaded.Chimei.TsugiwaMode = 3;
    Settings s;
    QList<SettingStep> steps;
    QStringList fareDirAtStep;
    // The callback reads the model while the take is still running, so it records what had been
    // stored at the moment of each step.
    const ErrInfo e = s.takeOptions(loaded, [&](SettingStep step) {
        steps.append(step);
        fareDirAtStep.append(s.FareDataDir());
    });
    QCOMPARE(e.Number, ErrNo::InvalidPropertyValue);
    QCOMPARE(steps,
             (QList<SettingStep>{SettingStep::BacklightPicture, SettingStep::PreviewColours}));
    // The folder is in place at both steps, so it was taken before the first of them was reported.
    QCOMPARE(fareDirAtStep, QStringList(2, loaded.Folder.FareDataDir));
    QCOMPARE(s.InfoColumnIndex(), int(loaded.DegitColor.InfoColumnIndex));
    // The back colour sits in the same record as the refused value and is still kept: a refusal
    // does not undo what was already taken from that record.
    QCOMPARE(s.ChimeiBackColor(), loaded.Chimei.ChimeiBackColor);
    QCOMPARE(s.TsugiwaMode(), -1);
    // The fixture names a.wav here; an empty text shows that the sounds were not reached.
    QCOMPARE(s.RouteSetSound(), QString());
    // What the file holds outside the dialog's rows is not the take's business.
    QCOMPARE(s.file().Ctrl, Settings::defaults().Ctrl);
}

// No GUI application is created: the model and its QColor values work without one.
QTEST_GUILESS_MAIN(TestSettingsModel)
namespace {

// What a save writes for the board of the given values, key by key.
// The rides' part: gpsd, the place of the request lamp, the loop's wait, the request chance.
QString rideLines(const QString &gpsd = QStringLiteral("localhost:2947"),
                  const QString &lamp = QStringLiteral("strip"), int loop = -1, int chance = 0)
{
    // Starts with an empty line because the recording lines before it end with a single line
    // break.
    return QStringLiteral("\n[Ride]\nGpsd=%1\nRequestLamp=%2\nLoopSeconds=%3\nRequestChance=%4\n")
        .arg(gpsd, lamp)
        .arg(loop)
        .arg(chance);
}

QByteArray boardBytes(const QString &zoom, const QString &fullScreen, const QString &screen,
                      const QString &surround, const QString &shape, const QString &recording,
                      const QString &ride = rideLines())
{
    // The shape text brings its own closing empty line, which lets a caller slip a [Strip] section
    // in between [Board] and [Recording]. All seven texts go in with one arg call, so a percent
    // sign inside a value is not taken for a marker.
    return QStringLiteral("[Board]\nZoom=%1\nFullScreen=%2\nScreen=%3\nSurround=\"%4\"\n%5"
                          "[Recording]\n%6%7")
        .arg(zoom, fullScreen, screen, surround, shape, recording, ride)
        .toUtf8();
}

QString shapeLines(int columns, int seconds, int digits, int rows, bool wideStrip = false,
                   bool hideUnusedCells = false)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    // Each single arg call fills the lowest marker left, so the order of the calls has to follow
    // the order of the keys.
    return QStringLiteral("FareColumns=%1\nPageSeconds=%2\nFareDigits=%3\nRows=%4\n"
                          "WideStrip=%5\nHideUnusedCells=%6\n\n")
        .arg(columns)
        .arg(seconds)
        .arg(digits)
        .arg(rows)
        .arg(flag(wideStrip), flag(hideUnusedCells));
}

QString recordingLines(int fps, const QString &format, const QString &folder)
{
    return QStringLiteral("Fps=%1\nFormat=%2\nFolder=%3\n").arg(fps).arg(format, folder);
}

} // namespace

void TestSettingsModel::boardFileRoundTrip_data()
{
    // The file as it stands, and what a save of what the model took from it writes.
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("surround");
    const QString unitShape = shapeLines(6, 3, 3, 1);
    const QString unitRecording = recordingLines(30, "mp4", "");
    const QByteArray wide = boardBytes(
        "3", "true", "HDMI-1", "#102030", shapeLines(30, 5, 4, 2, true, true),
        recordingLines(60, "webm", "/tmp/映像"), rideLines("bus.local:3000", "bottom", 30, 5));
    QTest::newRow("a saved board is saved as it was") << wide << wide << 2 << "#102030";
    // Written only once chosen; a number out of range takes the nearest end.
    const QByteArray english =
        boardBytes("1", "false", "", "#00b140",
                   unitShape + "[Strip]\nEnglish=true\nEnglishSeconds=30\n\n", unitRecording);
    QTest::newRow("the strip alternating with English") << english << english << 1 << "#00b140";
    // The stored file has nothing but the strip's section: 99 seconds become 30, and the other
    // keys are saved with their defaults.
    QTest::newRow("its seconds out of range")
        << QByteArray("[Strip]\nEnglish=true\nEnglishSeconds=99\n") << english << 1 << "#00b140";
    // A null QByteArray stands for a file that does not exist; the test then writes nothing before
    // loading.
    QTest::newRow("no file: the unit's board")
        << QByteArray() << boardBytes("1", "false", "", "#00b140", unitShape, unitRecording) << 1
        << "#00b140";
    // Zoom 9 becomes 4, 500 columns 140, 0 page seconds 1, -2 rows 1, 99999 loop seconds 3600 and
    // a chance of -3 becomes 0. Fps 45, format avi and lamp roof come out as the defaults 30, mp4
    // and strip.
    QTest::newRow("numbers out of range take the nearest end")
        << QByteArray("[Board]\nZoom=9\nFareColumns=500\nPageSeconds=0\nFareDigits=7\n"
                      "Rows=-2\n[Recording]\nFps=45\nFormat=avi\n[Ride]\nRequestLamp=roof\n"
                      "LoopSeconds=99999\nRequestChance=-3\n")
        << boardBytes("4", "false", "", "#00b140", shapeLines(140, 1, 4, 1), unitRecording,
                      rideLines("localhost:2947", "strip", 3600, 0))
        << 1 << "#00b140";
    // The format is the exception among these values: WEBM is understood despite its capitals and
    // saved as webm.
    QTest::newRow("damaged values keep their defaults")
        << QByteArray("[Board]\nZoom=zwei\nSurround=not a colour\nFareColumns=@Variant(1)\n"
                      "Rows=\"3\nFullScreen=perhaps\nWideStrip=maybe\nHideUnusedCells=yes!\n"
                      "[Recording]\nFormat=WEBM\n")
        << boardBytes("1", "false", "", "#00b140", unitShape, recordingLines(30, "webm", "")) << 1
        << "#00b140";
}

void TestSettingsModel::boardFileRoundTrip()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, saved);
    QFETCH(int, rows);
    QFETCH(QString, surround);
    QTemporaryDir dir;
    const QString path = BoardSettings::pathBeside(dir.filePath(QStringLiteral("fare.in4")));
    QCOMPARE(path, dir.filePath(QStringLiteral("fare.board.ini")));
    // Asks for null, not empty, to tell a missing file from one without content. The file object
    // ends with this block, which closes it and puts the bytes on disk before the load.
    if (!stored.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(stored);
    }
    Settings s;
    s.loadBoard(path);
    QCOMPARE(s.Rows(), rows);
    QCOMPARE(s.board().surround, QColor(surround));
    QVERIFY(s.saveBoard(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), saved);

    // What was saved reads back as the same board, without a change.
    QSignalSpy changes(&s, &Settings::changed);
    // The spy is set up after the first load, so it counts this second one alone; a value that
    // changed on its way through the file would show up as a signal.
    s.loadBoard(path);
    QCOMPARE(changes.size(), 0);
}

void TestSettingsModel::boardShapeTakesTheNearestEnd_data()
{
    // The four numbers are fare columns, page seconds, fare digits and rows, in the order
    // setBoardShape takes them.
    QTest::addColumn<QList<int>>("asked");
    QTest::addColumn<QList<int>>("taken");
    QTest::newRow("in range") << QList<int>{25, 10, 4, 2} << QList<int>{25, 10, 4, 2};
    QTest::newRow("too small") << QList<int>{2, 0, 1, 0} << QList<int>{6, 1, 3, 1};
    QTest::newRow("too large") << QList<int>{141, 11, 5, 4} << QList<int>{140, 10, 3, 3};
}

void TestSettingsModel::boardShapeTakesTheNearestEnd()
{
    QFETCH(QList<int>, asked);
    QFETCH(QList<int>, taken);
    Settings s;
    s.setBoardShape(asked[0], asked[1], asked[2], asked[3]);
    QCOMPARE((QList<int>{s.FareColumns(), s.PageSeconds(), s.FareDigits(), s.Rows()}), taken);
}

void TestSettingsModel::boardChangesSayBoard()
{
    Settings s;
    QSignalSpy changes(&s, &Settings::changed);
    // These four numbers and zoom 1 are the defaults, so neither call may signal. The later shape
    // changes columns and rows together and still counts as one change, which makes two with the
    // surround.
    s.setBoardShape(6, 3, 3, 1);
    s.changeBoard([](BoardSettings &b) { b.zoom = 1; });
    QCOMPARE(changes.size(), 0);
    s.changeBoard([](BoardSettings &b) { b.surround = Qt::blue; });
    s.setBoardShape(12, 3, 3, 2);
    QCOMPARE(changes.size(), 2);
    for (const QList<QVariant> &change : changes)
        QCOMPARE(int(change[0].value<Settings::Parts>()), int(Settings::Board));
    // The settings file's records are not the board's.
    QCOMPARE(s.file(), Settings().file());
}

void TestSettingsModel::voiceFileRoundTrip_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QByteArray>("saved");
    QTest::addColumn<bool>("changes");
    const QByteArray chosen("[Voice]\nFile=/v/mei.htsvoice\nSpeed=1.3\nHalfTones=-2\n"
                            "VolumeDb=5\n");
    QTest::newRow("a chosen voice is saved as it was") << chosen << chosen << true;
    QTest::newRow("no file: the defaults, no change")
        << QByteArray() << QByteArray("[Voice]\nFile=\nSpeed=1\nHalfTones=0\nVolumeDb=0\n")
        << false;
    // Speed 9 becomes 2 and volume -99 becomes -20, the nearest ends, while nan for the half tones
    // gives the default 0. Two values still differ from the defaults, so a change is expected.
    QTest::newRow("out of range and damaged")
        << QByteArray("[Voice]\nSpeed=9\nHalfTones=nan\nVolumeDb=-99\n")
        << QByteArray("[Voice]\nFile=\nSpeed=2\nHalfTones=0\nVolumeDb=-20\n") << true;
}

void TestSettingsModel::voiceFileRoundTrip()
{
    QFETCH(QByteArray, stored);
    QFETCH(QByteArray, saved);
    QFETCH(bool, changes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mirasel-voice.ini"));
    if (!stored.isNull()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(stored);
    }
    Settings s;
    // Set up before the load, because here the load's own signal is what is counted.
    QSignalSpy notices(&s, &Settings::changed);
    s.loadVoice(path);
    QCOMPARE(notices.size(), changes ? 1 : 0);
    // Without a change the spy is empty, and there is no first entry to read.
    if (changes)
        QCOMPARE(int(notices[0][0].value<Settings::Parts>()), int(Settings::Voice));
    QVERIFY(s.saveVoice(path));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), saved);
}

#include "tst_settings_model.moc"
