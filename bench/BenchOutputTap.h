#pragma once

#include "BenchOnset.h"

#include <QByteArray>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// What leaves the audio output, for the sound benchmarks: SDL's disk driver writes each
// mixed block into a FIFO as it releases it, and a thread of the bench reads them, stamping
// each read. The first 10 ms window above -40 dBFS (RMS) after a reset is the moment the
// sound is heard: read time plus the window's place in what was read. Unlike the post-mix
// hook this counts what the driver holds after the mix.
//
// Set SDL_AUDIODRIVER=disk and SDL_DISKAUDIOFILE to path before the output opens; the tap
// holds a writing end of its own, so the driver closing the file (the output asleep) and
// opening it again is no end of stream.
class BenchOutputTap
{
public:
    bool start(const QByteArray &path)
    {
        ::unlink(path.constData());
        if (::mkfifo(path.constData(), 0600) != 0)
            return false;
        m_fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_keep = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0 || m_keep < 0)
            return false;
        m_thread = std::thread([this] { run(); });
        return true;
    }

    ~BenchOutputTap()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
        if (m_keep >= 0)
            ::close(m_keep);
    }

    // The output's format, once it is open.
    void setFormat(int rate, int channels)
    {
        m_rate = rate;
        m_channels = channels;
    }
    // From now on the first window heard is wanted; with afterQuiet only one that follows a
    // quiet window (the sound still coming out from before is not it), and the gap between
    // the last window heard before and that one is kept.
    void reset(bool afterQuiet = false)
    {
        m_afterQuiet = afterQuiet;
        m_firstHeardNs = 0;
        m_gapNs = -1;
        m_reset = true;
    }
    qint64 firstHeardNs() const { return m_firstHeardNs.load(); }
    qint64 gapNs() const { return m_gapNs.load(); }
    // The windows read for at least ms have all been below the threshold: nothing of an
    // earlier sound is still on its way out (the driver holds a block or two).
    bool quietFor(int ms) const
    {
        const qint64 since = m_quietSinceNs.load();
        return since > 0 && BenchOnset::nowNs() - since >= qint64(ms) * 1000000LL;
    }
    qint64 bytesRead() const { return m_bytes.load(); }

private:
    void run()
    {
        QByteArray buffer(1 << 16, '\0');
        QByteArray carry; // a sample frame split between two reads
        double sum = 0;
        int frames = 0;
        qint64 windowStartNs = 0;
        qint64 lastHeardEndNs = 0;
        bool quietSinceReset = false;
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            const ssize_t got = ::read(m_fd, buffer.data(), size_t(buffer.size()));
            const qint64 now = BenchOnset::nowNs();
            if (got <= 0)
                continue;
            m_bytes += got;
            if (m_reset.exchange(false))
                quietSinceReset = !m_afterQuiet;
            const int rate = m_rate.load(), channels = std::max(1, m_channels.load());
            const int frameBytes = 2 * channels;
            QByteArray data = carry + QByteArray(buffer.constData(), got);
            const qsizetype whole = data.size() / frameBytes;
            carry = data.mid(whole * frameBytes);
            const int windowFrames = std::max(1, rate / 100);
            const double threshold = std::pow(32767.0 * 0.01, 2);
            const auto *s = reinterpret_cast<const qint16 *>(data.constData());
            for (qsizetype f = 0; f < whole; ++f) {
                if (frames == 0)
                    windowStartNs = now + qint64(f) * 1000000000LL / std::max(1, rate);
                double mean = 0;
                for (int c = 0; c < channels; ++c)
                    mean += s[f * channels + c];
                mean /= channels;
                sum += mean * mean;
                if (++frames < windowFrames)
                    continue;
                const bool heard = sum / windowFrames > threshold;
                if (heard && quietSinceReset && m_firstHeardNs.load() == 0) {
                    m_gapNs = lastHeardEndNs > 0 ? windowStartNs - lastHeardEndNs : -1;
                    m_firstHeardNs = windowStartNs;
                }
                if (heard)
                    lastHeardEndNs = windowStartNs + 10000000LL;
                else
                    quietSinceReset = true;
                if (heard)
                    m_quietSinceNs = 0;
                else if (m_quietSinceNs.load() == 0)
                    m_quietSinceNs = windowStartNs;
                sum = 0;
                frames = 0;
            }
        }
    }

    int m_fd = -1;
    int m_keep = -1;
    std::thread m_thread;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_reset{false};
    std::atomic<int> m_rate{48000};
    std::atomic<int> m_channels{2};
    std::atomic<qint64> m_firstHeardNs{0};
    std::atomic<qint64> m_gapNs{-1};
    std::atomic<qint64> m_quietSinceNs{0};
    std::atomic<bool> m_afterQuiet{false};
    std::atomic<qint64> m_bytes{0};
};
