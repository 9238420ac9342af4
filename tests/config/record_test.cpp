// Resetting the record, the choice tables and the two text helpers. What
// the defaults are shows in the editor's tests: the file a new configuration
// writes and the fields as the form pads them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "config/config.h"

namespace {

TEST(HostConfigDefaults, ResetUndoesEdits) {
    resetHostConfig();
    const HostConfig fresh = hostConfig;
    setDefaultModemInit();
    std::strcpy(hostConfig.commPort, "COM4:");
    std::strcpy(hostConfig.systemPassword, "X");
    resetHostConfig();
    EXPECT_EQ(std::memcmp(&hostConfig, &fresh, sizeof fresh), 0);
    EXPECT_STREQ(hostConfig.modemInit, "");  // the default string comes only without a file
}

std::vector<std::string> texts(const ChoiceList& list) {
    return {list.items.begin(), list.items.begin() + list.count};
}

TEST(ChoiceLists, ExactTextsWithTheirTrailingBlanks) {
    using V = std::vector<std::string>;
    EXPECT_EQ(texts(portChoices), (V{"COM1:", "COM2:", "COM3:", "COM4:"}));
    EXPECT_EQ(texts(rateChoices), (V{"300  ", "1200 ", "2400 ", "4800 ", "9600 ", "19200"}));
    EXPECT_EQ(texts(autobaudChoices), (V{"Autobaud ", "Lock Port"}));
    EXPECT_EQ(texts(ringMethodChoices),
              (V{"Regular", "Long Ring", "Ring Back", "Triggered Callback"}));
    EXPECT_EQ(texts(dialChoices), (V{"Tone", "Pulse"}));
    EXPECT_EQ(texts(yesNoChoices), (V{"Yes", "No"}));
}

// The reader, the writer, the check, --set and the form's port dialog all
// ask this one question of the port.
TEST(ChoiceLists, OnlyCom3AndCom4CarryAnAddressAndIrq) {
    const std::pair<const char*, bool> cases[] = {
        {"COM1:", false}, {"COM2:", false}, {"COM3:", true}, {"COM4:", true},
        {"com3", true},   {"COM5:", false}, {"COM", false},  {"", false},
    };
    for (const auto& [port, needs] : cases) EXPECT_EQ(needsAddressAndIrq(port), needs) << port;
}

TEST(TextHelpers, TrimRightAndCutAtNewline) {
    struct Case {
        const char* in;
        const char* trimmed;
        const char* cut;
    };
    const Case cases[] = {
        {"ATZ \t\n\v\f\r", "ATZ", "ATZ \t"},
        {" \t \r\n", "", " \t \r"},
        {"", "", ""},
        {"A B  ", "A B", "A B  "},
        {"  lead", "  lead", "  lead"},
        {"one\ntwo\n", "one\ntwo", "one"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.in)));
        char buffer[32];
        std::strcpy(buffer, c.in);
        EXPECT_EQ(trimRight(buffer), buffer);
        EXPECT_STREQ(buffer, c.trimmed);
        std::strcpy(buffer, c.in);
        EXPECT_EQ(cutAtNewline(buffer), buffer);
        EXPECT_STREQ(buffer, c.cut);
    }
}

}  // namespace
