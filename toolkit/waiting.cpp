/*
 * Builds one string that blanks the terminal and centres a message about the needed size in it,
 * wrapped to the terminal's real width. The blank frame comes from the writer, but the text is
 * appended with moveTo, without the writer's knowledge. That is why the writer is invalidated
 * again at the end: its next frame must not count on what it last drew.
 */
#include "toolkit/waiting.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/wrap.h"
#include "toolkit/backend.h"
#include "toolkit/placement.h"

std::string waitingScreen(AnsiWriter& writer, int rows, int columns, bool atStart, bool showCursor,
                          const std::function<std::string(int row, int column)>& moveTo) {
    char text[160];
    std::snprintf(text, sizeof text, "needs %d x %d, this terminal is %d x %d; enlarge it%s",
                  screenColumns, leastRows, columns, rows, atStart ? "\nEsc quits" : "");
    const std::vector<std::string> lines =
        wrapWords(text, static_cast<std::size_t>(std::max(columns, 1)));
    // Three lines on 10 rows start at row 3; text taller than the terminal starts at row 0 and the
    // loop below cuts it off at the bottom.
    const int first = std::max(0, (rows - static_cast<int>(lines.size())) / 2);
    const auto columnOf = [&](std::size_t i) {
        return std::max(0, (columns - static_cast<int>(lines[i].size())) / 2);
    };
    writer.place(ScreenPlace{rows, columns, 0, 0});
    writer.invalidate();
    const CellBuffer blank{};
    std::string out = showCursor ? writer.frame(blank, first, lines.empty() ? 0 : columnOf(0),
                                                CursorShape::Normal)
                                 : writer.frame(blank, -1, -1, CursorShape::Hidden);
    for (std::size_t i = 0; i < lines.size() && first + static_cast<int>(i) < rows; ++i)
        out += moveTo(first + static_cast<int>(i), columnOf(i)) + lines[i];
    // The cursor back on the first character: where a screen reader reads
    // from, and where a cursor that cannot be hidden is looked for.
    if (!lines.empty()) out += moveTo(first, columnOf(0));
    out = writer.synchronized(std::move(out));
    writer.invalidate();
    return out;
}
