// zoom_bench: CPU share of the program while a long stop name scrolls, on the board at ×1,
// enlarged ×2 and ×4, and full screen on the primary screen. Run it on a real display
// (DISPLAY=... under Xvfb, say) for the full-screen factor of that screen; offscreen it
// uses the offscreen screen.
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double cpuShareOver(double seconds)
{
    const double cpu0 = cpuSeconds();
    QElapsedTimer t;
    t.start();
    QEventLoop loop;
    QTimer::singleShot(int(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    return 100.0 * (cpuSeconds() - cpu0) / (double(t.elapsed()) / 1000.0);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    ApiLib::setProgramFilePath(dir.filePath(QStringLiteral("mirasel")));
    ApiLib::InstallFontSubstitutes();
    ApiLib::setMsgBoxHook([](const ApiLib::MsgBoxCall &) { return int(ApiLib::vbOK); });

    Form1 form;
    form.startUp();
    form.setStripScroll(200, 0);
    form.showStopName(QStringLiteral("市立総合医療センター前・県庁北口"));

    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    std::printf("scrolling a 16-character stop name, Speed 200, no pause; screen %dx%d\n",
                screen.width(), screen.height());
    struct Case
    {
        const char *name;
        int zoom;
        bool full;
    };
    for (const Case c : {Case{"x1 window", 1, false}, Case{"x2 window", 2, false},
                         Case{"x4 window", 4, false}, Case{"full screen", 1, true}}) {
        if (c.full)
            form.showBoardFullScreen(nullptr);
        else
            form.setZoom(c.zoom);
        cpuShareOver(0.5); // settle
        const double share = cpuShareOver(4.0);
        std::printf("%-12s factor %d: CPU %5.1f %% of one core\n", c.name, form.boardFactor(),
                    share);
    }
    form.leaveBoardFullScreen();
    form.setZoom(1);
    return 0;
}
