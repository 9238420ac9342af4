// The record's start state, the choice tables and the two text helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "config/config.h"

namespace {

TEST(HostConfigDefaults, StartStateAndDefaultModemString) {
    resetHostConfig();
    const HostConfig& c = hostConfig;
    EXPECT_STREQ(c.modemInit, "");  // given only when no file is read
    EXPECT_STREQ(c.commPort, "COM1:");
    EXPECT_STREQ(c.portAddress, "");
    EXPECT_STREQ(c.irq, "");
    EXPECT_STREQ(c.baudRate, "1200  ");
    EXPECT_STREQ(c.autobaudMode, "Autobaud ");
    EXPECT_STREQ(c.answerText, " * * * Quenlor 6.0 At Your Service * * *");
    EXPECT_STREQ(c.ringMethod, "Regular");
    EXPECT_STREQ(c.ringCount, "0");
    EXPECT_STREQ(c.callbackNumber, "");
    EXPECT_STREQ(c.dialMode, "Tone  ");
    EXPECT_STREQ(c.programLine1, "");
    EXPECT_STREQ(c.programLine2, "");
    EXPECT_STREQ(c.trueRingDetect, "No  ");

    // The password is a build setting: a word of at most 20 characters.
    const std::string password = c.systemPassword;
    EXPECT_FALSE(password.empty());
    EXPECT_LE(password.size(), 20u);
    EXPECT_EQ(password.find(' '), std::string::npos);

    setDefaultModemInit();
    EXPECT_STREQ(hostConfig.modemInit, "ATM0Q0E0V1H0S2=255S10=30S0=0");
}

TEST(HostConfigDefaults, ResetUndoesEdits) {
    resetHostConfig();
    const HostConfig fresh = hostConfig;
    setDefaultModemInit();
    std::strcpy(hostConfig.commPort, "COM4:");
    std::strcpy(hostConfig.systemPassword, "X");
    resetHostConfig();
    EXPECT_EQ(std::memcmp(&hostConfig, &fresh, sizeof fresh), 0);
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
