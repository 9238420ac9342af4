// Bordered windows on a last-in, first-out stack, each saving the cells beneath it.
#include "toolkit/window.h"

#include <algorithm>
#include <cctype>
#include <memory>
#include <new>
#include <vector>

#include "toolkit/error.h"
#include "toolkit/internal.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"

namespace {

// The first seven values follow a frame's outline, and side is the left edge. rightSide stands
// last, so the aggregate initialisers below must give it as their eighth value.
struct Glyphs {
    std::uint8_t topLeft, top, topRight, side, bottomLeft, bottom, bottomRight;
    std::uint8_t rightSide;
};

// Indexed by BorderType's numeric value, so the rows must stay in the enum's order. windowOpen and
// borderHorizontal check their index against BorderType::Blank, which therefore has to remain the
// last type.
constexpr Glyphs borderGlyphs[] = {
    {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xC4, 0xD9, 0xB3},  // single
    {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xCD, 0xBC, 0xBA},  // double
    {0xD5, 0xCD, 0xB8, 0xB3, 0xD4, 0xCD, 0xBE, 0xB3},  // double top and bottom
    {0xD6, 0xC4, 0xB7, 0xBA, 0xD3, 0xC4, 0xBD, 0xBA},  // double sides
    {0xDF, 0xDF, 0xDF, 0xDB, 0xDC, 0xDC, 0xDC, 0xDB},  // half blocks
    {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},          // blank
};

// The four edges are inclusive screen positions of the border itself, while cursorRow and
// cursorColumn count from 0 at the first inside cell. With top 5 and bottom 10 the inside is
// screen rows 6 to 9, so rows() is 4; width() counts both border columns.
struct Window {
    int handle = 0;
    int top = 0, left = 0, bottom = 0, right = 0;
    BorderType border = BorderType::Single;
    // Kept already mapped: windowOpen and windowTextAttr pass it through mapAttribute before
    // storing it.
    std::uint8_t textAttr = 0x07;
    int cursorRow = 0;
    int cursorColumn = 0;
    // Not owned: closing the window drops the pointer and does not free the form.
    InputForm* form = nullptr;
    SavedArea beneath;  // the outer rectangle
    // The shadow's cells as they were: the two columns on the right, the row below.
    SavedArea shadowRight, shadowBelow;
    // Set once both shadow areas are saved, so a repeated windowShadow does not save cells that
    // are already recoloured as if they were the original ones.
    bool shadowSaved = false;

    int rows() const { return bottom - top - 1; }
    int columns() const { return right - left - 1; }
    int width() const { return right - left + 1; }
};

// The last entry is the active window. The windows are held by pointer, so a Window keeps its
// address when the vector grows.
std::vector<std::unique_ptr<Window>> stack;
// Closing a window does not lower it, so the next window does not take over the handle of the one
// just closed.
int lastHandle = 0;
// Stands in for a window's form slot while the stack is empty; it keeps its value while windows
// open and close.
InputForm* formSlotWithoutWindow = nullptr;

// Null when no window is open, which the callers turn into errNoWindow or a fallback. The pointer
// dies when its window is closed, so it must not be kept across code that may close windows.
Window* active() {
    return stack.empty() ? nullptr : stack.back().get();
}

// Writes text on a border row from column, keeping the corners.
void borderText(const Window& w, int row, int column, std::string_view text, std::uint8_t attr) {
    // Characters at or left of the left corner are skipped, not ended on, because later ones may
    // still land on the border. With left 10, right 15 and column 9, the first two characters are
    // dropped, the next four fill columns 11 to 14, and the corner at 15 ends the loop.
    for (std::size_t i = 0; i < text.size(); ++i) {
        const int at = column + static_cast<int>(i);
        if (at <= w.left) continue;
        if (at >= w.right) break;
        screenPut(row, at, static_cast<std::uint8_t>(text[i]), attr);
    }
}

// Turns the inside position into a screen position. gotoScreen also clears the spans set by
// focusSpeaks, so this must come before windowFocusSpeaks.
void placeScreenCursor(const Window& w) {
    gotoScreen(w.top + 1 + w.cursorRow, w.left + 1 + w.cursorColumn);
}

// Copies from the top down, so each row is read before it is overwritten. Cells move with their
// own attributes, and the freed bottom row is blanked in the current writing attribute. In a
// window with one inside row nothing is copied and that row is just blanked.
void scrollUp(const Window& w) {
    for (int row = 1; row < w.rows(); ++row) {
        for (int column = 0; column < w.columns(); ++column) {
            Cell cell = screenCell(w.top + 1 + row, w.left + 1 + column);
            screenPut(w.top + row, w.left + 1 + column, cell.ch, cell.attr);
        }
    }
    for (int column = 0; column < w.columns(); ++column) {
        screenPut(w.bottom - 1, w.left + 1 + column, ' ', w.textAttr);
    }
}

// On the last inside row the cursor stays where it is and the contents move up instead, so
// cursorRow stays below rows().
void newLine(Window& w) {
    w.cursorColumn = 0;
    if (w.cursorRow + 1 >= w.rows()) {
        scrollUp(w);
    } else {
        ++w.cursorRow;
    }
}

// Wraps as soon as the last column is filled, not when the next character arrives, so cursorColumn
// is always a valid column for the next write. In an inside 10 columns wide, ten characters
// followed by a line feed therefore leave an empty row, and filling the bottom right cell scrolls
// at once.
void putCell(Window& w, std::uint8_t ch) {
    screenPut(w.top + 1 + w.cursorRow, w.left + 1 + w.cursorColumn, ch, w.textAttr);
    if (++w.cursorColumn >= w.columns()) newLine(w);
}

bool insideHas(const Window& w, int row, int column) {
    return row >= 0 && row < w.rows() && column >= 0 && column < w.columns();
}

}  // namespace

