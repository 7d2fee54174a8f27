#pragma once

#include <QString>

#include <optional>
#include <vector>

// What the ticket-number labels show for a numbering style: the caption each label takes
// (index 1 up; none = the label keeps its text) and the point size of label 1.
struct SeirikenLabels
{
    std::vector<std::optional<QString>> caption = std::vector<std::optional<QString>>(7);
    double label1Points = 14;
};

// The six labels of the board as built.
SeirikenLabels seirikenLabels(qint16 nStyle, qint16 nZeroPad);

// Labels 1..cells over fare columns firstColumn onwards (a later page of a long route, or a
// board of more rows): column 1 keeps the style's word, every other column the number the
// style gives it, as the six labels count on; a label past the last fare column is empty.
// From column 1 with six cells this is seirikenLabels.
SeirikenLabels seirikenLabelsFrom(qint16 nStyle, qint16 nZeroPad, int firstColumn, int cells,
                                  int lastColumn);

// Half-width digits to full-width ones; other characters stay.
QString toFullWidthDigits(const QString &text);
