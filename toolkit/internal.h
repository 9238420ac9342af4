// State shared between the toolkit's own files; nothing above toolkit/ includes this.
#pragma once

#include <cstdint>
#include <string_view>

#include "backend.h"

struct ScreenCursor {
    int row = 0;
    int column = 0;
    CursorShape shape = CursorShape::Normal;
};

// The backend videoInit started; null before.
Backend* videoBackend();

// The one screen cursor (position and shape).
ScreenCursor cursorGet();
void cursorSet(ScreenCursor cursor);
// Tells the backend where the cursor stands, before a wait for a key.
void cursorShow();

// The inside of the active window in screen coordinates; false with no window.
struct WindowInside {
    int top = 0;
    int left = 0;
    int rows = 0;
    int columns = 0;
};
bool activeWindowInside(WindowInside& inside);

// The backend hands over the event of the key::Mouse or key::Paste its
// waitKey is about to return.
void keyEventMouse(const MouseEvent& event);
void keyEventPaste(std::string_view text);

// The whole screen is shown at the next flush.
void screenMarkPending();

// Back to the start-up state (headlessStart).
void screenReset();
void videoReset();
void windowsReset();
void menusReset();
void keysReset();
