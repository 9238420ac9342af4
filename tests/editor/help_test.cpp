// F1 shows the category of the field in use, also from a pick-list, the
// port dialog and the confirmation, and the pop-up is still there after it.
#include <cstdint>

#include "session.h"

namespace {

// A help file whose category N says "Help for N".
std::string helpFile() {
    std::string index, texts;
    const std::string header = "*I help\r\n";
    const int first = 2, last = 14;
    const std::size_t indexSize = 36 * static_cast<std::size_t>(last - first + 2);
    for (int n = first; n <= last; ++n) {
        std::string entry(36, '\0');
        entry[0] = static_cast<char>(n);
        const std::string name = "Topic" + std::to_string(n);
        entry.replace(2, name.size(), name);
        const std::uint32_t offset =
            static_cast<std::uint32_t>(header.size() + indexSize + texts.size());
        for (int b = 0; b < 4; ++b) entry[32 + b] = static_cast<char>((offset >> (8 * b)) & 0xFF);
        index += entry;
        texts += "Help for " + std::to_string(n) + "\r\n*E\r\n";
    }
    index += std::string(32, '\0') + std::string(4, '\xFF');
    return header + index + texts;
}

bool onScreen(const std::string& text) {
    for (int r = 0; r < 25; ++r) {
        if (screenRow(r).find(text) != std::string::npos) return true;
    }
    return false;
}

using Help = EditorSession;

TEST_F(Help, F1ShowsTheCategoryInForce) {
    struct Case {
        const char* where;
        std::vector<KeyCode> reach;
        int category;
        std::vector<KeyCode> leave;  // after the help window has closed
    };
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
        headlessStart();
        resetHostConfig();
        helpReset();
        writeFile("CONFIG.HLP", helpFile());
        std::vector<std::string> before;
        headlessKeys(c.reach);
        headlessCheck([&before] {
            for (int r = 0; r < 25; ++r) before.push_back(screenRow(r));
        });
        keys({key::F1});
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
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
}

}  // namespace