int windowOpen(int top, int left, int bottom, int right, BorderType border, std::uint8_t borderAttr,
               std::uint8_t windowAttr) {
    const auto type = static_cast<unsigned>(border);
    if (type > static_cast<unsigned>(BorderType::Blank)) return setToolkitError(errBadBorder, 0);
    // A difference of 2 is the least that leaves one inside cell: top 0 and bottom 2 give rows()
    // of 1. The other functions rely on there being at least one inside row and column.
    if (bottom - top < 2 || right - left < 2 || top < 0 || left < 0 || bottom >= screenRows ||
        right >= screenColumns) {
        return setToolkitError(errOutside, 0);
    }
    std::unique_ptr<Window> w(new (std::nothrow) Window);
    if (!w) return setToolkitError(errNoMemory, 0);
    // Must precede the drawing, or the border would be saved as part of what lies beneath. A
    // failure here leaves the screen and the stack untouched, and w frees the window.
    if (!w->beneath.save(top, left, bottom - top + 1, right - left + 1))
        return setToolkitError(errNoMemory, 0);
    // Room is made before anything is drawn, so the push_back at the end does not have to allocate
    // once the screen has changed.
    if (stack.size() == stack.capacity()) {
        stack.reserve(stack.size() + 8);  // never throws at these sizes
    }
    w->top = top;
    w->left = left;
    w->bottom = bottom;
    w->right = right;
    w->border = border;
    w->textAttr = mapAttribute(windowAttr);
    if (++lastHandle <= 0) lastHandle = 1;
    w->handle = lastHandle;

    const Glyphs& g = borderGlyphs[type];
    for (int column = left + 1; column < right; ++column) {
        screenPut(top, column, g.top, borderAttr);
        screenPut(bottom, column, g.bottom, borderAttr);
    }
    // Sides and blanks together; the corners are left to the four calls below, as both loops stop
    // short of them.
    for (int row = top + 1; row < bottom; ++row) {
        screenPut(row, left, g.side, borderAttr);
        screenPut(row, right, g.rightSide, borderAttr);
        for (int column = left + 1; column < right; ++column)
            screenPut(row, column, ' ', windowAttr);
    }
    screenPut(top, left, g.topLeft, borderAttr);
    screenPut(top, right, g.topRight, borderAttr);
    screenPut(bottom, left, g.bottomLeft, borderAttr);
    screenPut(bottom, right, g.bottomRight, borderAttr);

    // Copied out first, because w is null after the move.
    const int handle = w->handle;
    stack.push_back(std::move(w));
    return setToolkitError(errOk, handle);
}

// Puts back the shadow's cells and then the outer rectangle. It does not call placeScreenCursor
// for the window that becomes active.
int windowClose() {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    w->shadowBelow.restore();
    w->shadowRight.restore();
    w->beneath.restore();
    screenUncovered(w->top, w->left, w->bottom - w->top + 1, w->width());
    // Destroys the window w points to, so every use of w has to come before this.
    stack.pop_back();
    return setToolkitError(errOk);
}

