// Rides on the real panel and board: what the remote control's ride commands do to the
// board, the announcements asked of the voice, and the stop request's lamp.
#include "Hy3Fixture.h"
#include "RideFixture.h"
#include "SoundFixtures.h"
#include "SpeechFixtures.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "panel/frmRide.h"
#include "ride/GpsSource.h"
#include "settings/frmOption.h"
#include "sound/mdlM_Tape.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include "Controls.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace Hy3Fixture;
using namespace SoundFixtures;
using namespace SpeechFixtures;

namespace {

QByteArray tapeLine(const QString &text, int step)
{
    return ApiLib::toSjis(text) + ',' + QByteArray::number(step) + ",0\r\n";
}

RemoteProtocol::Request rideRequest(RemoteProtocol::RideVerb verb, const QString &target = {},
                                    int speed = 1)
{
    RemoteProtocol::Request r;
    r.command = RemoteProtocol::Command::Ride;
    r.ride = verb;
    r.target = target;
    r.speed = speed;
    return r;
}

// A port on the loopback that never answers a connection: it listens, but its accept queue
// is kept full, so the kernel drops each new SYN and a connect waits for good.
struct Unanswering
{
    int port = -1;
    std::vector<int> fds;
    Unanswering()
    {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        fds.push_back(listener);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&a), len) != 0 ||
            ::listen(listener, 0) != 0 ||
            ::getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        for (int i = 0; i < 4; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            fds.push_back(fd);
            ::connect(fd, reinterpret_cast<sockaddr *>(&a), len);
        }
        port = ntohs(a.sin_port);
    }
    ~Unanswering()
    {
        for (int fd : fds)
            if (fd >= 0)
                ::close(fd);
    }
};

} // namespace

class TestRidePanel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void refusals_data();
    void refusals();
    void timetableRideStepsTheBoard();
    void requestLampOnTheBoard();
    void aResetByHandEndsTheRide();
    void gpsdIsTriedWhileThePanelRuns();
    void displayClearDuringARide();

private:
    void start();
    void resetRoute(int route);
    QTemporaryDir m_dir;
    QTemporaryDir m_engineDir;
    std::unique_ptr<Form1> m_form;
    frmCtl *m_ctl = nullptr;
};

void TestRidePanel::initTestCase()
{
    ApiLib::setProgramFilePath(m_dir.filePath(QStringLiteral("mirasel")));
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &) { return int(ApiLib::vbOK); });
    ApiLib::setSleepHook([](int) {});
    const auto put = [this](const QString &name, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(m_dir.filePath(name)).path());
        QFile f(m_dir.filePath(name));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(QStringLiteral("fare/5.hy3"), numberedStops(5, QStringLiteral("停留所%1"), 10));
    put(QStringLiteral("fare/6.hy3"), numberedStops(5, QStringLiteral("停留所%1"), 10));
    put(QStringLiteral("fare/5-ride.csv"), RideFixture::rideCsv(5));
    QByteArray tape = tapeLine(QStringLiteral("ようこそ"), 0);
    for (int i = 2; i <= 5; ++i)
        tape += tapeLine(QStringLiteral("次は、停留所%1です。").arg(i), 1);
    tape += tapeLine(QStringLiteral("ありがとう"), 0);
    put(QStringLiteral("tape/5tp.csv"), tape);
    mdlM_Tape::setVoiceSettingsPath(m_dir.filePath(QStringLiteral("voice.ini")));
    mdlM_Tape::setUserReadingsPath(m_dir.filePath(QStringLiteral("config/none.csv")));
}

void TestRidePanel::cleanup()
{
    m_ctl = nullptr;
    m_form.reset();
    mdlM_Tape::TapeRelease();
    mdlM_Tape::setEngineSetupSource({});
}

void TestRidePanel::start()
{
    const QString engineDir = m_engineDir.path();
    const QByteArray answer = wav(level(6000, 2000));
    mdlM_Tape::setEngineSetupSource(
        [engineDir, answer] { return makeEngine(QDir(engineDir), Engine::Answers, answer); });
    m_form = std::make_unique<Form1>();
    m_form->startUp();
    m_ctl = m_form->controlPanel();
    frmOption *opt = m_form->options();
    control<QLineEdit>(*opt, "Text2", 0)->setText(m_dir.filePath(QStringLiteral("fare")));
    control<QLineEdit>(*opt, "Text2", 1)->setText(m_dir.filePath(QStringLiteral("tape")));
}

