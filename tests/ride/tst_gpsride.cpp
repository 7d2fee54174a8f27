// GPS rides: NMEA logs and a real gpsd (gpsfake) feeding a ride, and the sources that fail.
#include "RideFixture.h"

#include "ride/GpsSource.h"
#include "ride/Nmea.h"
#include "ride/RideRunner.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The panel as a GPS ride sees it: no tape, data steps only.
class Board : public RideBoard
{
public:
    // Starts at 1 and grows by one for each data step, so four departures on the five-stop route
    // leave it at 5, the value both ride tests expect.
    int row = 1;
    QStringList said;
    int nextTapeStep() const override { return -1; }
    bool pressTapeNext() override { return false; }
    bool pressDataNext() override
    {
        ++row;
        return true;
    }
    void speakAnnouncement(const QString &text, bool) override { said << text; }
    // Speech counts as over the moment it is recorded, so a ride never finds this board busy
    // talking.
    bool announcing() const override { return false; }
    void setStopRequestLamp(bool) override {}
    bool restartRoute(const QString &) override { return false; }
};

// Makes the GGA sentence for one moment and place. The N and E letters are fixed and the sign is
// dropped, so positions have to be north and east, as the fixture's are.
QByteArray gga(const QDateTime &utc, double lat, double lon)
{
    // Turns degrees into the NMEA form of whole degrees followed by minutes: 41.77 gives 41 and
    // 0.77 × 60 = 46.2, written 4146.2000. Padding the minutes to seven characters keeps a value
    // under ten as 05.0000, because the format tells degrees from minutes by position.
    const auto coordinate = [](double v, int width) {
        const double a = std::abs(v);
        const int degrees = int(a);
        return QByteArray::number(degrees).rightJustified(width, '0') +
               QByteArray::number((a - degrees) * 60.0, 'f', 4).rightJustified(7, '0');
    };
    // Cutting the time to nine characters leaves hundredths of a second: 080500.00 for 08:05.
    return Nmea::sentence(
        "GPGGA," + utc.time().toString(QStringLiteral("HHmmss.zzz")).left(9).toLatin1() + ',' +
        coordinate(lat, 2) + ",N," + coordinate(lon, 3) + ",E,1,08,0.9,10.0,M,30.0,M,,");
}

// A drive along the fixture route's line: a few seconds at the first stop, then 10 m/s with
// ten seconds at each stop, one fix a second.
QByteArray driveLog()
{
    QByteArray log;
    QDateTime t(QDate(2027, 1, 3), QTime(8, 5, 0), Qt::UTC);
    // Writes an RMC and a GGA for the same second, then moves the clock on, so the number of calls
    // is the length of the drive in seconds: 3 + 4 × (40 + 10) = 203.
    const auto at = [&](double m, double speed) {
        log += Nmea::rmc(t, RideFixture::latAt(m), RideFixture::Lon0, speed);
        log += gga(t, RideFixture::latAt(m), RideFixture::Lon0);
        t = t.addSecs(1);
    };
    for (int s = 0; s < 3; ++s)
        at(0, 0);
    for (int leg = 0; leg < 4; ++leg) {
        // Ends short of the next stop, whose position comes from the waiting loop at speed 0; the
        // first leg runs from 0 to 390 m in 40 fixes.
        for (double m = leg * 400.0; m < (leg + 1) * 400.0; m += 10)
            at(m, 10);
        for (int s = 0; s < 10; ++s)
            at((leg + 1) * 400.0, 0);
    }
    return log;
}

RideFile::RideData route()
{
    return RideFile::parse(RideFixture::rideCsv(5), QStringLiteral("k")).data;
}

