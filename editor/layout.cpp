// The configuration form: labels, the COM port summary and the thirteen
// fields, each editing its HostConfig member in place.
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "config/settings.h"
#include "editor/editor.h"
#include "form/form.h"
#include "toolkit/window.h"

namespace {

constexpr std::uint8_t labelAttr = 0x17;
constexpr std::uint8_t summaryAttr = 0x1B;

void label(int row, const char* text) {
    windowPrint(row, 3, labelAttr, text);
}

// The member, picture and case come from the setting's rules.
void field(int row, int column, SettingId id, FieldCheck check, std::int16_t help,
           HookFunction pick) {
    const Setting& s = setting(id);
    formDefineField(row, column, s.member(hostConfig), s.picture, s.conversion, 1, check, help);
    if (s.secret) formSetFieldMasked();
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
    using S = SettingId;

    label(1, "Modem Initialization String:");
    field(2, 3, S::ModemInit, nullptr, 3, nullptr);

    label(3, "Comm port to be used: ");
    printPortSummary(hostConfig.commPort);
    field(3, 25, S::Port, checkExtendedPort, 4, pickPort);

    label(4, "Initial rate (BPS) at which comm port opened: ");
    field(4, 49, S::Rate, nullptr, 5, pickRate);

    label(5, "Autobauding enabled or comm port locked: ");
    field(5, 44, S::Autobaud, nullptr, 6, pickAutobaud);

    label(6, "Text string Quenlor sends to caller when answering call:");
    field(7, 3, S::AnswerText, nullptr, 7, nullptr);

    label(8, "System Password: ");
    field(8, 20, S::Password, nullptr, 8, nullptr);

    label(9, "Ring/Answer method employed: ");
    field(9, 32, S::RingMethod, nullptr, 9, pickRingMethod);

    label(10, "Number of rings (if Long Ring or Ring Back): ");
    field(10, 48, S::RingCount, nullptr, 10, nullptr);

    label(11, "Callback number under callback security (None = Not implemented):");
    field(12, 3, S::Callback, nullptr, 11, nullptr);

    label(13, "Touchtone or pulse dialing system: ");
    field(13, 38, S::Dialing, nullptr, 12, pickDialMode);

    label(14, "Program name of executable to be run (None = Quenlor exits to DOS)");
    field(15, 3, S::Program, nullptr, 13, nullptr);
    field(16, 3, S::Program2, nullptr, 13, nullptr);

    label(17, "Answer on true ring detect: ");
    field(17, 31, S::TrueRing, nullptr, 14, pickTrueRing);
}
