/*
 * Extends a read-out as text rather than as a number, so leading zeros stay and count towards its
 * limit.
 */
#include "fare/RouteEntry.h"

namespace DataIo {

QString keypadAppend(const QString &readout, int digit, bool route)
{
    if (digit < 0 || digit > 9)
        return readout;
    if (readout.size() >= (route ? RouteDigits : SectionDigits))
        return readout;
    return readout + QChar(u'0' + digit);
}

} // namespace DataIo
