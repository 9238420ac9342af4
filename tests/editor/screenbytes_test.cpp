// What each step of a re-edit session costs on the wire: the editor's
// screens through the screen writer with an xterm's capabilities, the steps
// a slow-link operator takes. The limits are the targets, and for the other
// steps the bytes they cost before the writer learnt to do better.
#include <string>
#include <vector>

#include "../support/xterm_caps.h"
#include "session.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"

namespace {

class ScreenBytes : public EditorSession {};

// Keys, then the most bytes the terminal may be sent for them.
struct Step {
    const char* what;
    std::vector<KeyCode> keys;
    std::size_t most;
};
constexpr std::size_t unmeasured = std::string::npos;

TEST_F(ScreenBytes, ReEditSessionWithinItsBytes) {
    writeFile("qlconfig",
              "ATM0Q0E0V1H0S2=255S10=30S0=0\r\nCOM1:2400\r\nAutobaud  \r\n"
              " * * * Quenlor 6.0 At Your Service * * *\r\nSECRET\r\nR\r\nN\r\nT\r\n\r\n\r\n\r\n"
              "No   \r\n");
    std::filesystem::copy_file(std::string(TEST_BINARY_DIR) + "/CONFIG.HLP", "CONFIG.HLP");
    const std::vector<Step> steps = {
        {"first screen", {}, 1650},
        {"typed character", {ch('x')}, 30},
        {"Right", {key::Right}, 1},
        {"F1", {key::F1}, 1244},
        {"PgDn", {key::PgDn}, 767},
        {"Esc closing help", {key::Esc}, 2223},
        {"Enter into a pick-list", {key::Enter}, 327},
        {"bar Down", {key::Down}, 60},
        {"bar Up", {key::Up}, 60},
        {"Tab", {key::Tab}, unmeasured},
        {"Tab", {key::Tab}, unmeasured},
        {"Tab", {key::Tab}, unmeasured},
        {"Enter, next field", {key::Enter}, 83},
    };
    AnsiWriter writer(xtermCaps());
    std::vector<std::size_t> sizes;
    for (const Step& step : steps) {
        keys(std::initializer_list<KeyCode>{});
        headlessKeys(step.keys);
        headlessCheck([&writer, &sizes] {
            const CursorState cursor = headlessCursor();
            sizes.push_back(
                writer.frame(screenCells(), cursor.row, cursor.column, cursor.shape).size());
        });
    }
    keys({key::Esc});
    EXPECT_EQ(run({"R"}), 0);
    ASSERT_EQ(sizes.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i)
        EXPECT_LE(sizes[i], steps[i].most) << steps[i].what;
}

// In the screen-reader mode the cursor follows the bar, and still only what
// changed goes out; no frame carries a line-drawing glyph (U+2500 to U+259F).
TEST_F(ScreenBytes, ScreenReaderModeSendsOnlyWhatChanged) {
    std::filesystem::copy_file(std::string(TEST_BINARY_DIR) + "/CONFIG.HLP", "CONFIG.HLP");
    const std::vector<Step> steps = {
        {"the notice", {}, unmeasured},
        {"the form", {key::Enter}, unmeasured},
        {"typed character", {ch('x')}, 30},
        {"F1", {key::F1}, unmeasured},
        {"Esc closing help", {key::Esc}, unmeasured},
        {"Enter into a pick-list", {key::Enter}, unmeasured},
        {"bar Down", {key::Down}, 60},
        {"bar Down", {key::Down}, 60},
        {"bar Up", {key::Up}, 60},
    };
    AnsiWriter writer(xtermCaps());
    std::vector<std::string> frames;
    for (const Step& step : steps) {
        headlessKeys(step.keys);
        headlessCheck([&writer, &frames] {
            const CursorState cursor = headlessCursor();
            const ReaderHints hints = headlessTakeReaderHints();
            frames.push_back(
                writer.frame(screenCells(), cursor.row, cursor.column, cursor.shape, &hints));
        });
    }
    keys({key::F10, key::Esc, key::Esc});
    EXPECT_EQ(run({"N"}, {.screenReader = true}), 0);
    ASSERT_EQ(frames.size(), steps.size());
    for (std::size_t i = 0; i < steps.size(); ++i) {
        EXPECT_LE(frames[i].size(), steps[i].most) << steps[i].what;
        for (const char* lead : {"\xE2\x94", "\xE2\x95", "\xE2\x96"})
            EXPECT_EQ(frames[i].find(lead), std::string::npos) << steps[i].what;
    }
}

}  // namespace
