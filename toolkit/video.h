// Video start-up, cursor, attributes, delays and the way out of the program.
#pragma once

#include <cstdint>

// Starts the screen: the installed backend (tests) or the terminal. Returns 0,
// or 1 when the terminal cannot be used (the backend has said why on stderr).
int videoInit();
// Gives the terminal back as it was before videoInit. Safe to call twice.
void videoEnd();

// Second argument S: every cell is written through to the terminal at once.
extern bool useBiosOutput;
// Mouse reporting where the terminal offers it; off with --no-mouse. Read
// when video starts, as is the environment variable QUENLOR_MOUSE (0: off).
extern bool useMouse;

// 7 on a monochrome display (no colours, or NO_COLOR set), 3 otherwise.
int videoMode();
// The monochrome mapping every attribute handed to the toolkit passes on
// mode 7; the identity otherwise. Light grey background -> reverse (0x70),
// other colours as background -> bold (0x0F), black background -> normal
// (0x07) with the intensity bit kept, black on black -> 0x00; blink is kept.
std::uint8_t mapAttribute(std::uint8_t attr);

void hideCursor();
void showBlockCursor();
void showNormalCursor();
// Hardware cursor at an absolute screen position.
void gotoScreen(int row, int column);

void delayMilliseconds(unsigned milliseconds);

// Ends the program with the code after giving the terminal back. Tests
// install a handler that throws instead; it must not return.
using ExitHandler = void (*)(int code);
void setExitHandler(ExitHandler handler);
[[noreturn]] void toolkitExit(int code);
