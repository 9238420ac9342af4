// The six pick-lists: where they open, their first bar position, their keys,
// and how the choice reaches the field.
#include "session.h"

namespace {

struct Popup {
    const char* name;
    std::vector<KeyCode> reach;  // from the notice to the pop-up being up
    int top, left, bottom, right;
    int fieldRow, fieldColumn;
    int barWidth;
    const ChoiceList* choices;
};

// Esc in a pop-up keeps the value and moves on, so every pop-up is reached
// by leaving the ones before it with Esc.
const std::vector<KeyCode> toPort = {key::Enter, key::Enter};
const std::vector<KeyCode> toRate = {key::Enter, key::Enter, key::Esc};
const std::vector<KeyCode> toAutobaud = {key::Enter, key::Enter, key::Esc, key::Esc};
const std::vector<KeyCode> toRing = {key::Enter, key::Enter, key::Esc,  key::Esc,
                                     key::Esc,   key::Enter, key::Enter};
const std::vector<KeyCode> toDial = {key::Enter, key::Enter, key::Esc, key::Esc,   key::Esc,
                                     key::Enter, key::Enter, key::Esc, key::Enter, key::Enter};
const std::vector<KeyCode> toTrueRing = {key::Enter, key::Enter, key::Esc,  key::Esc,   key::Esc,
                                         key::Enter, key::Enter, key::Esc,  key::Enter, key::Enter,
                                         key::Esc,   key::Enter, key::Enter};

const Popup popups[] = {
    {"port", toPort, 6, 27, 11, 35, 5, 29, 7, &portChoices},
    {"rate", toRate, 7, 51, 14, 59, 6, 53, 7, &rateChoices},
    {"autobaud", toAutobaud, 8, 46, 11, 58, 7, 48, 11, &autobaudChoices},
    {"ring method", toRing, 12, 34, 17, 55, 11, 36, 20, &ringMethodChoices},
    {"dial", toDial, 16, 40, 19, 49, 15, 42, 7, &dialChoices},
    {"true ring", toTrueRing, 20, 33, 23, 41, 19, 35, 7, &yesNoChoices},
};

// F10 in the pop-up completes the form; Esc at the confirmation and Esc in
// the next pass leave without writing.
void leaveWithoutWriting() {
    keys({key::F10, key::Esc, key::Esc});
}

using PickList = EditorSession;

TEST_F(PickList, EachPopupOpensBelowItsFieldWithShadowAndCursor) {
    const int defaultItem[] = {0, 1, 0, 0, 0, 1};
    for (int n = 0; n < 6; ++n) {
        const Popup& p = popups[n];
        SCOPED_TRACE(p.name);
        startAgain();
        headlessKeys(p.reach);
        const int item = defaultItem[n];
        headlessCheck([&p, item] {
            EXPECT_EQ(cellChar(p.top, p.left), 0xDA);
            EXPECT_EQ(cellChar(p.bottom, p.right), 0xD9);
            EXPECT_EQ(cellAttr(p.top, p.left), 0x57);
            for (int i = 0; i < p.choices->count; ++i) {
                const std::string text = p.choices->items[static_cast<std::size_t>(i)];
                EXPECT_EQ(screenText(p.top + 1 + i, p.fieldColumn, static_cast<int>(text.size())),
                          text);
                const std::uint8_t want = i == item ? 0x71 : 0x57;
                EXPECT_EQ(cellAttr(p.top + 1 + i, p.left + 1), want) << i;
                EXPECT_EQ(cellAttr(p.top + 1 + i, p.left + p.barWidth), want) << i;
                // The bar stops at its width (the dial pop-up has a spare column).
                if (p.left + p.barWidth + 1 < p.right) {
                    EXPECT_EQ(cellAttr(p.top + 1 + i, p.left + p.barWidth + 1), 0x57) << i;
                }
            }
            EXPECT_EQ(cellAttr(p.top + 1, p.right + 1), 0x07);
            EXPECT_EQ(cellAttr(p.bottom, p.right + 2), 0x07);
            EXPECT_EQ(cellAttr(p.bottom + 1, p.left + 2), 0x07);
            EXPECT_EQ(cellAttr(p.bottom + 1, p.right + 2), 0x07);
            EXPECT_EQ(headlessCursor().row, p.fieldRow);
            EXPECT_EQ(headlessCursor().column, p.fieldColumn);
        });
        leaveWithoutWriting();
        EXPECT_EQ(run({}), 0);
        EXPECT_FALSE(exists("qlconfig"));
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
}

// The first bar position follows the committed setting by its key characters.
TEST_F(PickList, InitialItemFollowsTheSetting) {
    struct Case {
        int popup;
        char* member;
        const char* value;
        int item;
    };
    HostConfig& c = hostConfig;
    const Case cases[] = {
        {0, c.commPort, "COM2:", 1},         {1, c.baudRate, "300  ", 0},
        {1, c.baudRate, "2400  ", 2},        {1, c.baudRate, "4800 ", 3},
        {1, c.baudRate, "9600 ", 4},         {1, c.baudRate, "38400", 4},
        {1, c.baudRate, "19200", 5},         {1, c.baudRate, "57600", 5},
        {2, c.autobaudMode, "Lock Port", 1}, {3, c.ringMethod, "Long Ring", 1},
        {3, c.ringMethod, "Ring Back", 2},   {3, c.ringMethod, "Triggered Callback", 3},
        {3, c.ringMethod, "Xyz", 3},         {4, c.dialMode, "Pulse ", 1},
        {5, c.trueRingDetect, "Yes  ", 0},
    };
    for (const Case& k : cases) {
        const Popup& p = popups[k.popup];
        SCOPED_TRACE(std::string(p.name) + " " + k.value);
        startAgain();
        std::strcpy(k.member, k.value);
        headlessKeys(p.reach);
        headlessCheck([&p, &k] {
            EXPECT_EQ(EditorSession::barItem(p.top, p.left, p.choices->count), k.item);
        });
        leaveWithoutWriting();
        EXPECT_EQ(run({}), 0);
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
}

// Dial is a type 2 menu: P chooses Pulse at once and the form moves on.
TEST_F(PickList, LetterChoosesAtOnceInDialList) {
    headlessKeys(toDial);
    keys({ch('p')});
    headlessCheck([] {
        EXPECT_EQ(screenText(at::dialRow, at::dialCol, 6), "Pulse ");
        EXPECT_EQ(headlessCursor().row, at::program1Row);
        EXPECT_EQ(headlessCursor().column, at::program1Col);
    });
    keys({key::F10, ch('Y')});
    EXPECT_EQ(run({}), 0);
    EXPECT_NE(readFile("qlconfig").find("\r\nR\r\nN\r\nP\r\n"), std::string::npos);
}

// The port list is type 18: each C only moves the bar, wrapping to COM1.
TEST_F(PickList, LetterOnlyMovesTheBarInPortList) {
    headlessKeys(toPort);
    for (int expected : {1, 2, 3, 0}) {
        keys({ch('c')});
        headlessCheck([expected] { EXPECT_EQ(EditorSession::barItem(6, 27, 4), expected); });
    }
    leaveWithoutWriting();
    EXPECT_EQ(run({}), 0);
    EXPECT_FALSE(exists("qlconfig"));
}

// The last field's pop-up completes the form; Ctrl-U blanks a longer old value.
TEST_F(PickList, YesNoChoiceCompletesTheForm) {
    struct Case {
        const char* before;
        char letter;
        const char* line12;
    };
    for (const Case& c : {Case{"No  ", 'y', "Yes  "}, Case{"Yes  ", 'n', "No   "}}) {
        SCOPED_TRACE(c.before);
        startAgain();
        std::strcpy(hostConfig.trueRingDetect, c.before);
        std::filesystem::remove("qlconfig");  // the first case's file
        headlessKeys(toTrueRing);
        keys({ch(c.letter)});
        headlessCheck([] { EXPECT_NE(screenText(4, 46, 31).find("correct?"), std::string::npos); });
        keys({ch('Y')});
        EXPECT_EQ(run({}), 0);
        const std::string file = readFile("qlconfig");
        EXPECT_EQ(lineOf(file, lineOfName("true-ring")), c.line12);
    }
}

// Coming back to a field reopens its pop-up on the committed value, not on
// what the field shows.
TEST_F(PickList, ReopenedPopupStartsFromCommittedValue) {
    headlessKeys(toRing);
    keys({key::Down, key::Enter, key::Up});
    headlessCheck([] {
        EXPECT_EQ(screenText(at::ringRow, at::ringCol, 9), "Long Ring");
        EXPECT_EQ(EditorSession::barItem(12, 34, 4), 0);  // "Regular"
    });
    keys({key::Esc, key::F10, ch('Y')});
    EXPECT_EQ(run({}), 0);
    EXPECT_NE(readFile("qlconfig").find("\r\nL0\r\nN\r\n"), std::string::npos);
}

// Tab in a pop-up acts as Esc; once the field is left, Tab moves again.
TEST_F(PickList, TabLeavesPopupAndIsReleasedAfterwards) {
    headlessKeys(toAutobaud);
    keys({key::Down, key::Tab});
    headlessCheck([] {
        EXPECT_EQ(screenText(at::autobaudRow, at::autobaudCol, 10), "Autobaud  ");
        EXPECT_EQ(headlessCursor().row, at::answerRow);
    });
    keys({key::Tab});
    headlessCheck([] { EXPECT_EQ(headlessCursor().row, at::passwordRow); });
    keys({key::F10, ch('Y')});
    EXPECT_EQ(run({}), 0);
    EXPECT_NE(readFile("qlconfig").find("\r\nAutobaud  \r\n"), std::string::npos);
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

// A port that no item names makes the port list fail: exit 1, nothing written.
TEST_F(PickList, UnknownPortEndsTheProgram) {
    const std::string file = withLine(fileWith({}), lineOfName("port"), "COM5:1200");
    writeFile("qlconfig", file);
    keys({key::Enter});
    EXPECT_EQ(run({"R"}), 1);
    EXPECT_EQ(readFile("qlconfig"), file);
}

}  // namespace
