// Rides in time: when the board steps and what it says, under a clock the test moves.
#include "RideFixture.h"

#include "ride/RideRunner.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// The panel as a ride sees it: a tape of entries (1 steps the fares), a voice that sounds
// for speechMs after each press or announcement, and what was done when.
class FakeBoard : public RideBoard
{
public:
    qint64 now = 0;
    qint64 speechMs = 0;
    std::vector<int> tape; // nStep of each entry; empty: no voice
    std::size_t tapePos = 0;
    int row = 1;
    bool lamp = false;
    qint64 soundUntil = 0;
    QStringList log;       // "t:what"
    QList<qint64> stepsAt; // when the board stepped
    int cuts = 0;          // something started while a sound still played
    int resets = 0;

    int nextTapeStep() const override
    {
        if (tape.empty() || tapePos >= tape.size())
            return -1;
        return tape[tapePos] == 1 ? 1 : 0;
    }
    void sound()
    {
        if (now < soundUntil)
            ++cuts;
        soundUntil = now + speechMs;
    }
    bool pressTapeNext() override
    {
        if (blank || tape.empty() || tapePos >= tape.size())
            return false;
        sound();
        const int step = tape[tapePos++];
        log << QStringLiteral("%1:tape%2").arg(now).arg(tapePos);
        if (step == 1)
            stepped();
        return true;
    }
    bool blank = false; // 表示消去: the buttons that step refuse
    bool boardBlank() const override { return blank; }
    bool pressDataNext() override
    {
        if (blank)
            return false;
        log << QStringLiteral("%1:next").arg(now);
        stepped();
        return true;
    }
    void stepped()
    {
        ++row;
        stepsAt << now;
    }
    void speakAnnouncement(const QString &text, bool chime) override
    {
        sound();
        log << QStringLiteral("%1:%2%3").arg(now).arg(chime ? QStringLiteral("♪") : QString(),
                                                      text);
    }
    bool announcing() const override { return now < soundUntil; }
    void setStopRequestLamp(bool on) override
    {
        lamp = on;
        log << QStringLiteral("%1:lamp %2").arg(now).arg(on ? u"on" : u"off");
    }
    bool restartRoute(const QString &) override
    {
        ++resets;
        row = 1;
        tapePos = 0;
        log << QStringLiteral("%1:reset").arg(now);
        return true;
    }
};

struct Rig
{
    FakeBoard board;
    RideRunner ride{board};
    RideFile::RideData data;
    Rig()
    {
        ride.setManualWakeUps(true);
        ride.setClock([this] { return board.now; }, [] { return qint64(8 * 3600 * 1000); });
        const RideFile::ReadResult r =
            RideFile::parse(RideFixture::rideCsv(5), QStringLiteral("k"));
        data = r.data;
    }
    // Moves the clock from wake-up to wake-up until untilMs (or the ride sleeps for good).
    int runUntil(qint64 untilMs)
    {
        int wakes = 0;
        while (ride.wakeAtMs() >= 0 && ride.wakeAtMs() <= untilMs) {
            board.now = std::max(board.now, ride.wakeAtMs());
            ride.wake();
            ++wakes;
        }
        board.now = std::max(board.now, untilMs);
        return wakes;
    }
};

// T1's departures from stops 1..4, seconds after the first.
const QList<qint64> Departures{0, 180, 330, 480};

} // namespace

class tst_riderunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepTimes_data();
    void stepTimes();
    void announcementsAreHeardOut_data();
    void announcementsAreHeardOut();
    void pauseAndTheDriver();
    void departuresWhileTheBoardIsBlank();
    void loopsKeepTheTimetable();
    void loopRidesOnIntoTheReturnRoute();
    void stopRequest();
    void gpsRideStepsByPosition();
};

void tst_riderunner::stepTimes_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<bool>("tape");
    for (int speed : {1, 2, 10, 60})
        for (bool tape : {false, true})
            QTest::addRow("x%d %s", speed, tape ? "by the tape" : "by data steps") << speed << tape;
}