void TestRidePanel::resetRoute(int route)
{
    QVERIFY(m_ctl->enterRoute(QString::number(route), QStringLiteral("1")));
}

void TestRidePanel::refusals_data()
{
    QTest::addColumn<int>("route"); // 0: none set
    QTest::addColumn<QString>("trip");
    QTest::addColumn<QString>("why");
    QTest::newRow("no route set") << 0 << "T1"
                                  << "先に系統を設定してください（リセット）";
    QTest::newRow("a route without ride data") << 6 << "T1"
                                               << "運行データ 6-ride.csv がありません";
    QTest::newRow("a trip the ride data has not") << 5 << "09:30"
                                                  << "便 09:30 は運行データにありません";
}

void TestRidePanel::refusals()
{
    QFETCH(int, route);
    QFETCH(QString, trip);
    QFETCH(QString, why);
    start();
    if (route > 0)
        resetRoute(route);
    QCOMPARE(m_ctl->ride(rideRequest(RemoteProtocol::RideVerb::Timetable, trip, 60)), why);
    QCOMPARE(m_ctl->boardState().ride.mode, QStringLiteral("off"));
    // The board holds: still at the route's first stop (or nothing set).
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(0));
}

// A ride at x60 by the tape: the board steps through every stop in order, each approach is
// asked of the voice, and state says what the ride is doing.
void TestRidePanel::timetableRideStepsTheBoard()
{
    start();
    resetRoute(5);
    QList<int> rows;
    connect(m_ctl, &frmCtl::displayChanged, this, [this, &rows] {
        const int row = m_ctl->fareData().nDataPos + 1;
        if (rows.isEmpty() || rows.last() != row)
            rows << row;
    });
    QSignalSpy ended(&m_ctl->rideRunner(), &RideRunner::finished);
    QCOMPARE(m_ctl->ride(rideRequest(RemoteProtocol::RideVerb::Timetable, "08:05", 60)), QString());
    const RemoteProtocol::BoardState st = m_ctl->boardState();
    QCOMPARE(st.ride.mode, QStringLiteral("timetable"));
    QCOMPARE(st.ride.trip, QStringLiteral("T1"));
    QCOMPARE(st.ride.speed, 60);
    // The end comes after the tape's last entry has been said.
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 60000);
    QVERIFY(!m_ctl->announcing());
    QCOMPARE(rows, QList<int>({1, 2, 3, 4, 5}));
    QCOMPARE(mdlM_Tape::GetTapePos(), 6);
    const QStringList spoken = spokenTexts(m_engineDir.path());
    for (int i = 2; i <= 5; ++i)
        QVERIFY2(spoken.contains(QStringLiteral("まもなく、停留所%1です。").arg(i)),
                 qPrintable(spoken.join(u'|')));
    QCOMPARE(m_ctl->boardState().ride.next, QString());
    QCOMPARE(m_ctl->ride(rideRequest(RemoteProtocol::RideVerb::Stop)), QString());
    QCOMPARE(m_ctl->boardState().ride.mode, QStringLiteral("off"));
}

// 次止まります lights on the board, over the strip's right end, in red dots, and goes out as
// the board steps on.
void TestRidePanel::requestLampOnTheBoard()
{
    start();
    resetRoute(5);
    const QRect strip = m_form->findChild<QWidget *>(QStringLiteral("ChimeiCtl"))->geometry();
    const auto redDots = [this, &strip] {
        const QImage board = m_form->boardImage();
        int red = 0;
        for (int y = strip.top(); y <= strip.bottom(); ++y)
            for (int x = strip.center().x(); x <= strip.right(); ++x) {
                const QColor c = board.pixelColor(x, y);
                red += c.red() > 200 && c.green() < 90 && c.blue() < 90;
            }
        return red;
    };
    QCOMPARE(redDots(), 0);
    QCOMPARE(m_ctl->requestStop(), QString());
    QVERIFY(m_form->stopRequestShown());
    QVERIFY(m_ctl->boardState().ride.requested);
    QVERIFY2(redDots() > 300, qPrintable(QString::number(redDots())));
    QCOMPARE(m_ctl->requestStop(), QStringLiteral("already requested"));
    QVERIFY(m_ctl->pressControl(RemoteBoard::Control::DataNext));
    QVERIFY(!m_form->stopRequestShown());
    QCOMPARE(redDots(), 0);
}

