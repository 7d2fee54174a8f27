/*
 * Builds the whole WAV in memory: a 44-byte header, then two overlapping decaying tones summed
 * sample by sample. The header fields must keep their order, and put16() and put32() write them
 * little-endian on any machine.
 */
#include "ride/RequestChime.h"

#include <QtEndian>

#include <cmath>
#include <numbers>

namespace RequestChime {

namespace {

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

} // namespace

QByteArray wave()
{
    // 22050 * 1100 / 1000 gives 24255 frames, or 48510 bytes at two bytes a frame.
    const int frames = SampleRate * LengthMs / 1000;
    QByteArray out;
    out.reserve(44 + frames * 2);
    out += "RIFF";
    // The RIFF size leaves out its own eight bytes: 44 - 8 = 36, plus the samples.
    put32(out, quint32(36 + frames * 2));
    out += "WAVEfmt ";
    put32(out, 16);
    put16(out, 1);
    put16(out, 1);
    put32(out, SampleRate);
    put32(out, SampleRate * 2);
    put16(out, 2);
    put16(out, 16);
    out += "data";
    put32(out, quint32(frames * 2));
    // ピン (E6) and ポーン (C6) a third apart, each a bell: a fast attack, a long decay, with
    // a quiet octave above for the ring.
    struct Tone
    {
        double startS, freq, decay;
    };
    const Tone tones[] = {{0.0, 1318.5, 5.0}, {0.32, 1046.5, 3.2}};
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / SampleRate;
        double v = 0;
        for (const Tone &tone : tones) {
            const double u = t - tone.startS;
            if (u < 0)
                continue;
            // The 4 ms rise starts each tone from zero, which avoids a click.
            const double envelope = std::min(1.0, u / 0.004) * std::exp(-tone.decay * u);
            v += envelope * (std::sin(2 * std::numbers::pi * tone.freq * u) +
                             0.25 * std::sin(4 * std::numbers::pi * tone.freq * u));
        }
        // The last 20 ms (441 frames) fade out, since the second tone is still sounding when the
        // wave ends.
        const double fade = std::min(1.0, double(frames - i) / (SampleRate * 0.02));
        // Clamped before the conversion, so that a loud sum flattens at 32000 and does not wrap
        // round.
        put16(out, quint16(qint16(std::lround(std::clamp(v * 0.3 * fade, -1.0, 1.0) * 32000))));
    }
    return out;
}

} // namespace RequestChime
