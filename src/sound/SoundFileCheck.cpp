#include "sound/SoundFileCheck.h"

#include <QtEndian>

namespace SoundFileCheck {

namespace {

quint32 le32(QByteArrayView b, qsizetype at)
{
    return qFromLittleEndian<quint32>(b.data() + at);
}
quint16 le16(QByteArrayView b, qsizetype at)
{
    return qFromLittleEndian<quint16>(b.data() + at);
}

} // namespace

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
            if (!haveFormat || channels == 0 || rate == 0 || bits == 0)
                return false;
            // Frames the data holds, in whole bits so that 4-bit ADPCM counts right.
            const qint64 frames = length * 8 / (qint64(channels) * bits);
            return frames / rate <= MaxWaveSeconds;
        }
        // Chunks are padded to an even length.
        at = qsizetype(body + length + (length & 1));
    }
    return false;
}

} // namespace SoundFileCheck
