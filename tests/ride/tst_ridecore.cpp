// Ride data files and the ride core: what a timetable or a GPS track makes the board do.
#include "RideFixture.h"

#include "ride/RideCore.h"
#include "ride/RideFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Ride;

namespace {

// Events as a line of words: D departure, A approach, R arrival, T terminus, then the stop;
// "*" marks a late one, "xN" a departure of N board steps other than one.
QString words(const std::vector<Event> &events)
{
    // With no events the result is an empty string, which the timetable scripts use for a moment
    // when nothing happens.
    QStringList out;
    for (const Event &e : events) {
        // Indexed by the numeric value of the event kind, so the letters have to stay in the order
        // in which EventKind declares its values.
        static const char *letter[] = {"D", "A", "R", "T"};
        QString w = QLatin1String(letter[int(e.kind)]) + QString::number(e.stop);
        if (e.late)
            w += u'*';
        // One step is the normal case and stays unmarked; a departure from stop 1 that moves the
        // board by none reads D1x0, and one that moves it by two reads D1x2.
        if (e.kind == EventKind::Departure && e.steps != 1)
            w += u'x' + QString::number(e.steps);
        out << w;
    }
    return out.join(u' ');
}

// Milliseconds since the start of the service day, the unit advanceTo takes. Hours run on past
// midnight: 24:01:00 is 86460 s, so 86460000 ms.
qint64 at(const QString &hms)
{
    return qint64(RideFile::parseTime(hms)) * 1000;
}

} // namespace

// Times and fixes are handed to the core as arguments, so these tests need no clock, no receiver
// and no waiting.
class tst_ridecore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileRefusals_data();
    void fileRefusals();
    void fileReads();
    void unreadableFiles();
    void encodedFileReadsBack();
    void timetable_data();
    void timetable();
    void gps_data();
    void gps();
};

