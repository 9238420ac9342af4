// The headless screen for tests: scripted keys in, cells and cursor out.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "backend.h"
#include "keys.h"

// Thrown when the key script runs out, or by the test exit handler.
struct KeyScriptExhausted : std::runtime_error {
    KeyScriptExhausted() : std::runtime_error("key script ran out of keys") {}
};
struct ProgramExit {
    int code;
};

// Resets every piece of toolkit state (windows, menus, bindings, queue,
// cursor, escapeAllowed, currentHelpCategory, useBiosOutput, the screen to
// blanks in 0x07), installs a fresh headless backend, calls videoInit, and
// installs an exit handler that throws ProgramExit. The script before it
// ends as headlessEndScript ends it.
void headlessStart(bool monochrome = false);

// Keys typed on the keyboard, each arriving only when the reader asks.
void headlessKeys(std::initializer_list<KeyCode> keys);
void headlessKeys(const std::vector<KeyCode>& keys);
void headlessType(std::string_view text);  // keyForChar per character
// A mouse click or wheel step at a screen cell, and a paste (the text as the
// terminal sent it: the decoder's filtering applies), each arriving as the
// terminal's key reader delivers them.
void headlessMouse(MouseAction action, int row, int column);
void headlessPaste(std::string_view text);
// A check that runs when the reader gets to this point of the script, before
// it reads the next key; the screen then shows what the user would see. A
// check the program never reaches is a failure (headlessEndScript).
void headlessCheck(std::function<void()> check,
                   std::source_location where = std::source_location::current());
// Keys already waiting in the keyboard buffer: read first, and thrown away by
// discardTypeahead.
void headlessTypeAhead(std::initializer_list<KeyCode> keys);
// Keys of the script not yet read.
std::size_t headlessKeysLeft();
// Where the checks of the script not yet run were written ("file:line").
std::vector<std::string> headlessChecksLeft();
// The script is over: checks not run go to the unreached handler, then the
// rest of the script is dropped. The test runner calls it after every test.
void headlessEndScript();
// Drops the rest of the script, checks included, without a word: for runs
// that stop early by design (fuzz inputs, random soak sessions).
void headlessDropScript();
// Gets the places of the checks never run. The default prints them on
// stderr and aborts; the test runner's makes them a test failure.
using UnreachedHandler = void (*)(const std::vector<std::string>& where);
void setUnreachedHandler(UnreachedHandler handler);

// Row of the screen as 80 glyphs in UTF-8 (CP437 -> Unicode).
std::string screenRow(int row);
// A piece of a row, in UTF-8.
std::string screenText(int row, int column, int length);
std::uint8_t cellChar(int row, int column);
std::uint8_t cellAttr(int row, int column);

struct CursorState {
    int row;
    int column;
    CursorShape shape;
};
CursorState headlessCursor();
// Sum of the delays asked for, in milliseconds (nothing sleeps).
unsigned headlessDelayed();
// Number of show() and showCell() calls the backend got.
int headlessShows();
int headlessCellWrites();
// Number of times the backend was told to draw everything again (Ctrl-L).
int headlessRedraws();
// The screen-reader mode's hints the backend holds for its next frame (the
// focus, and what closed windows uncovered since the last call, which this
// takes).
ReaderHints headlessTakeReaderHints();
