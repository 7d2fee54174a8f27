#pragma once

#include "settings/BoardSettings.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegion>
#include <QSize>

// The board enlarged by whole numbers: every dot of the ×1 picture becomes a square of
// factor × factor pixels of the same colour, so segments and strip dots stay sharp.
namespace BoardScale {

constexpr int MinZoom = BoardSettings::MinZoom;
constexpr int MaxZoom = BoardSettings::MaxZoom;

// The picture enlarged by factor (≥ 1), nearest neighbour, as a 32-bit RGB image.
QImage scaleNearest(const QImage &source, int factor);
// Writes the part area of source enlarged by factor (area in the enlarged picture's
// coordinates) into target with its top-left at to, each target pixel written once; what
// falls outside either picture is left out. source and target are 32-bit (RGB32, or
// ARGB32_Premultiplied for target).
void scaleNearestTo(const QImage &source, int factor, const QRect &area, QImage &target,
                    const QPoint &to);

// The largest whole factor at which board fits in area; 1 when not even ×1 fits.
int fitFactor(const QSize &board, const QSize &area);
// Where the board at factor sits centred in area (may lie partly outside a small area).
QRect centred(const QSize &board, int factor, const QRect &area);

// The window outline at factor: the ×1 outline (a rounded rectangle whose 3 × 3 corner
// ellipse takes off each corner pixel) with each of its pixels grown to a square.
QRegion roundedOutline(const QSize &board, int factor);

// The bounding rectangle of the pixels in which two pictures of one size differ; empty
// when they are the same, the whole picture when the sizes differ.
QRect changedRect(const QImage &before, const QImage &after);

} // namespace BoardScale