// With announcements that take no time, the board steps at the timetable's second divided
// by the speed, to the millisecond, by the tape's 送り or by データ送り.
void tst_riderunner::stepTimes()
{
    QFETCH(int, speed);
    QFETCH(bool, tape);
    Rig rig;
    if (tape)
        rig.board.tape = {0, 1, 1, 1, 1, 0};
    QString why;
    QVERIFY2(rig.ride.startTimetable(QStringLiteral("12"), rig.data, 0, speed,
                                     RideRunner::StartAt::FirstStop, &why),
             qPrintable(why));
    QSignalSpy finished(&rig.ride, &RideRunner::finished);
    rig.runUntil(3600 * 1000);
    QList<qint64> expected;
    for (qint64 s : Departures)
        expected << s * 1000 / speed;
    QCOMPARE(rig.board.stepsAt, expected);
    QCOMPARE(rig.board.row, 5);
    QCOMPARE(finished.size(), 1);
    if (tape) {
        // The welcome before the first step, every entry once, the thanks at the terminus.
        QCOMPARE(rig.board.log.filter(QStringLiteral(":tape")).size(), 6);
        QVERIFY(rig.board.log.first().endsWith(QStringLiteral(":tape1")));
        QVERIFY(rig.board.log.last().endsWith(QStringLiteral(":tape6")));
    } else {
        QCOMPARE(rig.board.log.filter(QStringLiteral(":next")).size(), 4);
    }
    // Four approaches, each of the stop ahead.
    const QStringList approaches = rig.board.log.filter(QStringLiteral("まもなく"));
    QCOMPARE(approaches.size(), 4);
    QVERIFY(approaches[0].endsWith(QStringLiteral("まもなく、停留所2です。")));
    QVERIFY(approaches[3].endsWith(QStringLiteral("まもなく、停留所5です。")));
}

void tst_riderunner::announcementsAreHeardOut_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("speechMs");
    QTest::newRow("x1, short announcements") << 1 << 3000;
    QTest::newRow("x60, announcements longer than the legs") << 60 << 4000;
    QTest::newRow("x30") << 30 << 2500;
}

// At any speed nothing starts while an announcement sounds: the ride's clock waits for it,
// and the board still takes every stop once, in order.
void tst_riderunner::announcementsAreHeardOut()
{
    QFETCH(int, speed);
    QFETCH(int, speechMs);
    Rig rig;
    rig.board.tape = {0, 1, 1, 1, 1, 0};
    rig.board.speechMs = speechMs;
    rig.ride.setRequestChance(1.0);
    QVERIFY(rig.ride.startTimetable(QStringLiteral("12"), rig.data, 0, speed,
                                    RideRunner::StartAt::FirstStop));
    QSignalSpy finished(&rig.ride, &RideRunner::finished);
    rig.runUntil(3600 * 1000);
    QCOMPARE(rig.board.cuts, 0);
    QCOMPARE(rig.board.row, 5);
    QCOMPARE(rig.board.stepsAt.size(), 4);
    QCOMPARE(finished.size(), 1);
    // The end comes only after the last word.
    QVERIFY(rig.board.now >= rig.board.soundUntil);
    // A request at every stop but the terminus, each after its approach, each put out by
    // the departure from that stop.
    QCOMPARE(rig.board.log.filter(QStringLiteral("♪次、止まります。")).size(), 3);
    QCOMPARE(rig.board.log.filter(QStringLiteral("lamp on")).size(), 3);
    QCOMPARE(rig.board.log.filter(QStringLiteral("lamp off")).size(), 3);
    QVERIFY(!rig.board.lamp);
    // At x1 the welcome holds the first departure; after it the announcements fit between
    // the events and the timetable's spacing is kept.
    if (speed == 1) {
        QCOMPARE(rig.board.stepsAt.first(), qint64(speechMs));
        for (int i = 1; i < 4; ++i)
            QCOMPARE(rig.board.stepsAt[i] - rig.board.stepsAt[0], Departures[i] * 1000);
    }
}

