// Typing and the editing keys, through the real key reader.
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "toolkit/keys.h"

namespace {

// Feeds scripted keys to formRead and checks the cursor, the drawing and the text handed back.
// Everything is queued before formRead is called: keys, then a headlessCheck that runs once those
// keys are used up, then the key that completes the form. A check therefore sees the field in the
// middle of editing, while the destination is compared after formRead returns. Single-field cases
// go through the table runner runEditCases; tests of moving between fields define their own, and
// the hook test reads the shared events log.
class EditingTest : public FormTest {};

// One field at window (1, 10), alone in its form.
struct EditCase {
    const char* picture;
    char conversion;
    int mode;
    const char* dest;
    Keys keys;
    // Counted in the window, with the field starting at 10, so 12 is the third position of a
    // picture without literals.
    int column;          // of the cursor after the keys
    const char* result;  // the destination once the form has completed
    const char* screen;  // the field as it shows then
    // Ctrl-Enter completes the form from wherever the cursor is; a case that depends on what Enter
    // does to the field names that key instead.
    KeyCode end = key::CtrlEnter;
    bool masked = false;
};

void runEditCases(const std::vector<EditCase>& cases) {
    for (const EditCase& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " \"" + c.dest + "\" " + keysName(c.keys));
        FormTest::ensureForm();
        // formDefineField pads this string and formRead writes it again, so it must hold one
        // character for each input position and the terminator; the longest picture here needs 21.
        char dest[32];
        std::strcpy(dest, c.dest);
        ASSERT_EQ(formDefineField(1, 10, dest, c.picture, c.conversion, c.mode, nullptr, 0), 0);
        if (c.masked) formSetFieldMasked();
        headlessKeys(c.keys);
        // The lambda may capture by reference because formRead runs it before this turn of the
        // loop ends.
        headlessCheck([&] { EXPECT_EQ(cursorNow(), (WindowCursor{1, c.column})); });
        headlessKeys({c.end});
        EXPECT_EQ(formRead(), 0);
        // A key left over would mean the form completed too early, and the next case would receive
        // it.
        EXPECT_EQ(headlessKeysLeft(), 0u);
        EXPECT_STREQ(dest, c.result);
        EXPECT_EQ(shown(1, 10, static_cast<int>(std::strlen(c.screen))), c.screen);
    }
}

TEST_F(EditingTest, KeysThatChangeText) {
    // The cases keep only the pointers from c_str(), so these strings must live until runEditCases
    // returns.
    const std::string fifteen(15, '*'), twelve(12, '*'), ten(10, '*');
    // Insert mode decides whether deleting leaves a gap. Backspace from the end of "abcde" blanks
    // the d, giving "abc e", but with Ins it closes up. Ctrl-Backspace likewise turns "one two
    // xyz" into "one     xyz" or "onexyz", taking the blank before the word too. Ctrl-T closes up
    // without Ins: from the n of "one" it removes the rest of the word and the blank after it, but
    // from a blank only the gap. A filled last position keeps the cursor, so Y replaces X in
    // "abY". Conversion P and masking both hide the text without changing what is returned.
    runEditCases({
        {"*****", 0, 1, "abcde", Keys{key::Right, key::Ins} + typed("X"), 12, "aXbcd", "aXbcd"},
        {"***", 0, 1, "abc", Keys{key::End} + typed("XY"), 12, "abY", "abY"},
        {"***", 0, 1, "abc", {key::F5, 0x1E00, 0x0080, 0x007F}, 10, "abc", "abc"},
        {"*****", 0, 1, "abcde", {key::End, key::Backspace}, 13, "abc e", "abc e"},
        {"*****",
         0,
         1,
         "abcde",
         {key::Right, key::Right, key::Ins, key::Backspace},
         11,
         "acde ",
         "acde "},
        {"*****", 0, 1, "abcde", {key::Right, key::Del}, 11, "acde ", "acde "},
        {"*****", 0, 1, "abcde", {key::Right, key::Right, key::CtrlU}, 12, "ab   ", "ab   "},
        {"*****", 0, 1, "abcde", typed("XY") + Keys{key::CtrlR}, 12, "abcde", "abcde"},
        {fifteen.c_str(),
         0,
         1,
         "one two three",
         {key::CtrlT},
         10,
         "two three      ",
         "two three      "},
        {fifteen.c_str(),
         0,
         1,
         "one two three",
         {key::Right, key::Right, key::CtrlT},
         12,
         "ontwo three    ",
         "ontwo three    "},
        {fifteen.c_str(), 0, 1, "one two three", times(3, key::Right) + Keys{key::CtrlT}, 13,
         "onetwo three   ", "onetwo three   "},
        {twelve.c_str(),
         0,
         1,
         "one two xyz",
         {key::CtrlRight, key::CtrlRight, key::CtrlBackspace},
         13,
         "one     xyz ",
         "one     xyz "},
        {twelve.c_str(),
         0,
         1,
         "one two xyz",
         {key::CtrlRight, key::CtrlRight, key::Ins, key::CtrlBackspace},
         13,
         "onexyz      ",
         "onexyz      "},
        {ten.c_str(), 0, 1, "ab", {key::End, key::CtrlBackspace}, 10, "          ", "          "},
        {"***", 'P', 1, "xyz", typed("ab"), 12, "abz", "   "},
        {"***", 0, 1, "xyz", typed("ab"), 12, "abz", "   ", key::CtrlEnter, true},
    });
}

