#pragma once

#include <QString>

// The keypad of the route entry: the route read-out takes up to five digits, the section
// read-out up to three.
namespace DataIo {

constexpr int RouteDigits = 5;
constexpr int SectionDigits = 3;

// nKeyTarget -1 sends digits to the route read-out, any other value to the section.
constexpr bool keysGoToRoute(qint16 nKeyTarget)
{
    return nKeyTarget == -1;
}

// The read-out after digit key k (0..9): the digit appended at the right end, or the
// read-out unchanged when it is full.
QString keypadAppend(const QString &readout, int digit, bool route);

} // namespace DataIo
