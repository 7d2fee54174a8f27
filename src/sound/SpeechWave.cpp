/*
 * Works on WAV audio held in memory: pulls the format and sample chunks out of an image, builds an
 * image from them, and measures or edits the samples. The functions that take a format chunk first
 * pass it through pcm16, which supplies the channel count and rate and turns away other layouts.
 * Silence trimming, pause finding and level measuring share one method: the mean square of a short
 * window over all channels is compared with a squared threshold, so no square root is needed. No
 * state is kept between calls.
 */
#include "sound/SpeechWave.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>

namespace SpeechWave {

// Walks the chunks after the 12-byte header and skips unknown ones by their size. The total size
// stored in the header is not consulted. If a chunk id occurs twice, the later one wins.
bool split(const QByteArray &bytes, Parts &parts)
{
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return false;
    qsizetype pos = 12;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        const qsizetype body = pos + 8;
        // A declared size larger than the bytes left is cut to what is there, so a truncated image
        // still yields its samples and the read stays inside the buffer.
        const qsizetype avail = std::min<qsizetype>(qsizetype(size), bytes.size() - body);
        if (id == "fmt ")
            parts.fmt = bytes.mid(body, avail);
        else if (id == "data")
            parts.data = bytes.mid(body, avail);
        // Chunks start at even offsets, so an odd body is followed by one pad byte: a 5-byte body
        // moves the position on by 6.
        pos = body + avail + (avail & 1);
    }
    return parts.fmt.size() >= 16 && !parts.data.isEmpty();
}

QByteArray join(const QByteArray &fmt, const QByteArray &data)
{
    QByteArray out("RIFF");
    char b[4];
    // Counts what follows this field: "WAVE" (4), two chunk headers (8 each) and both bodies. A
    // 16-byte format with 1000 bytes of samples gives 1036.
    qToLittleEndian(quint32(4 + 8 + fmt.size() + 8 + data.size()), b);
    out.append(b, 4);
    out.append("WAVEfmt ");
    qToLittleEndian(quint32(fmt.size()), b);
    out.append(b, 4);
    out.append(fmt);
    out.append("data");
    qToLittleEndian(quint32(data.size()), b);
    out.append(b, 4);
    out.append(data);
    return out;
}

// channels and rate may be written even when the result is false, so callers must test the result
// before using them.
bool pcm16(const QByteArray &fmt, int &channels, int &rate)
{
    if (fmt.size() < 16)
        return false;
    const auto format = qFromLittleEndian<quint16>(fmt.constData());
    channels = qFromLittleEndian<quint16>(fmt.constData() + 2);
    rate = int(qFromLittleEndian<quint32>(fmt.constData() + 4));
    const auto bits = qFromLittleEndian<quint16>(fmt.constData() + 14);
    return format == 1 && bits == 16 && channels >= 1 && rate > 0;
}

void trimSilence(const QByteArray &fmt, QByteArray &data, double leadDb, double tailDb,
                 int leadInMs, int tailOutMs)
{
    int channels = 0, rate = 0;
    if (!pcm16(fmt, channels, rate))
        return;
    const qsizetype frameBytes = 2 * qsizetype(channels);
    const qsizetype frames = data.size() / frameBytes;
    auto sample = [&](qsizetype frame, int c) {
        return qFromLittleEndian<qint16>(data.constData() + frame * frameBytes + 2 * c);
    };
    // Windows of 5 ms; one is voice when its mean square is above the threshold.
    const qsizetype window = std::max(1, rate / 200);
    // Turns decibels into a mean square to match what loud computes: -20 dB is an amplitude of
    // 3276.7, squared.
    auto level = [](double db) { return std::pow(32767.0 * std::pow(10.0, db / 20.0), 2); };
    auto loud = [&](qsizetype start, double threshold) {
        double sum = 0;
        const qsizetype end = std::min(frames, start + window);
        for (qsizetype f = start; f < end; ++f)
            for (int c = 0; c < channels; ++c)
                sum += double(sample(f, c)) * double(sample(f, c));
        // Divides by the samples really summed, so a shorter window at the end is judged by the
        // same measure.
        return sum / double((end - start) * channels) > threshold;
    };
    qsizetype first = -1, last = -1;
    // The voice starts at the first window clearly above the threshold, taken back over
    // the soft attack before it (at most 60 ms): a lone crackle in the engine's opening
    // silence that just crosses the threshold does not count as the start.
    qsizetype anchor = -1;
    for (qsizetype w = 0; w < frames; w += window)
        if (loud(w, level(leadDb + 5.0))) {
            anchor = w;
            break;
        }
    if (anchor >= 0) {
        first = anchor;
        // At 24000 Hz this is 1440 frames, or at most 12 windows of 120.
        const qsizetype attack = qsizetype(rate) * 60 / 1000;
        while (first - window >= 0 && anchor - (first - window) <= attack &&
               loud(first - window, level(leadDb - 5.0)))
            first -= window;
    } else {
        // No window was 5 dB over the threshold, so quiet speech falls back to the plain one.
        for (qsizetype w = 0; w < frames; w += window)
            if (loud(w, level(leadDb))) {
                first = w;
                break;
            }
    }
    if (first < 0)
        return; // nothing above the threshold: not ours to judge
    // Starts at the last window on the same grid, which may be partial: 1000 frames in windows of
    // 120 start at 960. Going no further back than first keeps the end after the start.
    for (qsizetype w = (frames - 1) / window * window; w >= first; w -= window)
        if (loud(w, level(tailDb))) {
            last = std::min(frames, w + window);
            break;
        }
    if (last < 0)
        return;
    const qsizetype lead = qsizetype(rate) * leadInMs / 1000;
    const qsizetype tail = qsizetype(rate) * tailOutMs / 1000;
    const qsizetype from = std::max<qsizetype>(0, first - lead);
    const qsizetype to = std::min(frames, last + tail);
    QByteArray out = data.mid(from * frameBytes, (to - from) * frameBytes);
    // Fades over what was kept before and after the voice, so the cut does not click.
    const qsizetype fadeIn = first - from;
    const qsizetype fadeOut = to - last;
    const qsizetype kept = to - from;
    for (qsizetype f = 0; f < kept; ++f) {
        double gain = 1.0;
        if (f < fadeIn)
            gain = 0.5 - 0.5 * std::cos(M_PI * double(f) / double(fadeIn));
        else if (f >= kept - fadeOut)
            gain = 0.5 - 0.5 * std::cos(M_PI * double(kept - 1 - f) / double(fadeOut));
        if (gain >= 1.0)
            continue;
        for (int c = 0; c < channels; ++c) {
            char *at = out.data() + f * frameBytes + 2 * c;
            qToLittleEndian(qint16(std::lround(qFromLittleEndian<qint16>(at) * gain)), at);
        }
    }
    data = out;
}

