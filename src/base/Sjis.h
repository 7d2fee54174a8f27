#pragma once

#include <QByteArray>
#include <QString>

// Byte-wise Shift-JIS (code page 932): which bytes start a double-byte character, and
// lengths and pieces counted in bytes. The conversion itself is ApiLib::toSjis/fromSjis.
namespace Sjis {

// True for a byte that starts a double-byte character (0x81..0x9F, 0xE0..0xFC).
constexpr bool isLeadByte(unsigned char b)
{
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}
// True for a byte that may follow a lead byte (0x40..0x7E, 0x80..0xFC).
constexpr bool isTrailByte(unsigned char b)
{
    return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// Length of the text in CP932 bytes.
qint32 lenB(const QString &text);
// Bytes start..start+count-1 (start 1-based); a range past the end gives nothing.
QByteArray midB(const QByteArray &sjis, qint32 start, qint32 count);
// The same over the CP932 form of text, as text again; a lone byte is a piece of its own.
QString midB(const QString &text, qint32 start, qint32 count);
// At most limit bytes from the start, without splitting a double-byte character.
QByteArray cut(const QByteArray &sjis, qsizetype limit);

} // namespace Sjis