void tst_ridecore::fileRefusals_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    // Two good stops that fill rows 1 and 2, so a trip added after them is reported as row 3. With
    // two stops a trip needs 3 + 2 × 2 = 7 columns.
    const QByteArray stops = "stop,1,A,41.0,140.0,0,\nstop,2,B,41.001,140.0,111,\n";
    // The first row lacks the comma after its distance. The approach text may be empty, but its
    // column has to be there.
    QTest::newRow("stop with a missing column")
        << QByteArray("stop,1,A,41.0,140.0,0\nstop,2,B,41.001,140.0,111,\n")
        << "運行データ k-ride.csv の 1 行目: stop の行は 7 列です（6 列しかありません）";
    QTest::newRow("trip with a missing column")
        << stops + "trip,T1,wd,08:00,08:00,08:03\n"
        << "運行データ k-ride.csv の 3 行目: trip の行は 3 + 停留所数×2 = 7 列です（6 列あります）";
    // Stop B is reached at 08:03, before stop A is left at 08:05; the next row breaks the order
    // within one stop instead. Both give the same message, which names the stop where time runs
    // back.
    QTest::newRow("times going backwards")
        << stops + "trip,T1,wd,08:00,08:05,08:03,08:03\n"
        << "運行データ k-ride.csv の 3 行目: 便 T1、停留所「B」で時刻が戻っています";
    QTest::newRow("departure before arrival")
        << stops + "trip,T1,wd,08:00,08:00,08:04,08:03\n"
        << "運行データ k-ride.csv の 3 行目: 便 T1、停留所「B」で時刻が戻っています";
    QTest::newRow("not a time")
        << stops + "trip,T1,wd,8.00,08:00,08:04,08:04\n"
        << "運行データ k-ride.csv の 3 行目: 便 T1、停留所「A」の時刻「8.00」が読めません";
    // An offset counts from the first departure, and the first arrival stands before that, so +1
    // has nothing to count from here.
    QTest::newRow("an offset before the first departure")
        << stops + "trip,T1,wd,+1,08:00,08:04,08:04\n"
        << "運行データ k-ride.csv の 3 行目: 便 T1、停留所「A」の時刻「+1」が読めません";
    // Both times of stop B are empty. One empty time is allowed, as fileReads shows, because the
    // other then fills it.
    QTest::newRow("a stop without any time")
        << stops + "trip,T1,wd,08:00,08:00,,\n"
        << "運行データ k-ride.csv の 3 行目: 便 T1、停留所「B」に時刻がありません";
    QTest::newRow("stops out of order")
        << QByteArray("stop,1,A,41.0,140.0,0,\nstop,3,B,41.001,140.0,111,\n")
        << "運行データ k-ride.csv の 2 行目: 停留所の番号 3 が順になっていません（2 のはず）";
    QTest::newRow("distance going back")
        << QByteArray("stop,1,A,41.0,140.0,50,\nstop,2,B,41.001,140.0,10,\n")
        << "運行データ k-ride.csv の 2 行目: 停留所「B」の距離が前の停留所より短くなっています";
    // A latitude without a longitude is refused, whereas leaving both empty is a valid stop
    // without a position.
    QTest::newRow("half a position")
        << QByteArray("stop,1,A,41.0,,0,\nstop,2,B,41.001,140.0,111,\n")
        << "運行データ k-ride.csv の 1 行目: 停留所「A」の緯度・経度が読めません";
    QTest::newRow("an open quote") << QByteArray("stop,1,\"A,41.0,140.0,0,\n")
                                   << "運行データ k-ride.csv の 1 行目: 引用符が閉じていません";
    QTest::newRow("an unknown record")
        << stops + "shape,1,2\n"
        << "運行データ k-ride.csv の 3 行目: 知らない行の種類「shape」です（stop, point, trip, "
           "next）";
    // This fault and the next belong to the file as a whole, so their messages carry no row
    // number.
    QTest::newRow("one stop") << QByteArray("stop,1,A,41.0,140.0,0,\n")
                              << "運行データ k-ride.csv: 停留所が 2 つ以上必要です";
    // The byte 0x93 can only continue a UTF-8 character, and here it follows a plain comma.
    QTest::newRow("not UTF-8") << QByteArray("stop,1,\x93\x8c,41.0,140.0,0,\n")
                               << "運行データ k-ride.csv: UTF-8 の文字でないバイトがあります";
    QTest::newRow("a control character") << QByteArray("stop,1,A\x1b[2J,41.0,140.0,0,\n")
                                         << "運行データ k-ride.csv の 1 行目: 制御文字があります";
    // Trip names have to be unique, since findTrip looks trips up by them; the later row is the
    // one reported.
    QTest::newRow("the same trip twice") << stops + "trip,T1,wd,08:00,08:00,08:03,08:03\n"
                                                    "trip,T1,wd,09:00,09:00,09:03,09:03\n"
                                         << "運行データ k-ride.csv の 4 行目: 便 T1 が二度あります";
}

void tst_ridecore::fileRefusals()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    const RideFile::ReadResult r = RideFile::parse(text, QStringLiteral("k-ride.csv"));
    QVERIFY(!r.ok);
    // The whole text is compared, with file name and row number, so a change of wording in the
    // parser has to be made in the table as well.
    QCOMPARE(r.error, message);
}

