// Bordered windows with titles, border messages and shadows, opened and
// closed last in, first out. Rows and columns inside a window count from the
// first cell inside the border.
#pragma once

#include <cstdint>
#include <string_view>

#include "keys.h"

enum class BorderType : std::uint8_t {
    Single = 0,
    Double = 1,
    DoubleTop = 2,   // double top and bottom, single sides
    DoubleSide = 3,  // single top and bottom, double sides
    HalfBlock = 4,
    Blank = 5,
};

enum class TitlePosition { Left = 1, Centre = 2, Right = 3 };

struct InputForm;  // the form engine's record; the toolkit only keeps the slot

// Saves the screen beneath, draws the border, blanks the inside and makes the
// window active with its cursor at (0, 0). Returns a nonzero handle, or 0
// with 9 (bad border type), 5 (no inside) or 2 (no memory), leaving the
// screen and the window stack as they were.
int windowOpen(int top, int left, int bottom, int right, BorderType border, std::uint8_t borderAttr,
               std::uint8_t windowAttr);
// Closes the active window, restores the screen beneath (shadow included),
// and makes the window opened before it active. Codes: 0, 4.
int windowClose();
// Number of open windows.
int windowCount();

// On the top border: Left starts at the second inside column, Centre centres,
// Right right-aligns. Codes: 0, 4.
int windowTitle(std::string_view text, TitlePosition position, std::uint8_t attr);
// On the bottom (or top) border, starting offset columns right of the
// window's left edge. Codes: 0, 4.
int windowBorderMessage(std::string_view text, bool onBottom, int offset, std::uint8_t attr);

// Text at an inside position, cut at the inside's right edge. Codes: 0, 4, 5.
int windowPrint(int row, int column, std::uint8_t attr, std::string_view text);
// Text centred on an inside row. Codes: 0, 4, 5.
int windowCenter(int row, std::uint8_t attr, std::string_view text);
// Text at the window cursor in the writing attribute: LF, CR, BS, TAB and BEL
// are control characters, ESC 'A' <attr> switches the attribute, text wraps
// at the inside's edge and the inside scrolls at its bottom. Codes: 0, 4.
int windowPuts(std::string_view text);
int windowTextAttr(std::uint8_t attr);
// Blanks the inside in attr; window cursor to (0, 0). Codes: 0, 4.
int windowClear(std::uint8_t attr);
// Window cursor and screen cursor to an inside position. Codes: 0, 4, 5.
int windowSetCursor(int row, int column);
int windowPrintChar(int row, int column, std::uint8_t attr, char ch);
// The window cursor's inside position. Codes: 0, 4.
int windowGetCursor(int& row, int& column);
// The operator's focus (focusAt, video.h) at an inside position. Codes: 0, 4, 5.
int windowFocusAt(int row, int column);
// The focus on the first character of an inside row (its first cell that is
// not blank), or the row's start when the row is blank. Codes: 0, 4, 5.
int windowFocusRow(int row);
// The focus on the inside's first character that is not blank, row by row,
// where a hidden cursor is seen (hiddenCursorSeen); on (0, 0) when the
// inside is blank, and where the cursor is not seen, which costs the
// fewest bytes. Codes: 0, 4.
int windowFocusText();
// focusSpeaks (video.h) for runs of inside cells, cut at the inside's edges:
// row and column inside the window, count cells (0 for none). Codes: 0, 4.
int windowFocusSpeaks(int row, int column, int count, int row2 = 0, int column2 = 0,
                      int count2 = 0);
// The two columns right of the window from its second row to its bottom row,
// and the row below it from its third column to two past its right edge, take
// attr; their characters stay. None in the screen-reader mode. Codes: 0, 4.
int windowShadow(std::uint8_t attr);

// Reads keys until one of the choice characters (case ignored), echoes it at
// the cursor and returns it in upper case. Enter gives the default; Esc gives
// 0 with toolkitError 1.
char windowGetChoice(std::string_view choices, char defaultChoice);

// Where a screen cell lies for the active window: inside it (row and column
// then hold the inside position), on its border, or outside it. Outside with
// no window open.
enum class WindowPart { Inside, Border, Outside };
WindowPart windowPartAt(int screenRow, int screenColumn, int& row, int& column);

// The active window's form slot (null when no window is open: then it is a
// slot that belongs to no window).
InputForm*& windowFormSlot();

// The horizontal line character of a border type's top or bottom edge (CP437).
std::uint8_t borderHorizontal(BorderType border, bool bottom);
// The active window's border type.
BorderType windowBorder();
