// Menus on the headless screen: drawing, the keys of each type, failures, nesting.
#include "toolkit/menu.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "toolkit/error.h"
#include "toolkit/headless.h"
#include "toolkit/helpcategory.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"
#include "toolkit/window.h"

namespace {

// Runs menus on the headless screen: a test defines one with menuBegin or menuBeginInWindow, a
// menuItem call per entry and menuEnd, scripts keys mixed with checks, then calls menuGet. That
// call draws the menu, reads the keys and returns the tag of the chosen item, or -1 with the
// reason in toolkitError. A check runs when the menu waits for its next key, so it sees the bar as
// the keys before it left it. What remains afterwards, such as cells, windows and unread keys, is
// compared once menuGet has returned.
constexpr std::array<const char*, 6> rates = {"300  ", "1200 ", "2400 ", "4800 ", "9600 ", "19200"};
constexpr std::array<const char*, 4> rings = {"Regular", "Long Ring", "Ring Back",
                                              "Triggered Callback"};
constexpr std::array<const char*, 2> dials = {"Tone", "Pulse"};

// Has run by the time the menu first waits: the drawing test finds its shadow, and the cursor
// still on row 6, just above the top border.
void rateHook() {
    windowShadow(0x07);
    gotoScreen(6, 53);
}

// Item i sits on row i of the window, with its first character as selection letter, i as tag and
// 10 + i as help category. A failed ASSERT here leaves only this helper, so the calling test still
// goes on.
template <std::size_t N>
void defineList(int top, int left, int bottom, int right, const std::array<const char*, N>& texts,
                HookFunction hook = nullptr) {
    ASSERT_EQ(menuBegin(top, left, bottom, right, BorderType::Single, 0x57, 0x57, hook), 0);
    for (std::size_t i = 0; i < N; ++i) {
        ASSERT_EQ(menuItem(static_cast<int>(i), 0, texts[i], texts[i][0], static_cast<int>(i), 0,
                           nullptr, key::None, static_cast<std::int16_t>(10 + i)),
                  0);
    }
}

// The rate pick-list: screen rows 7 to 14, columns 51 to 59, bar width 7.
void defineRates(int initial, int type) {
    defineList(7, 51, 14, 59, rates, rateHook);
    ASSERT_EQ(menuEnd(initial, type, 7, 1, 0x57, 0x57, 0x50, 0x71), 0);
}

// The letter shifts by one per column and by seven per row, so cells put back in the wrong place
// would differ: row 0 starts with 'a', row 1 with 'h'. Attribute 0x17 marks cells that neither a
// window nor a shadow has touched.
void paintBackground() {
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            screenPut(row, column, static_cast<std::uint8_t>('a' + (row * 7 + column) % 26), 0x17);
        }
    }
}

std::string keysText(const std::vector<KeyCode>& keys) {
    std::string text;
    for (KeyCode code : keys) text += keyName(code) + " ";
    return text;
}

class MenuTest : public ::testing::Test {
  protected:
    void SetUp() override { headlessStart(); }
};

TEST_F(MenuTest, PickListDrawsItemsBarShadowAndRestoresTheScreen) {
    paintBackground();
    const CellBuffer before = screenCells();
    defineRates(3, menuVerticalMoveOnLetter);
    headlessCheck([] {
        EXPECT_EQ(screenText(7, 51, 9), "┌───────┐");
        EXPECT_EQ(screenText(8, 51, 9), "│ 300   │");
        EXPECT_EQ(screenText(11, 51, 9), "│ 4800  │");
        EXPECT_EQ(screenText(13, 51, 9), "│ 19200 │");
        EXPECT_EQ(cellAttr(8, 52), 0x57);
        // Tag 3 is on row 8 + 3 = 11. The bar's 7 columns fill the inside, 52 to 58, and leave the
        // border at 59 in its own attribute.
        for (int column = 52; column < 59; ++column) EXPECT_EQ(cellAttr(11, column), 0x71);
        EXPECT_EQ(cellAttr(11, 59), 0x57);
        // Shadow: two columns right from the second row, and the row below.
        EXPECT_EQ(cellAttr(7, 60), 0x17);
        EXPECT_EQ(cellAttr(8, 60), 0x07);
        EXPECT_EQ(cellAttr(14, 61), 0x07);
        EXPECT_EQ(cellAttr(15, 52), 0x17);
        // The bottom shadow starts two columns right of the left border at 51, so column 52 keeps
        // the background and 53 is the first one changed.
        EXPECT_EQ(cellAttr(15, 53), 0x07);
        EXPECT_EQ(cellAttr(15, 61), 0x07);
        EXPECT_EQ(headlessCursor().row, 6);
        EXPECT_EQ(headlessCursor().column, 53);
        EXPECT_EQ(currentHelpCategory, 13);
    });
    headlessKeys({key::Enter});
    EXPECT_EQ(menuGet(), 3);
    EXPECT_EQ(toolkitError, errOk);
    EXPECT_EQ(windowCount(), 0);
    // The snapshot was taken before the menu was defined, so this covers the cells under the
    // shadow as well as those under the window.
    EXPECT_EQ(screenCells(), before);
}