void tst_ridecore::fileReads()
{
    // Hand-written: offsets from the first departure, a stop without a position, times past
    // midnight, an empty arrival, trips out of order.
    const QByteArray text = "\xef\xbb\xbf# by hand\r\n"
                            "stop,1,駅前,,,,\r\n"
                            "stop,2,\"市役所, 北口\",,,,次は市役所です\r\n"
                            "stop,3,終点,,,,\r\n"
                            "trip,late,sat,25:10,25:10,+3,+3:30,+7,\r\n"
                            "trip,early,wd,,06:00:15,06:02,06:02,06:05,06:05\r\n"
                            "next,12\r\n";
    // The text also starts with a byte order mark and a comment and ends its lines with CR LF, all
    // of which the parser has to accept.
    const RideFile::ReadResult r = RideFile::parse(text, QStringLiteral("k-ride.csv"));
    QVERIFY2(r.ok, qPrintable(r.error));
    const RideFile::RideData &d = r.data;
    QCOMPARE(d.stops.size(), std::size_t(3));
    QCOMPARE(d.stops[1].name, QStringLiteral("市役所, 北口"));
    QCOMPARE(d.stops[1].approach, QStringLiteral("次は市役所です"));
    // An empty approach column is filled with the default sentence built from the stop's name.
    QCOMPARE(d.stops[0].approach, QStringLiteral("まもなく、駅前です。"));
    QVERIFY(!d.positioned());
    QCOMPARE(d.next, QStringLiteral("12"));
    QCOMPARE(d.trips.size(), std::size_t(2));
    // Trips are put in order of departure: 06:00:15 comes before 25:10, though its row stands
    // second in the file. The indices that findTrip returns below follow this order.
    QCOMPARE(d.trips[0].id, QStringLiteral("early"));
    // The empty first arrival takes the departure time, 06:00:15.
    QCOMPARE(d.trips[0].arrival[0], 6 * 3600 + 15);
    const RideFile::Trip &late = d.trips[1];
    QCOMPARE(late.departure[0], 25 * 3600 + 600);
    // +3 is three minutes after 25:10, so 600 + 180 = 780 seconds past hour 25; +3:30 adds 210 and
    // gives 810.
    QCOMPARE(late.arrival[1], 25 * 3600 + 780);
    QCOMPARE(late.departure[1], 25 * 3600 + 810);
    // The empty last departure takes the arrival, +7 minutes: 600 + 420 = 1020.
    QCOMPARE(late.departure[2], 25 * 3600 + 1020);
    QCOMPARE(RideFile::formatTime(late.departure[0]), QStringLiteral("25:10:00"));
    QCOMPARE(d.findTrip(QStringLiteral("late")), 1);
    // A trip is found by its name or by the hour and minute of its first departure: 06:00 finds
    // the one at 06:00:15. A time without a trip gives -1, not the next trip after it.
    QCOMPARE(d.findTrip(QStringLiteral("06:00")), 0);
    QCOMPARE(d.findTrip(QStringLiteral("25:10")), 1);
    QCOMPARE(d.findTrip(QStringLiteral("07:00")), -1);

    // Without distances, the stops' positions give straight lines between them.
    const RideFile::ReadResult line = RideFile::parse(RideFixture::rideCsv()
                                                          .replace(",400,", ",,")
                                                          .replace(",0,\n", ",,\n")
                                                          .replace(",800,", ",,")
                                                          .replace(",1200,", ",,")
                                                          .replace(",1600,", ",,"),
                                                      QStringLiteral("k-ride.csv"));
    QVERIFY2(line.ok, qPrintable(line.error));
    // Four legs of 400 m. Rounding absorbs the error left by latitudes written with seven
    // decimals, about a centimetre each.
    QCOMPARE(qRound(line.data.stops[4].distM), 1600);
}

void tst_ridecore::unreadableFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("f-ride.csv"));
    // Opening a FIFO for reading would normally wait for a writer, so the kind of file has to be
    // checked before it is opened.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    RideFile::ReadResult r = RideFile::read(fifo);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("運行データ f-ride.csv は普通のファイルではありません"));

    // 100 MB, refused by its size before anything is read.
    const QString big = dir.filePath(QStringLiteral("b-ride.csv"));
    QFile file(big);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // resize sets the length without any data being written by the test. At 104857600 bytes the
    // file is well over the limit of 16777216 that the message names.
    QVERIFY(file.resize(100 * 1024 * 1024));
    file.close();
    r = RideFile::read(big);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("運行データ b-ride.csv: 大きすぎます（16777216 バイトまで）"));

    r = RideFile::read(dir.filePath(QStringLiteral("none-ride.csv")));
    QCOMPARE(r.error, QStringLiteral("運行データ none-ride.csv がありません"));
}

void tst_ridecore::encodedFileReadsBack()
{
    const RideFile::ReadResult a = RideFile::parse(RideFixture::rideCsv(), QStringLiteral("a"));
    QVERIFY(a.ok);
    RideFile::RideData d = a.data;
    // A comma and quotes in one name: encode has to quote the field and double the inner quotes,
    // or the row would split in the wrong place when it is read back.
    d.stops[2].name = QStringLiteral("中央, \"北\"");
    d.next = QStringLiteral("7");
    // The two shape points are 0.001 degrees of latitude apart, which is 111.2 m.
    d.shape = {{41.77, 140.72, 0}, {41.771, 140.72, 111.2}};
    const RideFile::ReadResult b = RideFile::parse(RideFile::encode(d), QStringLiteral("b"));
    QVERIFY2(b.ok, qPrintable(b.error));
    QCOMPARE(b.data.stops[2].name, d.stops[2].name);
    QCOMPARE(b.data.trips[1].departure, d.trips[1].departure);
    QCOMPARE(b.data.shape.size(), std::size_t(2));
    QCOMPARE(b.data.next, QStringLiteral("7"));
}

