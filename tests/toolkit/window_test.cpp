// Windows on the headless screen: borders, save and restore, text, cursor, shadows.
#include "toolkit/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/error.h"
#include "toolkit/headless.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"

namespace {

// Drives the window functions on the headless screen and checks characters, attributes, cursor and
// error codes against values worked out by hand. Window calls take positions inside the top
// window, counted from 0 just within its border, while the screen helpers take absolute screen
// positions, so expected columns are usually left + 1 + inside column. Open windows, the cursor
// and toolkitError are shared state behind free functions. That is why the fixture, the looping
// tests and the tests outside the fixture begin with headlessStart before opening a window.
std::vector<std::string> wholeScreen() {
    std::vector<std::string> rows;
    for (int row = 0; row < screenRows; ++row) rows.push_back(screenRow(row));
    return rows;
}

// A screen that is not uniform, so that a wrong restore shows.
void paintBackground() {
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            // Letters change along both rows and columns, and attributes run from 0x10 to 0x16.
            // The window attributes checked against this background, such as 0x1F, 0x17 and 0x07,
            // do not occur in it, so an attribute check cannot pass on a cell that was left
            // untouched.
            screenPut(row, column, static_cast<std::uint8_t>('a' + (row + column) % 26),
                      static_cast<std::uint8_t>(0x10 + column % 7));
        }
    }
}

class WindowTest : public ::testing::Test {
  protected:
    void SetUp() override { headlessStart(); }
};

TEST_F(WindowTest, BorderGlyphsOfEveryType) {
    struct Case {
        BorderType border;
        std::string top, side, bottom;
    };
    const Case cases[] = {
        {BorderType::Single, "┌───┐", "│   │", "└───┘"},
        {BorderType::Double, "╔═══╗", "║   ║", "╚═══╝"},
        {BorderType::DoubleTop, "╒═══╕", "│   │", "╘═══╛"},
        {BorderType::DoubleSide, "╓───╖", "║   ║", "╙───╜"},
        {BorderType::HalfBlock, "▀▀▀▀▀", "█   █", "▄▄▄▄▄"},
        {BorderType::Blank, "     ", "     ", "     "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.border));
        // The loop leaves its window open, so each case needs a fresh start and a freshly painted
        // background.
        headlessStart();
        paintBackground();
        ASSERT_NE(windowOpen(2, 10, 4, 14, c.border, 0x1F, 0x17), 0);
        EXPECT_EQ(screenText(2, 10, 5), c.top);
        EXPECT_EQ(screenText(3, 10, 5), c.side);
        EXPECT_EQ(screenText(4, 10, 5), c.bottom);
        EXPECT_EQ(cellAttr(2, 10), 0x1F);
        EXPECT_EQ(cellAttr(3, 11), 0x17);
        // Column 15 is the first one right of the window, whose right edge is 14. It must still
        // hold the background letter, (3 + 15) % 26 = 18, an 's'.
        EXPECT_EQ(cellChar(3, 15), static_cast<std::uint8_t>('a' + (3 + 15) % 26));
    }
}

// In the screen-reader mode every border type, and line drawing written as
// text, is blanks in the border's colour; a shadow changes nothing.
TEST_F(WindowTest, ScreenReaderModeDrawsNoLinesAndNoShadow) {
    for (BorderType border : {BorderType::Single, BorderType::Double, BorderType::DoubleTop,
                              BorderType::DoubleSide, BorderType::HalfBlock}) {
        SCOPED_TRACE(static_cast<int>(border));
        headlessStart();
        ASSERT_EQ(videoInit({.screenReader = true}), 0);
        paintBackground();
        ASSERT_NE(windowOpen(2, 10, 4, 14, border, 0x1F, 0x17), 0);
        windowTitle("T", TitlePosition::Left, 0x1E);
        // The two high bytes land on columns 11 and 12 and turn into blanks, while the x keeps its
        // place at column 13. Replacing a line character therefore must not shift the text after
        // it.
        windowPrint(0, 0, 0x17, "\xC4\xB1x");
        EXPECT_EQ(screenText(2, 10, 5), "  T  ");
        EXPECT_EQ(screenText(3, 10, 5), "   x ");
        EXPECT_EQ(screenText(4, 10, 5), "     ");
        EXPECT_EQ(cellAttr(2, 10), 0x1F);
        // Row 3, column 15 is where a shadow would fall: right of the edge at 14 and one row below
        // the top. Its attribute is read first, to compare after windowShadow, which still returns
        // 0.
        const std::uint8_t beneath = cellAttr(3, 15);
        EXPECT_EQ(windowShadow(0x07), 0);
        EXPECT_EQ(cellAttr(3, 15), beneath);
        EXPECT_EQ(windowClose(), 0);
    }
}