int windowCount() {
    return static_cast<int>(stack.size());
}

// With left 10, right 29 and a title of six characters, Centre starts at column 17 and Right at
// 22, which leaves one cell of border line before the corner. A title too long for the border
// starts left of the window under Centre and Right, and borderText cuts it: Centre loses both
// ends, Right its beginning.
int windowTitle(std::string_view text, TitlePosition position, std::uint8_t attr) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    const int length = static_cast<int>(text.size());
    int column;
    switch (position) {
        case TitlePosition::Left:
            column = w->left + 2;
            break;
        case TitlePosition::Centre:
            column = w->left + (w->width() - length) / 2;
            break;
        default:
            column = w->right - 1 - length;
            break;
    }
    borderText(*w, w->top, column, text, attr);
    return setToolkitError(errOk);
}

int windowBorderMessage(std::string_view text, bool onBottom, int offset, std::uint8_t attr) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    // An offset of 0 falls on the corner, where borderText drops the character; 1 is the first
    // cell that can show text.
    borderText(*w, onBottom ? w->bottom : w->top, w->left + offset, text, attr);
    return setToolkitError(errOk);
}

int windowPrint(int row, int column, std::uint8_t attr, std::string_view text) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    if (!insideHas(*w, row, column)) return setToolkitError(errOutside);
    // Neither cursor moves, and control characters are written as ordinary cells, unlike in
    // windowPuts.
    for (std::size_t i = 0; i < text.size() && column + static_cast<int>(i) < w->columns(); ++i) {
        screenPut(w->top + 1 + row, w->left + 1 + column + static_cast<int>(i),
                  static_cast<std::uint8_t>(text[i]), attr);
    }
    return setToolkitError(errOk);
}

int windowCenter(int row, std::uint8_t attr, std::string_view text) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    // An odd remainder goes to the right: seven characters in ten columns start at column 1. Text
    // wider than the inside starts at 0, so windowPrint cuts its end and does not refuse a
    // negative column.
    int column = (w->columns() - static_cast<int>(text.size())) / 2;
    if (column < 0) column = 0;
    return windowPrint(row, column, attr, text);
}

// The window cursor and writing attribute live in the window, so a later call goes on where this
// one ended. The screen cursor is moved once, after the whole text.
int windowPuts(std::string_view text) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto ch = static_cast<std::uint8_t>(text[i]);
        switch (ch) {
            case '\n':
                newLine(*w);
                break;
            case '\r':
                w->cursorColumn = 0;
                break;
            case '\b':
                // Moves back without erasing, and stops at the row's start.
                if (w->cursorColumn > 0) --w->cursorColumn;
                break;
            case '\t':
                // On to the next multiple of 8, without writing the cells passed over: column 3
                // goes to 8, and 8 to 16. In an inside of ten columns the latter is past the edge
                // and starts a new line.
                w->cursorColumn = (w->cursorColumn / 8 + 1) * 8;
                if (w->cursorColumn >= w->columns()) newLine(*w);
                break;
            case '\a':
                break;
            case 0x1B:
                // All three bytes must be in this text. A sequence cut short or split over two
                // calls is not recognised, and its ESC is drawn as a character.
                if (i + 2 < text.size() && text[i + 1] == 'A') {
                    w->textAttr = mapAttribute(static_cast<std::uint8_t>(text[i + 2]));
                    i += 2;
                } else {
                    putCell(*w, ch);
                }
                break;
            default:
                putCell(*w, ch);
                break;
        }
    }
    placeScreenCursor(*w);
    return setToolkitError(errOk);
}

// Applies to what windowPuts writes next, to rows blanked by scrolling and to the echo in
// windowGetChoice; cells already on the screen keep their colours.
int windowTextAttr(std::uint8_t attr) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    w->textAttr = mapAttribute(attr);
    return setToolkitError(errOk);
}

// The writing attribute stays as it was, so a later windowPuts does not take attr. The window
// cursor goes home without placeScreenCursor being called.
int windowClear(std::uint8_t attr) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    for (int row = w->top + 1; row < w->bottom; ++row) {
        for (int column = w->left + 1; column < w->right; ++column)
            screenPut(row, column, ' ', attr);
    }
    w->cursorRow = 0;
    w->cursorColumn = 0;
    return setToolkitError(errOk);
}

int windowSetCursor(int row, int column) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    if (!insideHas(*w, row, column)) return setToolkitError(errOutside);
    w->cursorRow = row;
    w->cursorColumn = column;
    placeScreenCursor(*w);
    return setToolkitError(errOk);
}

