// The configuration form: its window, the labels, the COM port summary and
// the thirteen fields, each editing its HostConfig member in place; the
// pick-lists open below the fields where this table places them.
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "config/settings.h"
#include "editor/editor.h"
#include "editor/palette.h"
#include "form/form.h"
#include "toolkit/video.h"
#include "toolkit/window.h"

namespace {

// The form's window on the screen, border included.
constexpr int formTop = 1;
constexpr int formLeft = 3;
constexpr int formBottom = 22;
constexpr int formRight = 75;

struct FormField {
    int labelRow;       // -1 where the field continues the one above
    const char* label;  // printed before its field
    SettingId id;
    int row, column;  // inside the form's window
    FieldCheck check;
    std::int16_t help;
    HookFunction pick;  // opens the field's pick-list
};

// In the order Enter and Tab go through them.
const FormField formFields[] = {
    {1, "Modem Initialization String:", SettingId::ModemInit, 2, 3, nullptr, 3, nullptr},
    {3, "Comm port to be used: ", SettingId::Port, 3, 25, checkExtendedPort, 4, pickPort},
    {4, "Initial rate (BPS) at which comm port opened: ", SettingId::Rate, 4, 49, nullptr, 5,
     pickRate},
    {5, "Autobauding enabled or comm port locked: ", SettingId::Autobaud, 5, 44, nullptr, 6,
     pickAutobaud},
    {6, "Text string Quenlor sends to caller when answering call:", SettingId::AnswerText, 7, 3,
     nullptr, 7, nullptr},
    {8, "System Password: ", SettingId::Password, 8, 20, nullptr, 8, nullptr},
    {9, "Ring/Answer method employed: ", SettingId::RingMethod, 9, 32, nullptr, 9, pickRingMethod},
    {10, "Number of rings (if Long Ring or Ring Back): ", SettingId::RingCount, 10, 48, nullptr, 10,
     nullptr},
    {11, "Callback number under callback security (None = Not implemented):", SettingId::Callback,
     12, 3, nullptr, 11, nullptr},
    {13, "Touchtone or pulse dialing system: ", SettingId::Dialing, 13, 38, nullptr, 12,
     pickDialMode},
    {14, "Program name of executable to be run (None = Quenlor exits to DOS)", SettingId::Program,
     15, 3, nullptr, 13, nullptr},
    {-1, nullptr, SettingId::Program2, 16, 3, nullptr, 13, nullptr},
    {17, "Answer on true ring detect: ", SettingId::TrueRing, 17, 31, nullptr, 14, pickTrueRing},
};

}  // namespace

void defineSettingField(int row, int column, SettingId id, FieldCheck check, std::int16_t help,
                        HookFunction pick) {
    const Setting& s = setting(id);
    formDefineField(row, column, s.member(hostConfig), s.picture, s.conversion, 1, check, help);
    // What the file held and the operator left is the file's check's to judge.
    formSetFieldKeepsStoredText();
    if (s.secret) formSetFieldMasked();
    if (pick != nullptr) formSetFieldHooks(pick, pickListLeave);
}

FieldPlace fieldOnScreen(SettingId id) {
    for (const FormField& f : formFields)
        if (f.id == id) return {formTop + 1 + f.row, formLeft + 1 + f.column};
    return {formTop + 1, formLeft + 1};  // every setting with a pick-list has a field
}

void openFormWindow() {
    if (windowOpen(formTop, formLeft, formBottom, formRight, BorderType::Double,
                   palette::formBorder, palette::formText) == 0)
        toolkitExit(1);
    windowTitle("[ Quenlor Configuration:  <Enter> or <TAB> moves to next item.]",
                TitlePosition::Left, palette::title);
    windowBorderMessage("[ [F1]=Help   [F10]=Save changes   [Esc]=Quit, no changes ]", true, 7,
                        palette::title);
}

void printPortSummary(const char* port) {
    char summary[7] = "      ";
    if (needsAddressAndIrq(port)) {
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
    windowPrint(3, 30, palette::field, summary);
}

void defineConfigForm() {
    const FormField* labelled = formFields;  // the second program line has the first's
    for (const FormField& f : formFields) {
        if (f.label != nullptr) {
            windowPrint(f.labelRow, 3, palette::formText, f.label);
            labelled = &f;
        }
        if (f.id == SettingId::Port) printPortSummary(hostConfig.commPort);
        defineSettingField(f.row, f.column, f.id, f.check, f.help, f.pick);
        formSetFieldLabel(labelled->labelRow, 3, static_cast<int>(std::strlen(labelled->label)));
    }
}