// The focus moves a hidden cursor, or any in the screen-reader mode; a
// cursor shown elsewhere stays where the program put it.
TEST_F(WindowTest, FocusMovesTheCursorOnlyWhereNoneIsSeen) {
    // The expected position 6, 13 is the start of the text: the inside begins at row 6, column 11,
    // and "text" is printed at inside column 2. Position 1, 1 means that the cursor was not moved.
    struct Case {
        const char* what;
        bool mode;
        void (*shape)();
        int row, column;
    } cases[] = {
        {"hidden", false, hideCursor, 6, 13},
        {"shown", false, showNormalCursor, 1, 1},
        {"shown, in the mode", true, showNormalCursor, 6, 13},
        {"hidden, in the mode: shown", true, hideCursor, 6, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        headlessStart();
        ASSERT_EQ(videoInit({.screenReader = c.mode}), 0);
        ASSERT_NE(windowOpen(5, 10, 9, 30, BorderType::Single, 0x07, 0x07), 0);
        windowPrint(0, 2, 0x07, "text");
        // The cursor is parked away from the row that gets the focus, so that a move can be told
        // from no move.
        gotoScreen(1, 1);
        c.shape();
        EXPECT_EQ(windowFocusRow(0), 0);
        EXPECT_EQ(headlessCursor().row, c.row);
        EXPECT_EQ(headlessCursor().column, c.column);
        // Outside the screen-reader mode a hidden cursor is moved but stays hidden. In the mode
        // the focus also makes it visible.
        EXPECT_EQ(headlessCursor().shape == CursorShape::Hidden, !c.mode && c.shape == hideCursor);
    }
    // Rows 6 to 8 are inside the last case's window, so inside rows are 0 to 2 and row 3 is the
    // first one refused.
    EXPECT_EQ(windowFocusAt(3, 0), errOutside);
}

TEST_F(WindowTest, NestedWindowsWithShadowsRestoreEveryCell) {
    paintBackground();
    const auto before = wholeScreen();
    const CellBuffer cellsBefore = screenCells();

    const int outer = windowOpen(3, 10, 12, 40, BorderType::Double, 0x1F, 0x17);
    ASSERT_NE(outer, 0);
    windowShadow(0x07);
    windowPrint(0, 0, 0x1E, "outer text");
    const CellBuffer withOuter = screenCells();

    // The inner window overlaps both the outer window and its shadow, so closing it has to bring
    // back shaded cells as well as text and border.
    const int inner = windowOpen(8, 30, 14, 60, BorderType::Single, 0x57, 0x57);
    ASSERT_NE(inner, 0);
    EXPECT_NE(inner, outer);
    windowShadow(0x07);
    windowShadow(0x70);  // a second shadow recolours, the first one's save stands
    EXPECT_EQ(windowCount(), 2);

    EXPECT_EQ(windowClose(), 0);
    // Had the second windowShadow saved the cells again, it would have kept the first shadow's
    // 0x07, and this close would leave that behind.
    EXPECT_EQ(screenCells(), withOuter);
    EXPECT_EQ(windowClose(), 0);
    EXPECT_EQ(screenCells(), cellsBefore);
    EXPECT_EQ(wholeScreen(), before);
    // With no window left, a further close fails through its return value and through
    // toolkitError.
    EXPECT_EQ(windowClose(), errNoWindow);
    EXPECT_EQ(toolkitError, errNoWindow);
}

TEST_F(WindowTest, ShadowCoversTheTwoColumnsRightAndTheRowBelow) {
    paintBackground();
    const CellBuffer cellsBefore = screenCells();
    ASSERT_NE(windowOpen(3, 45, 5, 78, BorderType::Single, 0x3F, 0x3F), 0);
    // A shadow changes the attribute and keeps the character, so the letter beneath is noted
    // before shading.
    const std::uint8_t charBelow = cellChar(6, 47);
    windowShadow(0x07);
    // Right of it: screen columns 79 and 80; 80 is off the screen.
    EXPECT_NE(cellAttr(3, 79), 0x07);
    // The shadow is shifted one row down and two columns right. For a window at 3, 45 to 5, 78 its
    // right part starts at row 4, not 3, and its lower part on row 6 starts at column 47, not 46.
    EXPECT_EQ(cellAttr(4, 79), 0x07);
    EXPECT_EQ(cellAttr(5, 79), 0x07);
    EXPECT_NE(cellAttr(6, 46), 0x07);
    EXPECT_EQ(cellAttr(6, 47), 0x07);
    EXPECT_EQ(cellAttr(6, 79), 0x07);
    EXPECT_EQ(cellChar(6, 47), charBelow);
    // A shadow beyond the bottom row and the right edge as well: the parts on
    // the screen come back, the rest is never written.
    ASSERT_NE(windowOpen(20, 60, 24, 78, BorderType::Single, 0x3F, 0x3F), 0);
    // The bottom edge is the last screen row, 24, so the lower part would be row 25. Just column
    // 79 of rows 21 to 24 is left to shade.
    windowShadow(0x07);
    EXPECT_EQ(cellAttr(22, 79), 0x07);
    EXPECT_EQ(windowClose(), 0);
    EXPECT_EQ(windowClose(), 0);
    EXPECT_EQ(screenCells(), cellsBefore);
}

TEST_F(WindowTest, OpenFailuresLeaveScreenAndStackAsTheyWere) {
    struct Case {
        int top, left, bottom, right, border;
        int code;
    };
    const Case cases[] = {
        {2, 2, 10, 20, 6, errBadBorder}, {2, 2, 3, 20, 0, errOutside},  // no inside row
        {2, 2, 10, 3, 0, errOutside},                                   // no inside column
        {20, 2, 25, 20, 0, errOutside},                                 // below the screen
        {2, 70, 10, 80, 0, errOutside},                                 // right of the screen
        {-1, 2, 10, 20, 0, errOutside},
    };
    paintBackground();
    // A window over the whole screen is open first, so a failed open that drew something, or added
    // to or removed from the stack, would show in the cells or in the count of 1.
    ASSERT_NE(windowOpen(0, 0, 24, 79, BorderType::Single, 0x07, 0x07), 0);
    const CellBuffer before = screenCells();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.top << "," << c.left << "," << c.bottom << ","
                                        << c.right << " border " << c.border);
        // The table holds the border as an int so that it can carry 6, a value that is refused as
        // a border type.
        EXPECT_EQ(windowOpen(c.top, c.left, c.bottom, c.right, static_cast<BorderType>(c.border),
                             0x1F, 0x17),
                  0);
        EXPECT_EQ(toolkitError, c.code);
        EXPECT_EQ(windowCount(), 1);
        EXPECT_EQ(screenCells(), before);
    }
    // The smallest window with an inside, on the screen's corner.
    EXPECT_NE(windowOpen(22, 77, 24, 79, BorderType::Single, 0x07, 0x07), 0);
}

