// The configuration form: its window, the labels, the COM port summary and
// a field for each setting, editing its HostConfig member in place, placed
// by the settings' descriptions; the pick-lists open below the fields.
#include <cstdio>
#include <cstring>
#include <vector>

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

constexpr int labelColumn = 3;

struct FormField {
    int labelRow;       // -1 where the field continues the one above
    const char* label;  // printed before its field
    SettingId id;
    int row, column;  // inside the form's window
    FieldCheck check;
    std::int16_t help;
    HookFunction pick;  // opens the field's pick-list
};

// In the order Enter and Tab go through them, a row each from the first:
// the settings' descriptions say which field has its label above it.
std::vector<FormField> makeFields() {
    std::vector<FormField> fields;
    int row = 1;
    for (const Setting& s : settings()) {
        FormField f{-1, s.label, s.id, row, labelColumn, nullptr, s.help, pickListOf(s.id)};
        // The port's check opens the dialog of the settings it holds.
        if (s.id == SettingId::Port) f.check = checkExtendedPort;
        switch (s.place) {
            case FormPlace::Dialog:
                continue;
            case FormPlace::Below:
                f.labelRow = row++;
                f.row = row;
                break;
            case FormPlace::Inline:
                f.labelRow = row;
                f.column = labelColumn + static_cast<int>(std::strlen(s.label));
                break;
            case FormPlace::Continues:
                break;
        }
        ++row;
        fields.push_back(f);
    }
    return fields;
}

const std::vector<FormField>& formFields() {
    static const std::vector<FormField> fields = makeFields();
    return fields;
}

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
    for (const FormField& f : formFields())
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
    const FormField* labelled = formFields().data();  // the second program line has the first's
    for (const FormField& f : formFields()) {
        if (f.label != nullptr) {
            windowPrint(f.labelRow, labelColumn, palette::formText, f.label);
            labelled = &f;
        }
        if (f.id == SettingId::Port) printPortSummary(hostConfig.commPort);
        defineSettingField(f.row, f.column, f.id, f.check, f.help, f.pick);
        formSetFieldLabel(labelled->labelRow, labelColumn,
                          static_cast<int>(std::strlen(labelled->label)));
    }
}
