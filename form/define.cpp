// Building a form: field definition, drawing and numeric formatting.
#include <cstring>
#include <new>

#include "form/form.h"
#include "form/internal.h"
#include "toolkit/error.h"
#include "toolkit/video.h"
#include "toolkit/window.h"

// Builds the forms of the active window, draws their fields, puts numeric text in order and frees
// it all again. A form goes on top of its window's stack through windowFormSlot; fields are
// appended to that top form, and the setters change the field appended last. form.fields points at
// that last field, and prev leads back to the first. Drawing and number formatting work on
// form.current instead, so current must be set before they are called. The order is therefore a
// window, formBegin, formDefineField, then the setters.
std::uint16_t saveRequested = 0;

bool isNumeric(const InputField& field) {
    return field.conversion == '9';
}

bool isWhite(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Scans by length, not up to the terminator, so a field of blanks or control white space counts as
// empty.
bool holdsText(const InputField& field) {
    for (int i = 0; i < field.length; ++i)
        if (!isWhite(field.buffer[i])) return true;
    return false;
}

// The form must have at least one field, since form.fields is followed without a null test.
InputField& firstField(InputForm& form) {
    InputField* f = form.fields;
    while (f->prev != nullptr) f = f->prev;
    return *f;
}

// bufferPos must point into the current field's buffer. After a change of current the result means
// nothing until the cursor is placed in the new field.
int cursorPosition(const InputForm& form) {
    return static_cast<int>(form.bufferPos - form.current->buffer) + 1;
}

// Walks the whole picture even when from is greater than 1, because the screen column depends on
// every element before it. Literals and the decimal point take columns but no input position, so k
// advances only on Input and Set elements. A literal after position 2 is met with k at 3 and is
// drawn when from is 3.
void drawField(InputForm& form, int from, bool asCurrent) {
    const InputField& field = *form.current;
    const std::uint8_t attr = asCurrent ? form.editAttr : form.fieldAttr;
    const bool hidden = field.conversion == 'P' || field.masked != 0;
    int column = field.column;
    int k = 1;
    for (const char* p = field.picture; *p != '\0';) {
        const PictureElement e = pictureElement(p);
        const bool drawn = k >= from;
        switch (e.kind) {
            case ElementKind::Literal:
                for (int i = 0; i < e.textLength; ++i, ++column)
                    if (drawn) windowPrintChar(field.row, column, attr, e.text[i]);
                break;
            case ElementKind::Decimal:
                if (drawn) windowPrintChar(field.row, column, attr, '.');
                ++column;
                break;
            case ElementKind::Input:
            case ElementKind::Set: {
                const bool blank = hidden || (e.kind == ElementKind::Input && *p == 'P');
                if (drawn)
                    windowPrintChar(field.row, column, attr, blank ? ' ' : field.buffer[k - 1]);
                ++column;
                ++k;
                break;
            }
            default:
                break;
        }
        p = e.end;
    }
}

// Blanks the integer positions from `from` on, then packs the rest to the right, drops leading
// zeros and leaves at least one digit. With decimalPos 6, "007  " becomes "  007" and then "
// 7"; an all-blank part becomes "    0".
void formatInteger(InputForm& form, int from) {
    InputField& field = *form.current;
    if (!isNumeric(field)) return;
    const int last = field.decimalPos - 1;  // integer part is 1..last
    if (last < 1) return;
    char* b = field.buffer;
    for (int k = from < 1 ? 1 : from; k <= last; ++k) b[k - 1] = ' ';
    // Right-justify, keeping order.
    int to = last;
    // Reading from the right keeps to at or above k, so no character is overwritten before it has
    // been read.
    for (int k = last; k >= 1; --k)
        if (b[k - 1] != ' ') b[--to] = b[k - 1];  // b[to] is position to + 1
    for (int k = 1; k <= to; ++k) b[k - 1] = ' ';
    // Stops short of last, so a lone zero stays.
    for (int k = to + 1; k < last && b[k - 1] == '0'; ++k) b[k - 1] = ' ';
    if (b[last - 1] == ' ') b[last - 1] = '0';
}

// Passing length + 1 as from blanks nothing and only tidies the text. With length 5 and decimalPos
// 4, "12  5" becomes " 1250": the integer part moves right, the fraction packs left and is filled
// with zeros.
void formatNumber(InputForm& form, int from) {
    InputField& field = *form.current;
    if (!isNumeric(field)) return;
    char* b = field.buffer;
    for (int k = from < 1 ? 1 : from; k <= field.length; ++k) b[k - 1] = ' ';
    formatInteger(form, from);
    const int first = field.decimalPos;  // fraction is first..length
    if (first > field.length) return;
    int to = first;
    for (int k = first; k <= field.length; ++k)
        if (b[k - 1] != ' ') b[(to++) - 1] = b[k - 1];
    for (int k = to; k <= field.length; ++k) b[k - 1] = '0';
}

// Frees each field's edit buffer but not dest or picture, which belong to the caller. The form
// must not be used afterwards.
void freeForm(InputForm& form) {
    for (InputField* f = form.fields; f != nullptr;) {
        InputField* prev = f->prev;
        delete[] f->buffer;
        delete f;
        f = prev;
    }
    // The slot must move to the older form before the delete, or the window would keep a pointer
    // to freed memory.
    InputForm*& slot = windowFormSlot();
    if (slot == &form)
        slot = form.previousForm;
    else if (form.nextForm != nullptr)
        form.nextForm->previousForm = form.previousForm;
    if (form.previousForm != nullptr) form.previousForm->nextForm = form.nextForm;
    delete &form;
}

void freeForm() {
    if (InputForm* form = windowFormSlot()) freeForm(*form);
}

// Forms go before their window, because windowFormSlot reaches only the active window's stack.
void formCloseAllWindows() {
    while (windowCount() > 0) {
        while (windowFormSlot() != nullptr) freeForm();
        windowClose();
    }
    setToolkitError(errOk);
}

int formBegin(std::uint16_t fieldAttr, std::uint16_t editAttr) {
    if (windowCount() == 0) return setToolkitError(errNoWindow);
    auto* form = new (std::nothrow) InputForm;
    if (form == nullptr) return setToolkitError(errNoMemory);
    InputForm*& slot = windowFormSlot();
    if (slot != nullptr) slot->nextForm = form;
    form->previousForm = slot;
    slot = form;
    form->editAttr = mapAttribute(static_cast<std::uint8_t>(editAttr));
    if (videoMode() == 7) {
        // The other fields show in the reverse of the field being edited.
        const std::uint8_t e = form->editAttr;
        // Keeps bits 0x88 and swaps the two three-bit colour groups, so 0x70 gives 0x07 and 0x0F
        // gives 0x78. The fieldAttr argument is not used in this mode.
        form->fieldAttr =
            static_cast<std::uint8_t>((e & 0x88) | ((e & 0x07) << 4) | ((e >> 4) & 0x07));
    } else {
        form->fieldAttr = static_cast<std::uint8_t>(fieldAttr);
    }
    return setToolkitError(errOk);
}

// dest needs room for the picture's input positions plus a terminator, and must already hold a
// terminated string unless mode is 0. The field keeps the dest and picture pointers themselves, so
// both must outlive the form.
int formDefineField(int row, int column, char* dest, const char* picture, char conversion, int mode,
                    FieldCheck validate, std::int16_t helpCategory) {
    if (windowCount() == 0) return setToolkitError(errNoWindow);
    InputForm* form = windowFormSlot();
    if (form == nullptr) return setToolkitError(errNoForm);
    if (const int code = windowSetCursor(row, column); code != 0) return setToolkitError(code);
    const PictureShape shape = parsePicture(picture);
    if (shape.length == 0) return setToolkitError(errBadPicture);
    const auto length = static_cast<std::size_t>(shape.length);
    // Pads or cuts the caller's text to exactly the field's length: with 5 positions, "ab" becomes
    // "ab   " and "abcdefg" becomes "abcde".
    if (mode != 0) {
        std::size_t have = std::strlen(dest);
        if (have > length) have = length;
        std::memset(dest + have, ' ', length - have);
        dest[length] = '\0';
    }
    char* buffer = new (std::nothrow) char[length + 1];
    auto* field = new (std::nothrow) InputField;
    // Both allocations are tested together; deleting a null pointer does nothing, so either one
    // may have failed.
    if (buffer == nullptr || field == nullptr) {
        delete[] buffer;
        delete field;
        return setToolkitError(errNoMemory);
    }
    field->prev = form->fields;
    if (form->fields != nullptr) form->fields->next = field;
    form->fields = field;
    // Done only after the allocations, so running out of memory leaves a mode 0 destination as it
    // was.
    if (mode == 0) {
        std::memset(dest, ' ', length);
        dest[length] = '\0';
    }
    std::memcpy(buffer, dest, length + 1);
    field->dest = dest;
    field->buffer = buffer;
    field->picture = picture;
    field->conversion = conversion;
    field->mode = static_cast<std::uint8_t>(mode);
    field->validate = validate;
    field->width = shape.width;
    field->pictureLength = static_cast<std::int16_t>(std::strlen(picture));
    field->length = shape.length;
    field->decimalPos = static_cast<std::uint8_t>(shape.decimalPos);
    field->helpCategory = helpCategory;
    field->row = static_cast<std::uint8_t>(row);
    field->column = static_cast<std::uint8_t>(column);
    // Must come before formatNumber and drawField, which read form.current. The formatting changes
    // the edit buffer only, not dest.
    form->current = field;
    if (isNumeric(*field)) formatNumber(*form, shape.length + 1);
    drawField(*form, 1, false);
    return setToolkitError(errOk);
}

// The form whose last field the hook and mask operations change; null with
// the code left in toolkitError.
InputForm* activeFormWithFields() {
    int code = errOk;
    InputForm* form = windowCount() == 0 ? nullptr : windowFormSlot();
    if (windowCount() == 0)
        code = errNoWindow;
    else if (form == nullptr)
        code = errNoForm;
    else if (form->fields == nullptr)
        code = errNoFields;
    if (code == errOk) return form;
    return setToolkitError<InputForm*>(code, nullptr);
}

int formSetFieldHooks(HookFunction before, HookFunction after) {
    InputForm* form = activeFormWithFields();
    if (form == nullptr) return toolkitError;
    form->fields->before = before;
    form->fields->after = after;
    return setToolkitError(errOk);
}

int formSetFieldKeepsStoredText() {
    InputForm* form = activeFormWithFields();
    if (form == nullptr) return toolkitError;
    form->fields->keepsStoredText = 1;
    return setToolkitError(errOk);
}

int formSetFieldMasked() {
    InputForm* form = activeFormWithFields();
    if (form == nullptr) return toolkitError;
    form->fields->masked = 1;
    // drawField draws only the current field, so current is switched for the call and then put
    // back.
    InputField* current = form->current;
    form->current = form->fields;
    drawField(*form, 1, false);
    form->current = current;
    return setToolkitError(errOk);
}

int formSetFieldLabel(int row, int column, int length) {
    InputForm* form = activeFormWithFields();
    if (form == nullptr) return toolkitError;
    InputField& field = *form->fields;
    field.labelRow = static_cast<std::uint8_t>(row);
    field.labelColumn = static_cast<std::uint8_t>(column);
    field.labelLength = static_cast<std::int16_t>(length);
    return setToolkitError(errOk);
}
