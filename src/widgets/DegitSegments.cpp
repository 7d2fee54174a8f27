/*
 * Looks up the segment bits of a digit in a table indexed by its value, so '7' gives 0x07; a
 * result of 0 tells callers there is nothing to draw.
 */
#include "widgets/DegitSegments.h"

#include <array>

namespace {
constexpr std::array<quint8, 10> Figures = {
    SegA | SegB | SegC | SegD | SegE | SegF, // 0
    SegB | SegC,                             // 1
    SegA | SegB | SegG | SegE | SegD,        // 2
    SegA | SegB | SegG | SegC | SegD,        // 3
    SegF | SegG | SegB | SegC,               // 4
    SegA | SegF | SegG | SegC | SegD,        // 5
    SegA | SegF | SegG | SegE | SegC | SegD, // 6
    SegA | SegB | SegC,                      // 7
    DegitAllSegments,                        // 8
    SegA | SegB | SegC | SegD | SegF | SegG, // 9
};
} // namespace

quint8 segmentsFor(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII digits may index the table; full-width ones fall through to 0.
    if (u >= u'0' && u <= u'9')
        return Figures[u - u'0'];
    if (u == u'-')
        return SegG;
    return 0;
}