// A TCP port on the loopback that listens (and, with accept, takes and closes each
// connection); -1 when none could be made.
struct Listener
{
    int fd = -1;
    // Stays -1 until socket, bind, listen and getsockname have all worked, so a test checks port >
    // 0 before it uses the listener.
    int port = -1;
    Listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The zeroed address carries port 0, so bind picks a free port and getsockname then
        // reports which one. On failure the descriptor, if there is one, is left for the
        // destructor to close.
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&a), len) != 0 ||
            ::listen(fd, 4) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~Listener()
    {
        // gpsdThatFails closes one listener by hand and sets fd to -1; without this check the
        // number would be closed twice and could by then belong to another socket.
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// Qt Test calls a _data slot before the test whose name it carries. Each test builds its own
// files, sockets and boards, so none relies on what another left behind.
class tst_gpsride : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sentences_data();
    void sentences();
    void replayRidesTheRoute_data();
    void replayRidesTheRoute();
    void replayRefusals();
    void gpsdThatFails();
    void gpsfakeRidesTheRoute();
};

void tst_gpsride::sentences_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<double>("lat");
    // The accepted line, which several refused rows alter: 4146.2000 is 41 + 46.2 / 60 = 41.77
    // degrees, and 19.44 knots is about 10.0 m/s, the speed that sentences() checks.
    const QByteArray good = "GPRMC,080500.000,A,4146.2000,N,14043.2000,E,19.44,0.0,030127,,,A";
    QTest::newRow("RMC") << Nmea::sentence(good).trimmed() << true << 41.77;
    QTest::newRow("wrong checksum") << QByteArray("$" + good + "*00") << false << 0.0;
    QTest::newRow("no checksum") << QByteArray("$" + good) << false << 0.0;
    QTest::newRow("garbage") << QByteArray("\x01\xff$$**zz") << false << 0.0;
    // Nmea::sentence puts a matching checksum on this row and the next, so they have to be refused
    // for their length and for 66.2 minutes, not for a bad sum.
    QTest::newRow("too long") << Nmea::sentence(good + QByteArray(300, ',')).trimmed() << false
                              << 0.0;
    QTest::newRow("minutes past 60")
        << Nmea::sentence("GPRMC,080500.000,A,4166.2000,N,14043.2000,E,0,0.0,030127,,,A").trimmed()
        << false << 0.0;
    QTest::newRow("other sentence") << Nmea::sentence("GPGSV,1,1,00").trimmed() << false << 0.0;
}

void tst_gpsride::sentences()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, taken);
    QFETCH(double, lat);
    const auto s = Nmea::parse(line);
    QCOMPARE(s.has_value(), taken);
    // A refused line leaves the optional empty, so its fields may be read only for accepted rows.
    if (taken) {
        QVERIFY(s->valid);
        QVERIFY(std::abs(s->lat - lat) < 1e-6);
        QVERIFY(std::abs(s->speedMps - 10.0) < 0.01);
        QCOMPARE(s->msOfDay, (8 * 3600 + 5 * 60) * 1000);
    }
}

void tst_gpsride::replayRidesTheRoute_data()
{
    QTest::addColumn<QByteArray>("noise");
    QTest::newRow("a clean log") << QByteArray();
    // Three lines, each with its own ending, so the sentence after them starts on a fresh line;
    // the expected number of bad lines multiplies by this three.
    QTest::newRow("garbage and bad checksums between the fixes")
        << QByteArray("not nmea at all\r\n$GPRMC,1,2,3*FF\r\n\x01\x02\xff\r\n");
}

