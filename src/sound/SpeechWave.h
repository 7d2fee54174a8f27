#pragma once

#include <QByteArray>
#include <QList>

#include <optional>

// The RIFF WAVE images the speech engine makes of its pieces: split into format and
// samples, joined again, trimmed of the near-silence around the voice, and silence to put
// between pieces. Only 16-bit PCM samples are touched.
namespace SpeechWave {

// The format and samples of a RIFF WAVE image: what joining the pieces of a long text
// needs, and what tells a usable result from an empty or broken one.
struct Parts
{
    QByteArray fmt;
    QByteArray data;
};

// False for anything that is no WAVE image with a format and some samples.
bool split(const QByteArray &bytes, Parts &parts);
QByteArray join(const QByteArray &fmt, const QByteArray &data);

// The 16-bit PCM layout of a format chunk: channels and frames per second, or false for any
// other format (left as it is).
bool pcm16(const QByteArray &fmt, int &channels, int &rate);

// What lies before the first 5 ms window above leadDb and after the last one above tailDb
// (RMS, of full scale) is cut, keeping leadInMs before and tailOutMs after, faded in and
// out. Samples with nothing above a threshold, or not 16-bit PCM, are left as they are.
void trimSilence(const QByteArray &fmt, QByteArray &data, double leadDb, double tailDb,
                 int leadInMs, int tailOutMs);
// The pauses inside the samples: each run of 10 ms windows at or below thresholdDb (RMS,
// of full scale) of at least minMs that has sound before and after it, in ms. Empty for
// anything but 16-bit PCM.
QList<int> pausesIn(const QByteArray &fmt, const QByteArray &data, double thresholdDb, int minMs);
// The level of what is heard of 16-bit interleaved samples: the RMS (dB of full scale) over
// the 10 ms windows above -40 dBFS, the quiet between sounds left out, so that a short
// chime and a long sentence compare as they sound. Nothing when no window is heard.
std::optional<double> activeLevelDb(const qint16 *samples, qsizetype frames, int channels,
                                    int rate);
// The samples made gainDb louder (or softer), clipped at full scale.
void applyGain(qint16 *samples, qsizetype count, double gainDb);
// ms of silence in that format; empty for anything but 16-bit PCM.
QByteArray silence(const QByteArray &fmt, int ms);

} // namespace SpeechWave
