// The screen-reader mode through a whole session: the cursor shown on what
// has the focus at every step, no line drawing and no shadows; and, without
// the mode, the hidden cursor parked on the same places for terminals that
// cannot hide it.
#include <cstdint>

#include "../support/speaking_reader.h"
#include "../support/xterm_caps.h"
#include "editor/options.h"
#include "session.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"

namespace {

// A help file whose category 3 (the modem field's) refers to category 5.
std::string helpFile() {
    const std::string header = "*I help\r\n";
    const std::string texts[] = {"Help for 3\r\nSee ^Topic5^ too\r\n*E\r\n",
                                 "Help for 5\r\n*E\r\n"};
    const int numbers[] = {3, 5};
    std::string index;
    std::size_t offset = header.size() + 36 * 3;
    for (int i = 0; i < 2; ++i) {
        std::string entry(36, '\0');
        entry[0] = static_cast<char>(numbers[i]);
        const std::string name = "Topic" + std::to_string(numbers[i]);
        entry.replace(2, name.size(), name);
        for (int b = 0; b < 4; ++b) entry[32 + b] = static_cast<char>((offset >> (8 * b)) & 0xFF);
        offset += texts[i].size();
        index += entry;
    }
    index += std::string(32, '\0') + std::string(4, '\xFF');
    return header + index + texts[0] + texts[1];
}

bool lineDrawing(std::uint8_t ch) {
    return ch >= 0xB0 && ch <= 0xDF;
}

// Where the cursor must stand, and in the mode that nothing on the screen
// is a line or a block and no shadow darkened the form beneath.
void expectFocus(int row, int column, bool shown, const char* step) {
    SCOPED_TRACE(step);
    const CursorState cursor = headlessCursor();
    EXPECT_EQ(cursor.row, row);
    EXPECT_EQ(cursor.column, column);
    EXPECT_EQ(cursor.shape != CursorShape::Hidden, shown);
    if (!screenReaderMode()) return;
    for (int r = 0; r < 25; ++r) {
        for (int c = 0; c < 80; ++c) EXPECT_FALSE(lineDrawing(cellChar(r, c))) << r << "," << c;
    }
}

class ScreenReader : public EditorSession {
  protected:
    // The session of the issue: notice, form, help with a cross-reference
    // followed, the port pick-list moved three times, the port dialog, the
    // rate pick-list and the confirmation; then Esc twice to leave.
    void session(bool mode) {
        writeFile("CONFIG.HLP", helpFile());
        // Without the mode only the places where the cursor is hidden move.
        const bool m = mode;
        headlessCheck([] { expectFocus(9, 25, screenReaderMode(), "notice"); });
        keys({ch('x')});
        headlessCheck([] { expectFocus(at::modemRow, at::modemCol, true, "form"); });
        keys({key::F1});
        headlessCheck([] { expectFocus(5, 13, screenReaderMode(), "help's cross-reference"); });
        keys({key::Enter});
        headlessCheck([] {
            expectFocus(4, 9, screenReaderMode(), "help's page without one");
            EXPECT_EQ(screenText(4, 9, 10), "Help for 5");
        });
        keys({key::Esc});
        headlessCheck([] { expectFocus(at::modemRow, at::modemCol, true, "back in the form"); });
        keys({key::Enter});
        for (int item = 0; item < 4; ++item) {
            headlessCheck([m, item] {
                // A shown cursor stays on the field beneath without the mode.
                if (m) {
                    expectFocus(7 + item, at::portCol, true, "port pick-list");
                    EXPECT_EQ(cellAttr(7 + item, 28), 0x71);
                    EXPECT_NE(cellAttr(7, 36), 0x07) << "no shadow";
                } else {
                    expectFocus(at::portRow, at::portCol, true, "port pick-list");
                }
            });
            if (item < 3) keys({key::Down});
        }
        keys({key::Enter});  // COM4: the dialog
        headlessCheck([] { expectFocus(5, 55, true, "port dialog"); });
        headlessType("2e85");  // a COM4 without its address is never written
        keys({key::Enter});
        headlessCheck([m] {
            if (m) expectFocus(9, at::rateCol, true, "rate pick-list");
        });
        keys({key::F10});
        headlessCheck([] { expectFocus(4, 76, true, "confirmation"); });
        keys({key::Esc, key::Esc});
        EXPECT_EQ(run({"N"}, {.screenReader = mode}), 0);
    }
};

TEST_F(ScreenReader, CursorStandsOnTheFocusThroughASession) {
    session(true);
}

TEST_F(ScreenReader, WithoutTheModeAHiddenCursorIsParkedOnTheFocus) {
    session(false);
}

// Whether every utterance of the frame is whole words of the screen: no
// letter stands right before or after it.
void expectWholeWords(const std::string& frame) {
    for (const Utterance& u : spokenOf(frame)) {
        if (u.said().empty()) continue;
        const int after = u.column + u.columns;
        if (u.column > 0 && u.text.front() != ' ') {
            EXPECT_EQ(cellChar(u.row, u.column - 1), ' ') << "cut before: " << u.text;
        }
        if (after < 80 && u.text.back() != ' ') {
            EXPECT_EQ(cellChar(u.row, after), ' ') << "cut after: " << u.text;
        }
    }
}

// A reader that speaks what it sees written (as yasr does) hears the focus
// last after every step: the entry a bar moves to after the one it left,
// a field's label and text after the field left, the question after the
// form beneath; and closing a window says whole words of what it uncovered.
TEST_F(ScreenReader, AReaderThatSpeaksWhatChangedEndsOnTheFocus) {
    writeFile("qlconfig", fileWith({{"modem-init", "ATZ"},
                                    {"rate", "2400"},
                                    {"answer-text", "Welcome"},
                                    {"password", "SESAME"}}));
    std::filesystem::copy_file(std::string(TEST_BINARY_DIR) + "/CONFIG.HLP", "CONFIG.HLP");
    const std::string modem = "Modem Initialization String:";
    struct Step {
        const char* what;
        std::vector<KeyCode> keys;
        std::vector<std::string> last;  // the last utterances; none: unchecked
        bool uncovers = false;          // a window closed: whole words only
    };
    const std::vector<Step> steps = {
        {"the form", {}, {modem, "ATZ"}},
        {"help", {key::F1}, {}},
        {"help closed", {key::Esc}, {modem, "ATZ"}, true},
        {"the port pick-list", {key::Tab}, {"COM1:"}},
        {"bar Down", {key::Down}, {"COM1:", "COM2:"}},
        {"bar Up", {key::Up}, {"COM2:", "COM1:"}},
        {"bar Up to the last", {key::Up}, {"COM1:", "COM4:"}},
        {"the port dialog", {key::Enter}, {"Port Address:"}},
        {"its second field", {ch('2'), ch('e'), ch('8')}, {"IRQ:"}},
        {"typed there", {ch('5')}, {"5"}},
        {"the dialog closed, the rate's list", {key::Enter}, {"2400"}, true},
        {"F10 in the list", {key::F10}, {"Is this information correct? Y"}, true},
    };
    AnsiWriter writer(xtermCaps());
    std::vector<std::string> frames;
    const auto frame = [&writer, &frames] {
        const CursorState cursor = headlessCursor();
        const ReaderHints hints = headlessTakeReaderHints();
        frames.push_back(
            writer.frame(screenCells(), cursor.row, cursor.column, cursor.shape, &hints));
    };
    for (const Step& step : steps) {
        headlessKeys(step.keys);
        headlessCheck([&frame, &frames, &step] {
            frame();
            if (step.uncovers) expectWholeWords(frames.back());
        });
    }
    // No to the question, back in the form; a click to the answer text
    // (Tab would open every pick-list on the way), then Tab to the password.
    keys({key::Esc});
    headlessMouse(MouseAction::Left, at::answerRow, at::answerCol);
    headlessCheck(frame);
    keys({key::Tab});
    headlessCheck(frame);
    keys({key::Esc});
    EXPECT_EQ(run({"R"}, {.screenReader = true}), 0);

    const std::string answer = "Text string Quenlor sends to caller when answering call:";
    std::vector<Step> all = steps;
    all.push_back({"a click on the answer text", {}, {answer, "Welcome"}});
    all.push_back({"Tab to the password", {}, {"Welcome", "System Password:"}});
    ASSERT_EQ(frames.size(), all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].last.empty()) continue;
        const std::vector<std::string> said = saidOf(frames[i]);
        ASSERT_GE(said.size(), all[i].last.size()) << all[i].what;
        const std::vector<std::string> tail(said.end() - static_cast<long>(all[i].last.size()),
                                            said.end());
        EXPECT_EQ(tail, all[i].last) << all[i].what;
    }
}