TEST_F(MenuTest, VerticalMenuKeys) {
    struct Case {
        int type;
        int initial;
        std::vector<KeyCode> keys;
        int result;
    };
    const KeyCode one = keyForChar('1');
    // Tags run from 0 to 5, and '1' belongs to both 1 ("1200 ") and 5 ("19200"). From 0, pressing
    // it once gives 1, twice 5, and a third time wraps to 1. Up and Down wrap at the ends too, and
    // keys such as Left or PgUp change nothing.
    const Case cases[] = {
        {menuVerticalMoveOnLetter, 0, {key::Up, key::Enter}, 5},
        {menuVerticalMoveOnLetter, 5, {key::Down, key::Enter}, 0},
        {menuVerticalMoveOnLetter, 2, {key::Down, key::Down, key::Up, key::Enter}, 3},
        {menuVerticalMoveOnLetter, 2, {key::Home, key::Enter}, 0},
        {menuVerticalMoveOnLetter, 2, {key::End, key::Enter}, 5},
        {menuVerticalMoveOnLetter,
         2,
         {key::Left, key::Right, key::PgUp, key::PgDn, key::F3, key::Ins, key::Enter},
         2},
        {menuVerticalMoveOnLetter, 0, {one, key::Enter}, 1},
        {menuVerticalMoveOnLetter, 0, {one, one, key::Enter}, 5},
        {menuVerticalMoveOnLetter, 0, {one, one, one, key::Enter}, 1},
        {menuVerticalMoveOnLetter, 0, {keyForChar('4'), key::Enter}, 3},
        {menuVerticalMoveOnLetter, 0, {keyForChar('7'), key::Enter}, 0},  // no item has it
        {menuVerticalMoveOnLetter, 1, {one, key::Enter}, 5},  // the search starts after the bar
        {menuVerticalMoveOnLetter, 3, {key::Esc}, -1},
        {menuVertical, 0, {keyForChar('9')}, 4},  // a letter chooses at once
        {menuVertical, 0, {key::Down, key::Enter}, 1},
        {menuVertical, 5, {one}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << c.type << " from " << c.initial << ": " << keysText(c.keys));
        headlessStart();
        defineRates(c.initial, c.type);
        headlessKeys(c.keys);
        EXPECT_EQ(menuGet(), c.result);
        EXPECT_EQ(toolkitError, c.result < 0 ? errEscape : errOk);
        // Catches a menu that returns too early: a key it should have used would still be in the
        // script.
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
}

TEST_F(MenuTest, RepeatedLettersMoveInTurnWithCaseIgnored) {
    // Ring methods from "Long Ring": R goes to "Ring Back", then "Regular", then back.
    defineList(12, 34, 17, 55, rings);
    ASSERT_EQ(menuEnd(1, menuVerticalMoveOnLetter, 20, 1, 0x57, 0x57, 0x50, 0x71), 0);
    const KeyCode r = keyForChar('r');
    // The items are on rows 13 to 16. From "Long Ring" on row 14 the search finds "Ring Back" on
    // row 15, then passes "Triggered Callback" and wraps to "Regular" on row 13.
    headlessKeys({r});
    headlessCheck([] { EXPECT_EQ(cellAttr(15, 36), 0x71); });
    headlessKeys({keyForChar('R')});
    headlessCheck([] {
        EXPECT_EQ(cellAttr(13, 36), 0x71);
        EXPECT_EQ(cellAttr(15, 36), 0x57);
    });
    headlessKeys({r, key::Enter});
    EXPECT_EQ(menuGet(), 2);
}

TEST_F(MenuTest, BarLeavesTheUncoveredColumnAndOnlyTheBarIsRedrawn) {
    // Dial pop-up: inside 8 columns, bar 7.
    defineList(16, 40, 19, 49, dials);
    // The window's inside is columns 41 to 48 and the bar covers 41 to 47. Text starts one column
    // in, at 42, so that cell shows the letter attribute 0x5E when the bar is elsewhere and 0x71
    // when the bar is on it.
    ASSERT_EQ(menuEnd(0, menuVertical, 7, 1, 0x57, 0x5E, 0x50, 0x71), 0);
    headlessCheck([] {
        EXPECT_EQ(screenText(17, 40, 10), "│ Tone   │");
        EXPECT_EQ(cellAttr(17, 47), 0x71);
        EXPECT_EQ(cellAttr(17, 48), 0x57);
        EXPECT_EQ(cellAttr(18, 42), 0x5E);  // the selection letter of the item
        EXPECT_EQ(cellAttr(18, 43), 0x57);
        screenPut(18, 48, '*', 0x1F);  // would vanish if the whole menu were redrawn
    });
    headlessKeys({key::Down});
    headlessCheck([] {
        EXPECT_EQ(cellAttr(17, 42), 0x5E);
        EXPECT_EQ(cellAttr(18, 42), 0x71);
        EXPECT_EQ(screenText(18, 48, 1), "*");
    });
    headlessKeys({key::Enter});
    EXPECT_EQ(menuGet(), 1);
}

// The category is 10 plus the tag of the item under the bar: Up wraps from 0 to 5 and gives 15,
// and '2' moves to "2400 " and gives 12.
TEST_F(MenuTest, HelpCategoryFollowsTheBar) {
    defineRates(0, menuVerticalMoveOnLetter);
    headlessCheck([] { EXPECT_EQ(currentHelpCategory, 10); });
    headlessKeys({key::Up});
    headlessCheck([] { EXPECT_EQ(currentHelpCategory, 15); });
    headlessKeys({keyForChar('2')});
    headlessCheck([] { EXPECT_EQ(currentHelpCategory, 12); });
    headlessKeys({key::Esc});
    EXPECT_EQ(menuGet(), -1);
}

TEST_F(MenuTest, IncompleteDefinitionFailsAndIsReleased) {
    paintBackground();
    const CellBuffer before = screenCells();
    defineList(7, 51, 14, 59, rates);
    // The tags are 0 to 5, so an initial item of 6 is refused. The menu then counts as incomplete,
    // and menuGet fails without drawing or waiting for a key.
    EXPECT_EQ(menuEnd(6, menuVerticalMoveOnLetter, 7, 1, 0x57, 0x57, 0x50, 0x71), errNoInitialItem);
    EXPECT_EQ(toolkitError, errNoInitialItem);
    EXPECT_EQ(menuGet(), -1);
    EXPECT_EQ(toolkitError, errMenuIncomplete);
    EXPECT_EQ(menuGet(), -1);  // nothing left to run
    EXPECT_EQ(toolkitError, errMenuIncomplete);
    EXPECT_EQ(screenCells(), before);
    EXPECT_EQ(windowCount(), 0);
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

TEST_F(MenuTest, WindowThatCannotOpenFailsWithTwo) {
    // Row 26 is below the 25-row screen, yet all three definition calls succeed. The failure
    // appears only when menuGet tries to open the window.
    ASSERT_EQ(menuBegin(20, 70, 26, 79, BorderType::Single, 0x57, 0x57, nullptr), 0);
    ASSERT_EQ(menuItem(0, 0, "x", 'x', 1, 0, nullptr, key::None, 0), 0);
    ASSERT_EQ(menuEnd(1, menuVertical, 1, 0, 0x57, 0x57, 0x57, 0x71), 0);
    EXPECT_EQ(menuGet(), -1);
    EXPECT_EQ(toolkitError, errNoMemory);
    EXPECT_EQ(windowCount(), 0);
}

TEST_F(MenuTest, EscIgnoredWhenNotAllowed) {
    // Has to come after headlessStart, which sets the flag back to true. The Esc is then read and
    // ignored, and Down moves to tag 1.
    escapeAllowed = false;
    defineRates(0, menuVerticalMoveOnLetter);
    headlessKeys({key::Esc, key::Down, key::Enter});
    EXPECT_EQ(menuGet(), 1);
}

// Cross-references of a help page, defined out of reading order on purpose.
struct Reference {
    // Counted from the inside corner of the window: with its border at row 3, column 8, position
    // 0, 0 is screen row 4, column 9.
    int row, column;
    const char* text;
    int tag;
};
// The tags rise in reading order while "epsilon" is defined first, so a menu that walked its items
// in order of definition would fail the Left, Right, Home and End cases.
constexpr Reference references[] = {
    {2, 30, "epsilon", 204}, {0, 0, "alpha", 200}, {0, 20, "beta", 201}, {0, 40, "gamma", 202},
    {2, 5, "delta", 203},    {5, 10, "echo", 205}, {5, 50, "zeta", 206},
};

// The menu is laid over a window that is already open and holds the printed texts. The bar width
// of 0 makes the bar as wide as each item's text.
void defineReferences(int initial) {
    ASSERT_NE(windowOpen(3, 8, 21, 71, BorderType::Single, 0x0F, 0x0F), 0);
    ASSERT_EQ(menuBeginInWindow(), 0);
    for (const Reference& r : references) {
        windowPrint(r.row, r.column, 0x03, r.text);
        ASSERT_EQ(menuItem(r.row, r.column, r.text, r.text[0], r.tag, 0, nullptr, key::None, 0), 0);
    }
    ASSERT_EQ(menuEnd(initial, menuFree, 0, 0, 0x0F, 0x0F, 0, 0x70), 0);
}

TEST_F(MenuTest, FreeMenuKeysFollowReadingOrderAndNearestMiddle) {
    struct Case {
        int initial;
        std::vector<KeyCode> keys;
        int result;
    };
    const KeyCode e = keyForChar('e');
    // An item's middle is its column plus half its length, rounded down: "epsilon" is 30 + 3 = 33.
    // Up and Down go to the nearest row that has items, skipping empty ones, and take the closest
    // middle. Up from "zeta" at 52 picks "epsilon", 19 away, over "delta" at 7, 45 away.
    const Case cases[] = {
        {200, {key::Right, key::Enter}, 201},
        {202, {key::Right, key::Enter}, 203},  // end of a row: the next row's first
        {206, {key::Right, key::Enter}, 200},  // wraps to the first
        {200, {key::Left, key::Enter}, 206},
        {200, {key::Down, key::Enter}, 203},  // middle 2: delta (7) before epsilon (33)
        {202, {key::Down, key::Enter}, 204},  // middle 42: epsilon
        {204, {key::Down, key::Enter}, 206},  // middle 33: echo (12) is 21 away, zeta (52) 19
        {206, {key::Down, key::Enter}, 202},  // wraps to the top row, gamma nearest
        {200, {key::Up, key::Enter}, 205},    // wraps to the bottom row, echo nearest
        {206, {key::Up, key::Enter}, 204},
        {201, {key::End, key::Enter}, 206},
        {204, {key::Home, key::Enter}, 200},
        {200, {e, key::Enter}, 204},  // a letter moves without choosing
        {200, {e, e, key::Enter}, 205},
        {200, {e, e, e, key::Enter}, 204},
        {200, {key::PgUp, key::PgDn, key::Tab, key::F1, keyForChar('q'), key::Enter}, 200},
        {203, {key::Esc}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.initial << ": " << keysText(c.keys));
        headlessStart();
        defineReferences(c.initial);
        headlessKeys(c.keys);
        EXPECT_EQ(menuGet(), c.result);
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
}

TEST_F(MenuTest, FreeMenuBarIsTheTextWidthAndTheWindowComesBack) {
    // The lambda returns a value, so it uses EXPECT_NE: the ASSERT macros work only in functions
    // that return void.
    const CellBuffer withText = [] {
        // What the page looked like before the menu drew its items.
        headlessStart();
        EXPECT_NE(windowOpen(3, 8, 21, 71, BorderType::Single, 0x0F, 0x0F), 0);
        for (const Reference& r : references) windowPrint(r.row, r.column, 0x03, r.text);
        return screenCells();
    }();
    // Drops the window opened for the snapshot. Without this restart defineReferences would open a
    // second one, and the window count at the end would not be 1.
    headlessStart();
    defineReferences(200);
    headlessCheck([] {
        EXPECT_EQ(screenText(4, 9, 6), "alpha ");
        for (int column = 9; column < 14; ++column) EXPECT_EQ(cellAttr(4, column), 0x70);
        EXPECT_EQ(cellAttr(4, 14), 0x0F);  // window attribute beyond the text
        EXPECT_EQ(cellAttr(4, 29), 0x0F);
    });
    headlessKeys({key::Right});
    headlessCheck([] {
        // An item without the bar shows the menu's 0x0F, not the 0x03 it was printed with. The
        // printed colour returns when menuGet ends, as the last comparison checks.
        EXPECT_EQ(cellAttr(4, 9), 0x0F);
        EXPECT_EQ(cellAttr(4, 29), 0x70);
    });
    headlessKeys({key::Esc});
    EXPECT_EQ(menuGet(), -1);
    EXPECT_EQ(toolkitError, errEscape);
    EXPECT_EQ(windowCount(), 1);
    EXPECT_EQ(screenCells(), withText);
}

// A binding that runs a whole menu of its own while the outer one reads keys.
bool setAside = true;
// Runs inside the outer menuGet and reads from the same script. The 'p' chooses "Pulse", tag 1, at
// once because the type is menuVertical.
void innerMenu() {
    MenuStateSaved saved;
    if (setAside) saved = menuSetAside();
    defineList(2, 2, 5, 12, dials);
    menuEnd(0, menuVertical, 7, 1, 0x57, 0x57, 0x50, 0x71);
    EXPECT_EQ(menuGet(), 1);
    if (setAside) menuReinstate(std::move(saved));
}

TEST_F(MenuTest, NestedMenuFromABindingLeavesTheOuterOneIntact) {
    for (bool aside : {true, false}) {
        SCOPED_TRACE(aside ? "set aside" : "caller forgot to set aside");
        setAside = aside;
        headlessStart();
        paintBackground();
        const CellBuffer before = screenCells();
        // Bound after headlessStart, which clears the bindings, so each pass has to bind it again.
        setKeyHook(key::F1, innerMenu, key::None);
        defineRates(0, menuVerticalMoveOnLetter);
        headlessKeys({key::Down, key::Down});
        CellBuffer outer{};
        // Taken with the outer bar on tag 2, before F1. The cells must match it once the inner
        // menu has closed, and the next Down must still lead to 3.
        headlessCheck([&] { outer = screenCells(); });
        headlessKeys({key::F1, keyForChar('p')});
        headlessCheck([&] {
            EXPECT_EQ(screenCells(), outer);
            EXPECT_EQ(currentHelpCategory, 11);  // the inner menu's item left it so
        });
        headlessKeys({key::Down, key::Enter});
        EXPECT_EQ(menuGet(), 3);
        EXPECT_EQ(screenCells(), before);
    }
}

// The first menu is set aside with its items defined but menuEnd not yet called. After it is
// reinstated, menuEnd completes it as if no other menu had run, and Up from 4 gives 3.
TEST_F(MenuTest, DefinitionSetAsideSurvivesAnotherMenu) {
    defineList(7, 51, 14, 59, rates);
    MenuStateSaved saved = menuSetAside();
    defineList(2, 2, 5, 12, dials);
    menuEnd(0, menuVertical, 7, 1, 0x57, 0x57, 0x50, 0x71);
    headlessKeys({key::Enter});
    EXPECT_EQ(menuGet(), 0);
    menuReinstate(std::move(saved));
    ASSERT_EQ(menuEnd(4, menuVerticalMoveOnLetter, 7, 1, 0x57, 0x57, 0x50, 0x71), 0);
    headlessKeys({key::Up, key::Enter});
    EXPECT_EQ(menuGet(), 3);
}

TEST_F(MenuTest, MonochromeBarIsReverse) {
    // Starts again in monochrome, replacing the start made by SetUp. The colours passed to the
    // menu are unchanged, but the bar's 0x71 appears as 0x70 and the items' 0x57 as 0x0F.
    headlessStart(true);
    defineRates(0, menuVerticalMoveOnLetter);
    headlessCheck([] {
        EXPECT_EQ(cellAttr(8, 52), 0x70);
        EXPECT_EQ(cellAttr(9, 52), 0x0F);
    });
    headlessKeys({key::Enter});
    EXPECT_EQ(menuGet(), 0);
}

}  // namespace
