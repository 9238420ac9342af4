// The help window that the help key opens: pages of the category in force,
// turned with PgUp and PgDn, with cross-references chosen from a menu.
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "help/help.h"
#include "help/helpformat.h"
#include "toolkit/error.h"
#include "toolkit/menu.h"
#include "toolkit/video.h"
#include "toolkit/window.h"

namespace {

constexpr int firstCrossRefTag = 200;
constexpr int indicatorOffset = 52;
constexpr std::string_view pressAKey = "\nPress a key to continue.";

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using HelpFileHandle = std::unique_ptr<std::FILE, FileCloser>;

// The help file of the current directory or, when it has none, the installed
// one. A file that is there but cannot be opened, or is not a regular file,
// is not passed over.
HelpFileHandle openHelpFile(const HelpDefinition& h, bool& notRegular, bool& triedInstalled) {
    HelpFileHandle file{helpOpenFile(h.fileName.c_str(), notRegular)};
    triedInstalled = !file && !notRegular && errno == ENOENT && !h.installedFile.empty();
    if (triedInstalled) {
        bool installedNotRegular = false;  // refused too: "not found" names both
        file.reset(helpOpenFile(h.installedFile.c_str(), installedNotRegular));
    }
    return file;
}

// The cross-references of the page on screen, each an allocated copy that
// the menu refers to until menuGet returns.
struct CrossRefs {
    std::array<std::unique_ptr<char[]>, helpMaxCrossRefs> text;
    int count = 0;
    void clear() {
        for (int i = 0; i < count; ++i) text[static_cast<std::size_t>(i)].reset();
        count = 0;
    }
};

struct HelpSession {
    std::FILE* file = nullptr;
    long categoryStart = 0;
    int page = 0;
    int lineCount = 0;
    int charCount = 0;
    bool insideCrossRef = false;
    bool lastPage = false;
    CrossRefs crossRefs;
    HelpLine line{};
    std::uint8_t lineChar = 0xC4;
};

// Discards what was typed ahead; the key (or click) that comes next ends
// the wait, a paste does not.
void waitForKey() {
    discardTypeahead();
    (void)readKeyPress();
}

// A message written at the window cursor, then the wait, with the focus on
// the message's first character.
void showMessage(std::initializer_list<std::string_view> parts) {
    int row = 0, column = 0;
    windowGetCursor(row, column);
    windowTextAttr(helpDefinition.textAttr);
    int lines = 0;
    for (const std::string_view part : parts) {
        windowPuts(part);
        lines += static_cast<int>(std::count(part.begin(), part.end(), '\n'));
    }
    // Written below a full page, the message has scrolled the inside up.
    int endRow = 0, endColumn = 0;
    windowGetCursor(endRow, endColumn);
    windowFocusAt(std::max(0, std::min(row, endRow - lines)), column);
    waitForKey();
}

// The key a mouse event stands for on a help page: the wheel turns pages, a
// click outside the window closes help.
KeyCode pageKeyOfMouse() {
    const MouseEvent& event = mouseEvent();
    int row = 0, column = 0;
    switch (event.action) {
        case MouseAction::WheelUp:
            return key::PgUp;
        case MouseAction::WheelDown:
            return key::PgDn;
        case MouseAction::Left:
            if (windowPartAt(event.row, event.column, row, column) == WindowPart::Outside)
                return key::Esc;
            return key::None;
        default:
            return key::None;
    }
}

void showNotFound(std::string_view what) {
    showMessage({"Help category not found:  ", what, pressAKey});
}

void addCrossRef(HelpSession& s, std::string_view text) {
    const HelpDefinition& h = helpDefinition;
    const int insideRows = h.bottom - h.top - 1;
    const int insideColumns = h.right - h.left - 1;
    const int length = static_cast<int>(text.size());
    // Past the limits a cross-reference stays plain text: the list holds 30,
    // and a menu item must lie inside the window.
    if (s.crossRefs.count >= helpMaxCrossRefs || text.empty() || s.lineCount >= insideRows ||
        s.charCount + length > insideColumns) {
        return;
    }
    std::unique_ptr<char[]> copy(new (std::nothrow) char[text.size() + 1]);
    if (!copy) return;
    text.copy(copy.get(), text.size());
    copy[text.size()] = '\0';
    if (s.crossRefs.count == 0) menuBeginInWindow();
    const int index = s.crossRefs.count++;
    menuItem(s.lineCount, s.charCount, std::string_view(copy.get(), text.size()), copy[0],
             firstCrossRefTag + index, 0, nullptr, key::None, 0);
    s.crossRefs.text[static_cast<std::size_t>(index)] = std::move(copy);
}

// One text line: carets open and close cross-references, two carets show one.
void showLine(HelpSession& s, std::string_view text) {
    for (;;) {
        const std::size_t caret = text.find('^');
        if (caret == std::string_view::npos) {
            windowPuts(text);
            ++s.lineCount;
            s.charCount = 0;
            return;
        }
        if (caret + 1 < text.size() && text[caret + 1] == '^') {
            const std::string_view part = text.substr(0, caret + 1);
            windowPuts(part);
            s.charCount += static_cast<int>(part.size());
            text.remove_prefix(caret + 2);
            continue;
        }
        const std::string_view part = text.substr(0, caret);
        windowPuts(part);
        s.insideCrossRef = !s.insideCrossRef;
        if (!s.insideCrossRef) addCrossRef(s, part);
        s.charCount += static_cast<int>(part.size());
        text.remove_prefix(caret + 1);
    }
}

// Reads and shows lines up to the page's end: a "*P" line, or "*E" or the end
// of the file for the last page.
void showPage(HelpSession& s) {
    s.lineCount = 0;
    s.charCount = 0;
    s.insideCrossRef = false;
    long bytes = 0;
    for (;;) {
        const int length = helpReadLine(s.file, s.line);
        bytes += length;
        if (length == 0 || helpIsMarker(s.line, 'E') || bytes > helpPageMaxBytes) {
            s.lastPage = true;
            return;
        }
        if (helpIsMarker(s.line, 'P')) {
            s.lastPage = false;
            return;
        }
        showLine(s, s.line.view());
    }
}

void showIndicator(const HelpSession& s) {
    const std::string five(5, static_cast<char>(s.lineChar));
    std::string text;
    if (s.page == 0) {
        text = s.lastPage ? std::string(9, static_cast<char>(s.lineChar)) : five + "PgDn";
    } else {
        text = s.lastPage ? five + "PgUp" : "PgUp/PgDn";
    }
    windowBorderMessage(text, true, indicatorOffset, helpDefinition.windowAttr);
}

// The page keys inside the cross-reference menu: Esc ends the menu, and the
// second queued key is then read as the page's key.
void pageUpInMenu() {
    keyQueuePut(key::Esc);
    keyQueuePut(key::PgUp);
    setKeyHook(key::PgUp, nullptr, key::None);
}
void pageDownInMenu() {
    keyQueuePut(key::Esc);
    keyQueuePut(key::PgDn);
    setKeyHook(key::PgDn, nullptr, key::None);
}
void escapeInMenu() {
    keyQueuePut(key::Esc);
    keyQueuePut(key::Esc);
    setKeyHook(key::Esc, nullptr, key::None);
}

// Returns the chosen cross-reference's index, or -1.
int runCrossRefMenu(const HelpSession& s) {
    const HelpDefinition& h = helpDefinition;
    const bool pageUp = s.page != 0;
    const bool pageDown = !s.lastPage;
    if (pageUp) setKeyHook(key::PgUp, pageUpInMenu, key::None);
    if (pageDown) setKeyHook(key::PgDn, pageDownInMenu, key::None);
    setKeyHook(key::Esc, escapeInMenu, key::None);
    menuEnd(firstCrossRefTag, menuFree, 0, 0, h.crossRefAttr, h.crossRefAttr, 0, h.barAttr);
    const int tag = menuGet();
    if (pageUp) setKeyHook(key::PgUp, nullptr, key::None);
    if (pageDown) setKeyHook(key::PgDn, nullptr, key::None);
    setKeyHook(key::Esc, nullptr, key::None);
    const int index = tag - firstCrossRefTag;
    return index >= 0 && index < s.crossRefs.count ? index : -1;
}

// Shows the category whose text the file stands at, until Esc.
void showCategory(HelpSession& s) {
    const HelpDefinition& h = helpDefinition;
    s.categoryStart = std::ftell(s.file);
    s.page = 0;
    windowTextAttr(h.textAttr);
    for (;;) {
        showPage(s);
        bool read = false;
        while (!read) {
            showIndicator(s);
            if (s.crossRefs.count > 0) {
                const int chosen = runCrossRefMenu(s);
                if (chosen >= 0) {
                    const char* name = s.crossRefs.text[static_cast<std::size_t>(chosen)].get();
                    long start = 0;
                    if (helpLookupName(s.file, name, start)) {
                        s.categoryStart = start;
                    } else {
                        showNotFound(name);
                        std::fseek(s.file, s.categoryStart, SEEK_SET);
                    }
                    windowClear(h.windowAttr);
                    s.crossRefs.clear();
                    s.page = 0;
                    break;
                }
                s.crossRefs.clear();
            }
            // A page without cross-references: its first letter (a centred
            // title's, not the blank before it).
            windowFocusText();
            KeyCode k = readKey();
            if (k == key::Mouse) k = pageKeyOfMouse();
            if (k == key::Esc) {
                keyQueueClear();
                return;
            }
            if (k == key::PgUp || k == key::PgDn) {
                const int reached =
                    helpPositionToPage(s.file, s.categoryStart, s.page + (k == key::PgUp ? -1 : 1));
                if (reached != s.page) {
                    s.page = reached;
                    windowClear(h.windowAttr);
                    read = true;
                }
            }
        }
    }
}

std::int16_t categoryInForce(std::int16_t noted) {
    if (noted != 0) return noted;
    const HelpDefinition& h = helpDefinition;
    for (int i = h.stackTop; i >= 0; --i) {
        const std::int16_t c = h.stack[static_cast<std::size_t>(i)];
        if (c != 0) return c;
    }
    return 0;
}

}  // namespace

