// ride_bench: rides by timetable on the real windows (offscreen) and under a simulated
// clock.
//   1. Step lateness over a 60-stop ride at x60: from the moment the timetable says the bus
//      leaves a stop (divided by the speed) to the board's fare cell painting the next
//      stop's fare.
//   2. CPU and wake-ups while riding between stops at x1, next to the idle board.
//   3. Seventy-two simulated hours of unattended loops: memory growth and the clock's drift
//      against the timetable.
#include "BenchRoute.h"
#include "app/Form1.h"
#include "panel/frmCtl.h"
#include "ride/RideRunner.h"
#include "settings/frmOption.h"
#include "widgets/M_Degit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// Sixty stops, one trip leaving the first at 08:00:00, every leg legSeconds, no dwell.
QByteArray rideFile(int legSeconds)
{
    QByteArray out;
    for (int e = 1; e <= 60; ++e)
        out += QStringLiteral("stop,%1,駅%1,,,,\n").arg(e).toUtf8();
    QString trip = QStringLiteral("trip,T,weekday");
    for (int e = 0; e < 60; ++e) {
        const QString t = RideFile::formatTime(8 * 3600 + e * legSeconds);
        trip += u',' + t + u',' + t;
    }
    return out + trip.toUtf8() + '\n';
}

// Paints of a widget, stamped on one clock.
class PaintStamp : public QObject
{
public:
    explicit PaintStamp(const QElapsedTimer &clock)
        : m_clock(clock)
    {}
    std::vector<qint64> paints;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            paints.push_back(m_clock.nsecsElapsed());
        return false;
    }

private:
    const QElapsedTimer &m_clock;
};

void printMs(const char *what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    std::printf("%-52s median %7.2f ms   p90 %7.2f ms   worst %7.2f ms   (%zu steps)\n", what,
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.back(), ms.size());
}

double cpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Voluntary context switches of the process: how often it went to sleep and woke again.
long wakeUps()
{
    QFile status(QStringLiteral("/proc/self/status"));
    long total = 0;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:"))
                total += line.mid(24).trimmed().toLong();
    return total;
}

long rssKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> f = statm.readAll().split(' ');
    return f.size() > 1 ? f[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The board as the simulated loop sees it: data steps, no voice, a reset that is instant.
class SimBoard : public RideBoard
{
public:
    qint64 *now = nullptr;
    std::vector<qint64> steps;
    int nextTapeStep() const override { return -1; }
    bool pressTapeNext() override { return false; }
    bool pressDataNext() override
    {
        steps.push_back(*now);
        return true;
    }
    void speakAnnouncement(const QString &, bool) override {}
    bool announcing() const override { return false; }
    void setStopRequestLamp(bool) override {}
    bool restartRoute(const QString &) override { return true; }
};

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    prepareBenchHooks(dir);
    {
        QFile hy3(dir.filePath(QStringLiteral("1.hy3")));
        QFile ride(dir.filePath(QStringLiteral("1-ride.csv")));
        if (!hy3.open(QIODevice::WriteOnly) || hy3.write(shortNamesRoute()) <= 0 ||
            !ride.open(QIODevice::WriteOnly) || ride.write(rideFile(30)) <= 0)
            return 1;
    }

    Form1 form;
    form.startUp();
    frmCtl &ctl = *form.controlPanel();
    form.options()->setValue<&mdlIniIoEx::FolderInfo::FareDataDir>(dir.path());
    if (!ctl.enterRoute(QStringLiteral("1"), QStringLiteral("1"))) {
        std::fprintf(stderr, "ride_bench: the route does not set\n");
        return 1;
    }
    auto *cell = form.findChild<M_Degit *>(QStringLiteral("Degit(1)"));
    if (!cell) {
        std::fprintf(stderr, "ride_bench: no fare cell 1\n");
        return 1;
    }

    // 1. Lateness at the pixels, x60: legs of 30 s are 500 ms apart.
    {
        QElapsedTimer clock;
        PaintStamp stamp(clock);
        cell->installEventFilter(&stamp);
        clock.start();
        std::vector<qint64> stepped;
        QObject::connect(&ctl.rideRunner(), &RideRunner::eventDone, &form,
                         [&](Ride::EventKind kind, int) {
                             if (kind == Ride::EventKind::Departure)
                                 stepped.push_back(clock.nsecsElapsed());
                         });
        const qint64 start = clock.nsecsElapsed();
        const QString why = ctl.rideTimetable(QStringLiteral("T"), 60);
        if (!why.isEmpty()) {
            std::fprintf(stderr, "ride_bench: %s\n", qPrintable(why));
            return 1;
        }
        runFor(59 * 500 + 1500);
        cell->removeEventFilter(&stamp);
        std::vector<double> late;
        std::size_t p = 0;
        for (int k = 0; k < 59; ++k) {
            const qint64 due = start + qint64(k) * 500 * 1000000;
            while (p < stamp.paints.size() && stamp.paints[p] < due)
                ++p;
            if (p < stamp.paints.size())
                late.push_back(double(stamp.paints[p] - due) / 1e6);
        }
        std::vector<double> pressed;
        for (std::size_t k = 0; k < stepped.size(); ++k)
            pressed.push_back(double(stepped[k] - start - qint64(k) * 500 * 1000000) / 1e6);
        if (!pressed.empty())
            printMs("step lateness at the press (data step done)", pressed);
        std::printf("60 stops at x60 (a step every 500 ms): %zu of 59 steps painted\n",
                    late.size());
        if (!late.empty())
            printMs("step lateness at the board's pixels", late);
        ctl.rideStop();
    }

    // 2. CPU and wake-ups: the idle board, then riding between stops at x1 (legs of 30 s:
    // three events each, departure, approach, arrival).
    {
        ctl.enterRoute(QStringLiteral("1"), QStringLiteral("1"));
        runFor(500);
        const int seconds = 10;
        double cpu = cpuSeconds();
        long wakes = wakeUps();
        runFor(seconds * 1000);
        const double idleCpu = cpuSeconds() - cpu;
        const long idleWakes = wakeUps() - wakes;
        ctl.rideTimetable(QStringLiteral("T"), 1);
        runFor(500);
        cpu = cpuSeconds();
        wakes = wakeUps();
        runFor(seconds * 1000);
        const double rideCpu = cpuSeconds() - cpu;
        const long rideWakes = wakeUps() - wakes;
        ctl.rideStop();
        std::printf(
            "idle board, %d s:                 CPU %6.1f ms (%.3f %%)   wake-ups %ld (%.1f/s)\n",
            seconds, idleCpu * 1000, idleCpu * 100 / seconds, idleWakes,
            double(idleWakes) / seconds);
        std::printf(
            "riding between stops at x1, %d s: CPU %6.1f ms (%.3f %%)   wake-ups %ld (%.1f/s)\n",
            seconds, rideCpu * 1000, rideCpu * 100 / seconds, rideWakes,
            double(rideWakes) / seconds);
        std::printf("  (legs of 30 s: in those %d s the ride had one or two events)\n", seconds);
    }

    // 3. Seventy-two hours of loops under a simulated clock, x1: the 60-stop trip (29.5
    // minutes of timetable) again and again after 30 s at the terminus.
    {
        const RideFile::ReadResult r = RideFile::parse(rideFile(30), QStringLiteral("1-ride.csv"));
        qint64 now = 0;
        SimBoard board;
        board.now = &now;
        RideRunner ride(board);
        ride.setManualWakeUps(true);
        ride.setClock([&now] { return now; }, [] { return qint64(8 * 3600 * 1000); });
        ride.setLoop(30);
        ride.startTimetable(QStringLiteral("1"), r.data, 0, 1, RideRunner::StartAt::FirstStop);
        const qint64 end = qint64(72) * 3600 * 1000;
        long wakes = 0;
        long rssAfterFirstLoop = 0;
        QElapsedTimer wall;
        wall.start();
        while (ride.wakeAtMs() >= 0 && ride.wakeAtMs() <= end) {
            now = std::max(now, ride.wakeAtMs());
            ride.wake();
            ++wakes;
            if (rssAfterFirstLoop == 0 && board.steps.size() == 59 * 2)
                rssAfterFirstLoop = rssKiB();
        }
        const long rssEnd = rssKiB();
        // Each loop: 59 steps, 30 s apart, starting 59 * 30 s + 30 s after the one before.
        const qint64 period = (59 * 30 + 30) * 1000;
        qint64 drift = 0;
        for (std::size_t i = 0; i < board.steps.size(); ++i) {
            const qint64 loop = qint64(i / 59), k = qint64(i % 59);
            drift = std::max(drift, std::abs(board.steps[i] - (loop * period + k * 30000)));
        }
        std::printf("72 simulated hours of loops: %zu loops, %zu steps, %ld wake-ups (%.2f per "
                    "event), %lld ms of real time\n",
                    board.steps.size() / 59, board.steps.size(), wakes,
                    double(wakes) / double(board.steps.size() / 59 * (59 * 3 + 1)),
                    static_cast<long long>(wall.elapsed()));
        std::printf("  memory after the first loops %ld KiB, at the end %ld KiB: growth %ld KiB\n",
                    rssAfterFirstLoop, rssEnd, rssEnd - rssAfterFirstLoop);
        std::printf("  largest difference of a step from the timetable: %lld ms\n",
                    static_cast<long long>(drift));
    }
    return 0;
}