TEST_F(WindowTest, TitlesAndBorderMessagesLandWhereTheyShould) {
    ASSERT_NE(windowOpen(3, 8, 21, 71, BorderType::Single, 0x0F, 0x0F), 0);
    windowTitle("[ Help ]", TitlePosition::Centre, 0x0F);
    // The title is centred over the full width: 64 columns less 8 characters leaves 28 on each
    // side, so it starts at column 8 + 28 = 36, one after the line character read first here.
    EXPECT_EQ(screenText(3, 35, 10), "─[ Help ]─");
    windowBorderMessage("PgUp/PgDn", true, 52, 0x0F);
    // The offset of a border message counts from the left corner: 8 + 52 = 60. Passing true picks
    // the bottom border, false the top one.
    EXPECT_EQ(screenText(21, 59, 11), "─PgUp/PgDn─");
    windowClose();

    ASSERT_NE(windowOpen(4, 34, 6, 73, BorderType::Double, 0x57, 0x57), 0);
    windowTitle("[ Extended Comm Port Specification ]", TitlePosition::Centre, 0x5F);
    EXPECT_EQ(screenText(4, 35, 38), "═[ Extended Comm Port Specification ]═");
    EXPECT_EQ(cellAttr(4, 36), 0x5F);
    windowClose();

    ASSERT_NE(windowOpen(1, 3, 22, 75, BorderType::Double, 0x1F, 0x17), 0);
    windowTitle("[ left ]", TitlePosition::Left, 0x1E);
    windowTitle("[ right ]", TitlePosition::Right, 0x1E);
    windowBorderMessage("[ keys ]", true, 7, 0x1E);
    EXPECT_EQ(screenText(1, 3, 11), "╔═[ left ]═");
    // A left title starts two columns after the left corner, at 5. A right title ends two columns
    // before the right corner, at 73, so one line character stays between each title and its
    // corner.
    EXPECT_EQ(screenText(1, 64, 12), "═[ right ]═╗");
    EXPECT_EQ(screenText(22, 9, 10), "═[ keys ]═");
    EXPECT_EQ(cellAttr(1, 5), 0x1E);

    // Cut to the border: the corners stay.
    windowBorderMessage(std::string(100, 'x'), false, 0, 0x1E);
    EXPECT_EQ(screenText(1, 3, 1), "╔");
    EXPECT_EQ(screenText(1, 75, 1), "╗");
    // Columns 4 to 74 lie between the corners, so 71 of the 100 characters fit. Offset 0 is the
    // corner's own column, yet the corner is kept.
    EXPECT_EQ(screenText(1, 4, 71), std::string(71, 'x'));
}