int windowPrintChar(int row, int column, std::uint8_t attr, char ch) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    if (!insideHas(*w, row, column)) return setToolkitError(errOutside);
    screenPut(w->top + 1 + row, w->left + 1 + column, static_cast<std::uint8_t>(ch), attr);
    return setToolkitError(errOk);
}

// Without a window, row and column are left unchanged.
int windowGetCursor(int& row, int& column) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    row = w->cursorRow;
    column = w->cursorColumn;
    return setToolkitError(errOk);
}

int windowFocusAt(int row, int column) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    if (!insideHas(*w, row, column)) return setToolkitError(errOutside);
    focusAt(w->top + 1 + row, w->left + 1 + column);
    return setToolkitError(errOk);
}

int windowFocusRow(int row) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    if (!insideHas(*w, row, 0)) return setToolkitError(errOutside);
    // Stops at the inside's width when the row is blank, which the last line turns into column 0.
    int column = 0;
    while (column < w->columns() && screenCell(w->top + 1 + row, w->left + 1 + column).ch == ' ')
        ++column;
    return windowFocusAt(row, column < w->columns() ? column : 0);
}

int windowFocusText() {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    // Where a hidden cursor is not seen the condition fails at once, so no cell is read and the
    // focus goes to (0, 0).
    for (int row = 0; hiddenCursorSeen() && row < w->rows(); ++row) {
        for (int column = 0; column < w->columns(); ++column)
            if (screenCell(w->top + 1 + row, w->left + 1 + column).ch != ' ')
                return windowFocusAt(row, column);
    }
    return windowFocusAt(0, 0);
}

int windowFocusSpeaks(int row, int column, int count, int row2, int column2, int count2) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    // Clips a run to the inside and gives an empty span when nothing is left. In ten columns, a
    // run of 5 from column -2 becomes columns 0 to 2, and one from column 8 becomes columns 8 and
    // 9.
    const auto span = [w](int r, int c, int n) {
        const int from = std::max(c, 0), to = std::min(c + n, w->columns());
        if (r < 0 || r >= w->rows() || to <= from) return ScreenSpan{};
        return ScreenSpan{w->top + 1 + r, w->left + 1 + from, to - from};
    };
    focusSpeaks(span(row, column, count), span(row2, column2, count2));
    return setToolkitError(errOk);
}

int windowShadow(std::uint8_t attr) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow);
    // A shadow only darkens what a screen reader would read all the same.
    if (screenReaderMode()) return setToolkitError(errOk);
    // The first shadow saved what lies beneath; a second one only recolours.
    if (!w->shadowSaved) {
        // For a window with top 2, left 5, bottom 6 and right 20, the right part is rows 3 to 6 of
        // columns 21 and 22, and the lower part is row 7 from column 7 to 22.
        if (!w->shadowRight.save(w->top + 1, w->right + 1, w->bottom - w->top, 2) ||
            !w->shadowBelow.save(w->bottom + 1, w->left + 2, 1, w->right - w->left + 1)) {
            // Both are emptied when either save fails, so windowClose, which restores them without
            // looking at shadowSaved, finds no half-saved shadow.
            w->shadowRight = SavedArea();
            w->shadowBelow = SavedArea();
            return setToolkitError(errNoMemory);
        }
        w->shadowSaved = true;
    }
    w->shadowRight.recolour(attr);
    w->shadowBelow.recolour(attr);
    return setToolkitError(errOk);
}

namespace {

// Whether the character is one of the choice letters, in either case.
bool isChoice(std::string_view choices, unsigned char c) {
    // The casts to unsigned char matter: std::toupper is undefined for negative values, which a
    // plain char above 0x7F can have.
    for (const char choice : choices)
        if (std::toupper(static_cast<unsigned char>(choice)) == std::toupper(c)) return true;
    return false;
}

// What a click in a choice window stands for: a choice letter shown on its
// own (no letter either side, so not the 'n' of a word) is that key, a
// click outside the window is Esc, as if pressed; anything else is nothing.
KeyCode choiceClicked(const Window& w, std::string_view choices) {
    const MouseEvent& event = mouseEvent();
    if (event.action != MouseAction::Left) return key::None;
    const bool outside = event.row < w.top || event.row > w.bottom || event.column < w.left ||
                         event.column > w.right;
    if (outside) return keyPressed(key::Esc);
    const auto inside = [&](int column) { return column > w.left && column < w.right; };
    if (event.row == w.top || event.row == w.bottom || !inside(event.column)) return key::None;
    // A cell beyond the inside counts as no letter, so a choice letter at the very edge can still
    // stand alone. In "Delete? Y/N" a click on Y is the key, as its neighbours are a blank and a
    // slash, while a click on any letter of "Delete" is nothing.
    const auto letterAt = [&](int column) {
        return inside(column) && std::isalpha(screenCell(event.row, column).ch) != 0;
    };
    const std::uint8_t ch = screenCell(event.row, event.column).ch;
    if (letterAt(event.column - 1) || letterAt(event.column + 1)) return key::None;
    return isChoice(choices, ch) ? keyForChar(static_cast<char>(ch)) : key::None;
}

}  // namespace

