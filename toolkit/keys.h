// PC keyboard codes (scan code in the high byte, character in the low byte),
// the key reader, key bindings and the stuffed-key queue.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using KeyCode = std::uint16_t;

// Functions handed around as callbacks: hooks, bindings, menu open hooks.
using HookFunction = void (*)();

namespace key {
inline constexpr KeyCode None = 0x0000;
inline constexpr KeyCode Esc = 0x011B;
inline constexpr KeyCode Backspace = 0x0E08;
inline constexpr KeyCode CtrlBackspace = 0x0E7F;
inline constexpr KeyCode ShiftTab = 0x0F00;
inline constexpr KeyCode Tab = 0x0F09;
inline constexpr KeyCode CtrlR = 0x1312;
inline constexpr KeyCode CtrlT = 0x1414;
inline constexpr KeyCode CtrlY = 0x1519;
inline constexpr KeyCode CtrlU = 0x1615;
inline constexpr KeyCode CtrlEnter = 0x1C0A;
inline constexpr KeyCode Enter = 0x1C0D;
inline constexpr KeyCode Period = 0x342E;
inline constexpr KeyCode KeypadPeriod = 0x532E;
inline constexpr KeyCode F1 = 0x3B00;
inline constexpr KeyCode F2 = 0x3C00;
inline constexpr KeyCode F3 = 0x3D00;
inline constexpr KeyCode F4 = 0x3E00;
inline constexpr KeyCode F5 = 0x3F00;
inline constexpr KeyCode F6 = 0x4000;
inline constexpr KeyCode F7 = 0x4100;
inline constexpr KeyCode F8 = 0x4200;
inline constexpr KeyCode F9 = 0x4300;
inline constexpr KeyCode F10 = 0x4400;
inline constexpr KeyCode Home = 0x4700;
inline constexpr KeyCode Up = 0x4800;
inline constexpr KeyCode PgUp = 0x4900;
inline constexpr KeyCode Left = 0x4B00;
inline constexpr KeyCode Right = 0x4D00;
inline constexpr KeyCode End = 0x4F00;
inline constexpr KeyCode Down = 0x5000;
inline constexpr KeyCode PgDn = 0x5100;
inline constexpr KeyCode Ins = 0x5200;
inline constexpr KeyCode Del = 0x5300;
inline constexpr KeyCode CtrlLeft = 0x7300;
inline constexpr KeyCode CtrlRight = 0x7400;
inline constexpr KeyCode CtrlEnd = 0x7500;
inline constexpr KeyCode CtrlHome = 0x7700;
// Not keys of the PC: scan codes no keyboard gives, so that a layer that does
// not know them ignores them. The event itself is read with mouseEvent() or
// pastedText() right after readKey returned the code.
inline constexpr KeyCode Mouse = 0xFE00;
inline constexpr KeyCode Paste = 0xFD00;
}  // namespace key

// A mouse click or wheel step, in screen cells (row 0 to 24, column 0 to 79).
enum class MouseAction : std::uint8_t { Left, Middle, Right, WheelUp, WheelDown };
struct MouseEvent {
    MouseAction action = MouseAction::Left;
    int row = 0;
    int column = 0;
};
// The event of the key::Mouse readKey returned last.
const MouseEvent& mouseEvent();
// The text of the key::Paste readKey returned last: printable ASCII only, the
// line breaks and control bytes already dropped.
std::string_view pastedText();

// The code a US PC keyboard gives for a printable ASCII character ('.' gives
// 0x342E, ' ' 0x3920, 'a' 0x1E61); other characters get scan code 0.
KeyCode keyForChar(char c);
// Ctrl with a letter A to Z (either case): scan << 8 | (letter - 0x40).
KeyCode keyCtrl(char letter);
// A readable name for a code ("F10", "Enter", "'a'", "0x1234"), for test output.
std::string keyName(KeyCode code);

// The key reader. Stuffed keys come first, in order, without bindings. A
// keyboard key with a binding runs the bound function, and is then replaced by
// the binding's pass key, or swallowed when there is none. Output pending on
// the screen is shown before the reader waits. After a bound function the
// cursor is put back where it was, with the shape it had.
KeyCode readKey();

// Binds a key; a null function unbinds it (unbinding an unbound key does
// nothing). passKey key::None passes nothing on. Codes: 0, 2 when there is
// no memory for a new binding (the list is left as it was).
int setKeyHook(KeyCode code, HookFunction function, KeyCode passKey);

// The stuffed-key queue, first in first out.
void keyQueuePut(KeyCode code);
void keyQueuePutString(std::string_view text);  // one key per character, keyForChar
void keyQueueClear();
// How many stuffed keys wait to be read.
std::size_t keyQueueCount();

// Throws away every key already typed and waiting on the keyboard, and any
// that follow them in the same uninterrupted burst (a paste the terminal did
// not mark as one).
void discardTypeahead();

// What readKey returns for a key pressed now: its binding run, then its pass
// key, or key::None when the binding swallows it. Lets a click stand for a key
// with the key's bindings intact.
KeyCode keyPressed(KeyCode code);
// readKey, skipping pastes and everything of the mouse but a button click:
// for "press a key" waits, which a paste must not answer.
KeyCode readKeyPress();

// Lets Esc end input (forms, menus, windowGetChoice). On by default.
extern bool escapeAllowed;

// The whole binding list, set aside while the help window runs.
struct KeyBinding {
    KeyCode code;
    HookFunction function;
    KeyCode passKey;
};
struct KeyBindings {
    std::vector<KeyBinding> list;
};
// Moves the current list out and starts an empty one.
KeyBindings keyBindingsSetAside();
// Discards the current list and puts the one set aside back.
void keyBindingsReinstate(KeyBindings saved);