TEST_F(WindowTest, PrintAndCenterCutAtTheInsideEdge) {
    ASSERT_NE(windowOpen(7, 15, 15, 65, BorderType::Double, 0x4F, 0x47), 0);
    windowCenter(1, 0x4F, "Cannot find the file QLCONFIG.");
    // The inside is 49 wide and the text 30 long. The odd blank goes to the right: 19 / 2 gives 9
    // before the text and 10 after it, so the first letter is at column 16 + 9 = 25.
    EXPECT_EQ(screenText(9, 16, 49), "         Cannot find the file QLCONFIG.          ");
    EXPECT_EQ(cellAttr(9, 25), 0x4F);
    // Cutting is no error. From inside column 45 just four cells remain, up to 48, so "abcd" is
    // written, the border at screen column 65 stays and the result is 0.
    EXPECT_EQ(windowPrint(2, 45, 0x47, "abcdefgh"), 0);
    EXPECT_EQ(screenText(10, 60, 6), " abcd║");
    // The inside has 7 rows and 49 columns. A start at row 7 or column 49 is refused, while row 6,
    // column 48 is the last cell.
    EXPECT_EQ(windowPrint(7, 0, 0x47, "x"), errOutside);
    EXPECT_EQ(windowPrint(0, 49, 0x47, "x"), errOutside);
    EXPECT_EQ(windowPrintChar(6, 48, 0x47, 'z'), 0);
    EXPECT_EQ(screenText(14, 64, 1), "z");
    EXPECT_EQ(windowPrintChar(-1, 0, 0x47, 'z'), errOutside);
}

TEST_F(WindowTest, PutsWrapsScrollsAndActsOnControls) {
    ASSERT_NE(windowOpen(0, 0, 4, 11, BorderType::Single, 0x07, 0x17), 0);  // 3 x 10 inside
    windowPuts("0123456789ab");
    EXPECT_EQ(screenText(1, 1, 10), "0123456789");
    EXPECT_EQ(screenText(2, 1, 10), "ab        ");
    // Traced: the return goes to column 0 and X replaces a; the tab moves from 1 to 8 without
    // erasing b; Y goes to 8, the backspace returns there and Z replaces Y. The bell leaves no
    // character.
    windowPuts("\rX\tY\bZ\a");
    EXPECT_EQ(screenText(2, 1, 10), "Xb      Z ");
    // ESC, 'A' and one byte set the writing attribute, here 0x4F. The literal is split because A
    // is a hex digit and would otherwise become part of the \x1B escape.
    windowPuts(
        "\n\x1B"
        "A\x4Fhi\n");  // third row, then a scroll
    EXPECT_EQ(screenText(1, 1, 10), "Xb      Z ");
    EXPECT_EQ(screenText(2, 1, 10), "hi        ");
    EXPECT_EQ(screenText(3, 1, 10), "          ");
    EXPECT_EQ(cellAttr(2, 1), 0x4F);
    EXPECT_EQ(cellAttr(3, 1), 0x4F);  // the new row takes the writing attribute
    // Scrolling moves the inside rows and leaves the border where it is.
    EXPECT_EQ(screenText(4, 0, 12), "└──────────┘");
    // Other control bytes, and an ESC without 'A', are cell characters.
    windowPuts(
        "\x01\x1B"
        "B");
    EXPECT_EQ(cellChar(3, 1), 0x01);
    EXPECT_EQ(cellChar(3, 2), 0x1B);
    EXPECT_EQ(cellChar(3, 3), 'B');
    // Three characters were written from inside column 0, so the cursor stands at inside column 3,
    // screen column 4.
    const CursorState cursor = headlessCursor();
    EXPECT_EQ(cursor.row, 3);
    EXPECT_EQ(cursor.column, 4);
}

