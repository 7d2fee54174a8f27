// record_bench: a recording at 60 fps for 60 s (or the seconds given) of two boards, one
// after the other: a stepping board (a short name that stands still, the fares changing
// every second) and a board whose long stop name scrolls all the time. For each: the CPU
// of the program itself (ffmpeg not counted) with and without the recording, frames
// written, and frames that had to be repeated because the frame timer came late.
//   record_bench [seconds] [mp4|webm] [zoom]
#include "app/BoardRecorder.h"
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"

#include <QApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

// User and system time together, in seconds. For RUSAGE_CHILDREN the system counts child processes
// that have ended and been waited for, so a running ffmpeg doesn't show yet.
double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU of this process over ms of the event loop, in per cent of one core.
double idlePercent(int ms)
{
    const double c0 = cpuSeconds(RUSAGE_SELF);
    QEventLoop idle;
    QTimer::singleShot(ms, &idle, &QEventLoop::quit);
    idle.exec();
    return 100.0 * (cpuSeconds(RUSAGE_SELF) - c0) / (ms / 1000.0);
}

bool recordOnce(Form1 &form, const char *what, int seconds, bool webm, int zoom)
{
    // The same board without a recording, for comparison.
    const double baseline = idlePercent(5000);
    const double self0 = cpuSeconds(RUSAGE_SELF);
    const double children0 = cpuSeconds(RUSAGE_CHILDREN);
    QString why;
    if (!form.startRecording(&why, seconds * 1000)) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return false;
    }
    BoardRecorder *rec = form.recorder();
    const QString file = rec->options().file;
    bool ok = false;
    QEventLoop loop;
    QObject::connect(rec, &BoardRecorder::finished, &loop,
                     [&](bool good, const QString &, const QString &m) {
                         ok = good;
                         if (!good)
                             std::fprintf(stderr, "%s\n", qPrintable(m));
                         loop.quit();
                     });
    // CPU of the recording itself, measured over the seconds it runs.
    double selfAtEnd = 0;
    QTimer::singleShot(seconds * 1000, &loop, [&] { selfAtEnd = cpuSeconds(RUSAGE_SELF); });
    loop.exec();
    if (selfAtEnd == 0)
        selfAtEnd = cpuSeconds(RUSAGE_SELF);
    const double total = 100.0 * (selfAtEnd - self0) / seconds;
    std::printf("recording %d s at 60 fps, %s, x%d board (%s), %s\n", seconds,
                webm ? "WebM" : "MP4", zoom, ok ? "finished" : "FAILED", what);
    std::printf("  frames written %lld (expected %d), repeated for a late timer %lld\n",
                static_cast<long long>(rec->framesWritten()), seconds * 60,
                static_cast<long long>(rec->repeatedFrames()));
    std::printf("  program CPU %.2f %% of one core (ffmpeg not counted); %.2f %% without "
                "recording, so %.2f %% for the recording\n",
                total, baseline, total - baseline);
    std::printf("  ffmpeg CPU (child) %.1f s, file %lld bytes\n",
                cpuSeconds(RUSAGE_CHILDREN) - children0,
                static_cast<long long>(QFileInfo(file).size()));
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int seconds = args.size() > 1 ? args[1].toInt() : 60;
    const bool webm = args.size() > 2 && args[2] == u"webm";
    const int zoom = args.size() > 3 ? args[3].toInt() : 1;
    QTemporaryDir dir;
    ApiLib::setProgramFilePath(dir.filePath(QStringLiteral("mirasel")));
    ApiLib::InstallFontSubstitutes();
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &call) {
        std::fprintf(stderr, "message: %s\n", qPrintable(call.prompt));
        return int(ApiLib::vbOK);
    });

    Form1 form;
    form.startUp();
    form.setZoom(zoom);
    form.setStripScroll(200, 0);
    form.setRecordingFolder(dir.path());
    form.setRecordingChoice(60, webm ? QStringLiteral("webm") : QStringLiteral("mp4"));

    // Stepping: a name that fits stands still; the fares change once a second.
    form.showStopName(QStringLiteral("駅前"));
    int fare = 100;
    QTimer stepper;
    stepper.setInterval(1000);
    QObject::connect(&stepper, &QTimer::timeout, &form, [&] {
        fare = fare >= 990 ? 100 : fare + 10;
        form.setFares(fare);
    });
    stepper.start();
    bool ok = recordOnce(form, "stepping board, still name", seconds, webm, zoom);
    stepper.stop();

    form.showStopName(QStringLiteral("市立総合医療センター前・県庁北口"));
    ok = recordOnce(form, "long name scrolling", seconds, webm, zoom) && ok;
    return ok ? 0 : 1;
}
