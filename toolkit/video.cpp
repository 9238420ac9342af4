// Video start-up, the cursor, the monochrome mapping and the way out.
#include "toolkit/video.h"

#include <cstdlib>
#include <memory>

#include "toolkit/backend.h"
#include "toolkit/internal.h"

bool useBiosOutput = false;

namespace {
std::unique_ptr<Backend> installed;
std::unique_ptr<Backend> active;
bool started = false;
int mode = 3;
bool screenReader = false;
bool cursorHides = true;
ScreenCursor cursor;

[[noreturn]] void exitProcess(int code) {
    std::exit(code);
}
ExitHandler exitHandler = exitProcess;
}  // namespace

void installBackend(std::unique_ptr<Backend> backend) {
    installed = std::move(backend);
}

Backend* videoBackend() {
    return started ? active.get() : nullptr;
}

int videoInit(const StartupChoices& choices) {
    videoEnd();
    screenReader = choices.screenReader;
    // A second start without a new backend reuses the one there is: a test
    // starts the headless screen, then the program under test starts video.
    if (installed) {
        active = std::move(installed);
    } else if (!active) {
        active = makeTerminalBackend();
    }
    if (!active || active->start(choices) != 0) {
        if (active) active->stop();
        active.reset();
        return 1;
    }
    started = true;
    mode = active->monochrome() ? 7 : 3;
    cursorHides = active->cursorHides();
    screenMarkPending();
    return 0;
}

void videoEnd() {
    if (active && started) active->stop();
    started = false;
}

bool screenReaderMode() {
    return screenReader;
}

int videoMode() {
    return mode;
}

// Blue background 0x1F becomes 0x0F, and 0x9E, the same background with blink, becomes 0x8F. The
// foreground test includes the intensity bit, so 0x08 is not black on black but gives 0x0F.
// Mapping a mapped value changes nothing, so an attribute may pass here twice.
std::uint8_t mapAttribute(std::uint8_t attr) {
    if (mode != 7) return attr;
    const auto blink = static_cast<std::uint8_t>(attr & 0x80);
    const int background = (attr >> 4) & 0x07;
    const int foreground = attr & 0x0F;
    if (background == 7) return static_cast<std::uint8_t>(0x70 | blink);
    if (background != 0) return static_cast<std::uint8_t>(0x0F | blink);
    if (foreground == 0) return blink;
    return static_cast<std::uint8_t>(0x07 | (attr & 0x08) | blink);
}

ScreenCursor cursorGet() {
    return cursor;
}
void cursorSet(ScreenCursor to) {
    cursor = to;
}

void cursorShow() {
    if (Backend* backend = videoBackend())
        backend->placeCursor(cursor.row, cursor.column, cursor.shape);
    readerHintsShow();
}

void hideCursor() {
    cursor.shape = screenReader ? CursorShape::Normal : CursorShape::Hidden;
}
void showBlockCursor() {
    cursor.shape = CursorShape::Block;
}
void showNormalCursor() {
    cursor.shape = CursorShape::Normal;
}

void gotoScreen(int row, int column) {
    cursor.row = row;
    cursor.column = column;
    cursor.speaks = {};
}

bool hiddenCursorSeen() {
    return screenReader || !cursorHides;
}

void focusSpeaks(ScreenSpan first, ScreenSpan second) {
    if (screenReader) cursor.speaks = {first, second};
}

void focusAt(int row, int column) {
    // A cursor that cannot hide is seen wherever it stands: on the focus.
    if (cursor.shape != CursorShape::Hidden && !screenReader && cursorHides) return;
    cursor.row = row;
    cursor.column = column;
    cursor.speaks = {};
}

void delayMilliseconds(unsigned milliseconds) {
    // The cursor first: the backend sends it with the cells, in one write.
    cursorShow();
    screenFlush();
    if (Backend* backend = videoBackend()) backend->delay(milliseconds);
}

void setExitHandler(ExitHandler handler) {
    exitHandler = handler != nullptr ? handler : exitProcess;
}

void toolkitExit(int code) {
    videoEnd();
    exitHandler(code);
    std::exit(code);  // a handler must not return; make sure of it
}

void videoReset() {
    useBiosOutput = false;
    screenReader = false;
    cursorHides = true;
    cursor = ScreenCursor{};
    exitHandler = exitProcess;
}
