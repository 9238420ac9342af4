// Pop-up menus: a definition built item by item, then run by menuGet.
//
// Only the definition under construction is global. menuGet takes it over,
// so a key binding that defines and runs another menu while one is being
// read cannot disturb the outer one, set aside or not.
#include "toolkit/menu.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <new>
#include <vector>

#include "toolkit/error.h"
#include "toolkit/helpcategory.h"
#include "toolkit/internal.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"

namespace {

// Row and column count from the inside of the window, not from the screen. The text is a view and
// its characters are not copied, so the caller's string must live until menuGet returns. menuItem
// fills in letterIndex, -1 when the letter is not in the text, and menuEnd the width.
struct MenuEntry {
    int row = 0;
    int column = 0;
    std::string_view text;
    char letter = 0;
    int tag = 0;
    HookFunction select = nullptr;
    KeyCode hotKey = key::None;
    std::int16_t helpCategory = 0;
    int width = 0;         // of the bar over it
    int letterIndex = -1;  // where the selection letter stands in the text
};

}  // namespace

// Everything menuGet needs to run one menu. It stands outside the unnamed namespace because
// MenuStateSaved holds a pointer to it.
struct MenuState {
    bool ownWindow = false;
    int top = 0, left = 0, bottom = 0, right = 0;
    BorderType border = BorderType::Single;
    std::uint8_t borderAttr = 0x07;
    std::uint8_t windowAttr = 0x07;
    HookFunction openHook = nullptr;
    int insideRows = 0;
    int insideColumns = 0;

    std::vector<MenuEntry> items;
    std::vector<int> readingOrder;  // item indexes by row, then column
    // Set only at the end of a menuEnd that succeeded and cleared by each new item, so menuEnd has
    // to follow the last menuItem.
    bool complete = false;
    int initial = 0;
    int type = menuVertical;
    int textPosition = 0;
    std::uint8_t itemAttr = 0x07;
    std::uint8_t letterAttr = 0x07;
    std::uint8_t barAttr = 0x70;
};

// Defaulted here rather than where the class is declared, since destroying the pointer it holds
// needs the whole of MenuState.
MenuStateSaved::MenuStateSaved() = default;
MenuStateSaved::MenuStateSaved(MenuStateSaved&&) noexcept = default;
MenuStateSaved& MenuStateSaved::operator=(MenuStateSaved&&) noexcept = default;
MenuStateSaved::~MenuStateSaved() = default;

namespace {

// Null when no menu is being defined. Since menuGet moves it out, a menu has to be defined again
// for each run.
std::unique_ptr<MenuState> defining;

int upper(char c) {
    return std::toupper(static_cast<unsigned char>(c));
}

// One run of a menu: drawAll, then land on the initial item, then handle for each key until the
// outcome is no longer GoOn. Before the first land current_ is -1 and item() must not be used. It
// refers to the MenuState that menuGet owns and must not outlive it.
class MenuRun {
  public:
    MenuRun(MenuState& menu, WindowInside area) : m_(menu), area_(area) {}

    void drawAll() {
        for (const MenuEntry& item : m_.items) draw(item, false);
    }

    // Landing on the item that already has the bar draws nothing, but still sets the focus and the
    // help category again, in case something else moved them meanwhile.
    void land(int index) {
        if (index != current_) {
            if (current_ >= 0) draw(m_.items[static_cast<std::size_t>(current_)], false);
            current_ = index;
            draw(item(), true);
        }
        focusOn(item());
        currentHelpCategory = item().helpCategory;
    }

    enum Outcome { GoOn, Chosen, Escaped };
    Outcome handle(KeyCode code);
    Outcome click(const MouseEvent& event);
    int chosenTag() const { return item().tag; }

  private:
    const MenuEntry& item() const { return m_.items[static_cast<std::size_t>(current_)]; }
    int count() const { return static_cast<int>(m_.items.size()); }
    // The low four bits of the type say how the bar moves; bit 0x10, when set, makes a selection
    // letter only move the bar.
    bool free() const { return (m_.type & 0x0F) == (menuFree & 0x0F); }
    bool letterChooses() const { return (m_.type & 0x10) == 0; }

    // The item's function runs while the menu is still on the screen; menuGet takes the menu away
    // afterwards and returns the tag.
    Outcome choose() {
        if (item().select != nullptr) item().select();
        return Chosen;
    }

