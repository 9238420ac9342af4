// The key reader: the stuffed-key queue, key bindings, and the PC key codes' names.
#include "toolkit/keys.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <new>

#include "toolkit/error.h"
#include "toolkit/internal.h"
#include "toolkit/screen.h"

// Only the code that reads keys for a purpose looks at this, as the menus do; readKey returns Esc
// whatever it says.
bool escapeAllowed = true;

namespace {

// A fixed ring, so that stuffing keys while a form runs allocates nothing.
constexpr std::size_t queueCapacity = 256;
// queueHead is the oldest key and the next free place is queueHead + queueCount, modulo the
// capacity: with the head at 254 and 3 keys waiting, the next one goes to place 1.
std::array<KeyCode, queueCapacity> queue{};
std::size_t queueHead = 0;
std::size_t queueCount = 0;

KeyBindings bindings;

// Filled by readKey only when the backend delivers such an event. A key::Mouse or key::Paste code
// that was stuffed in the queue leaves them as they were.
MouseEvent lastMouse;
std::string lastPaste;

// US PC scan codes of the printable ASCII characters 0x20 to 0x7E; a shifted
// character shares its key's code.
constexpr std::array<std::uint8_t, 95> scanCodes = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

struct KeyNameEntry {
    KeyCode code;
    const char* name;
};
constexpr KeyNameEntry keyNames[] = {
    {key::None, "None"},
    {key::Esc, "Esc"},
    {key::Backspace, "Backspace"},
    {key::CtrlBackspace, "Ctrl-Backspace"},
    {key::ShiftTab, "Shift-Tab"},
    {key::Tab, "Tab"},
    {key::CtrlEnter, "Ctrl-Enter"},
    {key::Enter, "Enter"},
    {key::KeypadPeriod, "Keypad-Period"},
    {key::F1, "F1"},
    {key::F2, "F2"},
    {key::F3, "F3"},
    {key::F4, "F4"},
    {key::F5, "F5"},
    {key::F6, "F6"},
    {key::F7, "F7"},
    {key::F8, "F8"},
    {key::F9, "F9"},
    {key::F10, "F10"},
    {key::Home, "Home"},
    {key::Up, "Up"},
    {key::PgUp, "PgUp"},
    {key::Left, "Left"},
    {key::Right, "Right"},
    {key::End, "End"},
    {key::Down, "Down"},
    {key::PgDn, "PgDn"},
    {key::Ins, "Ins"},
    {key::Del, "Del"},
    {key::CtrlLeft, "Ctrl-Left"},
    {key::CtrlRight, "Ctrl-Right"},
    {key::CtrlEnd, "Ctrl-End"},
    {key::CtrlHome, "Ctrl-Home"},
    {key::Mouse, "Mouse"},
    {key::Paste, "Paste"},
};

const KeyBinding* findBinding(KeyCode code) {
    for (const KeyBinding& binding : bindings.list) {
        if (binding.code == code) return &binding;
    }
    return nullptr;
}

}  // namespace

// The cast to unsigned comes first, so that a byte above 0x7F is not taken for a negative index
// and comes back as itself with scan code 0. 'A' is 0x41, place 33 of the table, scan code 0x1E,
// which makes 0x1E41.
KeyCode keyForChar(char c) {
    const auto ch = static_cast<unsigned char>(c);
    if (ch < 0x20 || ch > 0x7E) return ch;
    return static_cast<KeyCode>((scanCodes[ch - 0x20] << 8) | ch);
}

// Takes the scan code from the capital's key and replaces the character: 'l' becomes 'L', 0x264C,
// and then 0x260C. Anything but a letter gives key::None.
KeyCode keyCtrl(char letter) {
    const int upper = std::toupper(static_cast<unsigned char>(letter));
    if (upper < 'A' || upper > 'Z') return key::None;
    return static_cast<KeyCode>((keyForChar(static_cast<char>(upper)) & 0xFF00) | (upper - 0x40));
}

// Whole codes are compared, not just characters, so keys that share a character keep apart: 0x1C0D
// is "Enter" while 0x320D is "Ctrl-M", and 0x342E is "'.'" while 0x532E is "Keypad-Period". A code
// that no rule explains is written in hex.
std::string keyName(KeyCode code) {
    for (const KeyNameEntry& entry : keyNames) {
        if (entry.code == code) return entry.name;
    }
    const int ch = code & 0xFF;
    if (ch >= 0x20 && ch <= 0x7E && keyForChar(static_cast<char>(ch)) == code) {
        return std::string("'") + static_cast<char>(ch) + "'";
    }
    if (ch >= 1 && ch <= 26 && keyCtrl(static_cast<char>('A' + ch - 1)) == code) {
        return std::string("Ctrl-") + static_cast<char>('A' + ch - 1);
    }
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(code));
    return text;
}

