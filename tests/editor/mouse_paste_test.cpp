// The mouse and pastes in a whole session: clicks on fields, pick-lists and
// the confirmation, and pastes that must never act as keys.
#include <cctype>

#include "session.h"

namespace {

using MousePaste = EditorSession;

void click(int row, int column) {
    headlessMouse(MouseAction::Left, row, column);
}
bool confirmationUp() {
    return screenText(4, 46, 31) == " Is this information correct? Y";
}
bool dialListUp() {
    return cellChar(16, 40) == 0xDA;
}

std::string newFile(const std::string& password, const std::string& dial) {
    return fileWith({{"modem-init", "ATM0Q0E0V1H0S2=255S10=30S0=0"},
                     {"password", password},
                     {"dialing", dial}});
}

TEST_F(MousePaste, APasteIsTypedIntoOneFieldAndAnswersNothing) {
    // Tens of KB of lines, each with Enter, a line feed, F10's sequence and Y.
    std::string text;
    for (int i = 0; text.size() < 40000; ++i)
        text += "line" + std::to_string(i) + "\r\n\x1b[21~Y\r\n";

    headlessPaste("x\r");  // at the notice: not a key press
    headlessCheck([] { EXPECT_NE(screenText(9, 16, 49).find("Cannot find"), std::string::npos); });
    keys({ch('q')});
    click(at::passwordRow, at::passwordCol);
    headlessPaste(text);
    headlessCheck([] {
        // Still in the password field, on its last position.
        EXPECT_EQ(headlessCursor().row, at::passwordRow);
        EXPECT_EQ(headlessCursor().column, at::passwordCol + 19);
    });
    keys({key::F10});
    headlessPaste("Y\r");
    headlessCheck([] { EXPECT_TRUE(confirmationUp()); });
    keys({ch('N')});
    headlessCheck([] { EXPECT_FALSE(EditorSession::exists("qlconfig")); });
    keys({key::F10, ch('Y')});

    testing::internal::CaptureStdout();  // the line after writing
    EXPECT_EQ(run({}), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile("qlconfig"), newFile("LINE0[21~YLINE1[21~Y", "Tone"));
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

TEST_F(MousePaste, ClicksAndTheWheelInAPickListAndTheConfirmation) {
    keys({ch('q')});
    // A click on a pick-list field moves there, and so opens its list.
    click(at::dialRow, at::dialCol + 2);
    headlessCheck([] {
        ASSERT_TRUE(dialListUp());
        EXPECT_EQ(EditorSession::barItem(16, 40, 2), 0);
    });
    // Pasted letters would choose at once in this list; they do nothing.
    headlessPaste("Pulse\r");
    headlessCheck([] {
        ASSERT_TRUE(dialListUp());
        EXPECT_EQ(EditorSession::barItem(16, 40, 2), 0);
    });
    headlessMouse(MouseAction::WheelDown, 17, 44);
    headlessCheck([] { EXPECT_EQ(EditorSession::barItem(16, 40, 2), 1); });
    // A click outside the pop-up is Esc: the value stays.
    click(2, 10);
    headlessCheck([] {
        EXPECT_FALSE(dialListUp());
        EXPECT_EQ(screenText(at::dialRow, at::dialCol, 6), "Tone  ");
    });
    // A click on an entry chooses it.
    click(at::dialRow, at::dialCol);
    click(18, 43);
    headlessCheck([] { EXPECT_EQ(screenText(at::dialRow, at::dialCol, 6), "Pulse "); });
    keys({key::F10});
    // The 'n' inside "information" is no answer; a click outside is N.
    click(4, 56);
    headlessCheck([] { EXPECT_TRUE(confirmationUp()); });
    click(20, 10);
    headlessCheck([] {
        EXPECT_FALSE(confirmationUp());
        EXPECT_FALSE(EditorSession::exists("qlconfig"));
    });
    keys({key::F10});
    click(4, 76);  // the Y

    testing::internal::CaptureStdout();  // the line after writing
    EXPECT_EQ(run({}), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(readFile("qlconfig"), newFile(hostConfig.systemPassword, "Pulse"));
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

bool shownAnywhere(const std::string& text) {
    for (int row = 0; row < screenRows; ++row) {
        if (screenRow(row).find(text) != std::string::npos) return true;
    }
    return false;
}

// The windows that come over the form after F10 and Y: a paste dismisses
// the failed write's message no more than it answers the question about a
// changed file.
TEST_F(MousePaste, MessagesAndQuestionsOverTheFormIgnorePastes) {
    const std::string old =
        fileWith({{"modem-init", "ATZ"}, {"answer-text", "Hello"}, {"password", "SESAME"}});
    const std::string other = old.substr(0, 3) + "Q" + old.substr(3);
    writeFile("qlconfig", old);
    std::filesystem::create_directory("qlconfig.bak");  // the backup cannot be written

    // An edit: the same bytes again would leave the backup alone.
    keys({ch('X'), key::F10, ch('Y')});
    headlessPaste("x\r");
    headlessCheck([] { EXPECT_TRUE(shownAnywhere("not written")); });
    click(0, 0);  // a click is a key press
    headlessCheck([other] {
        EXPECT_FALSE(shownAnywhere("not written"));
        std::filesystem::remove_all("qlconfig.bak");
        EditorSession::writeFile("qlconfig", other);  // another program's edit
    });
    keys({key::F10, ch('Y')});
    headlessPaste("Y\r");
    headlessCheck([] { EXPECT_TRUE(shownAnywhere("changed by another")); });
    click(20, 10);  // outside the question: no
    headlessCheck([] { EXPECT_FALSE(shownAnywhere("changed by another")); });
    keys({key::Esc});

    run({"R"});
    EXPECT_EQ(readFile("qlconfig"), other);
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

}  // namespace
