// The reader's cursor: moves within a field, moves between fields, the field
// check and the hooks.
#include <cstdlib>
#include <cstring>

#include "form/internal.h"
#include "help/help.h"
#include "toolkit/helpcategory.h"
#include "toolkit/video.h"

namespace {

// Moves a form's cursor by character and by field, keeping bufferPos, picturePos, cursorRow and
// cursorColumn in step so that they name one place in form.current. The step functions stop at the
// ends of the field; cursorRight and cursorLeft go on from there through moveToField. A change of
// field has a fixed order: checkField may refuse it, leaveField runs the after hook, another field
// becomes current, and enterCurrent runs the before hook. Positions count from 1 and cover stored
// characters only, so literals and the decimal point take columns but no position.
void addColumns(InputForm& form, int delta) {
    form.cursorColumn = static_cast<std::uint8_t>(form.cursorColumn + delta);
}

}  // namespace

// pastDecimal tells of this one skip: it is 1 when the call crossed the decimal point and 0 again
// after the next step right. typeCharacter uses it to format the integer part just as the cursor
// enters the fraction.
void skipForward(InputForm& form) {
    form.pastDecimal = 0;
    for (;;) {
        const PictureElement e = pictureElement(form.picturePos);
        if (e.kind == ElementKind::Decimal)
            form.pastDecimal = 1;
        else if (e.kind != ElementKind::Literal && e.kind != ElementKind::Blank)
            return;
        addColumns(form, e.columns());
        form.picturePos = e.end;
    }
}

void skipBackward(InputForm& form, const char* from) {
    const char* p = from;
    for (;;) {
        const PictureElement e = pictureElement(p);
        if (e.kind != ElementKind::Decimal && e.kind != ElementKind::Literal &&
            e.kind != ElementKind::Blank)
            break;
        addColumns(form, -e.columns());
        const char* before = elementBefore(form.current->picture, p);
        // With nothing before p the walk ends here, so pictureElement is not handed a null
        // pointer.
        if (before == nullptr) break;
        p = before;
    }
    form.picturePos = p;
}

void cursorToFieldStart(InputForm& form) {
    const InputField& field = *form.current;
    form.bufferPos = field.buffer;
    form.picturePos = field.picture;
    form.cursorRow = field.row;
    form.cursorColumn = field.column;
    skipForward(form);
}

// Starts from the field's last column, which may belong to a literal. With three inputs and a
// two-character literal after them, it starts at column + 4 and skipBackward takes off 2, which
// leaves the third input.
void cursorToFieldEnd(InputForm& form) {
    const InputField& field = *form.current;
    form.bufferPos = field.buffer + field.length - 1;
    form.cursorRow = field.row;
    form.cursorColumn = static_cast<std::uint8_t>(field.column + field.width - 1);
    skipBackward(form, elementBefore(field.picture, field.picture + field.pictureLength));
}

// The decimal point has no place in the buffer: with two digits on each side of it, a step from
// position 2 at column + 1 reaches position 3 at column + 3.
bool stepRight(InputForm& form) {
    if (cursorPosition(form) >= form.current->length) return false;
    addColumns(form, 1);
    form.picturePos = pictureElement(form.picturePos).end;
    ++form.bufferPos;
    skipForward(form);
    return true;
}

bool stepLeft(InputForm& form) {
    // Beyond position 1 an input element is sure to lie before the cursor, so skipBackward finds
    // one to stop on.
    if (cursorPosition(form) <= 1) return false;
    addColumns(form, -1);
    --form.bufferPos;
    skipBackward(form, elementBefore(form.current->picture, form.picturePos));
    return true;
}

// A k below 1 gives the first position, and one beyond the length gives the last.
void cursorToPosition(InputForm& form, int k) {
    cursorToFieldStart(form);
    for (int i = 1; i < k && stepRight(form); ++i) {
    }
}

void cursorToTextEnd(InputForm& form) {
    const InputField& field = *form.current;
    // Taken before cursorToFieldEnd moves the cursor. With "AB" in five positions the target is 3;
    // a cursor already at 3 goes to 5 instead.
    const int before = cursorPosition(form);
    cursorToFieldEnd(form);
    if (!holdsText(field) || field.buffer[field.length - 1] != ' ') return;
    int last = field.length;  // last non-blank position
    while (last > 1 && field.buffer[last - 1] == ' ') --last;
    // A second End from just after the text goes on to the last position.
    if (last + 1 != before) cursorToPosition(form, last + 1);
}

Step cursorRight(InputForm& form) {
    if (stepRight(form)) return Step::Within;
    if (!moveToField(form, Direction::Next)) return Step::Refused;
    cursorToFieldStart(form);
    return Step::Entered;
}

Step cursorLeft(InputForm& form) {
    if (stepLeft(form)) return Step::Within;
    if (!moveToField(form, Direction::Previous)) return Step::Refused;
    // moveToField leaves the cursor at the field's start, but a move to the left has to come in at
    // its end.
    cursorToFieldEnd(form);
    return Step::Entered;
}

void callHook(HookFunction function) {
    if (function == nullptr) return;
    const int pushed = helpPushCurrent();
    function();
    // Pop only what was pushed, or a failed push would cost an outer caller its help entry.
    if (pushed == 0) helpPop();
}

