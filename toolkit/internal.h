// State shared between the toolkit's own files; nothing above toolkit/ includes this.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

#include "backend.h"
#include "screen.h"

struct ScreenCursor {
    int row = 0;
    int column = 0;
    CursorShape shape = CursorShape::Normal;
    // What a screen reader hears last while this focus lasts (focusSpeaks).
    std::array<ScreenSpan, 2> speaks{};
};

// The backend videoInit started; null before.
Backend* videoBackend();

// The one screen cursor (position and shape).
ScreenCursor cursorGet();
void cursorSet(ScreenCursor cursor);
// Tells the backend where the cursor stands, before a wait for a key.
void cursorShow();

// The inside of the active window in screen coordinates; false with no window.
bool activeWindowInside(WindowInside& inside);

// The whole screen is shown at the next flush.
void screenMarkPending();
// In the screen-reader mode: a closed window uncovered the rectangle, and
// the cursor's focus; both go to the backend before it shows a frame.
void screenUncovered(int top, int left, int rows, int columns);
void readerHintsShow();

// The cells of a screen rectangle as they stood when saved, owned until it
// goes; cells outside the screen are kept as blanks and never put back.
class SavedArea {
  public:
    SavedArea() = default;
    // False when the copy cannot be had (no memory); the area is then empty.
    bool save(int top, int left, int rows, int columns);
    // Puts every saved cell back where it came from.
    void restore() const;
    // Gives the saved cells a new attribute on the screen, characters kept.
    void recolour(std::uint8_t attr) const;
    bool empty() const { return !cells_; }

  private:
    std::unique_ptr<Cell[]> cells_;
    int top_ = 0, left_ = 0, rows_ = 0, columns_ = 0;
};

// Back to the start-up state (headlessStart).
void screenReset();
void videoReset();
void windowsReset();
void menusReset();
void keysReset();
