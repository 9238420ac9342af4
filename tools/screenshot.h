// Renders the PC screen's cells as an SVG picture, for the README.
#pragma once

#include <string>

#include "toolkit/screen.h"

// The 80 x 25 cells with the PC palette and CP437 glyphs; the cursor, when
// row and column are on the screen, as an underline in its cell's colour.
std::string renderScreenSvg(const CellBuffer& cells, int cursorRow = -1, int cursorColumn = -1);
