// remote_bench: from a remote "next" written to the socket to the board changed, through
// a client in its own thread against the real windows (offscreen).
#include "BenchRoute.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"
#include "remote/RemoteServer.h"
#include "settings/frmOption.h"
#include "widgets/M_Degit.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Reads the steady clock, so a stamp taken on the client thread and one taken on the windows'
// thread can be subtracted, and a change of the system time can't distort a result.
qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

// Paint events of a fare cell, stamped: the moment the changed board reaches the screen.
class PaintStamp : public QObject
{
public:
    // Written by the thread that paints and polled by the client thread, hence atomic.
    std::atomic<qint64> lastPaint{0};

protected:
    // Runs before the cell handles the event, so the stamp marks the start of its painting.
    // Returning false lets the event go on to the cell; true would swallow it and the cell would
    // never be drawn.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            lastPaint = nowNs();
        return false;
    }
};

// Takes microseconds and prints milliseconds, sorting its own copy. The list must not be empty,
// since elements are indexed unchecked; with 600 values the median is element 300 and p90 element
// 540.
void printStats(const char *what, std::vector<double> us)
{
    std::sort(us.begin(), us.end());
    std::printf("%-44s median %7.3f ms   p90 %7.3f ms   worst %7.3f ms   (%zu runs)\n", what,
                us[us.size() / 2] / 1000.0, us[us.size() * 9 / 10] / 1000.0, us.back() / 1000.0,
                us.size());
}

} // namespace

int main(int argc, char *argv[])
{
    // Must precede QApplication, which picks its platform plugin when constructed. A platform the
    // caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    if (!prepareBenchProgram(dir))
        return 1;

    Form1 form;
    form.startUp();
    form.options()->setValue<&mdlIniIoEx::FolderInfo::FareDataDir>(dir.path());
    RemoteServer server(*form.controlPanel());
    const QString path = dir.filePath(QStringLiteral("bench.sock"));
    QString why;
    // Listening starts before the client thread exists, so its connection attempt finds the socket
    // in place.
    if (!server.listen(path, &why)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    PaintStamp stamp;
    form.findChild<M_Degit *>(QStringLiteral("Degit(2)"))->installEventFilter(&stamp);

    constexpr int Runs = 600;
    std::vector<double> toAnswer, toPaint;
    std::atomic<bool> done{false};
    // The socket is created inside the thread that uses it, as Qt requires, and its blocking wait
    // calls need no event loop there. Both ways out set done, or main would pump events forever.
    std::thread client([&] {
        QLocalSocket s;
        s.connectToServer(path);
        if (!s.waitForConnected(3000)) {
            done = true;
            return;
        }
        // Stamps sentAt before writing, so the time covers sending, handling and the answer's way
        // back. Reading goes on until a newline arrives, because an answer may come in pieces; ten
        // seconds without data ends it with whatever was received.
        const auto ask = [&s](const QByteArray &line, qint64 &sentAt) {
            sentAt = nowNs();
            s.write(line + '\n');
            s.flush();
            QByteArray got;
            while (!got.contains('\n') && s.waitForReadyRead(10000))
                got += s.readAll();
            return got.trimmed();
        };
        qint64 t0 = 0;
        // Puts the route at a known start. This answer isn't timed: the next ask overwrites t0.
        ask("route 1 1", t0);
        // Runs 0-149 step forward, 150-299 back, 300-449 forward and 450-599 back.
        for (int i = 0; i < Runs; ++i) {
            // Forward through the route and back, so every answer is a real step.
            const QByteArray cmd = (i / 150) % 2 == 0 ? "next" : "back";
            const QByteArray answer = ask(cmd, t0);
            const qint64 t1 = nowNs();
            if (answer != "ok")
                std::fprintf(stderr, "answer: %s\n", answer.constData());
            toAnswer.push_back(double(t1 - t0) / 1000.0);
            // The paint of the changed cell follows on the program's thread.
            const auto deadline = Clock::now() + std::chrono::seconds(2);
            // A stamp older than t0 belongs to an earlier step. If the paint came before the
            // answer was read, the loop ends at once.
            while (stamp.lastPaint.load() < t0 && Clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            toPaint.push_back(double(stamp.lastPaint.load() - t0) / 1000.0);
        }
        done = true;
    });
    // The server and windows live on this thread, so the client gets answers only while events are
    // processed here.
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    // The client fills both vectors without a lock; they may be read only after this join.
    client.join();
    if (toAnswer.empty())
        return 1;
    std::printf("remote control, full-size route (301 stops), offscreen windows\n");
    printStats("remote next -> board changed (answer ok)", toAnswer);
    printStats("remote next -> changed cell painted", toPaint);

    // A new client's question while twenty others keep the queue full of steps.
    constexpr int BusyClients = 20;
    constexpr int FreshRuns = 100;
    std::atomic<bool> stop{false};
    std::atomic<int> connected{0};
    std::vector<std::thread> busy;
    for (int b = 0; b < BusyClients; ++b) {
        // b is captured by value because the loop changes it while the threads run; the shared
        // flags are captured by reference.
        busy.emplace_back([&, b] {
            QLocalSocket s;
            s.connectToServer(path);
            if (!s.waitForConnected(3000))
                return;
            ++connected;
            // Thirty-two pairs make 64 commands, matching the 64 answers awaited below. Each pair
            // steps one way and back, so the position doesn't drift far.
            const QByteArray burst =
                QByteArray(b % 2 ? "next\nback\n" : "back\nnext\n").repeated(32);
            while (!stop) {
                s.write(burst);
                s.flush();
                // Keep about one burst outstanding, reading the answers as they come.
                qsizetype answers = 0;
                // The 100 ms limit lets the thread notice stop even when no answers arrive.
                while (!stop && answers < 64 && s.waitForReadyRead(100))
                    answers += s.readAll().count('\n');
            }
        });
    }
    std::vector<double> fresh;
    std::atomic<bool> freshDone{false};
    std::thread asker([&] {
        while (connected < BusyClients)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Gives the connected clients time to fill the queue before the first measurement.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (int i = 0; i < FreshRuns; ++i) {
            QLocalSocket s;
            // Stamped before connecting, so each sample includes the connection as well as the
            // answer.
            const qint64 t0 = nowNs();
            s.connectToServer(path);
            if (!s.waitForConnected(3000))
                break;
            s.write("state\n");
            s.flush();
            QByteArray got;
            while (!got.contains('\n') && s.waitForReadyRead(10000))
                got += s.readAll();
            fresh.push_back(double(nowNs() - t0) / 1000.0);
        }
        freshDone = true;
    });
    while (!freshDone)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    asker.join();
    stop = true;
    // Joins one thread per pass and processes events between joins, so the server keeps running
    // while the clients finish.
    while (std::any_of(busy.begin(), busy.end(), [](std::thread &t) { return t.joinable(); })) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (std::thread &t : busy)
            if (t.joinable()) {
                t.join();
                break;
            }
    }
    // printStats can't take an empty list, which is what a failed first connection leaves.
    if (!fresh.empty())
        printStats("new client connect+state, 20 busy clients", fresh);
    return 0;
}
