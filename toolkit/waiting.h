// The waiting screen: what a terminal smaller than the screens shows, in its
// own size, until it is large enough.
#pragma once

#include <functional>
#include <string>

#include "toolkit/ansiwriter.h"

// The bytes that clear the terminal and show, word-wrapped and centred,
// what size is needed and what it has (with "Esc quits" at start), through
// the writer and moveTo (cup), the cursor on the text's first character and
// shown when showCursor says so; the writer draws all at its next frame.
std::string waitingScreen(AnsiWriter& writer, int rows, int columns, bool atStart, bool showCursor,
                          const std::function<std::string(int row, int column)>& moveTo);
