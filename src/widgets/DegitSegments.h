#pragma once

#include <QChar>

// The seven segments of one digit cell, clockwise from the top bar, then the middle bar.
enum DegitSegment : quint8 {
    SegA = 1 << 0, // top
    SegB = 1 << 1, // upper right
    SegC = 1 << 2, // lower right
    SegD = 1 << 3, // bottom
    SegE = 1 << 4, // lower left
    SegF = 1 << 5, // upper left
    SegG = 1 << 6, // middle
};
constexpr int DegitSegmentCount = 7;
constexpr quint8 DegitAllSegments = 0x7F;

// Which segments light for a character: the figures 0-9 and the minus sign; the space and
// every character a seven-segment cell cannot show light none.
quint8 segmentsFor(QChar c);
