// The settings record, its defaults and the allowed values of the enumerated
// settings.
#include <strings.h>

#include <cstring>

#include "config/config.h"

#ifndef QUENLOR_DEFAULT_PASSWORD
#error "QUENLOR_DEFAULT_PASSWORD must be given by the build"
#endif

namespace {

constexpr bool isPasswordWord(const char* text) {
    int length = 0;
    for (; text[length] != '\0'; ++length) {
        if (text[length] == ' ') return false;
    }
    return length >= 1 && length <= 20;
}
static_assert(isPasswordWord(QUENLOR_DEFAULT_PASSWORD),
              "QUENLOR_DEFAULT_PASSWORD must be a word of 1 to 20 characters without blanks");

// Trailing blanks are part of the values: the form shows them as they stand.
constexpr HostConfig defaults = {
    .modemInit = "",  // set only when no file is read
    .commPort = "COM1:",
    .portAddress = "",
    .irq = "",
    .baudRate = "1200  ",
    .autobaudMode = "Autobaud ",
    .answerText = " * * * Quenlor 6.0 At Your Service * * *",
    .systemPassword = QUENLOR_DEFAULT_PASSWORD,
    .ringMethod = "Regular",
    .ringCount = "0",
    .callbackNumber = "",
    .dialMode = "Tone  ",
    .programLine1 = "",
    .programLine2 = "",
    .trueRingDetect = "No  ",
};

constexpr const char* defaultModemInit = "ATM0Q0E0V1H0S2=255S10=30S0=0";
static_assert(std::char_traits<char>::length(defaultModemInit) < sizeof(HostConfig::modemInit));

bool isTrailingSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

HostConfig hostConfig = defaults;

void resetHostConfig() {
    hostConfig = defaults;
}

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

bool isKnownPort(const char* port) {
    for (int i = 0; i < portChoices.count; ++i)
        if (strcasecmp(port, portChoices.items[static_cast<std::size_t>(i)]) == 0) return true;
    return false;
}

char* trimRight(char* text) {
    std::size_t length = std::strlen(text);
    while (length > 0 && isTrailingSpace(text[length - 1])) --length;
    text[length] = '\0';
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
