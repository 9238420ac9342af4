// formRead through the real key reader: moves, checks, hooks, completion and
// abandonment.
#include <cstring>
#include <string>
#include <vector>

#include "fixture.h"
#include "toolkit/keys.h"

namespace {

// Runs formRead on scripted input and compares the cursor, the screen, the logged events and the
// destination strings. A test defines its fields, queues keys, clicks, pastes and checks, and then
// calls formRead, which takes them in the order queued; a check thus sees the form as the input
// ahead of it left it. The script must end by completing the form, result 0, or abandoning it,
// result 1. Hooks and field checks are plain functions, so they report to the tests through
// globals such as events.
class ReaderTest : public FormTest {};

// ---- Pick-list key sequences -------------------------------------------

void stuffLockPort() {
    events.push_back("before:method");
    // Home makes the typing start at the first position. The nine characters of "Lock Port" leave
    // the tenth position free, so Ctrl-U blanks what may be left there and Enter moves on; neither
    // would happen by itself.
    keyQueuePut(key::Home);
    keyQueuePutString("Lock Port");
    keyQueuePut(key::CtrlU);
    keyQueuePut(key::Enter);
}
void logNextBefore() {
    events.push_back("before:next");
}

TEST_F(ReaderTest, PickListTextReplacesTheFieldAndMovesOn) {
    char first[4] = "x";
    char method[12] = "Autobaud ";
    char next[4] = "abc";
    ASSERT_EQ(formDefineField(0, 10, first, "*", 0, 1, nullptr, 0), 0);
    ASSERT_EQ(formDefineField(1, 10, method, "**********", 0, 1, nullptr, 2), 0);
    // Hooks go to the field defined last, so this call has to stand between the definitions of
    // method and next.
    formSetFieldHooks(stuffLockPort, nullptr);
    ASSERT_EQ(formDefineField(2, 10, next, "***", 0, 1, nullptr, 0), 0);
    formSetFieldHooks(logNextBefore, nullptr);
    // Insert mode on in the field before: entering the next one turns it off.
    headlessKeys({key::Ins, key::Enter});
    headlessCheck([] {
        EXPECT_EQ(events, (std::vector<std::string>{"before:method", "before:next"}));
        EXPECT_EQ(cursorNow(), (WindowCursor{2, 10}));
        EXPECT_EQ(shown(1, 10, 10), "Lock Port ");
        EXPECT_EQ(windowFormSlot()->insertMode, 0);
    });
    headlessKeys({key::CtrlEnter});
    EXPECT_EQ(formRead(), 0);
    EXPECT_STREQ(method, "Lock Port ");
}

void stuffCom3() {
    events.push_back("before:port");
    // The five characters fill the five positions of "UUU**", and filling the last one leaves the
    // field, so neither Ctrl-U nor Enter is queued here.
    keyQueuePut(key::Home);
    keyQueuePutString("COM3:");
}
std::int16_t logPortCheck(char* buffer) {
    events.push_back(std::string("check:") + buffer);
    return 0;
}
void logPortAfter() {
    events.push_back("after:port");
}
void logRateBefore() {
    events.push_back("before:rate");
}

TEST_F(ReaderTest, FillingTheLastPositionRunsTheCheckAndEntersTheNextField) {
    char port[8] = "COM1:";
    char rate[8] = "1200 ";
    ASSERT_EQ(formDefineField(3, 25, port, "UUU**", 'U', 1, logPortCheck, 4), 0);
    formSetFieldHooks(stuffCom3, logPortAfter);
    ASSERT_EQ(formDefineField(4, 25, rate, "******", 0, 1, nullptr, 5), 0);
    formSetFieldHooks(logRateBefore, nullptr);
    headlessCheck([] {
        EXPECT_EQ(events, (std::vector<std::string>{"before:port", "check:COM3:", "after:port",
                                                    "before:rate"}));
        EXPECT_EQ(cursorNow(), (WindowCursor{4, 25}));
        // The last argument of formDefineField is the help category, made current when the field
        // is entered: 4 for port, 5 for rate.
        EXPECT_EQ(currentHelpCategory, 5);
    });
    headlessKeys({key::Enter});
    EXPECT_EQ(formRead(), 0);
    EXPECT_STREQ(port, "COM3:");
    EXPECT_STREQ(rate, "1200  ");
}

// ---- Moves between and within fields ------------------------------------

struct MoveCase {
    Keys keys;
    WindowCursor cursor;
    const char* a;  // the destinations once the form has completed
    const char* b;
};

TEST_F(ReaderTest, MovesAndWrapAround) {
    // Field a covers columns 10 to 12 of row 1, and b the same columns of row 3. Left from a's
    // first position wraps to b's last, (3, 12), while Backspace there stays put. Filling b, the
    // form's last field, does not leave it: Q, R and S fill it and T overwrites the S, giving
    // "QRT".
    const MoveCase cases[] = {
        {{key::Enter}, {3, 10}, "abc", "xyz"},
        {{key::Home, key::Enter}, {3, 10}, "abc", "xyz"},
        {{key::Tab, key::Tab}, {1, 10}, "abc", "xyz"},
        {{key::Tab, key::Right, key::Right, key::Right}, {1, 10}, "abc", "xyz"},
        {{key::Right, key::Right, key::Right}, {3, 10}, "abc", "xyz"},
        {{key::ShiftTab}, {3, 10}, "abc", "xyz"},
        {{key::Left}, {3, 12}, "abc", "xyz"},
        {{key::CtrlEnd}, {3, 12}, "abc", "xyz"},
        {{key::Tab, key::Right, key::CtrlHome}, {1, 10}, "abc", "xyz"},
        {{key::Backspace}, {1, 10}, "abc", "xyz"},
        {{key::CtrlBackspace}, {3, 12}, "abc", "xy "},
        {{key::Tab, key::Backspace}, {1, 12}, "ab ", "xyz"},
        {Keys{key::Tab, key::Right, key::Right} + typed("Q"), {3, 12}, "abc", "xyQ"},
        {Keys{key::Tab} + typed("QRST"), {3, 12}, "abc", "QRT"},
    };
    for (const MoveCase& c : cases) {
        SCOPED_TRACE(keysName(c.keys));
        ensureForm();
        char a[4] = "abc", b[4] = "xyz";
        ASSERT_EQ(formDefineField(1, 10, a, "***", 0, 1, nullptr, 0), 0);
        ASSERT_EQ(formDefineField(3, 10, b, "***", 0, 1, nullptr, 0), 0);
        headlessKeys(c.keys);
        headlessCheck([&] { EXPECT_EQ(cursorNow(), c.cursor); });
        headlessKeys({key::CtrlEnter});
        EXPECT_EQ(formRead(), 0);
        EXPECT_EQ(headlessKeysLeft(), 0u);
        EXPECT_STREQ(a, c.a);
        EXPECT_STREQ(b, c.b);
    }
}

TEST_F(ReaderTest, EnterOnTheLastFieldCompletes) {
    char a[4] = "abc", b[4] = "xyz";
    ASSERT_EQ(formDefineField(1, 10, a, "***", 0, 1, nullptr, 0), 0);
    ASSERT_EQ(formDefineField(3, 10, b, "***", 0, 1, nullptr, 0), 0);
    headlessKeys(Keys{key::Tab} + typed("Q") + Keys{key::Enter});
    EXPECT_EQ(formRead(), 0);
    EXPECT_EQ(toolkitError, 0);
    EXPECT_STREQ(b, "Qyz");
    EXPECT_EQ(windowFormSlot(), nullptr);
    EXPECT_EQ(attrAt(3, 10), 0x1B);  // left, so no longer in the edit attribute
}

struct CursorCase {
    const char* picture;
    const char* dest;
    Keys keys;
    int column;  // window column of the cursor; the field starts at 10
};

TEST_F(ReaderTest, CursorPositionsWithinAField) {
    const char* phone = "'('###')'###'-'####";
    // End goes to the position after the text, or to the last position if the cursor is already
    // there or the field is empty or full: "Tone" gives 14, then 15. The phone picture has '(' at
    // 10, digits at 11 to 13, ')' at 14 and digits again from 15, so three Rights from 11 skip the
    // ')' and reach 15.
    const CursorCase cases[] = {
        {"******", "Tone", {key::End}, 14},
        {"******", "Tone", {key::End, key::End}, 15},
        {"******", "Tone", {key::Right, key::Right, key::Right, key::Right, key::End}, 15},
        {"******", "Pulse!", {key::End}, 15},
        {"******", "", {key::End}, 15},
        {phone, "", {}, 11},
        {phone, "", {key::Right, key::Right, key::Right}, 15},
        {phone, "", {key::Right, key::Right, key::Right, key::Left}, 13},
        {phone, "", {key::Right, key::Right, key::Right, key::Right, key::Right, key::Right}, 19},
        {phone, "", {key::End}, 22},
        {phone, "555", {key::End}, 15},
        {"##.##", "1234", {key::Right, key::Right}, 13},
        {"##.##", "1234", {key::End, key::Left, key::Left}, 11},
        {"# # #", "123", {key::Right, key::Right}, 12},  // blanks take no column
    };
    for (const CursorCase& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " \"" + c.dest + "\" " + keysName(c.keys));
        ensureForm();
        // The destination is padded to the field's length even when the form is abandoned, so it
        // must be writable and have room for that and the null: the phone picture takes ten
        // digits, eleven bytes.
        char dest[20];
        std::strcpy(dest, c.dest);
        ASSERT_EQ(formDefineField(1, 10, dest, c.picture, 0, 1, nullptr, 0), 0);
        headlessKeys(c.keys);
        headlessCheck([&] { EXPECT_EQ(cursorNow(), (WindowCursor{1, c.column})); });
        headlessKeys({key::Esc});
        EXPECT_EQ(formRead(), 1);
    }
}