// Each turn looks at the queue first, so keys stuffed by a bound function that swallowed its own
// key are returned before the keyboard is asked again. Stuffed keys return at once, without a
// flush.
KeyCode readKey() {
    for (;;) {
        if (queueCount > 0) {
            const KeyCode code = queue[queueHead];
            queueHead = (queueHead + 1) % queueCapacity;
            --queueCount;
            return code;
        }
        Backend* backend = videoBackend();
        if (backend == nullptr) return key::Esc;  // no keyboard: end whatever is reading
        // The cursor first: the backend sends it with the cells, in one write.
        cursorShow();
        screenFlush();
        KeyEvent event = backend->waitKey();
        const KeyCode typed = event.code;
        if (typed == key::Mouse) lastMouse = event.mouse;
        if (typed == key::Paste) lastPaste = std::move(event.paste);
        // Ctrl-L draws the screen again, as full-screen programs do for one
        // garbled by line noise, in whatever window reads; no one reads it.
        if (typed == keyCtrl('L')) {
            // Handled before the bindings are looked up, so a binding on Ctrl-L does not run from
            // the keyboard. The next turn of the loop flushes the whole screen.
            backend->redraw();
            screenMarkPending();
            continue;
        }
        const KeyCode code = keyPressed(typed);
        if (code != key::None) return code;
    }
}

// The pass key is not looked up in turn: with F1 bound to pass F2, the caller gets F2 and F2's own
// binding does not run. That also keeps two bindings that pass each other's key from looping.
KeyCode keyPressed(KeyCode code) {
    const KeyBinding* found = findBinding(code);
    if (found == nullptr) return code;
    // The function may change the list, so keep what it said first.
    const KeyBinding binding = *found;
    const ScreenCursor cursor = cursorGet();
    binding.function();
    cursorSet(cursor);
    return binding.passKey;
}

// Middle and right clicks end the wait as the left one does.
KeyCode readKeyPress() {
    for (;;) {
        const KeyCode code = readKey();
        if (code == key::Paste) continue;
        if (code == key::Mouse && (lastMouse.action == MouseAction::WheelUp ||
                                   lastMouse.action == MouseAction::WheelDown))
            continue;
        return code;
    }
}

const MouseEvent& mouseEvent() {
    return lastMouse;
}

std::string_view pastedText() {
    return lastPaste;
}

// Keeps at most one binding for a code: binding it again changes the entry in place, which needs
// no memory, so only a new code can fail.
int setKeyHook(KeyCode code, HookFunction function, KeyCode passKey) {
    auto& list = bindings.list;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->code != code) continue;
        if (function == nullptr) {
            list.erase(it);
        } else {
            it->function = function;
            it->passKey = passKey;
        }
        return setToolkitError(errOk);
    }
    if (function == nullptr) return setToolkitError(errOk);
    try {
        list.push_back(KeyBinding{code, function, passKey});
    } catch (const std::bad_alloc&) {
        return setToolkitError(errNoMemory);
    }
    return setToolkitError(errOk);
}

void keyQueuePut(KeyCode code) {
    if (queueCount == queueCapacity) return;  // full: the key is lost, as on the PC
    queue[(queueHead + queueCount) % queueCapacity] = code;
    ++queueCount;
}

void keyQueuePutString(std::string_view text) {
    for (char c : text) keyQueuePut(keyForChar(c));
}

// The old codes stay in the array, but with a count of 0 nothing reads them before they are
// overwritten.
void keyQueueClear() {
    queueHead = 0;
    queueCount = 0;
}

std::size_t keyQueueCount() {
    return queueCount;
}

// Only the keyboard is emptied: stuffed keys stay in the queue, and without a backend nothing
// happens.
void discardTypeahead() {
    if (Backend* backend = videoBackend()) backend->discardInput();
}

KeyBindings keyBindingsSetAside() {
    KeyBindings saved = std::move(bindings);
    bindings = KeyBindings{};
    // The room is taken now, so that the first eight bindings made meanwhile need no further
    // allocation.
    bindings.list.reserve(8);
    return saved;
}

void keyBindingsReinstate(KeyBindings saved) {
    bindings = std::move(saved);
}

void keysReset() {
    keyQueueClear();
    bindings.list.clear();
    bindings.list.reserve(16);
    escapeAllowed = true;
    lastMouse = MouseEvent{};
    lastPaste.clear();
}
