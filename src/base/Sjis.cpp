/*
 * Measures and slices text by its CP932 bytes, converting through ApiLib when given a QString.
 */
#include "base/Sjis.h"

#include "base/ApiLib.h"

namespace Sjis {

qint32 lenB(const QString &text)
{
    return qint32(ApiLib::toSjis(text).size());
}

QByteArray midB(const QByteArray &sjis, qint32 start, qint32 count)
{
    if (start < 1 || count <= 0 || start > sjis.size())
        return {};
    return sjis.mid(start - 1, count);
}

QString midB(const QString &text, qint32 start, qint32 count)
{
    return ApiLib::fromSjis(midB(ApiLib::toSjis(text), start, count));
}

QByteArray cut(const QByteArray &sjis, qsizetype limit)
{
    if (sjis.size() <= limit)
        return sjis;
    // Walks from the start because a trail byte can have a lead byte's value. Two double-byte
    // characters with limit 3 give 2 bytes.
    qsizetype end = 0;
    while (end < sjis.size()) {
        const qsizetype width = isLeadByte(static_cast<unsigned char>(sjis[end])) ? 2 : 1;
        if (end + width > limit)
            break;
        end += width;
    }
    return sjis.left(end);
}

} // namespace Sjis