TEST_F(WindowTest, FullLinePushesItsLineEndToAnExtraRow) {
    ASSERT_NE(windowOpen(0, 0, 5, 5, BorderType::Single, 0x07, 0x07), 0);  // 4 x 4
    // The cursor wraps as soon as the fourth character fills the row. The line end then moves on
    // from the second row, which stays empty, and "ef" lands on the third.
    windowPuts("abcd\nef\n");
    EXPECT_EQ(screenText(1, 1, 4), "abcd");
    EXPECT_EQ(screenText(2, 1, 4), "    ");
    EXPECT_EQ(screenText(3, 1, 4), "ef  ");
}

TEST_F(WindowTest, BackspaceStopsAtColumnZero) {
    ASSERT_NE(windowOpen(0, 0, 4, 11, BorderType::Single, 0x07, 0x07), 0);
    // The first backspace reaches column 0 and the other two do nothing, so b replaces a instead
    // of moving onto the border.
    windowPuts("a\b\b\bb");
    EXPECT_EQ(screenText(1, 1, 2), "b ");
}

TEST_F(WindowTest, CursorPerWindowAndClear) {
    ASSERT_NE(windowOpen(2, 2, 10, 20, BorderType::Single, 0x07, 0x17), 0);
    EXPECT_EQ(windowSetCursor(3, 4), 0);
    EXPECT_EQ(headlessCursor().row, 6);
    EXPECT_EQ(headlessCursor().column, 7);
    // Inside rows are 0 to 6. The refused call leaves the cursor at 3, 4, which is why "ab" shows
    // up at screen row 6, column 7.
    EXPECT_EQ(windowSetCursor(7, 0), errOutside);
    windowPuts("ab");
    ASSERT_NE(windowOpen(12, 30, 16, 50, BorderType::Single, 0x07, 0x17), 0);
    windowPuts("cd");
    EXPECT_EQ(screenText(13, 31, 2), "cd");
    windowClose();
    windowPuts("ef");  // goes on after "ab" in the first window
    EXPECT_EQ(screenText(6, 7, 4), "abef");
    windowClear(0x70);
    EXPECT_EQ(screenText(6, 7, 4), "    ");
    EXPECT_EQ(cellAttr(9, 19), 0x70);
    // Clearing also puts the cursor back to the first inside cell, screen row 3, column 3.
    windowPuts("g");
    EXPECT_EQ(screenText(3, 3, 1), "g");
}