void TestRidePanel::aResetByHandEndsTheRide()
{
    start();
    resetRoute(5);
    QCOMPARE(m_ctl->ride(rideRequest(RemoteProtocol::RideVerb::Timetable, "T2", 1)), QString());
    QCOMPARE(m_ctl->boardState().ride.mode, QStringLiteral("timetable"));
    resetRoute(5);
    QCOMPARE(m_ctl->boardState().ride.mode, QStringLiteral("off"));
}

// A gpsd that never answers: the ride is asked for at once, the panel's event loop keeps
// turning while gpsd is tried, and at the bound the ride ends with the message in the ride
// window.
void TestRidePanel::gpsdIsTriedWhileThePanelRuns()
{
    start();
    resetRoute(5);
    Unanswering gpsd;
    QVERIFY(gpsd.port > 0);
    frmRide *window = m_ctl->openRide();
    int ticksWhileTrying = 0;
    QTimer tick;
    tick.setInterval(10);
    connect(&tick, &QTimer::timeout, this, [this, &ticksWhileTrying] {
        ticksWhileTrying += m_ctl->boardState().ride.mode == u"gps";
    });
    tick.start();
    const QString where = QStringLiteral("127.0.0.1:%1").arg(gpsd.port);
    QSignalSpy refused(m_ctl, &frmCtl::rideRefused);
    QCOMPARE(m_ctl->ride(rideRequest(RemoteProtocol::RideVerb::Gps, where)), QString());
    QCOMPARE(m_ctl->boardState().ride.mode, QStringLiteral("gps"));
    QTRY_COMPARE_WITH_TIMEOUT(m_ctl->boardState().ride.mode, QStringLiteral("off"),
                              GpsdSource::ConnectTimeoutMs + 10000);
    QVERIFY(ticksWhileTrying > 0);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(window->findChild<QLabel *>(QStringLiteral("message"))->text(),
             QStringLiteral("gpsd %1 に3000 ms のうちにつながりません").arg(where));
    QCOMPARE(refused.first().first().toString(),
             window->findChild<QLabel *>(QStringLiteral("message"))->text());
    // The board holds where the ride found it.
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(0));
}

// 表示消去 while a timetable ride runs: the departure made meanwhile is held, the board is
// stepped to it when it shows again, and the ride still reaches every stop in order.
void TestRidePanel::displayClearDuringARide()
{
    start();
    resetRoute(5);
    QStringList lines;
    connect(&m_ctl->rideRunner(), &RideRunner::logged, this,
            [&lines](const QString &line) { lines << line; });
    QSignalSpy ended(&m_ctl->rideRunner(), &RideRunner::finished);
    QCOMPARE(m_ctl->ride(rideRequest(RemoteProtocol::RideVerb::Timetable, "08:05", 60)), QString());
    QTRY_COMPARE_WITH_TIMEOUT(m_ctl->fareData().nDataPos, qint16(1), 30000);
    QVERIFY(m_ctl->setDisplayClear(true));
    QTRY_VERIFY_WITH_TIMEOUT(lines.join(u'|').contains(u"表示消去中の発車"), 30000);
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(1));
    QVERIFY(m_ctl->setDisplayClear(false));
    QTRY_VERIFY_WITH_TIMEOUT(m_ctl->fareData().nDataPos >= 2, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 60000);
    QCOMPARE(m_ctl->fareData().nDataPos, qint16(4));
    QVERIFY2(!lines.join(u'|').contains(u"送れませんでした"), qPrintable(lines.join(u'|')));
}

QTEST_MAIN(TestRidePanel)
#include "tst_ridepanel.moc"
