// formRead: the reading loop, its key table, completion and abandonment.
#include <algorithm>
#include <array>
#include <cstring>

#include "form/internal.h"
#include "toolkit/error.h"
#include "toolkit/helpcategory.h"
#include "toolkit/video.h"
#include "toolkit/window.h"

RefusalNotice refusalNotice = nullptr;
EditNotice editNotice = nullptr;

namespace {

// Copies a destination into its buffer: exactly length characters, padded
// with blanks if a hook or binding left the destination shorter.
void restoreFromDest(InputField& field) {
    const auto length = static_cast<std::size_t>(field.length);
    // Counting stops at length, so a longer destination is cut rather than overrunning the buffer.
    std::size_t have = 0;
    while (have < length && field.dest[have] != '\0') ++have;
    std::memcpy(field.buffer, field.dest, have);
    std::memset(field.buffer + have, ' ', length - have);
    field.buffer[length] = '\0';
}

// Clears the pointer along with the form; the loop in formRead tests finished before it uses
// reader.form again.
void finish(FormReader& reader, int result) {
    freeForm(*reader.form);
    reader.form = nullptr;
    reader.finished = true;
    reader.result = result;
}

void complete(FormReader& reader) {
    InputForm& form = *reader.form;
    if (!checkField(form)) {
        // An F10 that led here is void: with it pending, every Esc would try
        // again, and a byte the picture refuses would hold the form for ever.
        saveRequested = 0;
        // Separates the two kinds of refusal: 0 means the picture takes every character and
        // something else refused, so no notice is given.
        const int position = pictureRefusal(*form.current);
        if (position > 0 && refusalNotice != nullptr) refusalNotice(*form.current, position);
        return;
    }
    // Leaving comes before the copy, so a change it makes to a buffer still reaches the
    // destination.
    leaveField(form);
    // The list starts at the field defined last and runs back through prev. The extra byte is the
    // terminator, so a destination needs length + 1 bytes.
    for (InputField* f = form.fields; f != nullptr; f = f->prev)
        std::memcpy(f->dest, f->buffer, static_cast<std::size_t>(f->length) + 1);
    finish(reader, errOk);
}

// Runs no check, so a form whose current field would be refused can still be left.
void abandon(FormReader& reader) {
    InputForm& form = *reader.form;
    leaveField(form);
    for (InputField* f = form.fields; f != nullptr; f = f->prev) {
        // formatNumber and drawField work on the current field, so each field has to become
        // current in turn.
        form.current = f;
        restoreFromDest(*f);
        formatNumber(form, f->length + 1);
        drawField(form, 1, false);
    }
    finish(reader, errEscape);
}

// A move that enters a field the way Tab does: cursor on its first
// position, then the entry check.
void enterBy(FormReader& reader, Direction direction) {
    InputForm& form = *reader.form;
    // After a refused move, entered stays false and the next key does not replace the field's
    // content.
    if (!moveToField(form, direction)) return;
    cursorToFieldStart(form);
    reader.entered = true;
    reader.enteredReplace = entryCheck(form);
}

bool onFirstPositionOfFirstField(InputForm& form) {
    return cursorPosition(form) == 1 && form.current->prev == nullptr;
}

// A pending save wins over escapeAllowed; with neither set, Esc does nothing.
void onEsc(FormReader& reader, KeyCode) {
    if (saveRequested != 0)
        complete(reader);
    else if (escapeAllowed)
        abandon(reader);
}

void onBackspace(FormReader& reader, KeyCode) {
    if (!onFirstPositionOfFirstField(*reader.form)) backspaceStep(*reader.form);
}

void onCtrlBackspace(FormReader& reader, KeyCode) {
    deleteWordLeft(*reader.form);
}
void onShiftTab(FormReader& reader, KeyCode) {
    enterBy(reader, Direction::Previous);
}
void onTab(FormReader& reader, KeyCode) {
    enterBy(reader, Direction::Next);
}

// Brings back the destination's text, which editing leaves alone until complete copies over it.
// The cursor stays where it is.
void onRestore(FormReader& reader, KeyCode) {
    InputForm& form = *reader.form;
    restoreFromDest(*form.current);
    formatNumber(form, form.current->length + 1);
    drawField(form, 1, true);
}

void onCtrlT(FormReader& reader, KeyCode) {
    deleteToNextWord(*reader.form);
}
void onCtrlY(FormReader& reader, KeyCode) {
    clearToFormEnd(*reader.form);
}
void onCtrlU(FormReader& reader, KeyCode) {
    clearToFieldEnd(*reader.form);
}
void onCtrlEnter(FormReader& reader, KeyCode) {
    complete(reader);
}

void onEnter(FormReader& reader, KeyCode) {
    InputForm& form = *reader.form;
    const int k = cursorPosition(form);
    // From the first position the whole field counts, not an empty part before the cursor: with
    // length 6, position 1 passes 7 while position 4 passes 4.
    formatNumber(form, k == 1 ? form.current->length + 1 : k);
    // fields is the field defined last, so Enter there completes the form. The form may be freed
    // by then, so nothing follows this branch.
    if (form.current == form.fields)
        complete(reader);
    else
        enterBy(reader, Direction::Next);
}

// In a numeric field the period is not typed: the integer part is formatted and the cursor moves
// past the point already in the picture.
void onPeriod(FormReader& reader, KeyCode code) {
    InputForm& form = *reader.form;
    if (!isNumeric(*form.current)) {
        typeKey(reader, code);
        return;
    }
    formatInteger(form, cursorPosition(form));
    drawField(form, 1, true);
    // Stops at the decimal point, or once a step has tried to leave the
    // field: a refused step would otherwise repeat for ever.
    while (cursorRight(form) == Step::Within && form.pastDecimal == 0) {
    }
}

void onHome(FormReader& reader, KeyCode) {
    cursorToFieldStart(*reader.form);
}
// Unlike Tab, the arrows do not set entered, so the next typed key edits the field instead of
// replacing its content.
void onUp(FormReader& reader, KeyCode) {
    moveToField(*reader.form, Direction::Above);
}
void onLeft(FormReader& reader, KeyCode) {
    cursorLeft(*reader.form);
}
void onRight(FormReader& reader, KeyCode) {
    cursorRight(*reader.form);
}
void onEnd(FormReader& reader, KeyCode) {
    cursorToTextEnd(*reader.form);
}
void onDown(FormReader& reader, KeyCode) {
    moveToField(*reader.form, Direction::Below);
}

void onIns(FormReader& reader, KeyCode) {
    InputForm& form = *reader.form;
    form.insertMode = form.insertMode != 0 ? 0 : 1;
    if (form.insertMode != 0)
        showBlockCursor();
    else
        showNormalCursor();
}

void onDel(FormReader& reader, KeyCode) {
    deleteCharacter(*reader.form);
}
void onCtrlLeft(FormReader& reader, KeyCode) {
    wordLeft(*reader.form);
}
void onCtrlRight(FormReader& reader, KeyCode) {
    wordRight(*reader.form);
}

void onCtrlEnd(FormReader& reader, KeyCode) {
    // The cursor goes to the end only after a successful move; a refused check has already put it
    // on the offending position.
    if (moveToField(*reader.form, Direction::Last)) cursorToFieldEnd(*reader.form);
}

void onCtrlHome(FormReader& reader, KeyCode) {
    if (moveToField(*reader.form, Direction::First)) cursorToFieldStart(*reader.form);
}

void onPaste(FormReader& reader, KeyCode) {
    pasteText(reader, pastedText());
}

// A click on a field moves there by the form's own rules (a refused check
// keeps the cursor); on the current field it moves the cursor. A click
// outside a form that pops up over another window is Esc.
void onMouse(FormReader& reader, KeyCode) {
    const MouseEvent& event = mouseEvent();
    if (event.action != MouseAction::Left) return;
    int row = 0, column = 0;
    // Fills row and column with the window's own coordinates, the ones fields are placed by.
    const WindowPart part = windowPartAt(event.row, event.column, row, column);
    if (part == WindowPart::Outside) {
        if (windowCount() > 1) {
            // The click goes through keyPressed as an Esc key would, and counts as Esc only if it
            // comes back as one.
            const KeyCode code = keyPressed(key::Esc);
            if (code == key::Esc) onEsc(reader, code);
        }
        return;
    }
    if (part != WindowPart::Inside) return;
    InputForm& form = *reader.form;
    InputField* target = nullptr;
    for (InputField* f = form.fields; f != nullptr; f = f->prev) {
        // A field at column 10 with width 5 takes clicks on columns 10 to 14.
        if (f->row == row && column >= f->column && column < f->column + f->width) target = f;
    }
    if (target == nullptr) return;
    // A click within the current field skips the move, so neither its check nor its hooks run.
    if (target != form.current && !moveToFieldAt(form, *target)) return;
    if (form.current != target) return;  // a hook moved on
    cursorToFieldStart(form);
    // Steps right from the start until the cursor reaches or passes the clicked column, or the
    // field ends.
    while (form.cursorColumn < column && stepRight(form)) {
    }
}

struct KeyAction {
    KeyCode code;
    void (*action)(FormReader&, KeyCode);
};

// The count must match the entries: a larger one compiles but leaves entries with a null action.
// Should a code appear twice, the first entry wins.
constexpr std::array<KeyAction, 27> keyTable{{
    {key::Esc, onEsc},
    {key::Backspace, onBackspace},
    {key::CtrlBackspace, onCtrlBackspace},
    {key::ShiftTab, onShiftTab},
    {key::Tab, onTab},
    {key::CtrlR, onRestore},
    {key::CtrlT, onCtrlT},
    {key::CtrlY, onCtrlY},
    {key::CtrlU, onCtrlU},
    {key::CtrlEnter, onCtrlEnter},
    {key::Enter, onEnter},
    {key::Period, onPeriod},
    {key::KeypadPeriod, onPeriod},
    {key::Home, onHome},
    {key::Up, onUp},
    {key::Left, onLeft},
    {key::Right, onRight},
    {key::End, onEnd},
    {key::Down, onDown},
    {key::Ins, onIns},
    {key::Del, onDel},
    {key::CtrlLeft, onCtrlLeft},
    {key::CtrlRight, onCtrlRight},
    {key::CtrlEnd, onCtrlEnd},
    {key::CtrlHome, onCtrlHome},
    {key::Mouse, onMouse},
    {key::Paste, onPaste},
}};

// The keys that edit the current field's text; Ctrl-Y the fields after it too.
void noteEdit(const FormReader& reader, KeyCode code) {
    if (editNotice == nullptr) return;
    static constexpr KeyCode edits[] = {key::Backspace, key::CtrlBackspace, key::CtrlT, key::CtrlY,
                                        key::CtrlU,     key::Del,           key::Paste};
    const InputForm& form = *reader.form;
    const bool numericPoint =
        (code == key::Period || code == key::KeypadPeriod) && isNumeric(*form.current);
    bool edit = std::find(std::begin(edits), std::end(edits), code) != std::end(edits);
    // A character typed: none of the table's keys (but the period of a text).
    edit = edit || ((code & 0xFF) >= 0x20 && !numericPoint &&
                    std::none_of(keyTable.begin(), keyTable.end(), [code](const KeyAction& a) {
                        return a.code == code && code != key::Period && code != key::KeypadPeriod;
                    }));
    if (!edit) return;
    for (const InputField* f = form.current; f != nullptr; f = f->next) {
        editNotice(*f);
        if (code != key::CtrlY) break;
    }
}

void act(FormReader& reader, KeyCode code) {
    noteEdit(reader, code);
    for (const KeyAction& entry : keyTable) {
        if (entry.code == code) {
            entry.action(reader, code);
            return;
        }
    }
    typeKey(reader, code);
}

}  // namespace