QByteArray silence(const QByteArray &fmt, int ms)
{
    int channels = 0, rate = 0;
    if (!pcm16(fmt, channels, rate))
        return {};
    // Divides down to whole frames before multiplying by the frame size, so no frame is split: 15
    // ms at 22050 Hz is 330 frames, 660 bytes in mono.
    return QByteArray(qsizetype(rate) * ms / 1000 * 2 * channels, '\0');
}

QList<int> pausesIn(const QByteArray &fmt, const QByteArray &data, double thresholdDb, int minMs)
{
    QList<int> pauses;
    int channels = 0, rate = 0;
    if (!pcm16(fmt, channels, rate) || channels <= 0 || rate <= 0)
        return pauses;
    const qsizetype frames = data.size() / (2 * channels);
    const qsizetype window = std::max(1, rate / 100);
    const double limit = std::pow(10.0, thresholdDb / 20.0) * 32768.0;
    const double limitSquared = limit * limit;
    const auto *samples = reinterpret_cast<const uchar *>(data.constData());
    bool heardBefore = false;
    int quiet = 0;
    for (qsizetype start = 0; start + window <= frames; start += window) {
        double sum = 0;
        for (qsizetype f = start; f < start + window; ++f)
            for (int c = 0; c < channels; ++c) {
                const qsizetype at = (f * channels + c) * 2;
                // Joins the low and high byte and reads the result as signed: FE FF becomes -2.
                const double v =
                    double(qint16(quint16(samples[at]) | quint16(samples[at + 1]) << 8));
                sum += v * v;
            }
        const bool heard = sum / double(window * channels) > limitSquared;
        if (!heard) {
            ++quiet;
            continue;
        }
        // A pause is recorded only when sound returns, so quiet at the end never counts, and
        // heardBefore drops quiet at the start. 30 quiet windows give 300.
        if (heardBefore && quiet * 10 >= minMs)
            pauses << quiet * 10;
        heardBefore = true;
        quiet = 0;
    }
    return pauses;
}

std::optional<double> activeLevelDb(const qint16 *samples, qsizetype frames, int channels, int rate)
{
    if (!samples || channels <= 0 || rate <= 0)
        return std::nullopt;
    const qsizetype window = std::max(1, rate / 100);
    const double heard = std::pow(32768.0 * 0.01, 2); // -40 dBFS as a mean square
    double sum = 0;
    qsizetype counted = 0;
    for (qsizetype start = 0; start + window <= frames; start += window) {
        double w = 0;
        for (qsizetype f = start; f < start + window; ++f)
            for (int c = 0; c < channels; ++c) {
                const double v = samples[f * channels + c];
                w += v * v;
            }
        w /= double(window * channels);
        if (w > heard) {
            sum += w;
            ++counted;
        }
    }
    if (counted == 0)
        return std::nullopt;
    // The mean is already squared, hence 10 and not 20 times the logarithm: a mean square of
    // 3276.8 squared gives -20 dB.
    return 10.0 * std::log10(sum / double(counted) / (32768.0 * 32768.0));
}

// count is in single samples, not frames, so interleaved stereo needs twice its frame count.
// Clamping comes before narrowing to 16 bits, which would otherwise wrap: 20000 at +6 dB comes to
// 39905 and is stored as 32767.
void applyGain(qint16 *samples, qsizetype count, double gainDb)
{
    const double factor = std::pow(10.0, gainDb / 20.0);
    for (qsizetype i = 0; i < count; ++i)
        samples[i] = qint16(std::clamp(std::lround(samples[i] * factor), -32768L, 32767L));
}

} // namespace SpeechWave
