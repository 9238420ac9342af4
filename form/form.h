// The data-entry form engine: forms of input fields on a toolkit window.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/keys.h"

// Field check: gets the edit buffer, returns 0 to accept or the 1-based input
// position to put the cursor on.
using FieldCheck = std::int16_t (*)(char* buffer);

struct InputField {
    InputField* prev = nullptr;
    InputField* next = nullptr;
    char* dest = nullptr;
    char* buffer = nullptr;
    const char* picture = nullptr;
    FieldCheck validate = nullptr;
    HookFunction before = nullptr;
    HookFunction after = nullptr;
    std::int16_t helpCategory = 0;
    std::int16_t length = 0;
    std::int16_t width = 0;
    std::int16_t pictureLength = 0;
    std::uint8_t row = 0;
    std::uint8_t column = 0;
    std::uint8_t mode = 0;
    std::uint8_t decimalPos = 0;
    char conversion = 0;
    std::uint8_t masked = 0;
    // The text the field began with passes its picture check.
    std::uint8_t keepsStoredText = 0;
    // Where the field's label stands in the window (formSetFieldLabel).
    std::uint8_t labelRow = 0;
    std::uint8_t labelColumn = 0;
    std::int16_t labelLength = 0;
};

struct InputForm {
    InputForm* previousForm = nullptr;
    InputForm* nextForm = nullptr;
    InputField* fields = nullptr;
    InputField* current = nullptr;
    const char* picturePos = nullptr;
    char* bufferPos = nullptr;
    std::uint8_t cursorRow = 0;
    std::uint8_t cursorColumn = 0;
    std::uint8_t pastDecimal = 0;
    std::uint8_t insertMode = 0;
    std::uint8_t fieldAttr = 0;
    std::uint8_t editAttr = 0;
};

// Set by F10's binding; with it set, Esc completes a form instead of
// abandoning it.
extern std::uint16_t saveRequested;

// Called when completing a form is refused because the current field holds
// a character its picture does not take (a byte read from a file, say), with
// the field and the character's 1-based position; the cursor is on it. Null
// for none. The pending F10 is dropped first, so that Esc leaves the form.
using RefusalNotice = void (*)(const InputField& field, int position);
extern RefusalNotice refusalNotice;

// Called for the field a key is about to edit (a character typed, also by a
// pick-list's queued keys, a deletion, Ctrl-U, a paste; Ctrl-Y for each field
// it blanks), whether or not its text then differs. Null for none.
using EditNotice = void (*)(const InputField& field);
extern EditNotice editNotice;

// Begins an empty form in the active window. Codes: 0, 2, 4.
int formBegin(std::uint16_t fieldAttr, std::uint16_t editAttr);
// Appends a field to the newest form of the active window and draws it.
// Codes: 0, 2, 4, 5, 6, 19.
int formDefineField(int row, int column, char* dest, const char* picture, char conversion, int mode,
                    FieldCheck validate, std::int16_t helpCategory);
// Hooks of the field defined last. Codes: 0, 4, 7, 19.
int formSetFieldHooks(HookFunction before, HookFunction after);
// Draws the field defined last as blanks from now on. Codes: 0, 4, 7, 19.
int formSetFieldMasked();
// The field defined last checks its picture only against what was typed: as
// long as it holds the text its destination began with (bytes a file brought
// that no key could type), it may be left and the form completed.
// Codes: 0, 4, 7, 19.
int formSetFieldKeepsStoredText();
// Where the label of the field defined last stands in the window: in the
// screen-reader mode a reader hears it, then the field, last of the frame
// that enters the field. Codes: 0, 4, 7, 19.
int formSetFieldLabel(int row, int column, int length);
// Runs the newest form of the active window and frees it. 0 completed (every
// destination holds its field's text), 1 abandoned; 4, 7, 19 before starting.
int formRead();
// Closes every window, freeing the forms left in them (a program or test
// that stops in the middle of a form). Codes: 0.
void formCloseAllWindows();

// The content a field of this picture and conversion gets when the text is
// typed into it from its first position and the rest is blanked (Ctrl-U),
// with the case conversion and the picture's checks of typing; no window
// needed. Returns 0 with typed set (one character per input position), the
// 1-based position of the first character refused (the field's length + 1
// for a text too long), or -1 with toolkitError 6 for an invalid picture.
int formTypeText(const char* picture, char conversion, std::string_view text, std::string& typed);
