// Cost of the stop-name strip: drawing a name, and keeping a long name scrolling, next to
// a strip moved by a blocking loop of 1 ms pauses (event pumping, a pause, a move and a
// repaint at every step), as such strips are often built.
//
// strip_bench [seconds per scroll run, default 10]

#include "base/ApiLib.h"
#include "widgets/ChimeiCtl_DX.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QThread>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

namespace {

const QString SevenChars = QStringLiteral("市立病院前広場");
const QString TwelveChars = QStringLiteral("市立病院前経由駅前広場行"); // 12

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct CpuShare
{
    double percent = 0;
    double wallSeconds = 0;
};

// Runs the event loop for the given time and measures the process's CPU share. Leaving
// the loop closes the open windows, so every run shows a window of its own.
CpuShare runEventLoop(int ms)
{
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(ms, Qt::PreciseTimer, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    const double seconds = double(wall.nsecsElapsed()) / 1e9;
    return {100.0 * (cpuSeconds() - cpu0) / seconds, seconds};
}

void benchSetChimei()
{
    ChimeiCtl_DX strip;
    strip.setTsugiwaMode(1);
    strip.show();
    const QString name = SevenChars + QStringLiteral("北");
    QElapsedTimer timer;
    timer.start();
    strip.SetChimei(name);
    const double cold = double(timer.nsecsElapsed()) / 1e6;
    constexpr int rounds = 2000;
    timer.restart();
    for (int i = 0; i < rounds; ++i)
        strip.SetChimei(i % 2 ? name : SevenChars + QStringLiteral("南"));
    const double warm = double(timer.nsecsElapsed()) / 1e6 / rounds;
    std::printf("SetChimei, 8 characters with the prefix: %.3f ms per call "
                "(first call, fonts loading: %.3f ms)\n",
                warm, cold);
}

void benchTimerScroll(int seconds, qint32 wait)
{
    QWidget window;
    window.resize(532, 189);
    auto *strip = new ChimeiCtl_DX(&window);
    strip->move(70, 19);
    strip->setSpeed(200);
    strip->setScrollStartWait(wait);
    window.show();
    strip->SetChimei(TwelveChars);
    const CpuShare share = runEventLoop(seconds * 1000);
    std::printf("timer-driven scroll, 12 characters, Speed 200, ScrollStartWait %4d: "
                "%5.2f %% of one core over %.1f s\n",
                wait, share.percent, share.wallSeconds);
}

// The strip picture as a child window that the loop moves.
class StripPicture : public QWidget
{
public:
    explicit StripPicture(QWidget *parent, const QImage &image)
        : QWidget(parent)
        , m_image(image)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(image.size());
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).drawImage(0, 0, m_image); }

private:
    QImage m_image;
};

// What any widget costs that Qt repaints once per frame, for scale: a picture moved by a
// plain 16 ms timer with no model behind it.
void benchBareRepaint(int seconds)
{
    ChimeiCtl_DX source;
    source.SetChimei(TwelveChars);
    QWidget window;
    window.resize(532, 189);
    auto *viewport = new QWidget(&window);
    viewport->setGeometry(70, 19, 432, 56);
    auto *picture = new StripPicture(viewport, source.stripImage());
    picture->move(432, -1);
    window.show();
    QTimer frames;
    frames.setTimerType(Qt::PreciseTimer);
    QObject::connect(&frames, &QTimer::timeout, [picture] {
        const int x = picture->x() - 32;
        picture->move(x <= -picture->width() ? 432 : x, -1);
        picture->repaint();
    });
    frames.start(16);
    const CpuShare share = runEventLoop(seconds * 1000);
    std::printf("for scale: a bare picture repainted every 16 ms:                     "
                "%5.2f %% of one core over %.1f s\n",
                share.percent, share.wallSeconds);
}

