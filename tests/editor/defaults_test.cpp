// The built-in defaults as a user meets them: the fields of a new
// configuration, padded by the form to their widths, and the file it writes.
#include "session.h"

namespace {

using Defaults = EditorSession;

std::string padded(const std::string& text, std::size_t width) {
    return text + std::string(width - text.size(), ' ');
}

// Every setting of a new configuration while the form is up: the default,
// blank-padded to the field's width. The port's address and IRQ are no
// fields of the form and stay empty.
TEST_F(Defaults, NewConfigurationFieldsAsTheFormPadsThem) {
    keys({key::Enter});  // past the notice that qlconfig is missing
    headlessCheck([] {
        const HostConfig& c = hostConfig;
        struct Case {
            const char* name;
            const char* value;
            std::string expected;
        };
        const Case cases[] = {
            {"modem", c.modemInit, padded("ATM0Q0E0V1H0S2=255S10=30S0=0", 65)},
            {"port", c.commPort, "COM1:"},
            {"address", c.portAddress, ""},
            {"irq", c.irq, ""},
            {"rate", c.baudRate, "1200  "},
            {"autobaud", c.autobaudMode, "Autobaud  "},
            {"answer", c.answerText, padded(" * * * Quenlor 6.0 At Your Service * * *", 65)},
            {"password", c.systemPassword, padded(QUENLOR_DEFAULT_PASSWORD, 20)},
            {"ring method", c.ringMethod, padded("Regular", 19)},
            {"rings", c.ringCount, "0"},
            {"callback", c.callbackNumber, padded("", 22)},
            {"dialling", c.dialMode, "Tone  "},
            {"program 1", c.programLine1, padded("", 64)},
            {"program 2", c.programLine2, padded("", 64)},
            {"true ring", c.trueRingDetect, "No   "},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.name);
            EXPECT_EQ(std::string(k.value), k.expected);
        }
    });
    keys({key::Esc});
    EXPECT_EQ(run({"N"}), 0);
    EXPECT_FALSE(exists("qlconfig"));
}

// What a new configuration confirmed at once writes, byte for byte; the
// golden file holds the default password, replaced by the build's own.
TEST_F(Defaults, NewConfigurationWritesTheGoldenFile) {
    std::string expected = readFile(TEST_SOURCE_DIR "/config/golden/fresh.txt");
    const std::size_t at = expected.find("\r\nHOST\r\n");
    ASSERT_NE(at, std::string::npos);
    expected.replace(at + 2, 4, QUENLOR_DEFAULT_PASSWORD);

    keys({key::Enter, key::F10, ch('Y')});
    EXPECT_EQ(run({"N"}), 0);
    EXPECT_EQ(readFile("qlconfig"), expected);
}

}  // namespace
