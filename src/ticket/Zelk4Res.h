#pragma once

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

// The resource library: the running system's name and the byte-wise Shift-JIS text
// functions. Its dialogs live in Zelk4ResDialogs.h.
namespace Zelk4Res {

// The 17 custom colours shared by every colour choice of the program (0x00BBGGRR).
using CustColorTable = std::array<quint32, 17>;

// The Windows date-and-time record that the date picker fills: eight 16-bit fields.
struct SYSTEMTIME
{
    quint16 wYear = 0;
    quint16 wMonth = 0;
    quint16 wDayOfWeek = 0;
    quint16 wDay = 0;
    quint16 wHour = 0;
    quint16 wMinute = 0;
    quint16 wSecond = 0;
    quint16 wMilliseconds = 0;
};
static_assert(sizeof(SYSTEMTIME) == 16);

// The running system's name, e.g. "Debian GNU/Linux 12 (bookworm)".
QString GetOsInfo();

// Length of the text in CP932 bytes.
qint32 LenB_ASCII(const QString &text);
// Bytes start..start+count-1 (start 1-based) of the CP932 form of text, as text again.
// A range past the end gives the empty text; a lone byte at the end is a piece of its own.
QString MidB_ASCII(const QString &text, qint32 start, qint32 count);
// The same over bytes that are already CP932.
QByteArray MidB(const QByteArray &sjis, qint32 start, qint32 count);

} // namespace Zelk4Res
