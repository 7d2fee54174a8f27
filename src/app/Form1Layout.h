#pragma once

#include "settings/BoardSettings.h"

#include <algorithm>

// The designed size of the board, in twips: the window at ×1, and what the enlarged and the
// recorded board scale. The unit's board has one row of six fare cells; a wide board adds
// rows of cells (their ticket numbers above them) below, each as tall as the first, and a
// wide board of four-digit cells has ten cells a row, the board growing by four whole cells
// to the right. The stop-name strip keeps its size and stands at the middle of the top.
namespace Form1Layout {
constexpr int kWidth = 7980;
constexpr int kHeight = 2835;
constexpr int kRowPitch = 885;
// From one cell to the next in a row, past the unit's six.
constexpr int kCellPitch = 945;
constexpr int CellsPerRow = BoardSettings::CellsPerRow;
constexpr int MaxCellsPerRow = BoardSettings::WideCellsPerRow;
constexpr int MaxRows = BoardSettings::MaxRows;
constexpr int MaxCells = BoardSettings::MaxCells;

constexpr int heightForRows(int rows)
{
    return kHeight + (std::clamp(rows, 1, MaxRows) - 1) * kRowPitch;
}

constexpr int widthForCells(int cellsPerRow)
{
    return kWidth +
           (std::clamp(cellsPerRow, CellsPerRow, MaxCellsPerRow) - CellsPerRow) * kCellPitch;
}

// How far right of the unit's place the top of the board (arrow and strip) stands.
constexpr int topShift(int cellsPerRow)
{
    return (widthForCells(cellsPerRow) - kWidth) / 2;
}
} // namespace Form1Layout