// A script of ride times (absolute H:MM:SS) and driver presses ("+", "-"), and the events
// each gives.
void tst_ridecore::timetable_data()
{
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("script");
    // One entry for each step of the script; a driver press gives an empty one.
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("logged");
    const QByteArray five = RideFixture::rideCsv(5);
    // T1: arrivals 08:05:00, 08:07:30, 08:10:00, 08:12:30, 08:15:00; departures 30 s later
    // (the first at 08:05:00). Approach 20 s before each arrival.
    QTest::newRow("each event at its own second")
        << five << QStringList{"08:04:59", "08:05:00", "08:07:09", "08:07:10",
                               "08:07:29", "08:07:30", "08:07:59", "08:08:00"}
        << QStringList{"", "D0", "", "A1", "", "R1", "", "D1"} << QString();
    // The last stop has no departure: reaching it at 08:15:00 gives the arrival and the terminus
    // together.
    QTest::newRow("the whole trip in order")
        << five
        << QStringList{"08:05:00", "08:07:10", "08:07:30", "08:08:00", "08:09:40", "08:10:00",
                       "08:10:30", "08:12:10", "08:12:30", "08:13:00", "08:14:40", "08:15:00"}
        << QStringList{"D0", "A1", "R1", "D1", "A2", "R2", "D2", "A3", "R3", "D3", "A4", "R4 T4"}
        << QString();
    // At 08:12:35 stop indices 1 and 2 have already been left, so their approaches are dropped and
    // logged. The bus still stands at index 3, from 08:12:30 to 08:13:00, so that approach is
    // given late. Names in the log are one higher than the indices in the events.
    QTest::newRow("a jump forward catches up in order")
        << five << QStringList{"08:05:00", "08:12:35"}
        << QStringList{"D0", "R1* D1* R2* D2* A3* R3*"}
        << QStringLiteral(
               "「停留所2」の接近案内は通過後なので省きました|"
               "「停留所2」の到着を後から処理しました|"
               "「停留所2」の発車を後から処理しました|"
               "「停留所3」の接近案内は通過後なので省きました|"
               "「停留所3」の到着を後から処理しました|「停留所3」の発車を後から処理しました|"
               "「停留所4」の到着を後から処理しました");
    // Events already given are not given again: the second 08:07:30 yields nothing, and the ride
    // goes on with D1 at 08:08:00. The approach is late because the script skips 08:07:10.
    QTest::newRow("a jump back changes nothing")
        << five << QStringList{"08:05:00", "08:07:30", "08:05:00", "08:07:30", "08:08:00"}
        << QStringList{"D0", "A1* R1", "", "", "D1"}
        << QStringLiteral("時刻が 08:07:30 から 08:05:00 に戻りました。運行はそのまま続けます");
    // The press has already moved the board, so the next departure moves it by 1 - 1 = 0 steps.
    // That settles the difference, and D2 is a normal single step again.
    QTest::newRow("the driver stepped ahead")
        << five << QStringList{"08:05:00", "+", "08:07:30", "08:08:00", "08:10:00", "08:10:30"}
        << QStringList{"D0", "", "A1* R1", "D1x0", "A2* R2", "D2"}
        << QStringLiteral("「停留所2」の発車: 運転士がすでに送っています");
    // The step taken back is made up at the next departure: the missing one and its own give 1 + 1
    // = 2.
    QTest::newRow("the driver stepped back")
        << five << QStringList{"08:05:00", "-", "08:07:30", "08:08:00"}
        << QStringList{"D0", "", "A1* R1", "D1x2"}
        << QStringLiteral("「停留所2」の発車: 戻された 1 停留所分を順に送ります");

    // Past midnight, and a stop whose arrival is its departure.
    QTest::newRow("past midnight, no dwell")
        << QByteArray("stop,1,A,,,,\nstop,2,B,,,,\nstop,3,C,,,,\n"
                      "trip,N,night,23:59:00,23:59:00,24:01:00,24:01:00,24:03,\n")
        << QStringList{"23:59:00", "24:00:40", "24:00:59", "24:01:00", "24:02:40", "24:03:00"}
        << QStringList{"D0", "A1", "", "R1 D1", "A2", "R2 T2"} << QString();
    // A leg shorter than the approach lead: the approach comes halfway.
    QTest::newRow("a short leg")
        << QByteArray("stop,1,A,,,,\nstop,2,B,,,,\ntrip,S,x,10:00:00,10:00:00,10:00:10,\n")
        << QStringList{"10:00:00", "10:00:04", "10:00:05", "10:00:10"}
        << QStringList{"D0", "", "A1", "R1 T1"} << QString();
}

