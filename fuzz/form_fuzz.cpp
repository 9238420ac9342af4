// The form engine with pictures, destinations and key streams from the input,
// over a headless window of a size from the input.
//
// Input: a flags byte (bit 0: saveRequested; bit 1: monochrome; bit 2: Esc
// not allowed; bit 3: help defined; bit 4: hooks and checks; bits 5-6: the
// number of fields less one), the window's inside rows and columns, with bit 4
// a count and that many keys for the hooks to stuff, then for each field its
// conversion, mode, row, column, a counted picture and a counted initial
// destination; the rest is the key script, which ends with Esc.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "form/form.h"
#include "form/internal.h"
#include "fuzz/fuzzing.h"
#include "help/help.h"
#include "toolkit/error.h"
#include "toolkit/headless.h"
#include "toolkit/helpcategory.h"
#include "toolkit/screen.h"

namespace {

constexpr int maxFields = 4;
constexpr int windowTop = 2, windowLeft = 2;

std::string hookKeys;
std::size_t hookNext = 0;
int hookBudget = 0;    // stuffed keys left, so that hooks cannot loop for ever
int nestedBudget = 0;  // dialogs a check may still open

// Stuffs the next of the input's hook keys, as a pick-list does.
void stuffingHook() {
    if (hookKeys.empty() || hookBudget <= 0) return;
    --hookBudget;
    keyQueuePut(keyFromByte(static_cast<std::uint8_t>(hookKeys[hookNext++ % hookKeys.size()])));
}

void bindingHook() {
    // Binds a key in the middle of a form, as the pick-lists bind Tab.
    setKeyHook(key::Tab, stuffingHook, key::Esc);
}

char nestedDest[8];

// '!' refuses at the position the next character gives (any value, out of
// range ones included); '@' runs a whole form in a window of its own.
std::int16_t fieldCheck(char* buffer) {
    if (buffer[0] == '!') return static_cast<std::int16_t>(static_cast<signed char>(buffer[1]));
    if (buffer[0] == '@' && nestedBudget > 0) {
        --nestedBudget;
        if (windowOpen(4, 30, 6, 60, BorderType::Single, 0x57, 0x57) != 0) {
            formBegin(0x57, 0x71);
            formDefineField(0, 5, nestedDest, "XX'-'#", 'U', 1, nullptr, 4);
            formRead();
            windowClose();
        }
    }
    return 0;
}

// Between keys the cursor stands on an input position of the current field,
// and the buffer position, the picture position and the column agree.
void cursorConsistent() {
    InputForm* form = windowFormSlot();
    if (form == nullptr || windowCount() != 1) return;  // a dialog or help is up
    const InputField* field = form->current;
    FUZZ_CHECK(field != nullptr);
    const long k = form->bufferPos - field->buffer + 1;
    FUZZ_CHECK(k >= 1 && k <= field->length);
    const char* p = field->picture;
    int column = field->column;
    for (long position = 0;; p = pictureElement(p).end) {
        const PictureElement e = pictureElement(p);
        FUZZ_CHECK(e.kind != ElementKind::End && e.kind != ElementKind::Invalid);
        if ((e.kind == ElementKind::Input || e.kind == ElementKind::Set) && ++position == k) break;
        column += e.columns();
    }
    FUZZ_CHECK(form->picturePos == p);
    FUZZ_CHECK(form->cursorRow == field->row);
    // The record keeps the column in 8 bits: a field running past column 255
    // (far outside any window) wraps there, so only fields that fit compare.
    if (field->column + field->width <= 256) FUZZ_CHECK(form->cursorColumn == column);
}

// What a field shows: its picture's literals and decimal point, and its text
// at the input positions (blanks where it is hidden). A field whose text is
// not known still covers its cells.
struct FieldView {
    const char* picture;
    int row;
    int column;
    bool hidden;
    const char* text;  // null: not known
};

int insideRows = 0;
int insideColumns = 0;

// Every cell that exactly one field covers shows what that field holds, so
// no edit leaves the screen behind the text.
void fieldsShow(const std::vector<FieldView>& views) {
    std::vector<int> cover(static_cast<std::size_t>(screenRows * screenColumns), 0);
    std::vector<int> want(cover.size(), -1);
    const auto cell = [](int row, int column) {
        return static_cast<std::size_t>((windowTop + 1 + row) * screenColumns + windowLeft + 1 +
                                        column);
    };
    for (const FieldView& v : views) {
        int column = v.column;
        int k = 0;
        for (const char* p = v.picture; *p != '\0'; p = pictureElement(p).end) {
            const PictureElement e = pictureElement(p);
            std::string shown;
            if (e.kind == ElementKind::Literal)
                shown.assign(e.text, static_cast<std::size_t>(e.textLength));
            if (e.kind == ElementKind::Decimal) shown = ".";
            if (e.kind == ElementKind::Input || e.kind == ElementKind::Set) {
                const bool blank = v.hidden || (e.kind == ElementKind::Input && *p == 'P');
                shown = blank || v.text == nullptr ? ' ' : v.text[k];
                ++k;
            }
            for (char c : shown) {
                if (v.row < insideRows && column < insideColumns) {
                    ++cover[cell(v.row, column)];
                    want[cell(v.row, column)] =
                        v.text == nullptr ? -1 : static_cast<std::uint8_t>(c);
                }
                ++column;
            }
        }
    }
    const CellBuffer& now = screenCells();
    for (std::size_t i = 0; i < cover.size(); ++i) {
        if (cover[i] == 1 && want[i] >= 0) FUZZ_CHECK(now[i].ch == want[i]);
    }
}

void fieldsShowBuffers() {
    InputForm* form = windowFormSlot();
    if (form == nullptr || windowCount() != 1) return;
    std::vector<FieldView> views;
    for (const InputField* f = form->fields; f != nullptr; f = f->prev) {
        views.push_back(
            {f->picture, f->row, f->column, f->conversion == 'P' || f->masked != 0, f->buffer});
    }
    fieldsShow(views);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterScratchDirectory();  // F1 finds no help file here
    ByteReader in(data, size);
    const std::uint8_t flags = in.byte();
    insideRows = 1 + in.byte() % 17;
    insideColumns = 1 + in.byte() % 74;
    hookKeys = (flags & 0x10) ? in.text(in.byte() % 16) : std::string();
    hookNext = 0;
    hookBudget = 32;
    nestedBudget = 2;
    std::strcpy(nestedDest, "ab");

    headlessStart((flags & 2) != 0);
    helpReset();
    if (flags & 8) {
        helpDefine("CONFIG.HLP", key::F1, 0x0F, 0x03, 0x0F, 0x70, nullptr);
        helpPushCategory(2);
    }
    escapeAllowed = (flags & 4) == 0;
    saveRequested = (flags & 1) != 0;
    const std::int16_t stackTop = helpDefinition.stackTop;

    const int bottom = windowTop + insideRows + 1;
    const int right = windowLeft + insideColumns + 1;
    FUZZ_CHECK(windowOpen(windowTop, windowLeft, bottom, right, BorderType::Double, 0x1F, 0x17) !=
               0);
    FUZZ_CHECK(formBegin(0x1B, 0x71) == 0);

    static constexpr char conversions[] = {0, 'U', 'L', 'M', 'P', '9', 'X', '9'};
    const int fieldCount = 1 + ((flags >> 5) & 3);
    std::array<std::string, maxFields> pictures;
    std::array<std::vector<char>, maxFields> dests;
    std::array<int, maxFields> lengths{};
    std::array<bool, maxFields> defined{};
    std::array<FieldView, maxFields> views{};
    std::array<bool, maxFields> numeric{};
    for (int i = 0; i < fieldCount; ++i) {
        const auto f = static_cast<std::size_t>(i);
        const char conversion = conversions[in.byte() % sizeof conversions];
        const int mode = in.byte() % 4;
        const int row = in.byte() % (insideRows + 2);
        const int column = in.byte() % (insideColumns + 4);
        pictures[f] = in.text(in.byte());
        const std::string initial = in.text(in.byte());
        // Room for the picture's every character and the terminator, at least.
        dests[f].assign(std::max(pictures[f].size(), initial.size()) + 2, '\0');
        std::memcpy(dests[f].data(), initial.data(), initial.size());
        lengths[f] = parsePicture(pictures[f].c_str()).length;
        defined[f] = formDefineField(row, column, dests[f].data(), pictures[f].c_str(), conversion,
                                     mode, (flags & 0x10) ? fieldCheck : nullptr,
                                     static_cast<std::int16_t>(3 + i)) == 0;
        FUZZ_CHECK(!defined[f] || lengths[f] > 0);
        numeric[f] = conversion == '9';
        views[f] = {pictures[f].c_str(), row, column, conversion == 'P' || (defined[f] && i == 1),
                    dests[f].data()};
        if (defined[f] && (flags & 0x10)) {
            FUZZ_CHECK(formSetFieldHooks(stuffingHook, i % 2 ? bindingHook : nullptr) == 0);
        }
        if (defined[f] && i == 1) FUZZ_CHECK(formSetFieldMasked() == 0);
    }

    // What an abandoned form must leave, and what lies outside the window.
    std::array<std::string, maxFields> afterDefinition;
    for (int i = 0; i < fieldCount; ++i) {
        afterDefinition[static_cast<std::size_t>(i)] = dests[static_cast<std::size_t>(i)].data();
    }
    const CellBuffer screenBefore = screenCells();

    const std::string keys = in.rest();
    for (char k : keys) {
        headlessCheck([] {
            cursorConsistent();
            fieldsShowBuffers();
        });
        headlessKeys({keyFromByte(static_cast<std::uint8_t>(k))});
    }
    headlessKeys({key::Esc});

    int result = 0;
    try {
        result = formRead();
    } catch (const KeyScriptExhausted&) {
        closeEverything();
        return 0;
    }
    // An Esc or F10 among the input's keys ends the form before the checks
    // and keys after it.
    headlessDropScript();

    bool any = false;
    for (bool d : defined) any = any || d;
    if (!any) {
        FUZZ_CHECK(result == errNoFields);
        closeEverything();
        return 0;
    }
    FUZZ_CHECK(result == 0 || result == 1);
    FUZZ_CHECK(windowCount() == 1 && windowFormSlot() == nullptr);
    FUZZ_CHECK(helpDefinition.stackTop == stackTop);
    for (int i = 0; i < fieldCount; ++i) {
        const auto f = static_cast<std::size_t>(i);
        if (!defined[f]) continue;
        const char* dest = dests[f].data();
        if (result == 0) {
            FUZZ_CHECK(std::strlen(dest) == static_cast<std::size_t>(lengths[f]));
        } else {
            FUZZ_CHECK(afterDefinition[f] == dest);
        }
    }
    // Completed or abandoned, every field shows its destination's text; an
    // abandoned numeric field shows it formatted, which the destination is not.
    std::vector<FieldView> shown;
    for (int i = 0; i < fieldCount; ++i) {
        const auto f = static_cast<std::size_t>(i);
        if (!defined[f]) continue;
        shown.push_back(views[f]);
        if (result != 0 && numeric[f]) shown.back().text = nullptr;
    }
    fieldsShow(shown);
    // The form draws inside its window only.
    const CellBuffer& now = screenCells();
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            if (row > windowTop && row < bottom && column > windowLeft && column < right) continue;
            const auto i = static_cast<std::size_t>(row * screenColumns + column);
            FUZZ_CHECK(now[i] == screenBefore[i]);
        }
    }
    closeEverything();
    return 0;
}
