/*
 * Turns a numbering style into captions for ticket-number labels, as full-width digits or a word
 * on label 1. The six-label function sets the base result, and the paged one starts from it on the
 * first page, then numbers further columns by the same rule. No state is kept between calls.
 */
#include "app/SeirikenNumbering.h"

#include <algorithm>

QString toFullWidthDigits(const QString &text)
{
    QString wide = text;
    for (QChar &c : wide) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0xFF10 + (c.unicode() - '0'));
    }
    return wide;
}

namespace {

QString labelNumber(int n, qint16 nZeroPad)
{
    // Padding gives at least two digits: 7 becomes 07, 12 stays 12.
    const QString digits =
        nZeroPad != 0 ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')) : QString::number(n);
    return toFullWidthDigits(digits);
}

// The number over fare column c (from 2 for the styles whose label 1 is a word), or none
// for a style that numbers nothing.
std::optional<int> columnNumber(qint16 nStyle, int c)
{
    if (nStyle < 0 || nStyle > 11)
        return std::nullopt;
    // Style 0 is even but still yields c itself, so column 1 shows 1 there and 0 in style 1.
    // Column 2 shows 1 in style 2 and 2 in style 3.
    const bool fromZero = nStyle == 1 || nStyle % 2 == 0;
    return nStyle == 0 ? c : (fromZero ? c - 1 : c);
}

} // namespace

SeirikenLabels seirikenLabels(qint16 nStyle, qint16 nZeroPad)
{
    SeirikenLabels result;

    QString word;
    switch (nStyle) {
    case 2:
    case 3:
        word = QStringLiteral("な し");
        break;
    case 4:
    case 5:
        word = QStringLiteral("無 券");
        break;
    case 6:
    case 7:
        word = QStringLiteral("券なし");
        break;
    case 8:
    case 9:
        word = QStringLiteral("券無し");
        break;
    default:
        break;
    }
    // Styles 0 and 1 number label 1 themselves; negative styles leave it alone.
    if (nStyle >= 2)
        result.caption[1] = word;

    for (int i = nStyle >= 2 ? 2 : 1; i <= 6; ++i) {
        if (const std::optional<int> n = columnNumber(nStyle, i))
            result.caption[std::size_t(i)] = labelNumber(*n, nZeroPad);
    }

    result.label1Points = (nStyle >= 2 && nStyle <= 9) ? 12 : 14;
    return result;
}

SeirikenLabels seirikenLabelsFrom(qint16 nStyle, qint16 nZeroPad, int firstColumn, int cells,
                                  int lastColumn)
{
    SeirikenLabels result;
    if (firstColumn <= 1) {
        result = seirikenLabels(nStyle, nZeroPad);
        firstColumn = 1;
    } else {
        // Label 1 carries a number like the others.
        result.label1Points = 14;
    }
    // Index 0 stays unused, and labels added beyond six start as none.
    result.caption.resize(std::size_t(std::max(cells, 0) + 1));
    for (int k = 1; k <= cells; ++k) {
        const int c = firstColumn + k - 1;
        // Columns up to 6 keep their numbers even past lastColumn.
        if (c > lastColumn && c > 6) {
            result.caption[std::size_t(k)] = QString();
            continue;
        }
        if (c == 1 || (firstColumn == 1 && k <= 6))
            continue;
        if (const std::optional<int> n = columnNumber(nStyle, c))
            result.caption[std::size_t(k)] = labelNumber(*n, nZeroPad);
    }
    return result;
}
