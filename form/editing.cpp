// Typing and the editing keys that change a field's text.
#include <cstring>

#include "form/internal.h"
#include "toolkit/window.h"

namespace {

// Characters from the cursor to the end of the buffer.
std::size_t restOfField(const InputForm& form) {
    return static_cast<std::size_t>(form.current->length - cursorPosition(form) + 1);
}

void storeBlank(InputForm& form) {
    windowPrintChar(form.cursorRow, form.cursorColumn, form.editAttr, ' ');
    *form.bufferPos = ' ';
}

// Removes n characters at the cursor; the rest moves left, blanks enter at the end.
void removeAtCursor(InputForm& form, std::size_t n) {
    const std::size_t rest = restOfField(form);
    if (n > rest) n = rest;
    std::memmove(form.bufferPos, form.bufferPos + n, rest - n);
    std::memset(form.bufferPos + (rest - n), ' ', n);
}

// One typed character; mayLeave lets it move on past the field's end. False
// when the field has no room left (the cursor stays on its last position).
bool typeCharacter(FormReader& reader, char c, bool mayLeave) {
    InputForm& form = *reader.form;
    if (reader.replacePending) {
        // Happens for a key that a later step ignores, too.
        cursorToFieldStart(form);
        std::memset(form.current->buffer, ' ', static_cast<std::size_t>(form.current->length));
        drawField(form, 1, true);
    }
    if (static_cast<signed char>(c) < 0x20 || c > 0x7E) return true;

    InputField& field = *form.current;
    const int k = cursorPosition(form);
    const PictureElement element = pictureElement(form.picturePos);
    const char pictureChar = element.kind == ElementKind::Input ? *form.picturePos : '\0';
    c = convertTyped(c, pictureChar, field.conversion, k == 1 ? ' ' : field.buffer[k - 2]);
    if (!elementAccepts(element, c, true)) return true;

    // The last position of the form keeps the cursor.
    const bool advancing =
        mayLeave ? !(&field == form.fields && k == field.length) : k < field.length;
    if (form.insertMode != 0) {
        std::memmove(form.bufferPos + 1, form.bufferPos, restOfField(form) - 1);
        drawField(form, k, true);
    }
    const bool hidden = pictureChar == 'P' || field.conversion == 'P' || field.masked != 0;
    windowPrintChar(form.cursorRow, form.cursorColumn, form.editAttr, hidden ? ' ' : c);
    *form.bufferPos = c;

    if (!advancing) {
        if (isNumeric(field) && mayLeave) cursorToFieldStart(form);
        return false;
    }
    const Step step = cursorRight(form);
    if (step == Step::Entered) {
        reader.entered = true;
        reader.enteredReplace = entryCheck(form);
    } else if (step == Step::Within && isNumeric(field) && form.pastDecimal != 0) {
        // The integer part is right-justified as soon as the cursor enters the fraction.
        formatInteger(form, field.decimalPos);
        drawField(form, 1, true);
    }
    return true;
}

}  // namespace

void typeKey(FormReader& reader, KeyCode code) {
    typeCharacter(reader, static_cast<char>(code & 0xFF), true);
}

void pasteText(FormReader& reader, std::string_view text) {
    for (char c : text) {
        const bool room = typeCharacter(reader, c, false);
        reader.replacePending = false;  // only the first character replaces
        if (!room) break;
    }
}

void deleteCharacter(InputForm& form) {
    const int k = cursorPosition(form);
    removeAtCursor(form, 1);
    drawField(form, k, true);
}

void clearToFieldEnd(InputForm& form) {
    std::memset(form.bufferPos, ' ', restOfField(form));
    drawField(form, cursorPosition(form), true);
}

void backspaceStep(InputForm& form) {
    if (!stepLeft(form) && moveToField(form, Direction::Previous)) cursorToTextEnd(form);
    // A refused move leaves the cursor where the check put it; that blank goes too.
    if (form.insertMode != 0)
        deleteCharacter(form);
    else
        storeBlank(form);
}

void deleteWordLeft(InputForm& form) {
    if (cursorPosition(form) == 1) {
        backspaceStep(form);
        return;
    }
    // n counts how far the cursor ends up left of where it started.
    int n = 0;
    auto left = [&] { n += stepLeft(form) ? 1 : 0; };
    auto right = [&] { n -= stepRight(form) ? 1 : 0; };
    auto atBlank = [&] { return *form.bufferPos == ' '; };
    auto afterFirst = [&] { return cursorPosition(form) > 1; };
    left();
    while (afterFirst() && atBlank()) left();
    while (afterFirst() && !atBlank()) {
        *form.bufferPos = ' ';
        left();
    }
    if (!afterFirst())
        *form.bufferPos = ' ';
    else
        right();
    while (afterFirst() && atBlank()) left();
    if (!atBlank()) right();
    if (form.insertMode != 0 && n > 0) removeAtCursor(form, static_cast<std::size_t>(n));
    drawField(form, cursorPosition(form), true);
}

void wordLeft(InputForm& form) {
    cursorLeft(form);
    while (cursorPosition(form) > 1 && *form.bufferPos == ' ') stepLeft(form);
    while (cursorPosition(form) > 1 && *form.bufferPos != ' ') stepLeft(form);
    if (cursorPosition(form) > 1) cursorRight(form);
}

void wordRight(InputForm& form) {
    cursorRight(form);
    auto atLast = [&] { return cursorPosition(form) == form.current->length; };
    while (!atLast() && *form.bufferPos != ' ') stepRight(form);
    while (!atLast() && *form.bufferPos == ' ') stepRight(form);
    if (atLast()) cursorRight(form);
}

void deleteToNextWord(InputForm& form) {
    const char* end = form.current->buffer + form.current->length;
    const char* p = form.bufferPos;
    while (p < end && *p != ' ') ++p;
    while (p < end && *p == ' ') ++p;
    removeAtCursor(form, static_cast<std::size_t>(p - form.bufferPos));
    drawField(form, cursorPosition(form), true);
}

void clearToFormEnd(InputForm& form) {
    clearToFieldEnd(form);
    InputField* current = form.current;
    for (InputField* f = current->next; f != nullptr; f = f->next) {
        std::memset(f->buffer, ' ', static_cast<std::size_t>(f->length));
        form.current = f;
        drawField(form, 1, false);
    }
    form.current = current;
}
