#pragma once

#include <atomic>
#include <chrono>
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
