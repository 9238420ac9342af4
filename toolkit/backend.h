// The one seam between the PC screen above and the platform below.
#pragma once

#include <memory>
#include <string>

#include "keys.h"
#include "screen.h"
#include "startup.h"

enum class CursorShape { Hidden, Normal, Block };

// A key from the keyboard, with the click or the text when it is key::Mouse
// or key::Paste.
struct KeyEvent {
    KeyCode code = key::None;
    MouseEvent mouse{};
    std::string paste;
};

// The inside of the active window in screen coordinates: what a terminal of
// 24 rows keeps in view.
struct WindowInside {
    int top = 0;
    int left = 0;
    int rows = 0;
    int columns = 0;
};

class Backend {
  public:
    virtual ~Backend() = default;

    // Takes the terminal as the program chose; 0, or 1 after saying why on
    // stderr.
    virtual int start(const StartupChoices& choices) = 0;
    // Gives it back as it was. Safe to call twice and after a failed start.
    // A signal that was to end the program and came while nothing read keys
    // ends it here, once the terminal is back: then stop does not return.
    virtual void stop() = 0;

    virtual bool monochrome() const = 0;
    // False where the terminal cannot hide the cursor (a vt100): it shows
    // wherever it is parked.
    virtual bool cursorHides() const { return true; }

    // Shows the cells that differ from what was shown last, in one batch;
    // window is the active one, null with none open.
    virtual void show(const CellBuffer& cells, const WindowInside* window) = 0;
    // Shows one cell at once (BIOS output).
    virtual void showCell(int row, int column, Cell cell, const WindowInside* window) = 0;
    virtual void placeCursor(int row, int column, CursorShape shape) = 0;
    // The screen-reader mode's hints for the next update: the focus replaces
    // the last one, uncovered cells add up until an update shows them.
    virtual void hintReader(const ReaderHints& /*hints*/) {}
    // What the terminal shows is no longer known (Ctrl-L): the next update
    // draws the whole screen again.
    virtual void redraw() = 0;

    // Waits for the next keyboard key.
    virtual KeyEvent waitKey() = 0;
    // Drops keys typed ahead.
    virtual void discardInput() = 0;
    virtual void delay(unsigned milliseconds) = 0;
};

// Makes videoInit use this backend instead of the terminal (tests).
void installBackend(std::unique_ptr<Backend> backend);
// The terminal backend (terminal.cpp).
std::unique_ptr<Backend> makeTerminalBackend();
