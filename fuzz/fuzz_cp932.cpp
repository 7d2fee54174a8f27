// The Shift-JIS conversions and the byte-wise text functions over any bytes. The first
// eight bytes give MidB's start and count; the rest is read both as CP932 and as UTF-8.

#include "FuzzSupport.h"
#include "base/ApiLib.h"
#include "ticket/Zelk4Res.h"
#include "widgets/ChimeiDots.h"

#include <QtEndian>

using FuzzSupport::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    qint32 start = 1;
    qint32 count = 2;
    if (size >= 8) {
        start = qFromLittleEndian<qint32>(data);
        count = qFromLittleEndian<qint32>(data + 4);
        data += 8;
        size -= 8;
    }
    const QByteArray bytes = FuzzSupport::bytesOf(data, size);

    // CP932 in: every character read is either the replacement or one that CP932 writes
    // back to text that reads the same; the replacement writes as "?".
    const QString text = ApiLib::fromSjis(bytes);
    check(text.size() <= bytes.size(), "no more characters than bytes");
    QString expected = text;
    expected.replace(QChar(0xFFFD), QLatin1Char('?'));
    const QByteArray back = ApiLib::toSjis(text);
    check(ApiLib::fromSjis(back) == expected, "CP932 text survives a round trip");
    check(back.size() <= bytes.size(), "writing what was read never grows it");

    // Byte functions over the CP932 form.
    const QByteArray piece = Zelk4Res::MidB(bytes, start, count);
    check(piece.size() <= std::max<qint32>(count, 0), "MidB gives at most count bytes");
    if (!piece.isEmpty())
        check(bytes.mid(start - 1, piece.size()) == piece, "MidB gives the bytes at start");

    // Text in (as UTF-8, which may be broken too).
    const QString utf8 = QString::fromUtf8(bytes);
    const QByteArray sjis = ApiLib::toSjis(utf8);
    check(Zelk4Res::LenB_ASCII(utf8) == sjis.size(), "LenB counts the CP932 bytes");
    check(Zelk4Res::MidB_ASCII(utf8, start, count) ==
              ApiLib::fromSjis(Zelk4Res::MidB(sjis, start, count)),
          "MidB_ASCII cuts the CP932 form");
    if (ApiLib::fitsSjis(utf8))
        check(ApiLib::fromSjis(sjis) == utf8, "text that fits comes back whole");

    (void)ChimeiDots::sjisCode(utf8);
    (void)ChimeiDots::horizontalForm(utf8.left(2));
    return 0;
}