void tst_ridecore::timetable()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, script);
    QFETCH(QStringList, expected);
    QFETCH(QString, logged);
    const RideFile::ReadResult file = RideFile::parse(csv, QStringLiteral("k-ride.csv"));
    QVERIFY2(file.ok, qPrintable(file.error));
    RideCore core;
    // Index 0 is the trip that leaves first, T1 for the fixture.
    core.startTimetable(file.data, 0);
    QCOMPARE(core.mode(), Mode::Timetable);
    QStringList got;
    for (const QString &step : std::as_const(script)) {
        if (step == u"+" || step == u"-") {
            // A press returns no events, but an empty entry is still added so that the results
            // stay in line with the script.
            core.driverStepped(step == u"+" ? 1 : -1);
            got << QString();
            continue;
        }
        got << words(core.advanceTo(at(step)));
    }
    QCOMPARE(got, expected);
    // The log is taken before the extra steps below, which may add events of their own.
    QCOMPARE(core.takeLog().join(u'|'), logged);
    // The next event is always announced before it comes due, to the millisecond.
    if (!core.finished()) {
        // After D1 at 08:08:00, for example, the next event is the approach at 08:09:40, or
        // 29380000 ms: one millisecond earlier gives nothing, and that moment gives the event. A
        // finished ride has no next event to test.
        const qint64 next = core.nextEventMs();
        QVERIFY(next > 0);
        QVERIFY(core.advanceTo(next - 1).empty());
        QVERIFY(!core.advanceTo(next).empty());
    }
}

namespace {

// A track along the fixture route, one fix a second: (along metres, speed) pieces.
struct Leg
{
    double fromM, toM, speedMps; // speed 0: wait at fromM for toM seconds
};

// Gives the fixes for the pieces in order, all moved east by the same distance. At this latitude a
// degree of longitude is roughly 83000 m, so 500 m east is about 0.006 degrees.
std::vector<Fix> track(const std::vector<Leg> &legs, double eastM = 0)
{
    std::vector<Fix> fixes;
    for (const Leg &l : legs) {
        if (l.speedMps == 0) {
            for (int s = 0; s < int(l.toM); ++s)
                fixes.push_back(
                    {RideFixture::latAt(l.fromM), RideFixture::Lon0 + eastM / 83000.0, 0});
            continue;
        }
        // A piece may run backwards; the direction then turns negative while the speed in the fix
        // stays positive. The end point is left out, so that a following piece can begin there
        // without repeating it: 0 to 400 at 10 m/s ends at 390.
        const double dir = l.toM >= l.fromM ? 1 : -1;
        for (double x = l.fromM; dir * (l.toM - x) > 0; x += dir * l.speedMps)
            fixes.push_back(
                {RideFixture::latAt(x), RideFixture::Lon0 + eastM / 83000.0, l.speedMps});
    }
    return fixes;
}

} // namespace

