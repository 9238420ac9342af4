/*
 * Centres the screen on the terminal by halving the spare rows and columns, and on 24 rows chooses
 * whether the screen's top or bottom row is left out.
 */
#include "toolkit/placement.h"

ScreenPlace placeScreen(int rows, int columns, const CellBuffer& cells, bool cursorOnRowZero,
                        const WindowInside* window) {
    ScreenPlace where{rows, columns, (rows - screenRows) / 2, (columns - screenColumns) / 2};
    if (rows != leastRows) return where;
    where.top = -1;
    bool rowZeroUsed = false;
    for (int c = 0; c < screenColumns && !rowZeroUsed; ++c) {
        const Cell cell = cells[static_cast<std::size_t>(c)];
        rowZeroUsed =
            !(cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF) || (cell.attr & 0x70) != 0;
    }
    if (!rowZeroUsed) return where;
    // A frame that also reaches row 24 does not count: moving it down would only trade its top
    // border for its bottom one.
    const bool windowUp =
        window != nullptr && window->top - 1 <= 0 && window->top + window->rows < leastRows;
    if (cursorOnRowZero || windowUp) where.top = 0;
    return where;
}