    void draw(const MenuEntry& entry, bool bar) {
        const std::uint8_t attr = bar ? m_.barAttr : m_.itemAttr;
        const int row = area_.top + entry.row;
        const int column = area_.left + entry.column;
        // Blanks the full width first, so that the bar also covers what the text leaves free. The
        // text is then cut at the width: with textPosition 1 and width 10, nine characters of a
        // longer text show. Under the bar the selection letter loses its own colour.
        for (int x = 0; x < entry.width; ++x) screenPut(row, column + x, ' ', attr);
        for (std::size_t i = 0; i < entry.text.size(); ++i) {
            const int x = m_.textPosition + static_cast<int>(i);
            if (x >= entry.width) break;
            const bool letter = !bar && static_cast<int>(i) == entry.letterIndex;
            screenPut(row, column + x, static_cast<std::uint8_t>(entry.text[i]),
                      letter ? m_.letterAttr : attr);
        }
    }

    // The first letter of the item's text (past leading blanks).
    void focusOn(const MenuEntry& entry) const {
        // With textPosition 1 and a text that starts with two blanks, the cursor goes to place 3
        // of the bar. If that lies beyond the width, it goes to the bar's first cell.
        int x = m_.textPosition;
        for (std::size_t i = 0; i < entry.text.size() && entry.text[i] == ' '; ++i) ++x;
        if (x >= entry.width) x = 0;
        focusAt(area_.top + entry.row, area_.left + entry.column + x);
        // A reader hears the bar's entry after the one it left.
        focusSpeaks({area_.top + entry.row, area_.left + entry.column, entry.width});
    }

    // Position of the current item in the order the keys step through.
    int position() const {
        // A free menu steps through the items by row and column, the others in the order they were
        // defined. The search cannot fail, as menuEnd puts each index in readingOrder.
        if (!free()) return current_;
        const auto at = std::find(m_.readingOrder.begin(), m_.readingOrder.end(), current_);
        return static_cast<int>(at - m_.readingOrder.begin());
    }
    int itemAt(int position) const {
        return free() ? m_.readingOrder[static_cast<std::size_t>(position)] : position;
    }

    int middle(const MenuEntry& entry) const {
        // textPosition is left out: it shifts all texts alike, so it makes no difference to the
        // distances compared.
        return entry.column + static_cast<int>(entry.text.size()) / 2;
    }

    // Nearest row above (or below) holding an item, wrapping, then the item
    // there whose middle is nearest the current one's.
    int vertical(bool up) const {
        // One pass finds both the nearest row that way and the farthest row at the other end, to
        // wrap to. With items on rows 2, 5 and 9, up from 5 gives 2, and up from 2 finds nothing
        // above and takes 9. Since menuItem refuses negative rows, -1 can mean that none was
        // found.
        const int row = item().row;
        int target = -1;
        int wrapped = -1;
        for (const MenuEntry& entry : m_.items) {
            if (up) {
                if (entry.row < row && entry.row > target) target = entry.row;
                if (entry.row > wrapped) wrapped = entry.row;
            } else {
                if (entry.row > row && (target < 0 || entry.row < target)) target = entry.row;
                if (wrapped < 0 || entry.row < wrapped) wrapped = entry.row;
            }
        }
        if (target < 0) target = wrapped;
        const int from = middle(item());
        int best = current_;
        int bestDistance = -1;
        for (int index : m_.readingOrder) {
            const MenuEntry& entry = m_.items[static_cast<std::size_t>(index)];
            if (entry.row != target) continue;
            const int distance = std::abs(middle(entry) - from);
            // Only a smaller distance replaces the best, so on a tie the item further left wins:
            // from middle 20, one at 16 is taken before one at 24.
            if (bestDistance < 0 || distance < bestDistance) {
                best = index;
                bestDistance = distance;
            }
        }
        return best;
    }