// A track as pieces: "wait M S" (S fixes at M metres), "drive A B V" (from A to B metres at
// V m/s), "lost N" (N seconds without a fix), "off E M" (a fix E metres east at M), and
// the events of the whole track.
void tst_ridecore::gps_data()
{
    QTest::addColumn<QStringList>("script");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("logged");
    QTest::newRow("stopping at every stop")
        << QStringList{"wait 0 10",        "drive 0 400 10",     "wait 400 20",
                       "drive 400 800 10", "wait 800 20",        "drive 800 1200 10",
                       "wait 1200 20",     "drive 1200 1600 10", "wait 1600 10"}
        << "D0 A1 R1 D1 A2 R2 D2 A3 R3 D3 A4 R4 T4"
        << "";
    // At 15 m/s the fixes fall at 390 and 405 m, so none lies on the second stop, yet its arrival
    // and departure still have to come. The drive runs on past the last stop at 1600 m.
    QTest::newRow("passing a stop at speed")
        << QStringList{"wait 0 5", "drive 0 1700 15"} << "D0 A1 R1 D1 A2 R2 D2 A3 R3 D3 A4 R4 T4"
        << "";
    // The fix goes from about 290 m to 900 m, over the stops at 400 and 800. The approach to the
    // first had been given before the gap; the approach to the second is dropped.
    QTest::newRow("the fix lost across a stop")
        << QStringList{"wait 0 5", "drive 0 300 10", "lost 60", "fix 900", "drive 900 1600 10"}
        << "D0 A1 R1* D1* R2 D2 A3 R3 D3 A4 R4 T4"
        << "GPS の測位が途切れました|GPS の測位が戻りました|「停留所2」の到着を後から処理しました|"
           "「停留所2」の発車を後から処理しました|「停留所3」の接近案内は通過後なので省きました";
    // The three fixes 500 m to the east pass the stop at 800 m without moving the board. Its
    // arrival and departure follow once the track is back on the route at 900 m.
    QTest::newRow("a detour off the route holds the board")
        << QStringList{"wait 0 5",    "drive 0 500 10", "off 500 700",
                       "off 500 800", "off 500 900",    "drive 900 1600 10"}
        << "D0 A1 R1 D1 | R2 D2 A3 R3 D3 A4 R4 T4"
        << "経路から 500 m 離れました。ボードはこのまま止めます|経路に戻りました|"
           "「停留所3」の接近案内は通過後なので省きました";
    // The track turns at 500 m and passes the stop at 400 m twice more, without a second arrival
    // or departure there.
    QTest::newRow("going back along the route")
        << QStringList{"wait 0 5", "drive 0 500 10", "drive 500 300 10", "drive 300 800 10"}
        << "D0 A1 R1 D1 | A2 R2"
        << "経路を逆に進んでいます。ボードはこのまま止めます";
}

void tst_ridecore::gps()
{
    QFETCH(QStringList, script);
    QFETCH(QString, expected);
    QFETCH(QString, logged);
    const RideFile::ReadResult file = RideFile::parse(RideFixture::rideCsv(5), QStringLiteral("k"));
    QVERIFY(file.ok);
    RideCore core;
    core.startGps(file.data);
    QCOMPARE(core.mode(), Mode::Gps);
    std::vector<Event> all;
    QStringList marks;
    bool held = false;
    for (const QString &piece : std::as_const(script)) {
        const QStringList w = piece.split(u' ');
        std::vector<Fix> fixes;
        // A wait becomes a leg of speed 0, for which track reads the second number as seconds.
        if (w[0] == u"wait")
            fixes = track({{w[1].toDouble(), w[2].toDouble(), 0}});
        else if (w[0] == u"drive")
            fixes = track({{w[1].toDouble(), w[2].toDouble(), w[3].toDouble()}});
        else if (w[0] == u"fix")
            fixes = track({{w[1].toDouble(), 1, 0}});
        else if (w[0] == u"off")
            fixes = track({{w[2].toDouble(), 1, 0}}, w[1].toDouble());
        // A single call stands for the whole gap, and the next fix ends it.
        if (w[0] == u"lost") {
            core.fixLost();
            continue;
        }
        for (const Fix &f : fixes) {
            const auto events = core.position(f);
            all.insert(all.end(), events.begin(), events.end());
            const bool holding =
                core.gpsState() == GpsState::OffRoute || core.gpsState() == GpsState::WrongWay;
            // Stop -1 marks the moment the board begins to be held, after the events of that fix.
            // words writes it as D-1, which becomes a bar below; its step count of 1 keeps a
            // suffix off. Further fixes in the same hold add no mark.
            if (holding && !held)
                all.push_back({EventKind::Departure, -1, false, 1});
            held = holding;
        }
    }
    QString got = words(all);
    got.replace(QStringLiteral("D-1"), QStringLiteral("|"));
    QCOMPARE(got, expected);
    QCOMPARE(core.takeLog().join(u'|'), logged);
}

// The core is driven by direct calls, so a plain QCoreApplication without a display is enough.
QTEST_GUILESS_MAIN(tst_ridecore)
#include "tst_ridecore.moc"