int formRead() {
    InputForm* form = activeFormWithFields();
    if (form == nullptr) return toolkitError;

    FormReader reader;
    reader.form = form;
    form->current = &firstField(*form);
    cursorToFieldStart(*form);
    currentHelpCategory = form->current->helpCategory;
    callHook(form->current->before);
    reader.replacePending = entryCheck(*form);
    form->insertMode = 0;
    showNormalCursor();
    drawField(*form, 1, true);

    // A form begun while F10 is pending (the port dialog at the completion
    // it precedes) reads keys with it pending: there Esc completes.
    const bool startedWithSave = saveRequested != 0;
    while (!reader.finished) {
        // F10 in a form that a check or hook ran (the port dialog) asks for
        // this one to be saved too: it is, once the keys queued for it are
        // read (a pick-list's Esc), and not on whatever key came next.
        if (!startedWithSave && saveRequested != 0 && keyQueueCount() == 0) {
            complete(reader);
            continue;
        }
        windowSetCursor(reader.form->cursorRow, reader.form->cursorColumn);
        const InputField& field = *reader.form->current;
        windowFocusSpeaks(field.labelRow, field.labelColumn, field.labelLength, field.row,
                          field.column, field.width);
        const KeyCode key = readKey();
        reader.entered = false;
        act(reader, key);
        reader.replacePending = reader.entered && reader.enteredReplace;
    }
    return setToolkitError(reader.result);
}