// The words of "ab cd ef" start at columns 13 and 16 after the first at 10, and each move lands on
// one of these starts.
TEST_F(EditingTest, WordMoves) {
    const std::string ten(10, '*');
    const char* t = ten.c_str();
    runEditCases({
        {t, 0, 1, "ab cd ef", {key::CtrlRight}, 13, "ab cd ef  ", "ab cd ef  "},
        {t, 0, 1, "ab cd ef", {key::CtrlRight, key::CtrlRight}, 16, "ab cd ef  ", "ab cd ef  "},
        // No word starts before the last position: on into the next field,
        // which here is the same one.
        {t, 0, 1, "ab cd ef", times(3, key::CtrlRight), 10, "ab cd ef  ", "ab cd ef  "},
        {t, 0, 1, "ab cd ef", {key::End, key::CtrlLeft}, 16, "ab cd ef  ", "ab cd ef  "},
        {t,
         0,
         1,
         "ab cd ef",
         {key::End, key::CtrlLeft, key::CtrlLeft},
         13,
         "ab cd ef  ",
         "ab cd ef  "},
        {t,
         0,
         1,
         "ab cd ef",
         {key::End, key::CtrlLeft, key::CtrlLeft, key::CtrlLeft},
         10,
         "ab cd ef  ",
         "ab cd ef  "},
    });
}

// M raises a letter at the start or after a blank, hyphen, period or underscore and lowers the
// others. As the conversion it covers the whole field; the same letters in the picture act
// position by position, so UUU** turns "com3x" into "COM3x" with the x untouched.
TEST_F(EditingTest, CaseConversion) {
    const std::string twenty(20, '*');
    runEditCases({
        {twenty.c_str(), 'M', 0, "", typed("hELLO wORLD-foo.bar"), 29, "Hello World-Foo.Bar ",
         "Hello World-Foo.Bar "},
        {"****", 'M', 0, "", typed("a_bC"), 13, "A_Bc", "A_Bc"},
        {"*****", 'U', 0, "", typed("ab1-c"), 14, "AB1-C", "AB1-C"},
        {"***", 'L', 0, "", typed("ABC"), 12, "abc", "abc"},
        {"UUU**", 0, 0, "", typed("com3x"), 14, "COM3x", "COM3x"},
        {"MMMM", 0, 0, "", typed("aBcD"), 13, "Abcd", "Abcd"},
        {"LL", 0, 0, "", typed("AB"), 11, "ab", "ab"},
    });
}

// The point takes a screen column but no place in the result. For "12.5" the period
// right-justifies the 12 and moves to column 14, the 5 goes there, and Enter fills the fraction: "
// 1250" stored, " 12.50" shown. With "042" the third digit fills the integer part, so the cursor
// skips the point by itself and the leading zero is dropped. Ctrl-R brings the old text back but
// leaves the cursor at 11.
TEST_F(EditingTest, NumericField) {
    runEditCases({
        {"999.99", '9', 0, "", typed("12.5"), 15, " 1250", " 12.50", key::Enter},
        {"999.99", '9', 0, "", typed("12") + Keys{key::KeypadPeriod} + typed("5"), 15, " 1250",
         " 12.50", key::Enter},
        {"*.*", 0, 0, "", typed("."), 12, ". ", ".. "},  // not numeric: the period is typed
        // Typing across the point right-justifies the integer part at once.
        {"999.99", '9', 0, "", typed("042"), 14, " 4200", " 42.00", key::Enter},
        // Enter on the first fraction position clears the fraction.
        {"999.99", '9', 1, "  456", times(3, key::Right), 14, "  400", "  4.00", key::Enter},
        {"999.99", '9', 1, "  456", {}, 10, "  456", "  4.56", key::Enter},
        {"999.99", '9', 0, "", typed(".7"), 15, "  070", "  0.70", key::Enter},
        // The last position of the form sends the cursor back to the start.
        {"999.99", '9', 0, "", typed("12.34"), 10, " 1234", " 12.34"},
        {"999.99", '9', 1, "  456", typed("9") + Keys{key::CtrlR}, 11, "  456", "  4.56"},
    });
}

