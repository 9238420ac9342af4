// The settings record, its defaults and the allowed values of the enumerated
// settings.
#include <cstring>

#include "config/config.h"
#include "config/settings.h"

#ifndef QUENLOR_DEFAULT_PASSWORD
#error "QUENLOR_DEFAULT_PASSWORD must be given by the build"
#endif

namespace {

// Holds the settings record the program works on, its compile-time defaults and the choice lists
// the settings table points to. Static assertions stop the build when the default password or
// modem string breaks its limits. Reading a file fills hostConfig over whatever stands in it. The
// text helpers at the end cut a buffer in place and return the same pointer.
constexpr bool isPasswordWord(const char* text) {
    int length = 0;
    for (; text[length] != '\0'; ++length) {
        if (text[length] == ' ') return false;
    }
    // 20 is also the length of the password's picture in the settings table.
    return length >= 1 && length <= 20;
}
static_assert(isPasswordWord(QUENLOR_DEFAULT_PASSWORD),
              "QUENLOR_DEFAULT_PASSWORD must be a word of 1 to 20 characters without blanks");

// Trailing blanks are part of the values: the form shows them as they stand.
// The modem string's is set only when no file is read.
constexpr HostConfig defaults = {
#define QUENLOR_DEFAULT(id, member, width, value, ...) .member = value,
    QUENLOR_SETTINGS(QUENLOR_DEFAULT)
#undef QUENLOR_DEFAULT
};

// 28 characters, so the copy in setDefaultModemInit needs 29 bytes with the terminator; the strict
// comparison below leaves room for it.
constexpr const char* defaultModemInit = "ATM0Q0E0V1H0S2=255S10=30S0=0";
static_assert(std::char_traits<char>::length(defaultModemInit) < sizeof(HostConfig::modemInit));

}  // namespace

HostConfig hostConfig = defaults;

void resetHostConfig() {
    hostConfig = defaults;
}

HostConfig defaultHostConfig() {
    return defaults;
}

// Call it after resetHostConfig, not before: the reset empties modemInit again.
void setDefaultModemInit() {
    std::strcpy(hostConfig.modemInit, defaultModemInit);
}

const ChoiceList portChoices = {{"COM1:", "COM2:", "COM3:", "COM4:"}, 4};
const ChoiceList rateChoices = {{"300  ", "1200 ", "2400 ", "4800 ", "9600 ", "19200"}, 6};
const ChoiceList autobaudChoices = {{"Autobaud ", "Lock Port"}, 2};
const ChoiceList ringMethodChoices = {{"Regular", "Long Ring", "Ring Back", "Triggered Callback"},
                                      4};
const ChoiceList dialChoices = {{"Tone", "Pulse"}, 2};
const ChoiceList yesNoChoices = {{"Yes", "No"}, 2};

// Blanks are not trimmed and the colon is required: "com2:" is known, "COM2" and "COM2: " are not.
bool isKnownPort(const char* port) {
    for (int i = 0; i < portChoices.count; ++i)
        if (sameIgnoringCase(port, portChoices.items[static_cast<std::size_t>(i)])) return true;
    return false;
}

bool needsAddressAndIrq(std::string_view port) {
    // The host goes by the digit alone, "com3" as "COM3:".
    return port.size() > 3 && (port[3] == '3' || port[3] == '4');
}

char* trimRight(char* text) {
    // The trimmed view starts where text does, so its size is the index of the new end: "1200  "
    // gives 4.
    text[trimmedRight(text).size()] = '\0';
    return text;
}

char* cutAtNewline(char* text) {
    if (char* lineFeed = std::strchr(text, '\n')) *lineFeed = '\0';
    return text;
}

char* cutAtBlank(char* text) {
    if (char* blank = std::strchr(text, ' ')) *blank = '\0';
    return text;
}
