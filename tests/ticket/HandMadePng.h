#pragma once

// A PNG written chunk by chunk, for pictures that a plugin may name and the reader must
// refuse or bound: a header of its own size and image data that may hold more than that
// size needs.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>

#include <zlib.h>

namespace HandMadePng {

inline QByteArray chunk(const char *type, const QByteArray &body)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << quint32(body.size());
    const QByteArray typed = QByteArray(type) + body;
    out += typed;
    QByteArray crc;
    QDataStream c(&crc, QIODevice::WriteOnly);
    c << quint32(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size())));
    return out + crc;
}

// A grey 8-bit PNG of w × h whose image data inflates to rawBytes of zeros (all black rows
// when that is what the size needs).
inline QByteArray grey(quint32 w, quint32 h, qsizetype rawBytes)
{
    QByteArray header;
    QDataStream s(&header, QIODevice::WriteOnly);
    s << w << h << quint8(8) << quint8(0) << quint8(0) << quint8(0) << quint8(0);
    // qCompress puts the size in front of a zlib stream.
    const QByteArray idat = qCompress(QByteArray(rawBytes, '\0'), 9).mid(4);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", idat) +
           chunk("IEND", {});
}

} // namespace HandMadePng
