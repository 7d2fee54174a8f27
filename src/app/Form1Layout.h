#pragma once

// The designed size of the board, in twips: the window at ×1, and what the enlarged and the
// recorded board scale.
namespace Form1Layout {
constexpr int kWidth = 7980;
constexpr int kHeight = 2835;
} // namespace Form1Layout
