/*
 * Turns a value into the text of a digit row. The value is first classed as number or text, then
 * the zero mode may replace it, and padding, trailing blanks and the cut to the row's width follow
 * in that order. DegitFitFare runs the same steps to measure a fare and substitutes dashes for one
 * that is too long, where DegitText alone would drop its leading characters.
 */
#include "widgets/DegitText.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// One value as the digit rules see it: its text, and whether (and as what) it counts as a
// number.
struct DegitValue
{
    QString text;
    bool numeric = false;
    // Tells the source type, not the content: the string "12" has both isText and numeric set.
    bool isText = false;
    double number = 0;
};

bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

bool isFloatingType(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

QString floatingText(double d)
{
    if (d == 0)
        return QStringLiteral("0"); // also -0.0: a board never shows "-0"
    if (std::isfinite(d) && d == std::trunc(d))
        return QString::number(d, 'f', 0);
    return QString::number(d, 'f', QLocale::FloatingPointShortest);
}

// Plain decimal numbers only, blanks around allowed: "inf", "nan", "0x10" or "1,000" are
// texts, not numbers.
bool readsAsNumber(const QString &text, double &number)
{
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString trimmed = text.trimmed();
    if (!pattern.match(trimmed).hasMatch())
        return false;
    bool ok = false;
    number = QLocale::c().toDouble(trimmed, &ok);
    return ok && std::isfinite(number);
}

DegitValue fromVariant(const QVariant &value)
{
    DegitValue v;
    const int type = value.typeId();
    if (isIntegerType(type)) {
        v.numeric = true;
        v.number = value.toDouble();
        v.text = value.toString();
    } else if (isFloatingType(type)) {
        v.number = value.toDouble();
        v.numeric = std::isfinite(v.number);
        v.text = floatingText(v.number);
    } else {
        v.isText = true;
        // An invalid variant becomes the empty text, so zero modes 1 and 3 show it as 0.
        v.text = value.isValid() ? value.toString() : QString();
        v.numeric = readsAsNumber(v.text, v.number);
    }
    return v;
}

// Stays numeric, so zero filling still applies: an empty value in mode 1 with fillZero 3 ends as
// "000", while emptyText is never padded.
DegitValue numberZero()
{
    return fromVariant(QVariant::fromValue(qint16(0)));
}

DegitValue emptyText()
{
    DegitValue v;
    v.isText = true;
    return v;
}

void applyZeroMode(DegitValue &v, qint16 zeroMode)
{
    const bool isZero = v.numeric && v.number == 0;
    const bool isMinusOne = v.numeric && v.number == -1;
    const bool isEmpty = v.isText && v.text.isEmpty();
    switch (zeroMode) {
    case 0:
        if (isZero || isEmpty)
            v = emptyText();
        break;
    case 1:
        if (isZero || isEmpty)
            v = numberZero();
        break;
    case 2:
        // A -1 becomes a visible 0 here, while a real 0 goes blank.
        if (isMinusOne)
            v = numberZero();
        else if (isZero)
            v = emptyText();
        break;
    case 3:
        if (isMinusOne || isZero || isEmpty)
            v = numberZero();
        break;
    default:
        break;
    }
}

// Rounded half away from zero, at least fillZero digits, the sign in front of the zeros.
QString padded(double number, int fillZero)
{
    // With fillZero 3, -2.5 gives "-003", one character more than fillZero; -0.4 rounds to zero
    // and gets no sign.
    const double rounded = std::round(number);
    QString digits = QString::number(std::fabs(rounded), 'f', 0);
    if (digits.size() < fillZero)
        digits.prepend(QString(fillZero - digits.size(), QLatin1Char('0')));
    if (rounded < 0)
        digits.prepend(QLatin1Char('-'));
    return digits;
}

} // namespace

bool DegitIsNumber(const QVariant &value)
{
    return isIntegerType(value.typeId()) || isFloatingType(value.typeId());
}

qint16 DegitKeta(qint16 keta)
{
    return keta >= 1 && keta <= 15 ? keta : qint16(4);
}

QString DegitText(const QVariant &value, qint16 zeroMode, qint16 fillZero, qint16 shift,
                  qint16 keta)
{
    DegitValue v = fromVariant(value);
    applyZeroMode(v, zeroMode);
    QString text = v.text;
    if (v.numeric && fillZero > 0)
        text = padded(v.number, fillZero);
    if (shift >= 1)
        text += QString(shift, QLatin1Char(' '));
    // Keeps the rightmost characters, blanks included: 1234 with shift 1 and keta 4 becomes "234
    // ".
    return text.right(DegitKeta(keta));
}

QVariant DegitFitFare(const QVariant &value, qint16 zeroMode, qint16 fillZero, qint16 shift,
                      qint16 keta)
{
    const int cells = DegitKeta(keta);
    // The clamp leaves at least one cell for the fare, however large the shift.
    const int room = cells - std::clamp(int(shift), 0, cells - 1);
    // Measured without the shift and at the widest row, since a cut to keta 4 would hide that
    // 12345 is too long.
    if (DegitText(value, zeroMode, fillZero, 0, 15).size() <= room)
        return value;
    // Dashes are neither numeric nor empty, so a later DegitText call leaves them unpadded and
    // only adds the shift.
    return QString(room, QLatin1Char('-'));
}