void tst_riderunner::pauseAndTheDriver()
{
    Rig rig;
    QVERIFY(rig.ride.startTimetable(QStringLiteral("12"), rig.data, 0, 60,
                                    RideRunner::StartAt::FirstStop));
    rig.runUntil(1000);
    QCOMPARE(rig.board.stepsAt, QList<qint64>{0});
    rig.ride.pause();
    QCOMPARE(rig.ride.wakeAtMs(), -1);
    const qint64 clockAtPause = rig.ride.rideMs();
    rig.board.now += 600000;
    QCOMPARE(rig.ride.rideMs(), clockAtPause);
    QVERIFY(rig.ride.status().paused);
    rig.ride.resume();
    // 3 s of the leg were left at the pause.
    rig.runUntil(rig.board.now + 1999);
    QCOMPARE(rig.board.stepsAt.size(), 1);
    rig.runUntil(rig.board.now + 1);
    QCOMPARE(rig.board.stepsAt.size(), 2);
    QCOMPARE(rig.board.stepsAt.last(), qint64(603000));

    // The driver steps ahead before the next departure: the ride does not step again there.
    rig.board.stepped();
    rig.ride.boardStepped(1);
    const int row = rig.board.row;
    rig.runUntil(rig.board.now + 2500);
    QCOMPARE(rig.board.row, row);
    QCOMPARE(rig.ride.core().boardDepartures(), 3);
    // …and at the departure after that it steps as usual.
    rig.runUntil(rig.board.now + 2500);
    QCOMPARE(rig.board.row, row + 1);
}

// 表示消去 during a ride: the ride goes on, the departures made meanwhile are stepped
// when the board shows again, and the ride then keeps its timetable.
void tst_riderunner::departuresWhileTheBoardIsBlank()
{
    Rig rig;
    QSignalSpy logged(&rig.ride, &RideRunner::logged);
    QVERIFY(rig.ride.startTimetable(QStringLiteral("12"), rig.data, 0, 1,
                                    RideRunner::StartAt::FirstStop));
    rig.runUntil(100000);
    QCOMPARE(rig.board.row, 2);
    rig.board.blank = true;
    rig.runUntil(400000); // past the departures at 180 s and 330 s
    QCOMPARE(rig.board.row, 2);
    QVERIFY(!rig.ride.status().finished);
    rig.board.blank = false;
    rig.ride.boardShownAgain();
    QCOMPARE(rig.board.row, 4);
    QCOMPARE(rig.board.stepsAt, QList<qint64>({0, 400000, 400000}));
    // The next departure comes at its time, once.
    rig.runUntil(479999);
    QCOMPARE(rig.board.row, 4);
    rig.runUntil(480000);
    QCOMPARE(rig.board.row, 5);
    for (const QList<QVariant> &line : logged)
        QVERIFY2(!line.first().toString().contains(u"送れませんでした"),
                 qPrintable(line.first().toString()));
    // Shown again with nothing held steps nothing.
    rig.ride.boardShownAgain();
    QCOMPARE(rig.board.row, 5);
}

// Days of unattended loops: each loop's steps are the first loop's, shifted by the loop's
// start, to the millisecond; the wake-ups are those of the events.
void tst_riderunner::loopsKeepTheTimetable()
{
    Rig rig;
    rig.ride.setLoop(5);
    QVERIFY(rig.ride.startTimetable(QStringLiteral("12"), rig.data, 0, 60,
                                    RideRunner::StartAt::FirstStop));
    const int wakes = rig.runUntil(qint64(72) * 3600 * 1000 / 60);
    const qsizetype n = rig.board.stepsAt.size();
    QVERIFY(n > 100);
    QVERIFY(rig.board.resets >= int(n / 4) - 1 && rig.board.resets <= int(n / 4));
    // A loop: 4 steps at 0, 3000, 5500, 8000, the terminus at 10000 (600 s / 60), 5 s of
    // waiting.
    const qint64 period = 10000 + 5000;
    for (qsizetype k = 0; k + 3 < n; k += 4)
        for (int i = 0; i < 4; ++i)
            QCOMPARE(rig.board.stepsAt[k + i] - rig.board.stepsAt[i], (k / 4) * period);
    // 12 events a loop (departures, approaches, arrivals) and the loop's restart.
    QVERIFY2(wakes <= int(n / 4 + 1) * 13, qPrintable(QString::number(wakes)));
}

