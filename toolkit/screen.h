// The PC screen: 80 x 25 cells of one CP437 character and one attribute byte.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

inline constexpr int screenRows = 25;
inline constexpr int screenColumns = 80;

struct Cell {
    std::uint8_t ch = ' ';
    std::uint8_t attr = 0x07;
    bool operator==(const Cell&) const = default;
};

using CellBuffer = std::array<Cell, screenRows * screenColumns>;

// A run of cells on one screen row.
struct ScreenSpan {
    int row = 0;
    int column = 0;
    int count = 0;
    bool operator==(const ScreenSpan&) const = default;
};

// What a screen reader that speaks what it sees written is to hear of the
// next frame, in the screen-reader mode: the focus (a field's label, then
// the field; a pick-list's bar) goes out last, whole when it moved, and the
// cells closed windows uncovered go out in whole words.
struct ReaderHints {
    std::vector<ScreenSpan> focus;
    std::vector<ScreenSpan> uncovered;
};

// Reads and writes the "video memory". Writes outside the screen are dropped.
// With useBiosOutput a write goes through to the backend at once. In the
// screen-reader mode line drawing and blocks are stored as blanks.
Cell screenCell(int row, int column);
void screenPut(int row, int column, std::uint8_t ch, std::uint8_t attr);
void screenPutAttr(int row, int column, std::uint8_t attr);
const CellBuffer& screenCells();

// Shows what changed since the last call, in one batch (direct output).
void screenFlush();
