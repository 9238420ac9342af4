// Where the screen stands on terminals of every size, and the word wrap of
// the waiting screen and the messages.
#include "toolkit/placement.h"

#include <gtest/gtest.h>

#include "base/wrap.h"

namespace {

// Checks two layout helpers against tables: placeScreen, which works out where the 80 x 25
// screen's corner falls on a terminal, and wrapWords, which splits text into lines of a given
// width. Neither needs the headless screen.
TEST(Placement, CentredAndOn24RowsRowZeroOnlyWhenNeeded) {
    CellBuffer blank{};
    CellBuffer rowZero{};
    rowZero[3] = Cell{'x', 0x07};
    const WindowInside high{1, 2, 5, 10};  // a window whose top border is row 0
    const WindowInside low{5, 2, 5, 10};
    // Spare space is halved: 31 rows give (31 - 25) / 2 = 3. On 24 rows a top of -1 pushes row 0
    // off, unless it has content and the cursor or the active window is up there.
    struct Case {
        const char* what;
        int rows, columns;
        const CellBuffer& cells;
        bool cursorUp;
        const WindowInside* window;
        int top, left;
    } cases[] = {
        {"80 x 25", 25, 80, blank, false, nullptr, 0, 0},
        {"larger: centred", 31, 100, blank, false, nullptr, 3, 10},
        {"24 rows: rows 1 to 24", 24, 80, blank, false, nullptr, -1, 0},
        {"24 rows, row 0 used by nothing that needs it", 24, 80, rowZero, false, &low, -1, 0},
        {"24 rows, the cursor on row 0", 24, 80, rowZero, true, nullptr, 0, 0},
        {"24 rows, the active window up there", 24, 80, rowZero, false, &high, 0, 0},
        {"24 rows, a cursor up with row 0 blank", 24, 80, blank, true, &high, -1, 0},
    };
    for (const Case& c : cases) {
        const ScreenPlace where = placeScreen(c.rows, c.columns, c.cells, c.cursorUp, c.window);
        EXPECT_EQ(where.top, c.top) << c.what;
        EXPECT_EQ(where.left, c.left) << c.what;
        EXPECT_EQ(where.rows, c.rows) << c.what;
    }
}

TEST(WrapWords, BreaksBetweenWords) {
    // A word longer than the width is cut, and its rest shares a line with the next word: "rd b".
    // Empty text gives no lines.
    struct Case {
        const char* text;
        std::size_t width;
        std::vector<std::string> lines;
    } cases[] = {
        {"needs 80 x 24, this terminal is 40 x 10; enlarge it",
         20,
         {"needs 80 x 24, this", "terminal is 40 x 10;", "enlarge it"}},
        {"one\ntwo three", 20, {"one", "two three"}},
        {"exactly ten", 11, {"exactly ten"}},
        {"a verylongword b", 5, {"a", "veryl", "ongwo", "rd b"}},
        {"", 10, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(wrapWords(c.text, c.width), c.lines) << c.text;
}

}  // namespace