TEST_F(ScreenReader, TitlesAndBorderMessagesStayWhereTheyAre) {
    keys({key::Enter});
    headlessCheck([] {
        EXPECT_EQ(screenRow(1).substr(3, 8), "  [ Quen");
        EXPECT_EQ(screenText(22, 10, 10), "[ [F1]=Hel");
        EXPECT_EQ(cellChar(1, 3), ' ');
        EXPECT_EQ(cellChar(22, 75), ' ');
        EXPECT_EQ(cellAttr(1, 3), 0x1F) << "the border's colour stays";
    });
    keys({key::Esc});
    EXPECT_EQ(run({"N"}, {.screenReader = true}), 0);
}

TEST_F(ScreenReader, TheCommandLineChoosesOverTheEnvironment) {
    const Command on = parseCommandLine(
        {"quenlor-config", "--screen-reader", "R", "--no-screen-reader", "--screen-reader"});
    ASSERT_EQ(on.kind, CommandKind::Editor);
    ASSERT_EQ(on.editorArgs.size(), 2u);
    EXPECT_STREQ(on.editorArgs[1], "R");
    EXPECT_TRUE(on.screenReader && !on.noScreenReader) << "the last one counts";
    const Command off =
        parseCommandLine({"quenlor-config", "--screen-reader", "--no-screen-reader"});
    EXPECT_TRUE(off.noScreenReader && !off.screenReader) << "the last one counts";

    struct Case {
        std::vector<const char*> args;
        const char* environment;  // null: unset
        bool mode;
    } cases[] = {
        {{}, nullptr, false},
        {{}, "1", true},
        {{}, "0", false},
        {{}, "yes", false},
        {{"--no-screen-reader"}, "1", false},
        {{"--screen-reader"}, "0", true},
    };
    for (const Case& c : cases) {
        if (c.environment != nullptr) {
            setenv("QUENLOR_SCREEN_READER", c.environment, 1);
        } else {
            unsetenv("QUENLOR_SCREEN_READER");
        }
        std::vector<const char*> args = {"quenlor-config"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_EQ(startupChoices(parseCommandLine(args)).screenReader, c.mode)
            << (c.args.empty() ? "" : c.args[0]) << " "
            << (c.environment ? c.environment : "unset");
    }
    unsetenv("QUENLOR_SCREEN_READER");
}

}  // namespace
