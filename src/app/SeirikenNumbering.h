#pragma once

#include <QString>

#include <array>
#include <optional>

// What the six ticket-number labels show for a numbering style: the caption each label
// takes (none = the label keeps its text) and the point size of label 1.
struct SeirikenLabels
{
    std::array<std::optional<QString>, 7> caption;
    double label1Points = 14;
};

SeirikenLabels seirikenLabels(qint16 nStyle, qint16 nZeroPad);

// Half-width digits to full-width ones; other characters stay.
QString toFullWidthDigits(const QString &text);