// Fields: F1 (1, 10) five wide; F2 (3, 5) and F3 (3, 13), three wide; F4
// (5, 0) ten wide.
class UpDownTest : public ReaderTest {
  protected:
    // The form keeps pointers to these until it is read, so they are members and not locals of
    // define().
    char f1[8] = "", f2[4] = "", f3[4] = "", f4[12] = "";
    void define() {
        ensureForm();
        ASSERT_EQ(formDefineField(1, 10, f1, "*****", 0, 0, nullptr, 0), 0);
        ASSERT_EQ(formDefineField(3, 5, f2, "***", 0, 0, nullptr, 0), 0);
        ASSERT_EQ(formDefineField(3, 13, f3, "***", 0, 0, nullptr, 0), 0);
        ASSERT_EQ(formDefineField(5, 0, f4, "**********", 0, 0, nullptr, 0), 0);
    }
};

TEST_F(UpDownTest, GoesToTheNearestFieldOnTheNearestRow) {
    struct Case {
        Keys keys;
        WindowCursor cursor;
    };
    // The cursor goes to the nearest column within the target field. From column 10, F2 (5 to 7)
    // and F3 (13 to 15) are both 3 away. From 13, F4 (0 to 9) is entered at 9, and F1 (10 to 14)
    // at 13 itself. With no row further on, the cursor keeps its place.
    const Case cases[] = {
        // F2 and F3 are equally near column 10: the one defined later wins.
        {{key::Down}, {3, 13}},
        {{key::Down, key::Up}, {1, 13}},
        {{key::Right, key::Right, key::Right, key::Right, key::Down}, {3, 14}},
        {{key::Down, key::Down}, {5, 9}},
        {{key::Down, key::Down, key::Down}, {5, 9}},
        {{key::Up}, {1, 10}},
        {{key::Right, key::Up}, {1, 11}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(keysName(c.keys));
        define();
        headlessKeys(c.keys);
        headlessCheck([&] { EXPECT_EQ(cursorNow(), c.cursor); });
        headlessKeys({key::Esc});
        EXPECT_EQ(formRead(), 1);
    }
}

TEST_F(ReaderTest, UpFromTheTopLeavesAndEntersTheSameFieldAgain) {
    char a[4] = "abc", b[4] = "xyz";
    ASSERT_EQ(formDefineField(1, 10, a, "***", 0, 1, logCheck, 0), 0);
    formSetFieldHooks(logBefore, logAfter);
    ASSERT_EQ(formDefineField(3, 10, b, "***", 0, 1, nullptr, 0), 0);
    headlessKeys({key::Right, key::Up});
    headlessCheck([] {
        EXPECT_EQ(events, (std::vector<std::string>{"before", "check", "after", "before"}));
        EXPECT_EQ(cursorNow(), (WindowCursor{1, 11}));
        EXPECT_EQ(attrAt(1, 10), 0x71);
    });
    headlessKeys({key::Esc});
    EXPECT_EQ(formRead(), 1);
    // Abandonment runs the after hook but no check.
    EXPECT_EQ(events.back(), "after");
    EXPECT_EQ(events.size(), 5u);
}

// ---- Completion and abandonment ------------------------------------------

void requestSave() {
    // F10 runs this and then counts as Esc, and a requested save turns that Esc into completion.
    saveRequested = 1;
}

TEST_F(ReaderTest, EscAbandonsOrCompletes) {
    struct Case {
        const char* name;
        bool save;
        bool escAllowed;
        Keys keys;
        int result;
        const char* a;
        const char* b;
    };
    freeForm();  // each case starts afresh
    const Keys edits = typed("Z") + Keys{key::Tab} + typed("Q");
    // Z and Q each replace one character, and the results are padded to 5 and 3. Ctrl-Y blanks
    // from the cursor to the form's end: with the cursor on the second position, "a" stays and b
    // is emptied. An Esc that is not allowed is passed over, and the Enter after it completes from
    // the last field.
    const Case cases[] = {
        {"abandon", false, true, edits + Keys{key::Esc}, 1, "abc  ", "xy "},
        {"save set", true, true, edits + Keys{key::Esc}, 0, "Zbc  ", "Qy "},
        {"F10", false, true, edits + Keys{key::F10}, 0, "Zbc  ", "Qy "},
        {"save at once", true, true, {key::Esc}, 0, "abc  ", "xy "},
        {"save after Home", true, true, {key::Home, key::Esc}, 0, "abc  ", "xy "},
        // Fields never visited are committed too.
        {"save after Ctrl-Y", true, true, {key::Right, key::CtrlY, key::Esc}, 0, "a    ", "   "},
        {"Esc not allowed", false, false, edits + Keys{key::Esc, key::Enter}, 0, "Zbc  ", "Qy "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        headlessStart();
        ASSERT_NE(windowOpen(2, 5, 20, 74, BorderType::Single, 0x17, 0x17), 0);
        ASSERT_EQ(setKeyHook(key::F10, requestSave, key::Esc), 0);
        ASSERT_EQ(formBegin(0x1B, 0x71), 0);
        saveRequested = c.save ? 1 : 0;
        // TearDown sets this back to true; the last case would otherwise leave Esc switched off
        // for the tests that follow.
        escapeAllowed = c.escAllowed;
        char a[8] = "abc", b[4] = "xy";
        ASSERT_EQ(formDefineField(1, 10, a, "*****", 0, 1, nullptr, 0), 0);
        ASSERT_EQ(formDefineField(3, 10, b, "***", 0, 1, nullptr, 0), 0);
        headlessKeys(c.keys);
        EXPECT_EQ(formRead(), c.result);
        EXPECT_EQ(toolkitError, c.result);
        EXPECT_STREQ(a, c.a);
        EXPECT_STREQ(b, c.b);
        // The screen shows what the destinations hold, none as being edited.
        EXPECT_EQ(shown(1, 10, 5), c.a);
        EXPECT_EQ(shown(3, 10, 3), c.b);
        EXPECT_EQ(attrAt(1, 10), 0x1B);
        EXPECT_EQ(attrAt(3, 10), 0x1B);
        EXPECT_EQ(windowFormSlot(), nullptr);
    }
}

TEST_F(ReaderTest, AbandonShowsNumericDestinationsFormatted) {
    char n[8] = "42";
    ASSERT_EQ(formDefineField(1, 10, n, "999.99", '9', 1, nullptr, 0), 0);
    headlessKeys(typed("7") + Keys{key::Esc});
    EXPECT_EQ(formRead(), 1);
    EXPECT_STREQ(n, "42   ");
    // The destination keeps the bare text, padded to the five positions, while the screen shows
    // six columns with the point and two decimals. The typed 7 is gone from both.
    EXPECT_EQ(shown(1, 10, 6), " 42.00");
}

// ---- Checks ---------------------------------------------------------------

std::int16_t checkResult = 0;
// A check returns 0 to accept or a 1-based position to refuse. Its only argument is the buffer, so
// the test chooses the result through checkResult, to be set before formRead runs.
std::int16_t refuseWith(char*) {
    return checkResult;
}

TEST_F(ReaderTest, RefusingCheckPutsTheCursorOnThePosition) {
    struct Case {
        std::int16_t result;
        int column;
    };
    // Position n of the field is column 9 + n, so 3 gives 12 and 5 gives 14. Results outside 1 to
    // 5, be they 6, 99 or -1, still refuse but put the cursor on the first position.
    const Case cases[] = {{3, 12}, {5, 14}, {6, 10}, {99, 10}, {-1, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        ensureForm();
        checkResult = c.result;
        char a[8] = "abcde", b[4] = "xyz";
        ASSERT_EQ(formDefineField(1, 10, a, "*****", 0, 1, refuseWith, 0), 0);
        ASSERT_EQ(formDefineField(3, 10, b, "***", 0, 1, nullptr, 0), 0);
        // Every way out is refused, completion included; Esc still abandons.
        for (KeyCode k : {key::Tab, key::Enter, key::Down, key::CtrlEnter, key::CtrlEnd}) {
            headlessKeys({key::End, k});
            headlessCheck([&] {
                EXPECT_EQ(cursorNow(), (WindowCursor{1, c.column})) << keyName(k);
            });
        }
        headlessKeys({key::Esc});
        EXPECT_EQ(formRead(), 1);
    }
}

// The period key steps right until it crosses the point; a check refusing
// inside the fraction must not make it step for ever.
TEST_F(ReaderTest, PeriodStopsWhenTheFieldCannotBeLeft) {
    checkResult = 5;
    char n[8] = "1", b[4] = "xyz";
    ASSERT_EQ(formDefineField(1, 10, n, "999.99", '9', 1, refuseWith, 0), 0);
    ASSERT_EQ(formDefineField(3, 10, b, "***", 0, 1, nullptr, 0), 0);
    // The point stands in column 13, so three Rights go from 10 to 14. The period steps on to 15,
    // and its next step would leave the field; the check refuses with 5, which is column 15 again,
    // and the stepping has to end there.
    headlessKeys({key::Right, key::Right, key::Right, key::Period});
    headlessCheck([] { EXPECT_EQ(cursorNow(), (WindowCursor{1, 15})); });
    headlessKeys({key::Esc});
    EXPECT_EQ(formRead(), 1);
}

TEST_F(ReaderTest, PictureCheckRefusesABlankThatTypingAccepted) {
    char a[4] = "1", b[4] = "xyz";
    ASSERT_EQ(formDefineField(1, 10, a, "##", 0, 1, nullptr, 0), 0);
    ASSERT_EQ(formDefineField(3, 10, b, "***", 0, 1, nullptr, 0), 0);
    // The buffer is "1 " and '#' takes no blank, so leaving is refused at the second position,
    // column 11, although the field has no check of its own.
    headlessKeys({key::Tab});
    headlessCheck([] { EXPECT_EQ(cursorNow(), (WindowCursor{1, 11})); });
    headlessKeys(typed("2"));  // fills the field, which now passes and is left
    headlessCheck([] { EXPECT_EQ(cursorNow(), (WindowCursor{3, 10})); });
    headlessKeys({key::Enter});
    EXPECT_EQ(formRead(), 0);
    EXPECT_STREQ(a, "12");
}

// A field that keeps its stored text is left with a byte no key could type,
// until a key changes it: then the picture judges the whole text.
TEST_F(ReaderTest, StoredTextPassesUntilTheOperatorChangesIt) {
    char a[4] =
        "A\x01"
        "B",
         b[4] = "xyz";
    ASSERT_EQ(formDefineField(1, 10, a, "***", 0, 1, nullptr, 0), 0);
    ASSERT_EQ(formSetFieldKeepsStoredText(), 0);
    ASSERT_EQ(formDefineField(3, 10, b, "***", 0, 1, nullptr, 0), 0);
    headlessKeys({key::Tab});
    headlessCheck([] { EXPECT_EQ(cursorNow(), (WindowCursor{3, 10})); });
    headlessKeys({key::ShiftTab});
    headlessKeys(typed("C"));
    headlessKeys({key::Tab});
    headlessCheck([] { EXPECT_EQ(cursorNow(), (WindowCursor{1, 11})); });  // on the \x01
    headlessKeys({key::Esc});
    EXPECT_EQ(formRead(), 1);
    EXPECT_STREQ(a,
                 "A\x01"
                 "B");
}

TEST_F(ReaderTest, OneDigitFieldTakesADigitOrABlank) {
    struct Case {
        Keys keys;
        const char* result;
    };
    // The form has one field with one position, so the cursor stays on it while typing. In " a8"
    // the blank replaces the 5, the a is refused and the 8 replaces the blank.
    const Case cases[] = {
        {typed("a"), "5"},
        {typed("7"), "7"},
        {typed(" "), " "},  // typed blanks pass everywhere; an all-blank field passes its check
        {typed(" a8"), "8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(keysName(c.keys));
        ensureForm();
        char d[4] = "5";
        ASSERT_EQ(formDefineField(1, 10, d, "#", 0, 1, nullptr, 0), 0);
        headlessKeys(c.keys + Keys{key::Enter});
        EXPECT_EQ(formRead(), 0);
        EXPECT_STREQ(d, c.result);
    }
}

// ---- Hooks and the help category -------------------------------------------

std::int16_t categorySeen = 0;
void changeCategory() {
    // Reading before writing shows which category was current when the hook started; the 42 then
    // shows whether a change made by a hook lasts.
    categorySeen = currentHelpCategory;
    currentHelpCategory = 42;
}

TEST_F(ReaderTest, HooksRunWithTheHelpCategorySaved) {
    freeForm();  // each case starts afresh
    for (const bool helpDefined : {true, false}) {
        SCOPED_TRACE(helpDefined ? "help defined" : "no help");
        headlessStart();
        helpReset();
        if (helpDefined) helpDefine("TEST.HLP", key::F1, 0x70, 0x70, 0x70, 0x07, nullptr);
        ASSERT_NE(windowOpen(2, 5, 20, 74, BorderType::Single, 0x17, 0x17), 0);
        ASSERT_EQ(formBegin(0x1B, 0x71), 0);
        char a[4] = "abc", b[4] = "xyz";
        ASSERT_EQ(formDefineField(1, 10, a, "***", 0, 1, nullptr, 5), 0);
        formSetFieldHooks(changeCategory, nullptr);
        ASSERT_EQ(formDefineField(3, 10, b, "***", 0, 1, nullptr, 6), 0);
        categorySeen = 0;
        headlessCheck([&] {
            EXPECT_EQ(categorySeen, 5);
            // With help defined the category is saved around the hook and comes back as 5; without
            // it the hook's 42 stays until Tab enters b, which sets 6 in both cases.
            EXPECT_EQ(currentHelpCategory, helpDefined ? 5 : 42);
        });
        headlessKeys({key::Tab});
        headlessCheck([] { EXPECT_EQ(currentHelpCategory, 6); });
        headlessKeys({key::Enter});
        EXPECT_EQ(formRead(), 0);
        EXPECT_EQ(currentHelpCategory, 6);
        if (helpDefined) {
            EXPECT_EQ(helpDefinition.stackTop, -1);
        }
    }
}

// ---- A whole form inside a check -------------------------------------------

char inner[4] = "def";
int innerResult = -1;
InputForm* outerForm = nullptr;
// Reads a second form from inside a check of the first. The window comes before formBegin, because
// a form belongs to the window on top, and closing it brings the outer form back into the slot.
// The inner formRead goes on with the same script, so the dialog's keys follow directly on the Tab
// that caused the check. The result is 0 even if the dialog was abandoned, so the outer move goes
// ahead.
std::int16_t runDialog(char*) {
    windowOpen(10, 20, 12, 40, BorderType::Single, 0x57, 0x57);
    formBegin(0x57, 0x71);
    formDefineField(0, 2, inner, "***", 'U', 1, nullptr, 4);
    innerResult = formRead();
    windowClose();
    EXPECT_EQ(windowFormSlot(), outerForm);
    return 0;
}

TEST_F(ReaderTest, CheckRunsANestedFormInItsOwnWindow) {
    struct Case {
        Keys dialogKeys;
        int result;
        const char* inner;
    };
    const Case cases[] = {
        {typed("abc") + Keys{key::Enter}, 0, "ABC"},
        {typed("ab") + Keys{key::Esc}, 1, "def"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inner);
        ensureForm();
        outerForm = windowFormSlot();
        std::strcpy(inner, "def");
        innerResult = -1;
        char a[4] = "---", b[4] = "+++";
        ASSERT_EQ(formDefineField(1, 10, a, "***", 0, 1, runDialog, 0), 0);
        // Screen row 3 + 8 = 11 and columns 6 + 16 = 22 to 24 lie within the dialog's window, rows
        // 10 to 12 and columns 20 to 40.
        ASSERT_EQ(formDefineField(8, 16, b, "***", 0, 1, nullptr, 0), 0);  // under the dialog
        headlessKeys(typed("x") + Keys{key::Tab});
        headlessCheck([] {
            EXPECT_EQ(screenText(11, 21, 5), "  def");  // the dialog is up
            EXPECT_EQ(cellAttr(11, 23), 0x71);
        });
        headlessKeys(c.dialogKeys);
        headlessCheck([] {
            EXPECT_EQ(cursorNow(), (WindowCursor{8, 16}));
            EXPECT_EQ(shown(8, 16, 3), "+++");  // restored from beneath the dialog
            EXPECT_EQ(attrAt(8, 16), 0x71);
        });
        headlessKeys(typed("y") + Keys{key::Enter});
        EXPECT_EQ(formRead(), 0);
        EXPECT_EQ(innerResult, c.result);
        EXPECT_STREQ(inner, c.inner);
        EXPECT_STREQ(a, "x--");
        EXPECT_STREQ(b, "y++");
        EXPECT_EQ(windowFormSlot(), nullptr);
    }
}

}  // namespace

// ---- The mouse and pastes ----------------------------------------------

std::int16_t refuseX(char* buffer) {
    // The refusal names position 2, column 11: "xk " is refused and "ok " passes.
    return buffer[0] == 'x' ? 2 : 0;
}

void clickAt(int row, int column, MouseAction action = MouseAction::Left) {
    headlessMouse(action, insideTop + row, insideLeft + column);
}

TEST_F(ReaderTest, AClickMovesByTheFormsOwnRules) {
    char a[4] = "ok ";
    char b[6] = "abcde";
    char c[4] = "123";
    ASSERT_EQ(formDefineField(0, 10, a, "***", 0, 1, refuseX, 0), 0);
    ASSERT_EQ(formDefineField(2, 10, b, "*****", 0, 1, nullptr, 0), 0);
    formSetFieldHooks(logBefore, logAfter);
    ASSERT_EQ(formDefineField(4, 10, c, "***", 0, 1, nullptr, 0), 0);
    // The check refuses: the cursor stays on the position it names.
    headlessType("x");
    clickAt(4, 11);
    headlessCheck([] {
        EXPECT_EQ(cursorNow(), (WindowCursor{0, 11}));
        EXPECT_EQ(events, (std::vector<std::string>{}));
    });
    // Accepted: the field's hooks run and the cursor lands where clicked.
    headlessKeys({key::Home});
    headlessType("o");
    clickAt(2, 12);
    headlessCheck([] {
        EXPECT_EQ(cursorNow(), (WindowCursor{2, 12}));
        EXPECT_EQ(events, (std::vector<std::string>{"before"}));
    });
    // Within the current field, past its end, on a label, with the other
    // buttons and the wheel, and outside the only window: the cursor only
    // moves within the field.
    clickAt(2, 14);
    headlessCheck([] { EXPECT_EQ(cursorNow(), (WindowCursor{2, 14})); });
    clickAt(2, 15);
    clickAt(2, 3);
    clickAt(4, 10, MouseAction::Right);
    clickAt(4, 10, MouseAction::WheelDown);
    headlessMouse(MouseAction::Left, 0, 0);
    headlessCheck([] {
        EXPECT_EQ(cursorNow(), (WindowCursor{2, 14}));
        EXPECT_EQ(events, (std::vector<std::string>{"before"}));
    });
    headlessKeys({key::CtrlEnter});
    EXPECT_EQ(formRead(), 0);
    EXPECT_STREQ(a, "ok ");
}

TEST_F(ReaderTest, AClickOutsideAFormThatPopsUpIsEsc) {
    // SetUp's window stays open beneath, which makes this one a pop-up. With a single window, a
    // click outside does nothing, as the test above shows.
    ASSERT_NE(windowOpen(8, 20, 12, 50, BorderType::Single, 0x17, 0x17), 0);
    ASSERT_EQ(formBegin(0x1B, 0x71), 0);
    char a[4] = "abc";
    ASSERT_EQ(formDefineField(0, 0, a, "***", 0, 1, nullptr, 0), 0);
    headlessType("xy");
    headlessMouse(MouseAction::Left, 8, 30);  // its border: nothing
    // Screen (2, 10) lies outside the pop-up's rows 8 to 12, so the click abandons the form and
    // the typed "xy" is dropped.
    headlessMouse(MouseAction::Left, 2, 10);
    EXPECT_EQ(formRead(), 1);
    EXPECT_STREQ(a, "abc");
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

TEST_F(ReaderTest, APasteIsTypedButNeverLeavesTheField) {
    char a[5] = "    ";
    char b[4] = "abc";
    // The 2 in place of the usual 1 makes the first character typed after entering replace the
    // whole content, where 1 lets it replace only the one under the cursor.
    ASSERT_EQ(formDefineField(0, 10, a, "****", 'U', 2, logCheck, 0), 0);
    ASSERT_EQ(formDefineField(2, 10, b, "***", 0, 1, nullptr, 0), 0);
    formSetFieldHooks(logBefore, nullptr);
    headlessPaste("x\r\n\ty\x1b[21~zzzz");
    headlessCheck([] {
        // The line ends, the tab and the escape byte are dropped, x and y become capitals, and '['
        // and '2' fill the remaining two positions. The rest of the paste, "1~zzzz", is discarded;
        // typed, it would go on into b.
        EXPECT_EQ(currentBuffer(), "XY[2");
        EXPECT_EQ(cursorNow(), (WindowCursor{0, 13}));
        EXPECT_EQ(events, (std::vector<std::string>{}));  // no check, no move
    });
    // Entered by Tab, the field's content is replaced by the first pasted
    // character, as by a typed one.
    headlessKeys({key::Tab, key::ShiftTab});
    headlessPaste("ab");
    headlessKeys({key::CtrlEnter});
    EXPECT_EQ(formRead(), 0);
    EXPECT_STREQ(a, "AB  ");
}
