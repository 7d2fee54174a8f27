/*
 * Walks the chunks of a sound file held in memory and refuses it at the first size or value that
 * does not hold, without decoding any sound. midiFits checks the header, then has trackFits follow
 * each track event by event; waveFits keeps what the format chunk says until a data chunk decides.
 * Both compare a stated length with the bytes left before stepping over it.
 */
#include "sound/SoundFileCheck.h"

#include <QtEndian>

namespace SoundFileCheck {

namespace {

// Like the three readers below, this checks no bounds: the caller makes sure that the whole number
// lies inside b.
quint32 le32(QByteArrayView b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.data() + at);
}
quint16 le16(QByteArrayView b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.data() + at);
}

quint32 be32(QByteArrayView b, qsizetype at)
{
    return qFromBigEndian<quint32>(b.data() + at);
}
quint16 be16(QByteArrayView b, qsizetype at)
{
    return qFromBigEndian<quint16>(b.data() + at);
}

// A variable-length quantity of at most four bytes inside [at, end); false when it runs
// past the end or is longer.
bool readVlq(QByteArrayView b, qsizetype &at, qsizetype end, quint32 &value)
{
    value = 0;
    for (int i = 0; i < 4; ++i) {
        if (at >= end)
            return false;
        // Seven bits a byte, highest first, a set top bit meaning that more follow: 0x81 0x48
        // gives (1 << 7) | 0x48 = 200.
        const auto byte = static_cast<unsigned char>(b[at++]);
        value = (value << 7) | (byte & 0x7F);
        if ((byte & 0x80) == 0)
            return true;
    }
    return false;
}

bool trackFits(QByteArrayView b, qsizetype at, qsizetype end)
{
    // The status that an event starting with a data byte reuses; 0 means there is none, as at the
    // start and after a meta or system-exclusive event.
    unsigned char running = 0;
    while (at < end) {
        quint32 delta = 0;
        if (!readVlq(b, at, end, delta) || at >= end)
            return false;
        auto status = static_cast<unsigned char>(b[at]);
        if (status >= 0x80) {
            ++at;
        } else if (running == 0) {
            return false;
        } else {
            status = running;
        }
        if (status < 0xF0) {
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte, other channel
            // messages two: 0xD5 & 0xE0 is 0xC0, so one.
            const int dataBytes = (status & 0xE0) == 0xC0 ? 1 : 2;
            if (end - at < dataBytes)
                return false;
            for (int i = 0; i < dataBytes; ++i)
                if (static_cast<unsigned char>(b[at + i]) >= 0x80)
                    return false;
            at += dataBytes;
            running = status;
            continue;
        }
        running = 0;
        if (status != 0xFF && status != 0xF0 && status != 0xF7)
            return false;
        unsigned char type = 0;
        if (status == 0xFF) {
            if (at >= end)
                return false;
            type = static_cast<unsigned char>(b[at++]);
        }
        quint32 length = 0;
        if (!readVlq(b, at, end, length) || qint64(length) > qint64(end - at))
            return false;
        // The length is already known to fit the track, so once it is at least 3 the whole tempo
        // can be read.
        if (status == 0xFF && type == 0x51 &&
            (length < 3 ||
             (static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) |
              static_cast<unsigned char>(b[at + 2])) == 0))
            return false;
        at += qsizetype(length);
        // End of track: what is left of the chunk is not looked at. A track that stops after a
        // whole event without this one passes too.
        if (status == 0xFF && type == 0x2F)
            return true;
    }
    return true;
}

} // namespace

bool midiFits(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    if (size < 14 || size > MaxMidiFileBytes || bytes.first(4) != "MThd")
        return false;
    const qint64 headerLength = be32(bytes, 4);
    if (headerLength < 6 || headerLength > qint64(size) - 8)
        return false;
    const quint16 format = be16(bytes, 8);
    const quint16 tracks = be16(bytes, 10);
    const quint16 division = be16(bytes, 12);
    // Ticks per quarter note, or frames per second and ticks per frame: neither may be 0.
    const bool smpte = (division & 0x8000) != 0;
    if (format > 2 || tracks == 0 || (smpte ? (division & 0xFF) == 0 : division == 0))
        return false;
    int found = 0;
    qsizetype at = qsizetype(8 + headerLength);
    while (found < tracks) {
        // at never passes size, and each round moves it by at least 8, so the loop ends even when
        // the header promises too many tracks.
        if (size - at < 8)
            return false;
        const qint64 length = be32(bytes, at + 4);
        const qsizetype body = at + 8;
        if (length > qint64(size) - body)
            return false;
        // Chunks of another kind are stepped over and do not count as tracks.
        if (bytes.sliced(at, 4) == "MTrk") {
            if (!trackFits(bytes, body, body + qsizetype(length)))
                return false;
            ++found;
        }
        at = body + qsizetype(length);
    }
    return true;
}

bool waveFits(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    if (size < 12 || size > MaxWaveFileBytes || bytes.first(4) != "RIFF" ||
        bytes.sliced(8, 4) != "WAVE")
        return false;
    // The outer RIFF size is not looked at: writers that stream leave it unset. The
    // chunks are what the mixer trusts.
    quint16 channels = 0;
    quint32 rate = 0;
    quint16 bits = 0;
    bool haveFormat = false;
    qsizetype at = 12;
    // Padding after the last chunk can put at one past size; the signed difference is then -1 and
    // the loop ends.
    while (size - at >= 8) {
        const QByteArrayView id = bytes.sliced(at, 4);
        const qint64 length = le32(bytes, at + 4);
        const qint64 body = at + 8;
        if (length > qint64(size) - body)
            return false;
        if (id == "fmt ") {
            if (length < 16)
                return false;
            channels = le16(bytes, body + 2);
            rate = le32(bytes, body + 4);
            bits = le16(bytes, body + 14);
            haveFormat = true;
        } else if (id == "data") {
            // The first data chunk settles the answer, so the format has to come before it. The
            // zero checks also keep the divisions below defined.
            if (!haveFormat || channels == 0 || rate == 0 || bits == 0)
                return false;
            // Frames the data holds, in whole bits so that 4-bit ADPCM counts right.
            const qint64 frames = length * 8 / (qint64(channels) * bits);
            // For example, 1000 bytes of mono 4-bit sound are 8000 / 4 = 2000 frames, a quarter of
            // a second at 8000 Hz, which counts as 0 whole seconds.
            return frames / rate <= MaxWaveSeconds;
        }
        // Chunks are padded to an even length.
        at = qsizetype(body + length + (length & 1));
    }
    return false;
}

} // namespace SoundFileCheck
