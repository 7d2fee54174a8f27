#pragma once

#include <algorithm>

// The designed size of the board, in twips: the window at ×1, and what the enlarged and the
// recorded board scale. The unit's board has one row of six fare cells; a wide board adds
// rows of cells (their ticket numbers above them) below, each as tall as the first.
namespace Form1Layout {
constexpr int kWidth = 7980;
constexpr int kHeight = 2835;
constexpr int kRowPitch = 885;
constexpr int CellsPerRow = 6;
constexpr int MaxRows = 3;
constexpr int MaxCells = CellsPerRow * MaxRows;

constexpr int heightForRows(int rows)
{
    return kHeight + (std::clamp(rows, 1, MaxRows) - 1) * kRowPitch;
}
} // namespace Form1Layout