// A log replayed at x60 rides the route, step by step; what is not a sentence is skipped.
void tst_gpsride::replayRidesTheRoute()
{
    QFETCH(QByteArray, noise);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("drive.nmea"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Splitting the log also yields an empty piece after its last line break, and noise follows
    // that one too, which is why the count below uses the same split. The blank line itself is not
    // bad: the clean log expects 0.
    for (const QByteArray &line : driveLog().split('\n'))
        f.write(line + '\n' + noise);
    f.close();
    Board board;
    RideRunner ride(board);
    const RideFile::RideData data = route();
    // The ride starts before the replay is connected and started, so it is already running when
    // the first fix comes.
    QVERIFY(ride.startGps(QStringLiteral("12"), data));
    NmeaReplay replay(file, 60);
    QObject::connect(&replay, &GpsSource::fix, &ride, &RideRunner::fix);
    QObject::connect(&replay, &GpsSource::lost, &ride, &RideRunner::fixLost);
    QSignalSpy ended(&replay, &GpsSource::ended);
    QString why;
    QVERIFY2(replay.start(&why), qPrintable(why));
    // Checked straight after start with no event loop in between, so start has to go through the
    // whole file and count its bad lines before it returns.
    QCOMPARE(replay.badLines(), noise.isEmpty() ? 0 : int(driveLog().split('\n').size()) * 3);
    // 203 seconds of driving at x60 take about 3.4 seconds, well inside the limit.
    QTRY_VERIFY_WITH_TIMEOUT(ended.size() == 1, 20000);
    QCOMPARE(board.row, 5);
    // Stops 2 to 5 are announced; the ride begins at stop 1, which gets no approach. The fixture
    // leaves the approach column empty, so the text is the default one.
    QCOMPARE(board.said.size(), 4);
    QCOMPARE(board.said.first(), QStringLiteral("まもなく、停留所2です。"));
}

void tst_gpsride::replayRefusals()
{
    QTemporaryDir dir;
    QString why;
    NmeaReplay missing(dir.filePath(QStringLiteral("none.nmea")), 1);
    QVERIFY(!missing.start(&why));
    QCOMPARE(why, QStringLiteral("NMEA ログ none.nmea がありません"));
    const QString fifo = dir.filePath(QStringLiteral("fifo.nmea"));
    // Opening a FIFO for reading normally blocks until something opens it for writing, so the
    // source has to recognise it first or the test would hang.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    NmeaReplay pipe(fifo, 1);
    QVERIFY(!pipe.start(&why));
    QCOMPARE(why, QStringLiteral("NMEA ログ fifo.nmea は普通のファイルではありません"));
    const QString junk = dir.filePath(QStringLiteral("junk.nmea"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("hello\n$GPRMC,bad*11\n");
    f.close();
    NmeaReplay garbage(junk, 1);
    QVERIFY(!garbage.start(&why));
    QCOMPARE(why, QStringLiteral("NMEA ログ junk.nmea に使える位置がありません（読めない行 2）"));
}

// A gpsd that is not there, one that takes the connection and says nothing, one that closes
// it: a message each, and nothing waits longer than the source's bounds.
void tst_gpsride::gpsdThatFails()
{
    QString why;
    {
        Listener closed;
        QVERIFY(closed.port > 0);
        // The listener serves just to learn a free port; once it is closed, a connection to that
        // port is refused.
        const int port = closed.port;
        ::close(closed.fd);
        closed.fd = -1;
        GpsdSource nobody(QStringLiteral("127.0.0.1:%1").arg(port));
        QSignalSpy refused(&nobody, &GpsSource::refused);
        // start succeeds even with nobody listening. The refusal comes later as a signal, and the
        // extra five seconds are slack beyond the source's own limit.
        QVERIFY2(nobody.start(&why), qPrintable(why));
        QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, GpsdSource::ConnectTimeoutMs + 5000);
        QCOMPARE(refused.first().first().toString(),
                 QStringLiteral("gpsd 127.0.0.1:%1 につながりません").arg(port));
    }
    {
        // Nothing calls accept here. The kernel completes the connection from the listen queue, so
        // the source sees itself connected and then waits for an answer that does not come.
        Listener silent;
        QVERIFY(silent.port > 0);
        GpsdSource quiet(QStringLiteral("127.0.0.1:%1").arg(silent.port));
        QSignalSpy failed(&quiet, &GpsSource::failed);
        QSignalSpy connected(&quiet, &GpsSource::connected);
        QVERIFY2(quiet.start(&why), qPrintable(why));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, GpsdSource::ConnectTimeoutMs + 5000);
        QTRY_VERIFY_WITH_TIMEOUT(failed.size() == 1, GpsdSource::AnswerTimeoutMs + 5000);
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("gpsd 127.0.0.1:%1 が答えません").arg(silent.port));
    }
    {
        Listener closing;
        QVERIFY(closing.port > 0);
        GpsdSource gone(QStringLiteral("127.0.0.1:%1").arg(closing.port));
        QSignalSpy failed(&gone, &GpsSource::failed);
        QVERIFY2(gone.start(&why), qPrintable(why));
        // The source's first connection only tried the port; the second is the client's.
        for (int i = 0; i < 2; ++i) {
            // accept blocks without running the event loop, so the test gets past this point only
            // if both connections are made without it.
            const int peer = ::accept(closing.fd, nullptr, nullptr);
            QVERIFY(peer >= 0);
            ::close(peer);
        }
        QTRY_VERIFY_WITH_TIMEOUT(failed.size() == 1, 5000);
        QCOMPARE(failed.first().first().toString(),
                 QStringLiteral("gpsd 127.0.0.1:%1 が接続を閉じました").arg(closing.port));
    }
}

