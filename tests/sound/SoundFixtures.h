#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>

#include <algorithm>
#include <cmath>

// Small sound files written byte by byte, for the sound tests and the sound benchmark.
namespace SoundFixtures {

inline void appendLe16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

inline void appendLe32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

inline void appendBe16(QByteArray &out, quint16 v)
{
    char b[2];
    qToBigEndian(v, b);
    out.append(b, 2);
}

inline void appendBe32(QByteArray &out, quint32 v)
{
    char b[4];
    qToBigEndian(v, b);
    out.append(b, 4);
}

// A 16-bit PCM RIFF WAVE file of the given mono samples.
inline QByteArray wav(const QList<qint16> &samples, int rate = 22050)
{
    QByteArray data;
    for (qint16 s : samples)
        appendLe16(data, quint16(s));
    QByteArray out("RIFF");
    appendLe32(out, quint32(36 + data.size()));
    out.append("WAVEfmt ");
    appendLe32(out, 16);
    appendLe16(out, 1); // PCM
    appendLe16(out, 1); // mono
    appendLe32(out, quint32(rate));
    appendLe32(out, quint32(rate * 2));
    appendLe16(out, 2);
    appendLe16(out, 16);
    out.append("data");
    appendLe32(out, quint32(data.size()));
    out.append(data);
    return out;
}

// A constant level for ms milliseconds: its level in the mixed output is easy to tell
// apart from another's, and two of them add up where they overlap.
inline QList<qint16> level(qint16 value, int ms, int rate = 22050)
{
    return QList<qint16>(qsizetype(rate) * ms / 1000, value);
}

inline QList<qint16> tone(double hz, qint16 amplitude, int ms, int rate = 22050)
{
    QList<qint16> out(qsizetype(rate) * ms / 1000);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = qint16(amplitude * std::sin(2 * M_PI * hz * double(i) / rate));
    return out;
}

struct Note
{
    int startTick;
    int lengthTicks;
    int key;
    int velocity;
};

// A format-0 Standard MIDI File at 480 ticks per quarter note and 120 beats per minute
// (one quarter note = 0.5 s), playing the notes on channel 1 with the given program.
inline QByteArray smf(const QList<Note> &notes, int program = 11)
{
    struct Event
    {
        int tick;
        QByteArray bytes;
    };
    QList<Event> events;
    events.append({0, QByteArray("\xFF\x51\x03\x07\xA1\x20", 6)}); // tempo 500000 us
    const auto bytes = [](std::initializer_list<int> values) {
        QByteArray out;
        for (int v : values)
            out.append(char(v));
        return out;
    };
    events.append({0, bytes({0xC0, program})});
    for (const Note &n : notes) {
        events.append({n.startTick, bytes({0x90, n.key, n.velocity})});
        events.append({n.startTick + n.lengthTicks, bytes({0x80, n.key, 0})});
    }
    std::stable_sort(events.begin(), events.end(),
                     [](const Event &a, const Event &b) { return a.tick < b.tick; });
    QByteArray track;
    int now = 0;
    const auto appendDelta = [&track](quint32 delta) {
        QByteArray vlq;
        vlq.prepend(char(delta & 0x7F));
        while (delta >>= 7)
            vlq.prepend(char(0x80 | (delta & 0x7F)));
        track.append(vlq);
    };
    for (const Event &e : events) {
        appendDelta(quint32(e.tick - now));
        now = e.tick;
        track.append(e.bytes);
    }
    appendDelta(0);
    track.append("\xFF\x2F\x00", 3);

    QByteArray out("MThd");
    appendBe32(out, 6);
    appendBe16(out, 0);
    appendBe16(out, 1);
    appendBe16(out, 480);
    out.append("MTrk");
    appendBe32(out, quint32(track.size()));
    out.append(track);
    return out;
}

inline bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(bytes) == bytes.size();
}

} // namespace SoundFixtures
