// F1 shows the category of the field in use, also from a pick-list, the
// port dialog and the confirmation, and the pop-up is still there after it.
#include <cstdint>

#include "session.h"

namespace {

// A help file whose category N says "Help for N"; the modem field's (3) has a
// cross-reference to 5 and a second page.
std::string helpFile() {
    // The index and the texts grow side by side, because each entry must hold the offset of a text
    // that follows the whole index.
    std::string index, texts;
    const std::string header = "*I help\r\n";
    const int first = 2, last = 14;
    // Thirteen categories and the closing entry make 14 * 36 = 504 bytes. With the 9-byte header,
    // the first text starts at 513; a wrong count here would shift every offset.
    const std::size_t indexSize = 36 * static_cast<std::size_t>(last - first + 2);
    for (int n = first; n <= last; ++n) {
        std::string entry(36, '\0');
        entry[0] = static_cast<char>(n);
        const std::string name = "Topic" + std::to_string(n);
        // Replaces as many zero bytes as the name has letters, so the entry stays 36 bytes long
        // and the offset stays at byte 32.
        entry.replace(2, name.size(), name);
        const std::uint32_t offset =
            static_cast<std::uint32_t>(header.size() + indexSize + texts.size());
        // Low byte first: category 3 starts at 513 + 16 = 529, stored as 11 02 00 00 in hex.
        for (int b = 0; b < 4; ++b) entry[32 + b] = static_cast<char>((offset >> (8 * b)) & 0xFF);
        index += entry;
        texts += "Help for " + std::to_string(n) + "\r\n";
        // The cursor test turns pages and follows a reference from the modem field, so this topic
        // needs both.
        if (n == 3) texts += "See ^Topic5^\r\n*P\r\nPage two\r\n";
        texts += "*E\r\n";
    }
    // The closing entry, zeros with an offset of all ones, is the one extra entry counted in
    // indexSize.
    index += std::string(32, '\0') + std::string(4, '\xFF');
    return header + index + texts;
}

// The text must lie within a single row; one that wraps on to the next is not found.
bool onScreen(const std::string& text) {
    for (int r = 0; r < 25; ++r) {
        if (screenRow(r).find(text) != std::string::npos) return true;
    }
    return false;
}

using Help = EditorSession;

// Each case queues its keys and checks first; they play in that order once run() starts, so a
// check sees the screen as the keys before it left it.
TEST_F(Help, F1ShowsTheCategoryInForce) {
    struct Case {
        const char* where;
        std::vector<KeyCode> reach;
        int category;
        std::vector<KeyCode> leave;  // after the help window has closed
    };
    // The confirmation is reached by F10 from the password field and expects 8, that field's
    // category. In the dialog case the first Esc closes only the dialog, and F10 then goes to the
    // rate pop-up.
    const Case cases[] = {
        {"modem field", {key::Enter}, 3, {key::Esc}},
        {"rate pop-up", {key::Enter, key::Enter, key::Esc}, 5, {key::F10, key::Esc, key::Esc}},
        {"port dialog",
         {key::Enter, key::Enter, key::Down, key::Down, key::Enter},
         4,
         {key::Esc, key::F10, key::Esc, key::Esc}},
        {"confirmation after the password field",
         {key::Enter, key::Enter, key::Esc, key::Esc, key::Esc, key::Enter, key::F10},
         8,
         {key::Esc, key::Esc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        startAgain();
        writeFile("CONFIG.HLP", helpFile());
        // Filled by a check during run(), so it must outlive that call. A new vector for each case
        // keeps index r equal to row r.
        std::vector<std::string> before;
        headlessKeys(c.reach);
        headlessCheck([&before] {
            for (int r = 0; r < 25; ++r) before.push_back(screenRow(r));
        });
        keys({key::F1});
        // onScreen also accepts part of a longer number: "Help for 1" would match category 14. The
        // categories expected here, 3, 4, 5 and 8, have no such longer match.
        const std::string want = "Help for " + std::to_string(c.category);
        headlessCheck([want] { EXPECT_TRUE(onScreen(want)) << want; });
        keys({key::Esc});
        headlessCheck([&before] {
            for (int r = 0; r < 25; ++r)
                EXPECT_EQ(screenRow(r), before[static_cast<std::size_t>(r)]) << r;
        });
        headlessKeys(c.leave);
        EXPECT_EQ(run({}), 0);
        EXPECT_FALSE(exists("qlconfig"));
        // A key left over would mean that the session ended before the script did.
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
}

// Gives words for the shapes, so that a failed comparison prints "block" and not a bare number.
const char* shapeName(CursorShape shape) {
    switch (shape) {
        case CursorShape::Hidden:
            return "hidden";
        case CursorShape::Normal:
            return "normal";
        case CursorShape::Block:
            return "block";
    }
    // A shape added to the enum needs its own case, since two unnamed ones would both give "?" and
    // compare equal.
    return "?";
}

// Hidden while help is up; afterwards visible again, in the shape it had,
// where it stood, whichever way help closed and whatever it was opened over.
TEST_F(Help, TheCursorComesBackAsItStood) {
    struct Case {
        const char* how;
        std::vector<KeyCode> reach;   // the first key closes the missing-file notice
        CursorState cursor;           // before F1, and again once help has closed
        std::vector<KeyCode> inHelp;  // F1 and on until help has closed
        std::vector<KeyCode> leave;
        // Only the message case turns this off: F1 then shows a notice in the help window, and the
        // 'x' that closes it must not reach the field, or the cursor would have moved.
        bool withHelpFile = true;
    };
    // Typing "AT" puts the cursor two columns on, hence modemCol + 2. Column 76 is the Y of the
    // question, the 31st character of a text that starts at column 46.
    const Case cases[] = {
        {"Esc, insert mode",
         {key::Enter, key::Ins},
         {at::modemRow, at::modemCol, CursorShape::Block},
         {key::F1, key::Esc},
         {key::Esc}},
        {"Esc, overwrite mode after typing",
         {key::Enter, ch('A'), ch('T')},
         {at::modemRow, at::modemCol + 2, CursorShape::Normal},
         {key::F1, key::Esc},
         {key::Esc}},
        {"pages turned",
         {key::Enter, key::Ins},
         {at::modemRow, at::modemCol, CursorShape::Block},
         {key::F1, key::PgDn, key::PgUp, key::Esc},
         {key::Esc}},
        {"a cross-reference followed",
         {key::Enter, key::Ins, key::Right},
         {at::modemRow, at::modemCol + 1, CursorShape::Block},
         {key::F1, key::Enter, key::Esc},
         {key::Esc}},
        {"opened twice, F1 inside it doing nothing",
         {key::Enter, key::Ins},
         {at::modemRow, at::modemCol, CursorShape::Block},
         {key::F1, key::F1, key::Esc, key::F1, key::Esc},
         {key::Esc}},
        {"a message closed by any key",
         {key::Enter, key::Ins},
         {at::modemRow, at::modemCol, CursorShape::Block},
         {key::F1, ch('x')},
         {key::Esc},
         false},
        {"over the rate pick-list",
         {key::Enter, key::Enter, key::Esc},
         {at::rateRow, at::rateCol, CursorShape::Normal},
         {key::F1, key::Esc},
         {key::F10, key::Esc, key::Esc}},
        {"over the port dialog, insert mode",
         {key::Enter, key::Enter, key::Down, key::Down, key::Enter, key::Ins},
         {5, 55, CursorShape::Block},
         {key::F1, key::Esc},
         {key::Esc, key::F10, key::Esc, key::Esc}},
        {"over the confirmation",
         {key::Enter, key::F10},
         {4, 76, CursorShape::Normal},
         {key::F1, key::Esc},
         {key::Esc, key::Esc}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        startAgain();
        // An earlier case may have left its help file behind, and the message case needs it gone.
        std::filesystem::remove("CONFIG.HLP");
        if (c.withHelpFile) writeFile("CONFIG.HLP", helpFile());
        // Used before F1 and again after help has closed, so both moments are held to the same
        // row, column and shape.
        const auto expectCursor = [&c] {
            const CursorState cursor = headlessCursor();
            EXPECT_EQ(cursor.row, c.cursor.row);
            EXPECT_EQ(cursor.column, c.cursor.column);
            EXPECT_STREQ(shapeName(cursor.shape), shapeName(c.cursor.shape));
        };
        headlessKeys(c.reach);
        headlessCheck(expectCursor);
        // F1 goes alone, so that the next check runs while help is still up.
        headlessKeys({c.inHelp.front()});
        headlessCheck([] {
            EXPECT_TRUE(onScreen("[ Help ]"));
            EXPECT_STREQ(shapeName(headlessCursor().shape), "hidden");
        });
        // The remaining keys must end with help closed; inHelp therefore needs at least its F1, or
        // begin() + 1 would pass the end.
        headlessKeys(std::vector<KeyCode>(c.inHelp.begin() + 1, c.inHelp.end()));
        headlessCheck([&expectCursor] {
            EXPECT_FALSE(onScreen("[ Help ]"));
            expectCursor();
        });
        headlessKeys(c.leave);
        EXPECT_EQ(run({}), 0);
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
}

}  // namespace
