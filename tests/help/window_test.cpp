// The help window, driven through the key reader as the user meets it: F1
// runs helpShow, the script's keys go to the window, and the key after the
// window has closed comes back to the test.
#include "toolkit/window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../support/helpfixture.h"
#include "help/help.h"
#include "toolkit/error.h"
#include "toolkit/headless.h"
#include "toolkit/keys.h"

namespace {

// Queues keys, mouse events, pastes and checks as one script and then lets a single readKey in
// runHelp play it. F1 in the script opens the window, the events after it drive the window, and
// each check looks at the screen at its place in the sequence. A check therefore does not run
// where it is written but later, inside runHelp, and whatever it refers to must still exist then.
// The fixture gives every test a defined help, category 2 on the stack and a CONFIG.HLP with seven
// categories.
const KeyCode after = keyForChar('z');  // the first key once help is closed

// Text at a position inside the help window (screen row 4, column 9 is 0, 0).
std::string inside(int row, int column, int length) {
    return screenText(4 + row, 9 + column, length);
}
std::uint8_t insideAttr(int row, int column) {
    return cellAttr(4 + row, 9 + column);
}
std::string indicator() {
    // The page mark stands in the bottom border, nine cells wide: "PgUp/PgDn" fills them, and a
    // single key name has five line characters before it.
    return screenText(21, 60, 9);
}
void expectPage(const std::string& firstLine, const std::string& mark) {
    // The length is counted in bytes but used as cells, so firstLine must be plain ASCII. This
    // compares the beginning of the row; a blank at the end of firstLine also shows that the text
    // stops there.
    EXPECT_EQ(inside(0, 0, static_cast<int>(firstLine.size())), firstLine);
    EXPECT_EQ(indicator(), mark);
}

void check(std::function<void()> f) {
    headlessCheck(std::move(f));
}
// Runs the script from F1 on and expects the help window to be gone after it.
void runHelp() {
    // The closing key is queued last. If the window were still open it would swallow this key, and
    // if a binding were lost an earlier key would come back in its place.
    headlessKeys({after});
    EXPECT_EQ(keyName(readKey()), keyName(after));
    EXPECT_EQ(headlessKeysLeft(), 0u);
    EXPECT_EQ(windowCount(), 0);
}

// The second mark is in lower case with a word after it: it parts the pages just the same, and the
// word is not shown.
const std::string threePages =
    "first page\r\n*P\r\nsecond page\r\n*p ignored\r\nthird page\r\n*E\r\n";
// Of the three names, the fixture's file has a category for Beta alone; Gamma is used to reach the
// "not found" message.
const std::string crossRefPage =
    "See ^Alpha^ and ^Beta^.\r\n^Gamma^ here\r\n*P\r\npage two\r\n*E\r\n";

class HelpWindowTest : public ::testing::Test {
  protected:
    // The screen and help as a fresh program has them, help defined: for each
    // case of a table within one test.
    static void startAgain() {
        // Reset comes before define, so the definition starts from an empty stack. Category 2 is
        // not pushed here but in SetUp, and a test that calls this again runs without it.
        headlessStart();
        helpReset();
        helpDefine("config.hlp", key::F1, 0x0F, 0x03, 0x0F, 0x70, nullptr);
    }
    void SetUp() override {
        startAgain();
        helpPushCategory(2);
        TempDirectory::write("CONFIG.HLP", helpFile({
                                               {2, "General", "general help\r\n*E\r\n"},
                                               {3, "Three", threePages},
                                               {4, "One", "only page\r\n*E\r\n"},
                                               {5, "Empty last", "full\r\n*P\r\n*E\r\n"},
                                               {6, "Carets", "a^^b ^^^^\r\n*P\r\nnext\r\n*E\r\n"},
                                               {7, "Refs", crossRefPage},
                                               {8, "Beta", "beta text\r\n*E\r\n"},
                                           }));
    }
    void TearDown() override { helpReset(); }
    TempDirectory dir;
};

TEST_F(HelpWindowTest, MessagesWithTheirTextsAndPlaces) {
    struct Case {
        const char* what;
        std::int16_t category;
        std::string file;  // empty: no help file
        std::string line1;
        bool fifo = false;  // CONFIG.HLP a FIFO instead
    };
    const std::string valid = helpFile({{3, "Three", threePages}});
    const Case cases[] = {
        {"no category", 0, valid, "No help category defined."},
        {"no file", 3, "", "Help file not found:  CONFIG.HLP"},
        {"number not in the index", 11, valid, "Help category not found:  11"},
        {"header not *I", 3, helpFile({{3, "Three", threePages}}, "I*\r\n"),
         "Help category not found:  3"},
        {"a FIFO", 3, "", "Help file is not a regular file:  CONFIG.HLP", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This also drops the category 2 that SetUp pushed. With it still on the stack, the "no
        // category" case would find a category to look for and show another message.
        startAgain();
        // Clears what SetUp or the case before left; mkfifo fails when the name already exists.
        std::remove("CONFIG.HLP");
        if (!c.file.empty()) TempDirectory::write("CONFIG.HLP", c.file);
        if (c.fifo) {
            ASSERT_EQ(mkfifo("CONFIG.HLP", 0600), 0);
        }
        currentHelpCategory = c.category;
        // F1 and a key typed ahead of the wait: the wait throws that one away.
        headlessTypeAhead({key::F1, keyForChar('q')});
        check([&] {
            EXPECT_EQ(screenText(3, 36, 8), "[ Help ]");
            // One cell more than the text is read and must be blank, so a longer message would not
            // pass.
            EXPECT_EQ(inside(0, 0, static_cast<int>(c.line1.size()) + 1), c.line1 + " ");
            EXPECT_EQ(inside(1, 0, 25), "Press a key to continue. ");
            EXPECT_EQ(insideAttr(0, 0), 0x03);
            EXPECT_EQ(cellAttr(3, 8), 0x0F);
        });
        headlessKeys({keyForChar('x')});
        runHelp();
        // The title's cells are blank again once the window has closed, and the category below is
        // the one that was set, though no text was found for it.
        EXPECT_EQ(screenText(3, 36, 8), "        ");
        EXPECT_EQ(currentHelpCategory, c.category);
    }
}

// The current directory's help file first, the installed one when the
// directory has none, and a message naming both when neither is there.
TEST_F(HelpWindowTest, InstalledHelpFileWhenTheDirectoryHasNone) {
    // The path is absolute, and it is expected in full in the "nor:" row of the message.
    const std::string installedDir = (std::filesystem::current_path() / "installed").string();
    const std::string installed = installedDir + "/CONFIG.HLP";
    std::filesystem::create_directory(installedDir);
    const std::string hostFile = helpFile({{3, "Three", "host text\r\n*E\r\n"}});
    const std::string installedFile = helpFile({{3, "Three", "installed text\r\n*E\r\n"}});
    struct Case {
        const char* what;
        bool inHost, inInstalled;
        std::string installedSetting;
        std::vector<std::string> rows;
    };
    // In the last case the installed file is on disk, but the definition names no place for it: it
    // must not be found, and the message has no "nor:" row.
    const Case cases[] = {
        {"both: the directory's wins", true, true, installed, {"host text"}},
        {"only the installed one", false, true, installed, {"installed text"}},
        {"neither",
         false,
         false,
         installed,
         {"Help file not found:  CONFIG.HLP", "nor:  " + installed, "Press a key to continue."}},
        {"no installed place known",
         false,
         true,
         "",
         {"Help file not found:  CONFIG.HLP", "Press a key to continue."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        startAgain();
        helpDefinition.installedFile = c.installedSetting;
        std::remove("CONFIG.HLP");
        std::remove(installed.c_str());
        if (c.inHost) TempDirectory::write("CONFIG.HLP", hostFile);
        if (c.inInstalled) TempDirectory::write(installed, installedFile);
        currentHelpCategory = 3;
        headlessKeys({key::F1});
        check([&] {
            for (std::size_t row = 0; row < c.rows.size(); ++row) {
                const std::string& text = c.rows[row];
                EXPECT_EQ(inside(static_cast<int>(row), 0, static_cast<int>(text.size()) + 1),
                          text + " ");
            }
            // The row after the expected ones must be empty. That catches a "nor:" row or a prompt
            // too many as well as text from the other file.
            EXPECT_EQ(inside(static_cast<int>(c.rows.size()), 0, 10), std::string(10, ' '));
        });
        // Esc serves both kinds of case: it closes a page and it also counts as the key that a
        // message waits for.
        headlessKeys({key::Esc});
        runHelp();
    }
}

TEST_F(HelpWindowTest, CategoryComesFromTheStackWhenNoneIsInForce) {
    helpPushCategory(4);
    // The stack now holds 2, 4 and 0 from the bottom up. With no category in force the 0 on top is
    // passed over and 4 gives the page.
    helpPushCategory(0);
    currentHelpCategory = 0;
    headlessKeys({key::F1});
    check([] { expectPage("only page", "─────────"); });
    headlessKeys({key::Esc});
    // Changes the category between two openings of the window. Written outside a check, the
    // assignment would take effect before the script starts, and the first F1 would already show
    // category 3.
    check([] { currentHelpCategory = 3; });
    headlessKeys({key::F1});
    check([] { expectPage("first page", "─────PgDn"); });
    headlessKeys({key::Esc});
    runHelp();
}

TEST_F(HelpWindowTest, PagesTurnThroughPageMarksAndStopAtBothEnds) {
    currentHelpCategory = 3;
    headlessKeys({key::F1});
    check([] {
        expectPage("first page ", "─────PgDn");
        EXPECT_EQ(insideAttr(0, 0), 0x03);
        EXPECT_EQ(cellAttr(21, 60), 0x0F);
    });
    headlessKeys({key::PgUp});
    // PgUp on the first page leaves page and mark alone, as PgDn does on the last page further
    // down.
    check([] { expectPage("first page ", "─────PgDn"); });
    headlessKeys({key::PgDn});
    check([] {
        expectPage("second page ", "PgUp/PgDn");
        EXPECT_EQ(insideAttr(0, 0), 0x03);
        // The row under the page's text is blank, so the line with the next page mark is not
        // shown.
        EXPECT_EQ(inside(1, 0, 10), std::string(10, ' '));
    });
    headlessKeys({key::PgDn});
    check([] { expectPage("third page ", "─────PgUp"); });
    // Keys without a meaning in the window are dropped, and neither closes it nor turns the page.
    headlessKeys({key::PgDn, key::F10, keyForChar('a')});
    check([] { expectPage("third page ", "─────PgUp"); });
    headlessKeys({key::PgUp});
    check([] { expectPage("second page ", "PgUp/PgDn"); });
    headlessKeys({key::Esc});
    runHelp();
}

TEST_F(HelpWindowTest, OnePageAndAnEmptyLastPage) {
    currentHelpCategory = 4;
    headlessKeys({key::F1});
    check([] { expectPage("only page", "─────────"); });
    headlessKeys({key::PgDn, key::PgUp});
    check([] { expectPage("only page", "─────────"); });
    headlessKeys({key::Esc});
    runHelp();

    currentHelpCategory = 5;
    headlessKeys({key::F1});
    check([] { expectPage("full", "─────PgDn"); });
    headlessKeys({key::PgDn});
    // The *P right before *E still starts a page: it is blank over all 62 columns, and PgUp leads
    // back from it.
    check([] { expectPage(std::string(62, ' '), "─────PgUp"); });
    headlessKeys({key::Esc});
    runHelp();
}

TEST_F(HelpWindowTest, DoubledCaretsShowOneAndOpenNoMenu) {
    currentHelpCategory = 6;
    headlessKeys({key::F1});
    check([] {
        // Each pair of carets becomes one, so "a^^b ^^^^" shows as "a^b ^^", and the text after a
        // pair keeps the normal attribute.
        expectPage("a^b ^^ ", "─────PgDn");
        EXPECT_EQ(insideAttr(0, 0), 0x03);
        EXPECT_EQ(insideAttr(0, 1), 0x03);
    });
    // No menu: PgDn reaches the page at once.
    headlessKeys({key::PgDn});
    check([] { expectPage("next", "─────PgUp"); });
    headlessKeys({key::Esc});
    runHelp();
}

// The bar's place, as the text under the 0x70 cells of the page.
std::string barText() {
    std::string text;
    // The inside of the window is 17 rows by 62 columns. The cells are gathered row by row, so two
    // bars at once would give "AlphaBeta" and fail the comparison with a single name.
    for (int row = 0; row < 17; ++row) {
        for (int column = 0; column < 62; ++column) {
            if (insideAttr(row, column) == 0x70) text += inside(row, column, 1);
        }
    }
    return text;
}

TEST_F(HelpWindowTest, CrossReferencesBecomeAMenuOnTheirText) {
    currentHelpCategory = 7;
    headlessKeys({key::F1});
    check([] {
        expectPage("See Alpha and Beta.", "─────PgDn");
        EXPECT_EQ(barText(), "Alpha");
        // The carets take no cells: "See " fills columns 0 to 3, Alpha 4 to 8 and Beta 14 to 17.
        // The cells just after, 9 and 18, must be back in the text attribute.
        EXPECT_EQ(insideAttr(0, 4), 0x70);
        EXPECT_EQ(insideAttr(0, 8), 0x70);
        EXPECT_EQ(insideAttr(0, 9), 0x03);
        EXPECT_EQ(insideAttr(0, 14), 0x0F);
        EXPECT_EQ(insideAttr(0, 17), 0x0F);
        EXPECT_EQ(insideAttr(0, 18), 0x03);
        EXPECT_EQ(inside(1, 0, 10), "Gamma here");
        EXPECT_EQ(insideAttr(1, 0), 0x0F);
        EXPECT_EQ(insideAttr(1, 5), 0x03);
    });
    struct Step {
        KeyCode key;
        const char* bar;
    };
    // The order is Alpha, Beta, Gamma, and Left and Right wrap at the ends. Up and Down go between
    // the rows. A letter moves the bar to the name it begins, in either case, without following
    // it. PgUp on the first page and F1 leave the bar where it is.
    const Step steps[] = {
        {key::Right, "Beta"}, {key::Right, "Gamma"},      {key::Right, "Alpha"},
        {key::Left, "Gamma"}, {key::Up, "Alpha"},         {key::End, "Gamma"},
        {key::Home, "Alpha"}, {keyForChar('g'), "Gamma"}, {keyForChar('B'), "Beta"},
        {key::PgUp, "Beta"},  {key::F1, "Beta"},          {key::Down, "Gamma"},
    };
    for (const Step& s : steps) {
        headlessKeys({s.key});
        // The step is copied into the check, because the check runs in runHelp, after this loop
        // has ended.
        check([s] {
            SCOPED_TRACE(keyName(s.key));
            EXPECT_EQ(barText(), s.bar);
            EXPECT_EQ(indicator(), "─────PgDn");
        });
    }
    headlessKeys({key::Esc});
    runHelp();
    EXPECT_EQ(currentHelpCategory, 7);
}

TEST_F(HelpWindowTest, FollowingACrossReferenceByName) {
    currentHelpCategory = 7;
    // Gamma names no category: the message stands below the text, then the
    // category starts again at its first page.
    headlessKeys({key::F1, key::End, key::Enter});
    check([] {
        // The page's text takes rows 0 and 1, so the message begins on row 2.
        EXPECT_EQ(inside(2, 0, 32), "Help category not found:  Gamma ");
        EXPECT_EQ(inside(3, 0, 25), "Press a key to continue. ");
        EXPECT_EQ(insideAttr(2, 0), 0x03);
    });
    headlessKeys({keyForChar('x')});
    check([] {
        expectPage("See Alpha and Beta.", "─────PgDn");
        EXPECT_EQ(inside(2, 0, 10), std::string(10, ' '));
        // The bar is on Alpha and not on Gamma, from where the reference was followed: the
        // category was opened anew.
        EXPECT_EQ(barText(), "Alpha");
    });
    // Beta does: its first page, with no way back.
    headlessKeys({key::Right, key::Enter});
    check([] {
        expectPage("beta text ", "─────────");
        EXPECT_EQ(inside(1, 0, 10), std::string(10, ' '));
    });
    headlessKeys({key::Esc});
    runHelp();
    // Text of category 8 was on screen, but following a reference does not touch the category in
    // force, so the F1 below starts at 7 again.
    EXPECT_EQ(currentHelpCategory, 7);

    // F1 again shows the field's category, read from the file once more.
    TempDirectory::write("CONFIG.HLP", helpFile({{7, "Refs", "changed text\r\n*E\r\n"}}));
    headlessKeys({key::F1});
    check([] { expectPage("changed text", "─────────"); });
    headlessKeys({key::Esc});
    runHelp();
}

TEST_F(HelpWindowTest, PageKeysAndEscInTheCrossReferenceMenu) {
    currentHelpCategory = 7;
    headlessKeys({key::F1, key::PgDn});
    // PgDn gets through although the menu is reading the keys. This page has no references; going
    // back sets the menu up again with its bar on the first one.
    check([] { expectPage("page two ", "─────PgUp"); });
    headlessKeys({key::PgUp});
    check([] {
        expectPage("See Alpha", "─────PgDn");
        EXPECT_EQ(barText(), "Alpha");
    });
    // Esc closes the window at once; nothing it queued is left over.
    headlessKeys({key::Esc});
    runHelp();
}

// A global, since the hook is a plain function without arguments; the test has to reset it before
// use.
int f10Presses = 0;
void countF10() {
    ++f10Presses;
}

TEST_F(HelpWindowTest, BindingsAreSetAsideWhileHelpIsOpen) {
    f10Presses = 0;
    // With key::None as its pass key, F10 calls the function and hands nothing to the reader. That
    // is why the F10 after Esc is counted and runHelp still gets its closing key.
    setKeyHook(key::F10, countF10, key::None);
    currentHelpCategory = 3;
    headlessKeys({key::F1, key::F10, key::F1});
    check([] {
        EXPECT_EQ(f10Presses, 0);
        // The second F1 went to the open window and did not start another one on top of it.
        EXPECT_EQ(windowCount(), 1);
        expectPage("first page", "─────PgDn");
    });
    headlessKeys({key::Esc, key::F10});
    runHelp();
    EXPECT_EQ(f10Presses, 1);
    EXPECT_EQ(currentHelpCategory, 3);
}

TEST_F(HelpWindowTest, MoreThanThirtyCrossReferencesLeaveTheRestAsPlainText) {
    std::string text;
    // Eight references go on a row and each takes three cells with its blank. Number i thus stands
    // on row i / 8, column i % 8 * 3: for i = 30 that is row 3, column 18.
    for (int i = 0; i < 31; ++i)
        text += "^R" + std::to_string(i % 10) + "^" + (i % 8 == 7 ? "\r\n" : " ");
    TempDirectory::write("CONFIG.HLP", helpFile({{9, "Many", text + "\r\n*E\r\n"}}));
    currentHelpCategory = 9;
    headlessKeys({key::F1});
    // The 31st stands on row 3, column 18, as text; the 30th before it.
    check([] {
        EXPECT_EQ(inside(3, 15, 6), "R9 R0 ");
        EXPECT_EQ(insideAttr(3, 18), 0x03);
        EXPECT_EQ(insideAttr(3, 15), 0x0F);
    });
    headlessKeys({key::End});
    check([] {
        // End goes to the 30th reference, the last one the menu holds, and not to the plain text
        // after it.
        EXPECT_EQ(insideAttr(3, 15), 0x70);
        EXPECT_EQ(insideAttr(3, 18), 0x03);
    });
    headlessKeys({key::Esc});
    runHelp();
}

TEST_F(HelpWindowTest, MalformedTextsStayInsideTheWindow) {
    // Beta is on row 0 and the 17 lines after it go to rows 1 to 17, while the window ends at row
    // 16. Gamma would be on row 18, so End must stay on Beta.
    std::string tall = "^Beta^\r\n";
    for (int i = 0; i < 17; ++i) tall += "x\r\n";
    tall += "^Gamma^ below the window\r\n*E\r\n";
    struct Case {
        const char* what;
        std::string text;
        const char* bar;  // after End; empty: no menu
    };
    const Case cases[] = {
        // The second piece holds Beta at column 71, past the window's edge.
        {"long line", std::string(150, 'x') + "^Beta^" + std::string(100, 'y') + "^^^\r\n*E\r\n",
         ""},
        {"unpaired carets", "^Beta\r\nnext^ line ^Beta^ ^\r\n*E\r\n", "Beta"},
        {"below the last row", tall, "Beta"},
        {"no end line, no line end", "tail", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory::write("CONFIG.HLP", helpFile({{9, "Odd", c.text}, {8, "Beta", "beta\r\n"}}));
        currentHelpCategory = 9;
        headlessKeys({key::F1, key::End});
        // Capturing by reference is fine here, since runHelp plays the check within the same turn
        // of the loop.
        check([&] { EXPECT_EQ(barText(), c.bar); });
        headlessKeys({key::Esc});
        runHelp();
    }
    // An index entry whose text lies past the end of the file: one empty page.
    TempDirectory::write("CONFIG.HLP", "*I\n" + helpEntry(9, "Far", 5000) + helpTerminator());
    // The category is still 9 from the loop above, the number of the one entry in this file.
    headlessKeys({key::F1});
    check([] { expectPage(std::string(62, ' '), "─────────"); });
    headlessKeys({key::Esc});
    runHelp();
}

TEST_F(HelpWindowTest, AWindowThatCannotOpenShowsNothingAndKeepsTheBindings) {
    helpDefinition.borderType = 9;
    currentHelpCategory = 3;
    // The second F1 shows that the binding survived the failed opening: without it, F1 itself
    // would come back to runHelp instead of the closing key.
    headlessKeys({key::F1, key::F1});
    runHelp();
    EXPECT_EQ(currentHelpCategory, 3);
    EXPECT_EQ(screenText(3, 36, 8), "        ");
}

}  // namespace

namespace {

void mouse(MouseAction action, int row, int column) {
    headlessMouse(action, row, column);
}

TEST_F(HelpWindowTest, TheWheelTurnsPagesAndAClickOutsideCloses) {
    // Category 3 has a page after its second one and category 7 has not, hence the different marks
    // after the wheel step.
    for (const std::int16_t category : {3, 7}) {  // without and with cross-references
        SCOPED_TRACE(category);
        currentHelpCategory = category;
        const std::string first = category == 3 ? "first page " : "See Alpha";
        const std::string second = category == 3 ? "second page " : "page two ";
        headlessKeys({key::F1});
        mouse(MouseAction::WheelDown, 10, 30);
        check([=] { expectPage(second, category == 3 ? "PgUp/PgDn" : "─────PgUp"); });
        mouse(MouseAction::WheelUp, 10, 30);
        check([=] { expectPage(first, "─────PgDn"); });
        // Inside, on the border, or another button: nothing.
        mouse(MouseAction::Left, 10, 60);
        mouse(MouseAction::Left, 3, 30);
        mouse(MouseAction::Right, 0, 0);
        check([=] { expectPage(first, "─────PgDn"); });
        mouse(MouseAction::Left, 0, 0);
        runHelp();
    }
}

TEST_F(HelpWindowTest, AClickFollowsACrossReferenceAndAPasteIsNoKeyPress) {
    currentHelpCategory = 7;
    headlessKeys({key::F1});
    // Beta covers inside columns 14 to 17, so column 15 hits its second letter. The click both
    // chooses the reference and follows it, without Enter.
    mouse(MouseAction::Left, 4, 9 + 15);  // on "Beta"
    check([] { expectPage("beta text ", "─────────"); });
    headlessKeys({key::Esc});
    runHelp();

    // "Press a key to continue" waits through a paste; a click ends it.
    headlessKeys({key::F1});
    mouse(MouseAction::Left, 5, 9 + 2);  // on "Gamma", which names no category
    // The paste holds a letter and a carriage return, and either one typed as a key would end the
    // wait. The check after it still finds the message.
    headlessPaste("x\r");
    check([] { EXPECT_EQ(inside(2, 0, 32), "Help category not found:  Gamma "); });
    // The click that ends the wait lies inside the window, so it does not close it: the category
    // starts again at its first page.
    mouse(MouseAction::Left, 10, 30);
    check([] { expectPage("See Alpha and Beta.", "─────PgDn"); });
    headlessKeys({key::Esc});
    runHelp();
}

}  // namespace
