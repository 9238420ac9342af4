// Video start-up, cursor, attributes, delays and the way out of the program.
#pragma once

#include <cstdint>

#include "toolkit/screen.h"
#include "toolkit/startup.h"

// Starts the screen: the installed backend (tests) or the terminal, with the
// program's choices for it. Returns 0, or 1 when the terminal cannot be used
// (the backend has said why on stderr).
int videoInit(const StartupChoices& choices = {});
// Gives the terminal back as it was before videoInit. Safe to call twice.
void videoEnd();

// Second argument S: every cell is written through to the terminal at once.
extern bool useBiosOutput;
// The screen-reader mode, for operators who read the screen through a screen
// reader or a braille display, which follow the cursor: the cursor is always
// shown and stands on what has the focus, line drawing is drawn as blanks and
// windows get no shadow. On when videoInit's choices say so.
bool screenReaderMode();

// 7 on a monochrome display (no colours, or chosen at start), 3 otherwise.
int videoMode();
// The monochrome mapping every attribute handed to the toolkit passes on
// mode 7; the identity otherwise. Light grey background -> reverse (0x70),
// other colours as background -> bold (0x0F), black background -> normal
// (0x07) with the intensity bit kept, black on black -> 0x00; blink is kept.
std::uint8_t mapAttribute(std::uint8_t attr);

// In the screen-reader mode the cursor stays shown (normal).
void hideCursor();
void showBlockCursor();
void showNormalCursor();
// Hardware cursor at an absolute screen position.
void gotoScreen(int row, int column);
// What the operator looks at (the bar of a menu, a message, help's page):
// the cursor goes there when it is hidden, so that a terminal that cannot
// hide it shows it in the right place, and always in the screen-reader
// mode. A cursor shown elsewhere (on the field beneath a pick-list) stays,
// but on a terminal that cannot hide it (a vt100), where it is seen wherever
// it stands.
void focusAt(int row, int column);
// Whether a hidden cursor is seen all the same: in the screen-reader mode,
// and on a terminal that cannot hide it.
bool hiddenCursorSeen();
// In the screen-reader mode, what a reader that speaks what it sees
// written hears last of every frame while the focus stays: up to two runs
// of cells (a field's label, then the field), in that order, sent whole
// when the focus moved to them. gotoScreen and focusAt drop them.
void focusSpeaks(ScreenSpan first, ScreenSpan second = {});

void delayMilliseconds(unsigned milliseconds);

// Ends the program with the code after giving the terminal back. Tests
// install a handler that throws instead; it must not return.
using ExitHandler = void (*)(int code);
void setExitHandler(ExitHandler handler);
[[noreturn]] void toolkitExit(int code);