void benchBlockingLoop(int seconds, qint32 wait)
{
    // The same picture the widget draws, so both loops move the same pixels.
    ChimeiCtl_DX source;
    source.SetChimei(TwelveChars);
    const QImage image = source.stripImage();

    QWidget window;
    window.resize(532, 189);
    auto *viewport = new QWidget(&window);
    viewport->setGeometry(70, 19, 432, 56);
    viewport->setAutoFillBackground(true);
    auto *picture = new StripPicture(viewport, image);
    picture->move(432, -1);
    window.show();
    QCoreApplication::processEvents();

    const qint16 speed = 200;
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    picture->repaint();
    viewport->repaint();
    double q = 432;
    QCoreApplication::processEvents();
    while (true) {
        QCoreApplication::processEvents();
        q -= speed / 200;
        picture->move(int(q), -1);
        if (picture->x() <= -picture->width()) {
            picture->move(432, -1);
            q = 432;
            QCoreApplication::processEvents();
            QThread::msleep(static_cast<unsigned long>(wait));
        } else {
            QThread::msleep(1);
            picture->repaint();
            QCoreApplication::processEvents();
        }
        if (wall.elapsed() >= seconds * 1000)
            break;
        QCoreApplication::processEvents();
        q -= speed / 200.0;
    }
    const double elapsed = double(wall.nsecsElapsed()) / 1e9;
    std::printf("blocking 1 ms loop,  12 characters, Speed 200, ScrollStartWait %4d: "
                "%5.2f %% of one core over %.1f s\n",
                wait, 100.0 * (cpuSeconds() - cpu0) / elapsed, elapsed);
}

} // namespace

// Names as long as a fare data file can hold: the first call on a fresh strip (every
// distinct character sampled), the same name again, and one frame of its scroll.
void benchLongNames()
{
    const QByteArray kanji = ApiLib::toSjis(QStringLiteral("城北駅前停留所"));
    QByteArray manyKanji;
    for (quint32 code = 0x889F; manyKanji.size() < 65534; ++code)
        if ((code & 0xFF) >= 0x40 && (code & 0xFF) <= 0xFC && (code & 0xFF) != 0x7F)
            manyKanji += char(code >> 8), manyKanji += char(code & 0xFF);
    const struct
    {
        const char *what;
        QByteArray sjis;
    } names[] = {
        {"2 000 invalid bytes", QByteArray(2000, char(0xFF))},
        {"4 000 invalid bytes", QByteArray(4000, char(0xFF))},
        {"65 534 bytes of one 7-character name",
         kanji.repeated(65534 / kanji.size() + 1).left(65534)},
        {"65 534 bytes, all different kanji", manyKanji.left(65534)},
    };
    for (const auto &n : names) {
        ChimeiCtl_DX strip;
        strip.show();
        const QString name = ApiLib::fromSjis(n.sjis);
        QElapsedTimer timer;
        timer.start();
        strip.SetChimei(name);
        const double first = double(timer.nsecsElapsed()) / 1e6;
        timer.restart();
        strip.SetChimei(name);
        const double again = double(timer.nsecsElapsed()) / 1e6;
        strip.advanceScroll(100);
        timer.restart();
        strip.repaint();
        const double frame = double(timer.nsecsElapsed()) / 1e6;
        std::printf("SetChimei, %-38s first %8.2f ms, again %7.2f ms, a frame %6.3f ms\n", n.what,
                    first, again, frame);
    }
    // What the user waits for: the name set and the strip painted, on a fresh strip in a
    // process that has shown none of these characters yet, then on a second strip.
    const QString distinct = ApiLib::fromSjis(manyKanji.left(12000));
    for (const char *when : {"first showing", "again, new strip"}) {
        ChimeiCtl_DX strip;
        strip.resize(640, 56);
        strip.show();
        QElapsedTimer timer;
        timer.start();
        strip.SetChimei(distinct);
        const QImage shown = strip.grab().toImage();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        std::printf("6 000 different kanji, set and painted, %-17s %8.2f ms\n", when, ms);
    }
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ApiLib::InstallFontSubstitutes();
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    std::printf("platform %s\n", qPrintable(QGuiApplication::platformName()));

    benchSetChimei();
    benchLongNames();
    for (const qint32 wait : {1500, 0}) {
        benchTimerScroll(seconds, wait);
        benchBlockingLoop(seconds, wait);
    }
    benchBareRepaint(seconds);
    {
        // An idle strip: a still name, nothing scheduled.
        QWidget window;
        auto *strip = new ChimeiCtl_DX(&window);
        window.show();
        strip->SetChimei(QStringLiteral("駅前"));
        const CpuShare share = runEventLoop(2000);
        std::printf("idle strip with a still name: %5.2f %% of one core over %.1f s\n",
                    share.percent, share.wallSeconds);
    }
    return 0;
}