// Loops until a choice letter, Enter or a permitted Esc. Clicks are first turned into key codes by
// choiceClicked, and from there take the same path as keys.
char windowGetChoice(std::string_view choices, char defaultChoice) {
    Window* w = active();
    if (w == nullptr) return setToolkitError(errNoWindow, char{0});
    placeScreenCursor(*w);
    // A reader hears the question with its answer last, after what the
    // window's opening changed beneath.
    windowFocusSpeaks(w->cursorRow, 0, w->columns());
    for (;;) {
        KeyCode code = readKey();
        char chosen = 0;
        if (code == key::Mouse) {
            code = choiceClicked(*w, choices);
            if (code == key::None) continue;
        }
        if (code == key::Esc && escapeAllowed) return setToolkitError(errEscape, char{0});
        // The default is taken as given, without checking that it is among the choices.
        if (code == key::Enter) {
            chosen = defaultChoice;
        } else {
            // The low byte of the code is the character; codes where it is 0 are passed over.
            const auto ch = static_cast<char>(code & 0xFF);
            if (ch == 0 || !isChoice(choices, static_cast<unsigned char>(ch))) continue;
            chosen = ch;
        }
        // The window may have changed under a key binding; echo in the one now active.
        w = active();
        if (w == nullptr) return setToolkitError(errNoWindow, char{0});
        chosen = static_cast<char>(std::toupper(static_cast<unsigned char>(chosen)));
        screenPut(w->top + 1 + w->cursorRow, w->left + 1 + w->cursorColumn,
                  static_cast<std::uint8_t>(chosen), w->textAttr);
        return setToolkitError(errOk, chosen);
    }
}

// row and column are written only for Inside; for the other two results they keep the caller's
// values.
WindowPart windowPartAt(int screenRow, int screenColumn, int& row, int& column) {
    const Window* w = active();
    if (w == nullptr || screenRow < w->top || screenRow > w->bottom || screenColumn < w->left ||
        screenColumn > w->right)
        return WindowPart::Outside;
    if (screenRow == w->top || screenRow == w->bottom || screenColumn == w->left ||
        screenColumn == w->right)
        return WindowPart::Border;
    row = screenRow - w->top - 1;
    column = screenColumn - w->left - 1;
    return WindowPart::Inside;
}

// Returns a reference, so callers can assign the form through it. It refers to the window active
// at the time of the call, and must be fetched again after a window is opened or closed.
InputForm*& windowFormSlot() {
    Window* w = active();
    return w != nullptr ? w->form : formSlotWithoutWindow;
}

// A type out of range gets the single line. The edge matters for HalfBlock, whose top is 0xDF and
// bottom 0xDC.
std::uint8_t borderHorizontal(BorderType border, bool bottom) {
    const auto type = static_cast<unsigned>(border);
    if (type > static_cast<unsigned>(BorderType::Blank)) return borderGlyphs[0].top;
    return bottom ? borderGlyphs[type].bottom : borderGlyphs[type].top;
}

BorderType windowBorder() {
    Window* w = active();
    return w != nullptr ? w->border : BorderType::Single;
}

bool activeWindowInside(WindowInside& inside) {
    Window* w = active();
    if (w == nullptr) return false;
    inside = {w->top + 1, w->left + 1, w->rows(), w->columns()};
    return true;
}

// Forgets the windows without restoring the cells beneath them, and handles start again at 1. The
// reserve lets the first sixteen nested windows open without the stack growing.
void windowsReset() {
    stack.clear();
    stack.reserve(16);
    lastHandle = 0;
    formSlotWithoutWindow = nullptr;
}
