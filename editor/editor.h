// The configuration editor: entry and form loop, the form's layout, the
// pick-lists and the extended COM port dialog.
#pragma once

#include <cstdint>
#include <string>

#include "form/form.h"
#include "toolkit/startup.h"

enum class SettingId;

// The whole run from the arguments to the exit code: argv[1] beginning with
// 'R' re-edits "qlconfig", argv[2] beginning with 'S' selects BIOS output.
// Returns 0 after writing or after Esc, 1 when the terminal cannot be used,
// "qlconfig" cannot be read or names an unknown port, or the session's last
// write failed; a failing window or menu ends the program through
// toolkitExit(1). The terminal is taken as choices say.
int runEditor(int argc, const char* const* argv, const StartupChoices& choices = {});

// The CONFIG.HLP the install put in its shared data directory, found from
// where the running program lies (bin/ to share/quenlor-config/), so that a
// moved or unpacked install finds its own; the install path the build was
// configured with when the program's place cannot be read.
std::string installedHelpFile();

// The F10 binding: requests saving; the binding passes Esc on.
void onSaveKey();

// Opens the form's double-bordered window with its title and key line; a
// window that cannot open ends the program through toolkitExit(1).
void openFormWindow();

// Prints the labels and the COM port summary and defines the fields
// on the active window's newest form (begun by the caller).
void defineConfigForm();

// The port summary right of the COM port field: ",addr,irq" for COM3 and up,
// six blanks otherwise, from the port text given.
void printPortSummary(const char* port);

// Defines a setting's field at row, column of the active window's newest
// form: its member, picture and case from the setting's rules, masked when it
// is secret, with pick (when given) opening its pick-list.
void defineSettingField(int row, int column, SettingId id, FieldCheck check, std::int16_t help,
                        HookFunction pick);

struct FieldPlace {
    int row, column;
};
// Where a setting's field of the form starts on the screen: the pick-lists
// open below it.
FieldPlace fieldOnScreen(SettingId id);

// The before hook of the setting's field that opens its pick-list; null for
// a setting without one.
HookFunction pickListOf(SettingId id);
// After hook of those fields: ends the Tab binding.
void pickListLeave();
// Bound to Tab while a pick-list is up; the binding passes Esc on.
void ignoreKey();

// Check of the COM port field: refuses (1) anything but COM1: to COM4:; for
// COM3 and COM4 the address and IRQ dialog, then accepts (0).
std::int16_t checkExtendedPort(char* text);
