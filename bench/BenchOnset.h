#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtGlobal>

// The moment the first non-silent block leaves the mixer, for the sound benchmarks: a
// post-mix observer stamps it, and whether the last block was silent, so a run can wait
// for the output to fall quiet before its next measurement.
namespace BenchOnset {

using Clock = std::chrono::steady_clock;

inline std::atomic<qint64> firstSoundNs{0};
inline std::atomic<bool> lastBlockSilent{true};

inline qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
        .count();
}

inline void observe(const qint16 *samples, int frames, int channels)
{
    bool silent = true;
    for (int i = 0; i < frames * channels; ++i) {
        if (samples[i] != 0) {
            silent = false;
            break;
        }
    }
    if (!silent) {
        qint64 expected = 0;
        firstSoundNs.compare_exchange_strong(expected, nowNs());
    }
    lastBlockSilent = silent;
}

// What a listener hears first: the start of the first 10 ms window of the mix whose level is
// above -40 dBFS (RMS), stamped by where it stands in its block. A first non-zero sample
// can sit inside the near-silence a voice file opens with; this cannot. The windows run on
// across blocks; resetHeard() starts a measurement afresh.
inline std::atomic<qint64> firstHeardNs{0};
inline std::atomic<int> heardRate{48000};

struct HeardWindow
{
    double sumSquares = 0;
    int frames = 0;
};
inline HeardWindow heardWindow;
inline std::atomic<bool> heardReset{false};

inline void resetHeard()
{
    heardReset = true;
    firstHeardNs = 0;
}

inline void observeHeard(const qint16 *samples, int frames, int channels)
{
    const qint64 now = nowNs();
    observe(samples, frames, channels);
    if (heardReset.exchange(false))
        heardWindow = {};
    const int rate = heardRate.load();
    const int windowFrames = std::max(1, rate / 100);
    // -40 dBFS of full scale, as a mean square.
    const double threshold = std::pow(32767.0 * 0.01, 2);
    for (int i = 0; i < frames; ++i) {
        double mean = 0;
        for (int c = 0; c < channels; ++c)
            mean += double(samples[i * channels + c]);
        mean /= channels;
        heardWindow.sumSquares += mean * mean;
        if (++heardWindow.frames < windowFrames)
            continue;
        if (heardWindow.sumSquares / windowFrames > threshold && firstHeardNs.load() == 0) {
            const int windowStart = i + 1 - windowFrames; // may be in the block before
            firstHeardNs = now + qint64(windowStart) * 1000000000LL / rate;
        }
        heardWindow = {};
    }
}

// Runs the event loop until pred holds or timeoutMs has passed.
template <typename Pred> bool spinUntil(Pred pred, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

} // namespace BenchOnset