// A ride file naming a next route: at the terminus the ride sets that route and rides its
// first trip leaving after this one arrived.
void tst_riderunner::loopRidesOnIntoTheReturnRoute()
{
    Rig rig;
    rig.data.next = QStringLiteral("13");
    QStringList asked;
    rig.ride.setRouteLoader([&asked](const QString &baseName) {
        asked << baseName;
        RideFile::ReadResult r =
            RideFile::parse(RideFixture::rideCsv(3), QStringLiteral("13-ride.csv"));
        return r;
    });
    rig.ride.setLoop(10);
    QVERIFY(rig.ride.startTimetable(QStringLiteral("12"), rig.data, 0, 60,
                                    RideRunner::StartAt::FirstStop));
    // T1 of route 12 arrives at 08:15:00; the return route's T1 leaves at 08:05, its T2 at
    // 09:05: T2 it is.
    rig.runUntil(10000 + 10000 + 1);
    QCOMPARE(asked, QStringList{"13"});
    QCOMPARE(rig.board.resets, 1);
    const RideRunner::Status s = rig.ride.status();
    QCOMPARE(s.route, QStringLiteral("13"));
    QCOMPARE(s.trip, QStringLiteral("T2"));
    QCOMPARE(s.loops, 1);
}

void tst_riderunner::stopRequest()
{
    Rig rig;
    // Without a ride the lamp lights until the next forward step.
    QVERIFY(rig.ride.requestStop());
    QVERIFY(rig.board.lamp);
    QVERIFY(!rig.ride.requestStop());
    rig.ride.boardStepped(-1);
    QVERIFY(rig.board.lamp);
    rig.ride.boardStepped(1);
    QVERIFY(!rig.board.lamp);
    QVERIFY(rig.board.log.contains(QStringLiteral("0:♪次、止まります。")));

    // In a ride it lights for the stop ahead and goes out as the bus leaves that stop.
    QVERIFY(rig.ride.startTimetable(QStringLiteral("12"), rig.data, 0, 1,
                                    RideRunner::StartAt::FirstStop));
    rig.runUntil(60000);
    QVERIFY(rig.ride.requestStop());
    QVERIFY(rig.ride.status().requested);
    rig.runUntil(150000 + 29000); // at stop 2, 1 s before it is left
    QVERIFY(rig.board.lamp);
    rig.runUntil(180000);
    QVERIFY(!rig.board.lamp);
    // At a stop, a request is for the one after it.
    rig.runUntil(300000 + 5000);
    QCOMPARE(rig.ride.core().atStop(), 2);
    QVERIFY(rig.ride.requestStop());
    rig.runUntil(330000);
    QVERIFY(rig.board.lamp);
    rig.runUntil(480000);
    QVERIFY(!rig.board.lamp);
}

void tst_riderunner::gpsRideStepsByPosition()
{
    Rig rig;
    RideFile::RideData unplaced = rig.data;
    unplaced.stops[3].hasPosition = false;
    QString why;
    QVERIFY(!rig.ride.startGps(QStringLiteral("12"), unplaced, &why));
    QCOMPARE(why, QStringLiteral("停留所「停留所4」に位置がないので GPS では走れません"));

    QVERIFY(rig.ride.startGps(QStringLiteral("12"), rig.data, &why));
    for (double m = 0; m <= 1700; m += 10)
        rig.ride.fix({RideFixture::latAt(m), RideFixture::Lon0, 10});
    QCOMPARE(rig.board.row, 5);
    QCOMPARE(rig.board.log.filter(QStringLiteral("まもなく")).size(), 4);
    QVERIFY(rig.ride.status().finished);
}

QTEST_GUILESS_MAIN(tst_riderunner)
#include "tst_riderunner.moc"
