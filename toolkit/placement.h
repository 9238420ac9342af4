// Where the 80 x 25 screen stands on a terminal of any size: a pure function.
#pragma once

#include "toolkit/ansiwriter.h"
#include "toolkit/backend.h"
#include "toolkit/screen.h"

// The smallest terminal the screens fit: row 0 is never drawn on.
inline constexpr int leastRows = screenRows - 1;

// Centred on a terminal of rows x columns; on 24 rows, rows 1 to 24, unless
// something stands on row 0 that the active window (null: none) or the
// cursor (shown on row 0: cursorOnRowZero) needs.
ScreenPlace placeScreen(int rows, int columns, const CellBuffer& cells, bool cursorOnRowZero,
                        const WindowInside* window);
