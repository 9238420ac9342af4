// Pop-up menus: define with menuBegin/menuBeginInWindow, menuItem and menuEnd,
// then run with menuGet, which releases the definition.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "keys.h"
#include "window.h"

// Vertical: Up/Down move the bar with wrap, Home/End, a letter chooses.
inline constexpr int menuVertical = 2;
// Vertical, but a letter only moves the bar; Enter chooses.
inline constexpr int menuVerticalMoveOnLetter = 18;
// Free placement in reading order (row, then column): Left/Right step, Up/Down
// go to the nearest row and the nearest middle, letters move the bar.
inline constexpr int menuFree = 23;

// Starts a definition with its own window (screen rectangle, border
// included); opens nothing yet. The open hook runs once the window is open.
int menuBegin(int top, int left, int bottom, int right, BorderType border, std::uint8_t borderAttr,
              std::uint8_t windowAttr, HookFunction openHook);
// Starts a definition that uses the active window as its area.
int menuBeginInWindow();
// Adds an item at an inside position. The text is referred to, not copied,
// and must stay valid until menuGet returns. Every item can be chosen: no
// option makes one unavailable, so the options are taken and not used.
int menuItem(int row, int column, std::string_view text, char selectionLetter, int tag,
             unsigned options, HookFunction select, KeyCode hotKey, std::int16_t helpCategory);
// Completes the definition. The bar width is cut to the inside width; bar
// width 0 makes the bar as wide as the item's text. The unavailable
// attribute is taken for the sake of callers and never shown, since no item
// can be unavailable. Leaves 25 and the definition incomplete when no item
// carries the initial tag.
int menuEnd(int initialTag, int type, int barWidth, int textPosition, std::uint8_t itemAttr,
            std::uint8_t letterAttr, std::uint8_t unavailableAttr, std::uint8_t barAttr);
// Shows and runs the menu. Returns the chosen tag with toolkitError 0, or -1
// with 1 after Esc, 15 for an incomplete definition, 2 when its window cannot
// open. Whenever it returns, the menu's window is closed, the screen beneath
// restored and the definition released.
int menuGet();

// The current-menu state, kept aside while a nested menu is defined and run
// (help over a pick-list) and put back afterwards.
struct MenuState;
struct MenuStateSaved {
    std::unique_ptr<MenuState> state;
    MenuStateSaved();
    MenuStateSaved(MenuStateSaved&&) noexcept;
    MenuStateSaved& operator=(MenuStateSaved&&) noexcept;
    ~MenuStateSaved();
};
MenuStateSaved menuSetAside();
void menuReinstate(MenuStateSaved saved);
