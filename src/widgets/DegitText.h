#pragma once

#include <QString>
#include <QVariant>

// The number of cells a digit row really has: 1..15, anything else (a damaged saved layout,
// a careless caller) falls back to the four cells of a new control.
qint16 DegitKeta(qint16 keta);

// True when the value holds a number (an integer of any width or a floating value), not a
// text.
bool DegitIsNumber(const QVariant &value);

// The characters a row of keta digit cells lights for value, right-aligned: the zero rule
// of zeroMode (0..3, other values apply none), numbers padded to fillZero digits, shift
// blank cells kept at the right, and only the last keta characters kept. The value is a
// number (any integer or floating type) or a text; a text that reads as a number counts as
// that number in the zero rules and the padding, the empty text and " " as no number.
QString DegitText(const QVariant &value, qint16 zeroMode, qint16 fillZero, qint16 shift,
                  qint16 keta);

// A fare for a row of keta cells: unchanged when its figures fit the cells left of the shift
// blanks, otherwise a dash in each of those cells. Cutting it to its last digits would show
// a wrong fare (1240 as 240); the dashes tell that it cannot be shown.
QVariant DegitFitFare(const QVariant &value, qint16 zeroMode, qint16 fillZero, qint16 shift,
                      qint16 keta);
