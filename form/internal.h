// The form engine's internal operations, shared by its files and its tests.
// Every operation here works on the form it is given; the public operations
// in form.h find that form in the active window's slot.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/picture.h"
#include "form/form.h"

// ---- Pictures --------------------------------------------------------------

struct PictureShape {
    std::int16_t length = 0;      // input positions; 0 for an invalid picture
    std::int16_t width = 0;       // screen columns
    std::int16_t decimalPos = 0;  // 1-based position after the '.', or length + 1
};
PictureShape parsePicture(const char* picture);

enum class ElementKind : std::uint8_t {
    Input,    // one picture character
    Set,      // '<' ... '>' (accepts the listed characters) or '[' ... ']' (all others)
    Literal,  // quoted text, shown, never an input position
    Decimal,  // '.'
    Blank,    // ' ', ignored
    Invalid,
    End,
};

// One element of a picture, as read forward from its first character.
struct PictureElement {
    ElementKind kind = ElementKind::End;
    const char* begin = nullptr;
    const char* end = nullptr;   // first character after the element
    const char* text = nullptr;  // literal text, or the characters listed in a set
    int textLength = 0;
    bool excluding = false;  // a '[' set
    int columns() const;
};
PictureElement pictureElement(const char* p);
// The start of the element that ends where p begins; null when p is the
// picture's first element.
const char* elementBefore(const char* picture, const char* p);
// Whether the input element at p accepts the character as typed; a blank
// passes only when blankPasses is set.
bool elementAccepts(const PictureElement& element, char character, bool blankPasses);

// ---- Fields ----------------------------------------------------------------

bool isNumeric(const InputField& field);
bool isWhite(char c);
bool holdsText(const InputField& field);  // something other than white space
InputField& firstField(InputForm& form);
// 1-based input position of the cursor.
int cursorPosition(const InputForm& form);

// Draws the current field from buffer position `from` on.
void drawField(InputForm& form, int from, bool asCurrent);
void formatInteger(InputForm& form, int from);
void formatNumber(InputForm& form, int from);
// Frees the form, its fields and buffers, and unlinks it from its window's
// stack of forms.
void freeForm(InputForm& form);
// The newest form of the active window, as the public operations do.
void freeForm();
// The newest form of the active window when it has fields; otherwise null
// with 4, 19 or 7 left in toolkitError.
InputForm* activeFormWithFields();

// ---- Cursor and moves ------------------------------------------------------

enum class Direction : std::uint8_t { First, Last, Next, Previous, Above, Below };

// What a cursor step did: stayed in the field, entered a field (possibly the
// same one again), or was refused by the field's check.
enum class Step : std::uint8_t { Within, Entered, Refused };

void skipForward(InputForm& form);
void skipBackward(InputForm& form, const char* from);
void cursorToFieldStart(InputForm& form);
void cursorToFieldEnd(InputForm& form);
void cursorToTextEnd(InputForm& form);
// Cursor to input position k of the current field (1 to length).
void cursorToPosition(InputForm& form, int k);
Step cursorRight(InputForm& form);
Step cursorLeft(InputForm& form);
// Steps that never leave the field; false at its edge.
bool stepRight(InputForm& form);
bool stepLeft(InputForm& form);
bool moveToField(InputForm& form, Direction direction);
// A move to the given field by the same rules: the check of the field left,
// its after hook, then the target's before hook; cursor on its first position.
bool moveToFieldAt(InputForm& form, InputField& target);
void leaveField(InputForm& form);
// The 1-based position of the first character of the field's buffer that
// its picture refuses; 0 when there is none, or when a field that keeps its
// stored text still holds it.
int pictureRefusal(const InputField& field);
// True when the current field passes; otherwise the cursor is on the
// refused position.
bool checkField(InputForm& form);
void callHook(HookFunction function);
// After entering a field by Tab, Shift-Tab, Enter or typing past an end:
// true when the next typed key replaces the field's content (mode 2).
bool entryCheck(InputForm& form);

// ---- Reader and editing ----------------------------------------------------

// The state of one formRead call; checks may run a whole nested formRead.
struct FormReader {
    InputForm* form = nullptr;
    bool replacePending = false;
    bool entered = false;  // the action entered a field; replacePending comes from it
    bool enteredReplace = false;
    bool finished = false;
    int result = 0;
};

void typeKey(FormReader& reader, KeyCode code);
// Types the characters into the current field as keys would, but never past
// its end: what does not fit is dropped, so the text cannot leave the field.
void pasteText(FormReader& reader, std::string_view text);
void backspaceStep(InputForm& form);
void deleteWordLeft(InputForm& form);
void wordLeft(InputForm& form);
void wordRight(InputForm& form);
void deleteToNextWord(InputForm& form);
void clearToFormEnd(InputForm& form);
void deleteCharacter(InputForm& form);
void clearToFieldEnd(InputForm& form);
