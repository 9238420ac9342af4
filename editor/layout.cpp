// The configuration form: labels, the COM port summary and the thirteen
// fields, each editing its HostConfig member in place.
#include <cstdio>
#include <cstring>
#include <string>

#include "config/config.h"
#include "editor/editor.h"
#include "form/form.h"
#include "toolkit/window.h"

namespace {

constexpr std::uint8_t labelAttr = 0x17;
constexpr std::uint8_t summaryAttr = 0x1B;

// Pictures must outlive formRead; the long ones are built once.
const char* stars(std::size_t count) {
    static const std::string s64(64, '*');
    static const std::string s65(65, '*');
    return count == 64 ? s64.c_str() : s65.c_str();
}

void label(int row, const char* text) {
    windowPrint(row, 3, labelAttr, text);
}

void field(int row, int column, char* member, const char* picture, char conversion,
           FieldCheck check, std::int16_t help, HookFunction pick) {
    formDefineField(row, column, member, picture, conversion, 1, check, help);
    if (pick != nullptr) formSetFieldHooks(pick, pickListLeave);
}

}  // namespace

void printPortSummary(const char* port) {
    char summary[7] = "      ";
    // The port digit is the fourth character; a shorter text has none.
    if (std::strlen(port) > 3 && port[3] >= '3') {
        // Cut at six characters whatever the members hold.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-truncation"
#endif
        std::snprintf(summary, sizeof summary, ",%s,%s", hostConfig.portAddress, hostConfig.irq);
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    }
    windowPrint(3, 30, summaryAttr, summary);
}

void defineConfigForm() {
    HostConfig& c = hostConfig;

    label(1, "Modem Initialization String:");
    field(2, 3, c.modemInit, stars(65), 'U', nullptr, 3, nullptr);

    label(3, "Comm port to be used: ");
    printPortSummary(c.commPort);
    field(3, 25, c.commPort, "UUU**", 0, checkExtendedPort, 4, pickPort);

    label(4, "Initial rate (BPS) at which comm port opened: ");
    field(4, 49, c.baudRate, "******", 0, nullptr, 5, pickRate);

    label(5, "Autobauding enabled or comm port locked: ");
    field(5, 44, c.autobaudMode, "**********", 0, nullptr, 6, pickAutobaud);

    label(6, "Text string Quenlor sends to caller when answering call:");
    field(7, 3, c.answerText, stars(65), 0, nullptr, 7, nullptr);

    label(8, "System Password: ");
    field(8, 20, c.systemPassword, "********************", 'U', nullptr, 8, nullptr);
    formSetFieldMasked();

    label(9, "Ring/Answer method employed: ");
    field(9, 32, c.ringMethod, "*******************", 0, nullptr, 9, pickRingMethod);

    label(10, "Number of rings (if Long Ring or Ring Back): ");
    field(10, 48, c.ringCount, "#", 0, nullptr, 10, nullptr);

    label(11, "Callback number under callback security (None = Not implemented):");
    field(12, 3, c.callbackNumber, "**********************", 'U', nullptr, 11, nullptr);

    label(13, "Touchtone or pulse dialing system: ");
    field(13, 38, c.dialMode, "******", 0, nullptr, 12, pickDialMode);

    label(14, "Program name of executable to be run (None = Quenlor exits to DOS)");
    field(15, 3, c.programLine1, stars(64), 'U', nullptr, 13, nullptr);
    field(16, 3, c.programLine2, stars(64), 'U', nullptr, 13, nullptr);

    label(17, "Answer on true ring detect: ");
    field(17, 31, c.trueRingDetect, "*****", 0, nullptr, 14, pickTrueRing);
}