TEST_F(EditingTest, ModeTwoReplacesOnTheFirstKeyAfterEntry) {
    struct Case {
        Keys keys;
        int column;
        const char* result;
    };
    // Entering by Tab, Enter or typing puts the cursor behind "Regular", at column 17, and a
    // typing key pressed next replaces the whole text. A cursor move in between cancels that:
    // after Tab and Right the L lands at column 18 and leaves the cursor at 19. Entering with
    // Right starts at column 10 instead and overwrites only the R.
    const Case cases[] = {
        {{key::Tab}, 17, "Regular            "},
        {Keys{key::Tab} + typed("L"), 11, "L                  "},
        {Keys{key::Tab, key::Right} + typed("L"), 19, "Regular L          "},
        {Keys{key::Enter} + typed("L"), 11, "L                  "},
        {typed("qL"), 11, "L                  "},  // entered by typing past the end
        {Keys{key::Right} + typed("L"), 11,
         "Legular            "},                           // Right enters without the check
        {{key::Tab, key::F5}, 10, "                   "},  // any typing key blanks it
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(keysName(c.keys));
        ensureForm();
        char lead[4] = "x";
        char method[24] = "Regular";
        // One position wide, so a single Right or typed character is enough to leave it and enter
        // the field under test.
        ASSERT_EQ(formDefineField(0, 10, lead, "*", 0, 1, nullptr, 0), 0);
        ASSERT_EQ(formDefineField(1, 10, method, "*******************", 0, 2, nullptr, 0), 0);
        headlessKeys(c.keys);
        headlessCheck([&] { EXPECT_EQ(cursorNow(), (WindowCursor{1, c.column})); });
        headlessKeys({key::CtrlEnter});
        EXPECT_EQ(formRead(), 0);
        EXPECT_STREQ(method, c.result);
    }
}

TEST_F(EditingTest, ModeTwoFirstFieldReplacesFromTheStart) {
    char method[8] = "Reg";
    ASSERT_EQ(formDefineField(1, 10, method, "*******", 0, 2, nullptr, 0), 0);
    headlessCheck([] { EXPECT_EQ(cursorNow(), (WindowCursor{1, 13})); });
    // Only the first key replaces: L clears "Reg" and R is then added behind it.
    headlessKeys(typed("LR") + Keys{key::CtrlEnter});
    EXPECT_EQ(formRead(), 0);
    EXPECT_STREQ(method, "LR     ");
}

TEST_F(EditingTest, InsertModeEndsWithTheField) {
    char a[8] = "abcde", b[4] = "xyz";
    ASSERT_EQ(formDefineField(1, 10, a, "*****", 0, 1, nullptr, 0), 0);
    ASSERT_EQ(formDefineField(3, 10, b, "***", 0, 1, nullptr, 0), 0);
    // If insert mode lasted beyond the Tab, the Q would push the text along and b would end as
    // "Qxy".
    headlessKeys({key::Right, key::Ins});
    headlessCheck([] { EXPECT_EQ(headlessCursor().shape, CursorShape::Block); });
    headlessKeys(typed("X") + Keys{key::Tab});
    headlessCheck([] { EXPECT_EQ(headlessCursor().shape, CursorShape::Normal); });
    headlessKeys(typed("Q") + Keys{key::CtrlEnter});
    EXPECT_EQ(formRead(), 0);
    EXPECT_STREQ(a, "aXbcd");
    EXPECT_STREQ(b, "Qyz");
}

TEST_F(EditingTest, CtrlYClearsToTheEndOfTheFormWithoutChecksOrHooks) {
    char a[8] = "abcde", b[4] = "xyz", c[4] = "12";
    ASSERT_EQ(formDefineField(1, 10, a, "*****", 0, 1, logCheck, 0), 0);
    // Hooks attach to the field defined last, so this call has to follow each definition.
    formSetFieldHooks(logBefore, logAfter);
    ASSERT_EQ(formDefineField(3, 10, b, "***", 0, 1, logCheck, 0), 0);
    formSetFieldHooks(logBefore, logAfter);
    ASSERT_EQ(formDefineField(5, 10, c, "##", 0, 1, logCheck, 0), 0);
    formSetFieldHooks(logBefore, logAfter);
    headlessKeys({key::Tab, key::Right});
    // The log is cleared from within the queue, after Tab and Right have been handled; a direct
    // call would run before formRead and leave the events of the Tab in the log.
    headlessCheck([] { events.clear(); });
    headlessKeys({key::CtrlY});
    // Clearing starts at the cursor, so the x before it stays. The field above is untouched and
    // the one below is blanked whole, though still drawn in 0x1B because the cursor never enters
    // it; 0x71 marks the field being edited.
    headlessCheck([] {
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(cursorNow(), (WindowCursor{3, 11}));
        EXPECT_EQ(shown(1, 10, 5), "abcde");
        EXPECT_EQ(shown(3, 10, 3), "x  ");
        EXPECT_EQ(attrAt(3, 10), 0x71);
        EXPECT_EQ(shown(5, 10, 2), "  ");
        EXPECT_EQ(attrAt(5, 10), 0x1B);
    });
    headlessKeys({key::CtrlEnter});
    EXPECT_EQ(formRead(), 0);
    EXPECT_STREQ(a, "abcde");
    EXPECT_STREQ(b, "x  ");
    EXPECT_STREQ(c, "  ");
}

}  // namespace