// A real gpsd, started by gpsfake on a port of its own, replays the drive: the board steps
// at every stop in order and every approach is said.
void tst_gpsride::gpsfakeRidesTheRoute()
{
    const QString gpsfake = QStandardPaths::findExecutable(QStringLiteral("gpsfake"));
    if (gpsfake.isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("gpsd"), {"/usr/sbin", "/usr/bin"}).isEmpty())
        QSKIP("gpsfake and gpsd are not installed (Debian's gpsd and gpsd-clients)");
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("drive.nmea"));
    QFile f(log);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(driveLog());
    f.close();
    int port = -1;
    {
        // Finds a free port and releases it at the end of the block, so that gpsd can bind it.
        Listener probe;
        port = probe.port;
    }
    QVERIFY(port > 0);
    QProcess fake;
    fake.setProcessChannelMode(QProcess::MergedChannels);
    // Plays the log once on the given port with 0.02 s between sentences; 406 sentences take about
    // eight seconds, well within the minute allowed below.
    fake.start(gpsfake, {QStringLiteral("-q"), QStringLiteral("-1"), QStringLiteral("-c"),
                         QStringLiteral("0.02"), QStringLiteral("-P"), QString::number(port), log});
    QVERIFY2(fake.waitForStarted(5000), qPrintable(fake.errorString()));
    // However the test ends, gpsfake and its gpsd end with it.
    const std::unique_ptr<QProcess, void (*)(QProcess *)> ender(&fake, [](QProcess *p) {
        // Asks first, so that gpsfake can shut its gpsd down, and kills after five seconds. As the
        // deleter of a local, this also runs when a failed check returns early.
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    });

    Board board;
    RideRunner ride(board);
    const RideFile::RideData data = route();
    QVERIFY(ride.startGps(QStringLiteral("12"), data));
    GpsdSource gpsd(QStringLiteral("127.0.0.1:%1").arg(port));
    QObject::connect(&gpsd, &GpsSource::fix, &ride, &RideRunner::fix);
    QObject::connect(&gpsd, &GpsSource::lost, &ride, &RideRunner::fixLost);
    // gpsfake takes a moment to have its gpsd listen.
    QSignalSpy connected(&gpsd, &GpsSource::connected);
    QSignalSpy refused(&gpsd, &GpsSource::refused);
    QString why;
    QVERIFY2(gpsd.start(&why), qPrintable(why));
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The macro evaluates this again and again. A refusal means that gpsd does not listen
            // yet, so the spy is emptied, to answer each refusal once, and the source is started
            // anew.
            if (!refused.isEmpty()) {
                refused.clear();
                gpsd.start(&why);
            }
            return !connected.isEmpty();
        }(),
        15000);
    QTRY_COMPARE_WITH_TIMEOUT(board.said.size(), 4, 60000);
    QCOMPARE(board.row, 5);
    QCOMPARE(board.said.last(), QStringLiteral("まもなく、停留所5です。"));
    // The last announcement comes before the arrival, so the ride may still be heading for stop
    // index 4, the fifth stop, when this is checked. The board has taken its last step by then, at
    // the departure before.
    QVERIFY(ride.status().finished || ride.status().nextStop == 4);
    gpsd.stop();
}

// Gives the tests a QCoreApplication, whose event loop the timers, sockets and processes need,
// without a display.
QTEST_GUILESS_MAIN(tst_gpsride)
#include "tst_gpsride.moc"
