#pragma once

#include "base/ApiLib.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>

// Fare files written byte by byte for the tests.
namespace Hy3Fixture {

inline QByteArray le16(int v)
{
    const auto u = static_cast<quint16>(static_cast<qint16>(v));
    return QByteArray(1, char(u & 0xFF)) + QByteArray(1, char(u >> 8));
}

// One record: name length, the name's bytes, the ticket number, 150 columns of which the
// first ones are given and the rest are 0.
inline QByteArray record(const QByteArray &sjisName, int ticket, std::initializer_list<int> cols)
{
    QByteArray r = le16(int(sjisName.size())) + sjisName + le16(ticket);
    int k = 0;
    for (int v : cols) {
        r += le16(v);
        ++k;
    }
    for (; k < 150; ++k)
        r += le16(0);
    return r;
}

// A file of n plain records "S1".."Sn" with ticket e, fares 100*e + cell, column 7 = e.
inline QByteArray plainFile(int n, int storedCount)
{
    QByteArray f = le16(storedCount);
    for (int e = 1; e <= n; ++e) {
        const int b = 100 * e;
        f += record("S" + QByteArray::number(e), e, {b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, e});
    }
    return f;
}
inline QByteArray plainFile(int n)
{
    return plainFile(n, n);
}

// n stops named after the pattern (its %1 is the stop's number) whose cell c at row e
// shows step * e + c.
inline QByteArray numberedStops(int n, const QString &namePattern, int step)
{
    QByteArray f = le16(n);
    for (int e = 1; e <= n; ++e) {
        const int b = step * e;
        f += record(ApiLib::toSjis(namePattern.arg(e)), e,
                    {b + 1, b + 2, b + 3, b + 4, b + 5, b + 6});
    }
    return f;
}

} // namespace Hy3Fixture