TEST_F(WindowTest, GetChoiceEchoesTheUpperCaseLetter) {
    struct Case {
        std::vector<KeyCode> keys;
        char result;
        int code;
        std::string echo;
    };
    // A key outside the accepted letters is skipped, Enter takes the default, and Esc returns 0
    // with errEscape and echoes nothing, so the prompt's "?" stays.
    const Case cases[] = {
        {{keyForChar('y')}, 'Y', errOk, "Y"},
        {{keyForChar('x'), key::F1, keyForChar('n')}, 'N', errOk, "N"},
        {{key::Enter}, 'Y', errOk, "Y"},
        {{key::Esc}, 0, errEscape, "?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(keyName(c.keys.front()));
        headlessStart();
        ASSERT_NE(windowOpen(3, 45, 5, 78, BorderType::Single, 0x3F, 0x3F), 0);
        // The prompt fills columns 46 to 49 and the "?" column 50. The backspace returns to the
        // "?", so the echoed letter replaces it in the attribute 0x3E set just before.
        windowPuts(
            "Ok? \x1B"
            "A\x3E?\b");
        headlessKeys(c.keys);
        EXPECT_EQ(windowGetChoice("YyNn", 'Y'), c.result);
        EXPECT_EQ(toolkitError, c.code);
        EXPECT_EQ(screenText(4, 50, 1), c.echo);
        EXPECT_EQ(cellAttr(4, 50), 0x3E);
        // An empty queue shows that skipped keys were consumed too.
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
}

TEST_F(WindowTest, GetChoiceIgnoresEscWhenNotAllowed) {
    ASSERT_NE(windowOpen(3, 45, 5, 78, BorderType::Single, 0x3F, 0x3F), 0);
    // With Esc not allowed it is skipped like an unaccepted letter, and the wait goes on to the n.
    escapeAllowed = false;
    headlessKeys({key::Esc, keyForChar('n')});
    EXPECT_EQ(windowGetChoice("YyNn", 'Y'), 'N');
}

TEST_F(WindowTest, MonochromeMapsEveryAttribute) {
    headlessStart(true);
    EXPECT_EQ(videoMode(), 7);
    ASSERT_NE(windowOpen(2, 2, 6, 20, BorderType::Single, 0x1F, 0x71), 0);
    EXPECT_EQ(cellAttr(2, 2), 0x0F);
    EXPECT_EQ(cellAttr(3, 3), 0x70);
    windowPrint(0, 0, 0x1E, "a");
    EXPECT_EQ(cellAttr(3, 3), 0x0F);
    windowShadow(0x07);
    // Column 21 is the first one right of the window, in its shadow. Attribute 0x07 maps to
    // itself.
    EXPECT_EQ(cellAttr(4, 21), 0x07);
    headlessStart(false);
    EXPECT_EQ(videoMode(), 3);
    // In colour mode attributes pass through unchanged.
    EXPECT_EQ(mapAttribute(0x71), 0x71);
}

TEST(MapAttribute, MonochromeRule) {
    headlessStart(true);
    struct Case {
        std::uint8_t in, out;
    };
    // The top bit passes through in every case. Background 7 gives reverse, backgrounds 1 to 6
    // give 0x0F. On black, foreground 0 stays 0, the intensity bit gives 0x0F, and other
    // foregrounds give 0x07. So 0x9F, background 1 with the top bit, becomes 0x8F.
    const Case cases[] = {
        {0x71, 0x70}, {0x70, 0x70}, {0xF1, 0xF0},  // light grey background: reverse
        {0x17, 0x0F}, {0x4F, 0x0F}, {0x57, 0x0F}, {0x3E, 0x0F}, {0x9F, 0x8F},  // colour: bold
        {0x07, 0x07}, {0x03, 0x07}, {0x0F, 0x0F}, {0x08, 0x0F}, {0x81, 0x87},  // black: normal
        {0x00, 0x00}, {0x80, 0x80},
    };
    for (const Case& c : cases) {
        // The cast to int makes the failure message print a number; a std::uint8_t would be
        // printed as a character.
        EXPECT_EQ(mapAttribute(c.in), c.out) << std::hex << int{c.in};
    }
}

TEST(ScreenOutput, BiosOutputWritesThroughDirectOutputBatches) {
    headlessStart();
    ASSERT_NE(windowOpen(2, 2, 6, 20, BorderType::Single, 0x1F, 0x17), 0);
    // Direct output changes the buffer without cell writes. The screen is shown once when readKey
    // is called.
    EXPECT_EQ(headlessCellWrites(), 0);
    const int showsBefore = headlessShows();
    headlessKeys({key::Enter});
    readKey();
    EXPECT_EQ(headlessShows(), showsBefore + 1);
    const CellBuffer direct = screenCells();

    headlessStart();
    useBiosOutput = true;
    const int showsAtStart = headlessShows();
    ASSERT_NE(windowOpen(2, 2, 6, 20, BorderType::Single, 0x1F, 0x17), 0);
    // The window covers rows 2 to 6 and columns 2 to 20, and each of its 95 cells is written once.
    EXPECT_EQ(headlessCellWrites(), 5 * 19);
    headlessKeys({key::Enter});
    readKey();
    EXPECT_EQ(screenCells(), direct);
    EXPECT_EQ(headlessShows(), showsAtStart + 1);  // the start-up screen, once
    headlessKeys({key::Enter});
    readKey();
    // Cell writes have already put the window out, so a further readKey has nothing more to show.
    EXPECT_EQ(headlessShows(), showsAtStart + 1);
}

TEST(ScreenOutput, ExitEndsVideoAndCallsTheHandler) {
    headlessStart();
    try {
        // On the headless screen toolkitExit throws ProgramExit with the code instead of ending
        // the process, so the test can catch it. Reaching the next line means that it returned.
        toolkitExit(3);
        FAIL() << "toolkitExit returned";
    } catch (const ProgramExit& exit) {
        EXPECT_EQ(exit.code, 3);
    }
}

}  // namespace
