// zoom_bench: CPU share of the program while a long stop name scrolls, on the board at ×1,
// enlarged ×2, ×3 and ×4, and full screen on the primary screen; beside each, a bare
// widget of the same size repainting the same enlarged area (the strip's) with a new
// picture at the same rate, which is what putting those pixels on the screen costs at
// least. Run it on a real display (DISPLAY=... under Xvfb, say) for the full-screen factor
// of that screen; offscreen it uses the offscreen screen.
#include "app/Form1.h"
#include "base/ApiLib.h"
#include "base/MsgBox.h"
#include "panel/frmCtl.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <array>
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

// A window of the board's enlarged size (or full screen) that repaints one area, the
// enlarged strip, with a picture of its own every frame: two pictures in turn, so that
// every frame is a real change.
class BareRepaint : public QWidget
{
public:
    BareRepaint(const QRect &area, int frameMs)
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint)
        , m_area(area)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        for (int i = 0; i < 2; ++i) {
            m_pictures[i] = QImage(area.size(), QImage::Format_RGB32);
            m_pictures[i].fill(i ? 0x141414 : 0x40B0FF);
        }
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            m_which ^= 1;
            update(m_area);
        });
        m_timer.start(frameMs);
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        const QRect part = event->rect() & m_area;
        p.drawImage(part.topLeft(), m_pictures[std::size_t(m_which)],
                    part.translated(-m_area.topLeft()));
        for (const QRect &r : QRegion(event->rect()) - m_area)
            p.fillRect(r, Qt::black);
    }

private:
    QRect m_area;
    std::array<QImage, 2> m_pictures;
    int m_which = 0;
    QTimer m_timer;
};

int frameMs(const QScreen *s)
{
    const double rate = s ? s->refreshRate() : 60.0;
    return rate > 0 ? std::clamp(int(1000.0 / rate), 8, 50) : 16;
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
    std::printf("%-12s %6s  %9s  %9s  %s\n", "", "factor", "board", "bare", "board / bare");
    // The strip's place on the board at x1.
    const QRect strip(70, 19, 432, 56);
    for (const Case c :
         {Case{"x1 window", 1, false}, Case{"x2 window", 2, false}, Case{"x3 window", 3, false},
          Case{"x4 window", 4, false}, Case{"full screen", 1, true}}) {
        if (c.full)
            form.showBoardFullScreen(nullptr);
        else
            form.setZoom(c.zoom);
        cpuShareOver(0.5); // settle
        const double share = cpuShareOver(4.0);
        const int f = form.boardFactor();
        const QRect board = form.boardRect();
        const QSize windowSize = form.size();
        form.hide();
        double bare = 0;
        {
            BareRepaint anchor(QRect(board.topLeft() + strip.topLeft() * f, strip.size() * f),
                               frameMs(form.screen()));
            anchor.resize(windowSize);
            if (c.full)
                anchor.showFullScreen();
            else
                anchor.show();
            cpuShareOver(0.5);
            bare = cpuShareOver(4.0);
        }
        form.show();
        std::printf("%-12s %6d  %7.1f %%  %7.1f %%  %.2f\n", c.name, f, share, bare,
                    bare > 0 ? share / bare : 0.0);
    }
    form.leaveBoardFullScreen();
    form.setZoom(1);
    return 0;
}
