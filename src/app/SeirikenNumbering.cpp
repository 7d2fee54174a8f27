#include "app/SeirikenNumbering.h"

QString toFullWidthDigits(const QString &text)
{
    QString wide = text;
    for (QChar &c : wide) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            c = QChar(0xFF10 + (c.unicode() - '0'));
    }
    return wide;
}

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

    const auto number = [nZeroPad](int n) {
        const QString digits = nZeroPad != 0 ? QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'))
                                             : QString::number(n);
        return toFullWidthDigits(digits);
    };
    if (nStyle == 0) {
        for (int i = 1; i <= 6; ++i)
            result.caption[i] = number(i);
    } else if (nStyle == 1) {
        for (int i = 1; i <= 6; ++i)
            result.caption[i] = number(i - 1);
    } else if (nStyle >= 2 && nStyle <= 11) {
        const int first = nStyle % 2 == 0 ? 1 : 2;
        for (int i = 2; i <= 6; ++i)
            result.caption[i] = number(first + i - 2);
    }

    result.label1Points = (nStyle >= 2 && nStyle <= 9) ? 12 : 14;
    return result;
}