    MenuState& m_;
    WindowInside area_;
    int current_ = -1;
};

// A click on an item chooses it, one outside the menu's window is Esc; the
// wheel moves the bar, or in a free menu (a page of items) turns the page.
// Keys a click stands for go through their bindings, as if pressed.
MenuRun::Outcome MenuRun::click(const MouseEvent& event) {
    KeyCode stands = key::None;
    switch (event.action) {
        case MouseAction::WheelUp:
            // handle has no case for the page keys, so turning the page is left to the function
            // bound to them or to an item that has one as its hot key.
            stands = free() ? keyPressed(key::PgUp) : key::Up;
            break;
        case MouseAction::WheelDown:
            stands = free() ? keyPressed(key::PgDn) : key::Down;
            break;
        case MouseAction::Left: {
            const int row = event.row - area_.top;
            const int column = event.column - area_.left;
            for (int i = 0; i < count(); ++i) {
                const MenuEntry& entry = m_.items[static_cast<std::size_t>(i)];
                // A width of 6 at column 4 takes clicks on columns 4 to 9. Where bars overlap, the
                // item defined first gets the click.
                if (row == entry.row && column >= entry.column &&
                    column < entry.column + entry.width) {
                    land(i);
                    return choose();
                }
            }
            // The border belongs to the window.
            const bool inside =
                row >= -1 && row <= area_.rows && column >= -1 && column <= area_.columns;
            if (!inside) stands = keyPressed(key::Esc);
            break;
        }
        default:
            break;
    }
    // Going back through handle makes a click obey the same rules as a key: a click outside does
    // not end the menu while escapeAllowed is off, nor when a binding swallowed the Esc.
    return stands == key::None ? GoOn : handle(stands);
}

// The order of the tests decides what a key means: the fixed keys first, then the hot keys, then
// the selection letters. An item whose hot key is one of the fixed keys is therefore not reached
// by it. There is at least one item, as menuEnd fails without one, so the divisions by n are
// sound.
MenuRun::Outcome MenuRun::handle(KeyCode code) {
    const int n = count();
    const int at = position();
    switch (code) {
        case key::Mouse:
            return click(mouseEvent());
        case key::Paste:
            return GoOn;  // pasted letters neither move the bar nor choose
        case key::Enter:
            return choose();
        case key::Esc:
            return escapeAllowed ? Escaped : GoOn;
        case key::Home:
            land(itemAt(0));
            return GoOn;
        case key::End:
            land(itemAt(n - 1));
            return GoOn;
        case key::Up:
            // Adding n before the remainder keeps the result from going negative: up from item 0
            // of 5 gives (0 + 4) % 5, the last one.
            land(free() ? vertical(true) : (at + n - 1) % n);
            return GoOn;
        case key::Down:
            land(free() ? vertical(false) : (at + 1) % n);
            return GoOn;
        case key::Left:
            if (free()) land(itemAt((at + n - 1) % n));
            return GoOn;
        case key::Right:
            if (free()) land(itemAt((at + 1) % n));
            return GoOn;
        default:
            break;
    }
    for (int i = 0; i < n; ++i) {
        // Items without a hot key hold key::None, which must not match.
        if (m_.items[static_cast<std::size_t>(i)].hotKey == code && code != key::None) {
            land(i);
            return choose();
        }
    }
    // Function and arrow keys have character 0 and stop here: F1 is 0x3B00. The scan code is
    // ignored from here on, so a letter counts whichever key gave it.
    const auto ch = static_cast<char>(code & 0xFF);
    if (ch == 0) return GoOn;
    // The search starts after the bar's item and ends with it.
    for (int step = 1; step <= n; ++step) {
        // With the bar on place 1 of 4 the places tried are 2, 3, 0 and 1, so pressing a letter
        // that several items share goes round them, where a letter only moves the bar.
        const int index = itemAt((at + step) % n);
        const MenuEntry& entry = m_.items[static_cast<std::size_t>(index)];
        if (entry.letter == 0 || upper(entry.letter) != upper(ch)) continue;
        land(index);
        // In a free menu a letter only moves the bar, whatever bit 0x10 says.
        return letterChooses() && !free() ? choose() : GoOn;
    }
    return GoOn;
}

}  // namespace

// Only notes what the window is to be; menuGet opens it. A definition already begun is replaced,
// but only once the new one has its memory.
int menuBegin(int top, int left, int bottom, int right, BorderType border, std::uint8_t borderAttr,
              std::uint8_t windowAttr, HookFunction openHook) {
    std::unique_ptr<MenuState> menu(new (std::nothrow) MenuState);
    if (!menu) return setToolkitError(errNoMemory);
    menu->ownWindow = true;
    menu->top = top;
    menu->left = left;
    menu->bottom = bottom;
    menu->right = right;
    menu->border = border;
    menu->borderAttr = borderAttr;
    menu->windowAttr = windowAttr;
    menu->openHook = openHook;
    // The border takes a row and a column on each side: top 5 and bottom 12 leave rows 6 to 11,
    // six of them.
    menu->insideRows = bottom - top - 1;
    menu->insideColumns = right - left - 1;
    menu->items.reserve(8);
    defining = std::move(menu);
    return setToolkitError(errOk);
}

// The size is taken from the window active now and limits the items; menuGet asks for the active
// window again, so the same one should be active by then.
int menuBeginInWindow() {
    WindowInside inside;
    if (!activeWindowInside(inside)) return setToolkitError(errNoWindow);
    std::unique_ptr<MenuState> menu(new (std::nothrow) MenuState);
    if (!menu) return setToolkitError(errNoMemory);
    menu->insideRows = inside.rows;
    menu->insideColumns = inside.columns;
    menu->items.reserve(8);
    defining = std::move(menu);
    return setToolkitError(errOk);
}