void helpShow() {
    const HelpDefinition& h = helpDefinition;
    const std::int16_t noted = currentHelpCategory;
    KeyBindings bindings = keyBindingsSetAside();
    // A pick-list's menu may be running beneath; its state goes on afterwards.
    MenuStateSaved menus = menuSetAside();
    if (windowOpen(h.top, h.left, h.bottom, h.right, static_cast<BorderType>(h.borderType),
                   h.windowAttr, h.windowAttr) == 0) {
        menuReinstate(std::move(menus));
        keyBindingsReinstate(std::move(bindings));
        return;
    }
    if (h.titleShown) windowTitle("[ Help ]", TitlePosition::Centre, h.windowAttr);
    if (h.openHook) h.openHook();
    HelpSession session;
    session.lineChar = borderHorizontal(windowBorder(), true);
    hideCursor();

    const std::int16_t category = categoryInForce(noted);
    bool notRegular = false;
    bool triedInstalled = false;
    if (category == 0) {
        showMessage({"No help category defined.\nPress a key to continue."});
    } else if (HelpFileHandle file = openHelpFile(h, notRegular, triedInstalled); !file) {
        const std::string_view nor = triedInstalled ? "\nnor:  " : "";
        showMessage({notRegular ? "Help file is not a regular file:  " : "Help file not found:  ",
                     h.fileName, nor, triedInstalled ? std::string_view(h.installedFile) : "",
                     pressAKey});
    } else {
        session.file = file.get();
        long start = 0;
        if (helpLookupNumber(session.file, category, start)) {
            showCategory(session);
        } else {
            showNotFound(std::to_string(category));
        }
        session.crossRefs.clear();
    }

    showNormalCursor();
    windowClose();
    menuReinstate(std::move(menus));
    keyBindingsReinstate(std::move(bindings));
    currentHelpCategory = noted;
}