int pictureRefusal(const InputField& field) {
    if (!holdsText(field)) return 0;
    // The picture governs typing: a text the field still holds as it began
    // (a byte a file brought, say) is not the operator's to answer for.
    if (field.keepsStoredText != 0 &&
        std::memcmp(field.buffer, field.dest, static_cast<std::size_t>(field.length)) == 0)
        return 0;
    const bool numeric = isNumeric(field);
    int k = 1;
    for (const char* p = field.picture; *p != '\0';) {
        const PictureElement e = pictureElement(p);
        if (e.kind == ElementKind::Input || e.kind == ElementKind::Set) {
            // Unlike typing, a blank passes only in a numeric field.
            const bool blankPasses = numeric && e.kind == ElementKind::Input;
            if (!elementAccepts(e, field.buffer[k - 1], blankPasses)) return k;
            ++k;
        }
        p = e.end;
    }
    return 0;
}

bool checkField(InputForm& form) {
    InputField& field = *form.current;
    const bool numeric = isNumeric(field);
    // A start beyond the length erases nothing and only lays the number out, so both checks below
    // see the text in its final form.
    if (numeric) formatNumber(form, field.length + 1);
    int refused = pictureRefusal(field);
    // The field's own check runs only on text that fits the picture. It answers 0 or the position
    // to correct.
    if (refused == 0 && field.validate != nullptr) refused = field.validate(field.buffer);
    if (refused == 0) return true;
    // The field stays current: show the formatting done above, or the screen
    // keeps text the buffer no longer holds.
    if (numeric) drawField(form, 1, true);
    if (refused > field.length || refused < 0) refused = 1;
    cursorToPosition(form, refused);
    return false;
}

// The after hook runs while the field left is still current. Insert mode ends here, so it does not
// carry over into the next field.
void leaveField(InputForm& form) {
    drawField(form, 1, false);
    callHook(form.current->after);
    form.insertMode = 0;
    showNormalCursor();
}

namespace {

// The field Above or Below the cursor, with the cursor placed in it; null
// when no field lies in that direction.
InputField* fieldInDirection(InputForm& form, bool below) {
    const int row = form.cursorRow;
    const int column = form.cursorColumn;
    InputField* best = nullptr;
    int bestDistance = 0, bestTarget = 0;
    // From the last defined field, so that ties go to the field defined later.
    for (InputField* f = form.fields; f != nullptr; f = f->prev) {
        // Fields on the cursor's own row are passed over as well.
        if (below ? f->row <= row : f->row >= row) continue;
        const int last = f->column + f->width - 1;
        // The column nearest the cursor within the field. From column 20, a field over 10 to 21
        // gives 20 at distance 0, and one over 30 to 34 gives 30 at distance 10.
        const int target = column < f->column ? f->column : column > last ? last : column;
        const int distance = std::abs(target - column);
        // The nearest row wins however far away its field stands; distance decides only within a
        // row.
        const bool better = best == nullptr || (below ? f->row < best->row : f->row > best->row) ||
                            (f->row == best->row && distance < bestDistance);
        if (better) {
            best = f;
            bestDistance = distance;
            bestTarget = target;
        }
    }
    if (best == nullptr) return nullptr;
    form.current = best;
    cursorToFieldStart(form);
    // Stops at the target, at the first input beyond it when a literal covers it, or at the
    // field's last position.
    while (form.cursorColumn < bestTarget && stepRight(form)) {
    }
    return best;
}

// The field just made current: its help, its colours, its before hook.
void enterCurrent(InputForm& form) {
    // Set before the hook is called, since callHook pushes the current help category.
    currentHelpCategory = form.current->helpCategory;
    drawField(form, 1, true);
    callHook(form.current->before);
}

}  // namespace

// False means that the check refused and the field is still current. Next and Previous wrap
// around, so in a form of one field they leave and enter that same field.
bool moveToField(InputForm& form, Direction direction) {
    if (!checkField(form)) return false;
    leaveField(form);
    InputField* current = form.current;
    switch (direction) {
        case Direction::First:
            form.current = &firstField(form);
            break;
        case Direction::Last:
            form.current = form.fields;
            break;
        case Direction::Next:
            form.current = current->next ? current->next : &firstField(form);
            break;
        case Direction::Previous:
            form.current = current->prev ? current->prev : form.fields;
            break;
        case Direction::Above:
        case Direction::Below:
            // With no field that way, current and the cursor stay as they are, and the same field
            // is entered again with its before hook.
            fieldInDirection(form, direction == Direction::Below);
            break;
    }
    // Keep the cursor inside the current field while the hooks run; callers
    // put it where the move wants it.
    if (direction != Direction::Above && direction != Direction::Below) cursorToFieldStart(form);
    enterCurrent(form);
    return true;
}

// The target must belong to this form. Naming the current field still runs its check and both
// hooks.
bool moveToFieldAt(InputForm& form, InputField& target) {
    if (!checkField(form)) return false;
    leaveField(form);
    form.current = &target;
    cursorToFieldStart(form);
    enterCurrent(form);
    return true;
}

// True tells the reader that the first key typed replaces the text. The cursor moves only when
// text stands at or after it, which also keeps cursorToTextEnd from taking its second-End path.
bool entryCheck(InputForm& form) {
    const InputField& field = *form.current;
    if (field.mode != 2) return false;
    for (const char* c = form.bufferPos; c < field.buffer + field.length; ++c) {
        if (!isWhite(*c)) {
            cursorToTextEnd(form);
            break;
        }
    }
    return true;
}