int menuItem(int row, int column, std::string_view text, char selectionLetter, int tag,
             unsigned /*options*/, HookFunction select, KeyCode hotKey, std::int16_t helpCategory) {
    if (!defining) return setToolkitError(errMenuIncomplete);
    if (row < 0 || row >= defining->insideRows || column < 0 || column >= defining->insideColumns) {
        return setToolkitError(errOutside);
    }
    MenuEntry entry;
    entry.row = row;
    entry.column = column;
    entry.text = text;
    entry.letter = selectionLetter;
    entry.tag = tag;
    entry.select = select;
    entry.hotKey = hotKey;
    entry.helpCategory = helpCategory;
    // Marks the first place where the letter stands, in either case. A letter that is not in the
    // text still works as a key, but nothing is highlighted.
    for (std::size_t i = 0; i < text.size() && selectionLetter != 0; ++i) {
        if (upper(text[i]) == upper(selectionLetter)) {
            entry.letterIndex = static_cast<int>(i);
            break;
        }
    }
    defining->items.push_back(entry);
    defining->complete = false;
    return setToolkitError(errOk);
}

int menuEnd(int initialTag, int type, int barWidth, int textPosition, std::uint8_t itemAttr,
            std::uint8_t letterAttr, std::uint8_t /*unavailableAttr*/, std::uint8_t barAttr) {
    if (!defining) return setToolkitError(errMenuIncomplete);
    MenuState& m = *defining;
    m.complete = false;
    // The first item with the tag is taken. An empty menu fails here too, which is what lets the
    // run count on having an item.
    const auto initial = std::find_if(m.items.begin(), m.items.end(),
                                      [&](const MenuEntry& e) { return e.tag == initialTag; });
    if (initial == m.items.end()) return setToolkitError(errNoInitialItem);
    m.initial = static_cast<int>(initial - m.items.begin());
    m.type = type;
    m.textPosition = textPosition < 0 ? 0 : textPosition;
    m.itemAttr = itemAttr;
    m.letterAttr = letterAttr;
    m.barAttr = barAttr;
    for (MenuEntry& entry : m.items) {
        // A width of 0 or less makes each bar as long as its text. It is then cut at the window's
        // inside edge: a bar of 30 at column 60 of 78 becomes 18.
        entry.width = barWidth > 0 ? barWidth : static_cast<int>(entry.text.size());
        entry.width = std::min(entry.width, m.insideColumns - entry.column);
    }
    m.readingOrder.resize(m.items.size());
    for (std::size_t i = 0; i < m.items.size(); ++i) m.readingOrder[i] = static_cast<int>(i);
    // Being stable, the sort keeps items at the same place in the order they were defined.
    std::stable_sort(m.readingOrder.begin(), m.readingOrder.end(), [&](int a, int b) {
        const MenuEntry& x = m.items[static_cast<std::size_t>(a)];
        const MenuEntry& y = m.items[static_cast<std::size_t>(b)];
        return x.row != y.row ? x.row < y.row : x.column < y.column;
    });
    m.complete = true;
    return setToolkitError(errOk);
}

int menuGet() {
    // Taken over before it is checked, so a definition that was not finished is dropped as well
    // and cannot be completed afterwards.
    const std::unique_ptr<MenuState> menu = std::move(defining);
    if (!menu || !menu->complete) return setToolkitError(errMenuIncomplete, -1);
    MenuState& m = *menu;

    WindowInside area;
    SavedArea beneath;
    if (m.ownWindow) {
        if (windowOpen(m.top, m.left, m.bottom, m.right, m.border, m.borderAttr, m.windowAttr) ==
            0) {
            return setToolkitError(errNoMemory, -1);
        }
        activeWindowInside(area);
        // The hook runs with the window open but before the items are drawn, so the items cover
        // what it writes in their places.
        if (m.openHook != nullptr) m.openHook();
    } else {
        if (!activeWindowInside(area)) return setToolkitError(errNoWindow, -1);
        // The items go back to what stood there once the menu ends.
        if (!beneath.save(area.top, area.left, area.rows, area.columns))
            return setToolkitError(errNoMemory, -1);
    }

    MenuRun run(m, area);
    run.drawAll();
    run.land(m.initial);
    MenuRun::Outcome outcome = MenuRun::GoOn;
    while (outcome == MenuRun::GoOn) outcome = run.handle(readKey());

    // The function of the chosen item has already run, so in a borrowed window anything it drew
    // within the area is replaced by the saved cells too.
    if (m.ownWindow)
        windowClose();
    else
        beneath.restore();
    // Esc and the failures all give -1; the error code tells them apart.
    if (outcome == MenuRun::Escaped) return setToolkitError(errEscape, -1);
    return setToolkitError(errOk, run.chosenTag());
}

// Leaves no definition behind, so menus defined meanwhile start afresh; menuReinstate drops
// whatever they left unfinished.
MenuStateSaved menuSetAside() {
    MenuStateSaved saved;
    saved.state = std::move(defining);
    return saved;
}

void menuReinstate(MenuStateSaved saved) {
    defining = std::move(saved.state);
}

void menusReset() {
    defining.reset();
}
