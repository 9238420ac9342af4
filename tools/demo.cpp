// quenlor-toolkit-demo: a window, a pop-up menu and a choice prompt on the
// real terminal, through the public toolkit, taken as the editor would
// take it in this environment. "Key names" shows what the key reader makes
// of each key, for trying a terminal out.
#include <string>

#include "editor/options.h"
#include "editor/palette.h"
#include "toolkit/error.h"
#include "toolkit/keys.h"
#include "toolkit/menu.h"
#include "toolkit/video.h"
#include "toolkit/window.h"

namespace {

// The editor's colours, and a bright letter on its pop-ups' colour.
constexpr std::uint8_t windowAttr = palette::formText;
constexpr std::uint8_t titleAttr = palette::title;
constexpr std::uint8_t menuAttr = palette::popup;
constexpr std::uint8_t letterAttr = palette::popup | 0x08;
constexpr std::uint8_t barAttr = palette::editing;

// The values start at 1, which keeps them apart from the -1 that chooseFromMenu returns.
enum Choice { KeyNames = 1, Boxes = 2, Quit = 3 };

// -1 after Esc or a failure.
int chooseFromMenu(int initial) {
    if (menuBegin(6, 30, 10, 49, BorderType::Double, menuAttr, menuAttr, nullptr) != 0) return -1;
    menuItem(0, 1, "Key names", 'K', KeyNames, 0, nullptr, key::None, 0);
    menuItem(1, 1, "Boxes", 'B', Boxes, 0, nullptr, key::None, 0);
    menuItem(2, 1, "Quit", 'Q', Quit, 0, nullptr, key::None, 0);
    if (menuEnd(initial, menuVertical, 18, 1, menuAttr, letterAttr, menuAttr, barAttr) != 0)
        return -1;
    return menuGet();
}

void showKeyNames() {
    windowClear(windowAttr);
    windowPuts("Press keys to see their names; Esc ends.\n");
    for (;;) {
        const KeyCode code = readKey();
        if (code == key::Esc) break;
        windowPuts("Key: " + keyName(code) + "\n");
    }
}

void showBoxes() {
    windowClear(windowAttr);
    windowPuts("Single \xDA\xC4\xC4\xBF  double \xC9\xCD\xCD\xBB  blocks \xB0\xB1\xB2\xDB\n");
    windowPuts("       \xC0\xC4\xC4\xD9         \xC8\xCD\xCD\xBC  accents \x82\x85\x87\x9A\n");
    // The literal is cut in pieces because a hex escape takes every hex digit that follows. In one
    // piece, "\x1B" would swallow the A after it, and "\x1F" the B of "Bright".
    windowPuts(
        "\x1B"
        "A\x1F"
        "Bright white\x1B"
        "A\x17 and \x1B"
        "A\x9E"
        "blinking yellow\x1B"
        "A\x17.\n");
}

}  // namespace

int main() {
    if (videoInit(startupChoices(Command{})) != 0) return 1;
    hideCursor();
    if (windowOpen(2, 5, 20, 74, BorderType::Single, titleAttr, windowAttr) == 0) toolkitExit(1);
    windowTitle(" Toolkit demo ", TitlePosition::Centre, titleAttr);
    windowBorderMessage(" Enter: menu   Esc: leave ", true, 3, titleAttr);
    windowShadow(palette::shadow);
    windowPuts("Welcome to the toolkit demo.\nPress Enter for the menu.\n");
    for (KeyCode k = readKey(); k != key::Enter; k = readKey()) {
        if (k == key::Esc) toolkitExit(0);
    }

    int choice = KeyNames;
    for (;;) {
        choice = chooseFromMenu(choice);
        if (choice < 0) {
            if (toolkitError > errEscape) toolkitExit(1);
            break;
        }
        if (choice == KeyNames) showKeyNames();
        if (choice == Boxes) showBoxes();
        if (choice == Quit) {
            windowPuts("You chose Quit.\nLeave the demo? (Y/N) ");
            showNormalCursor();
            const char answer = windowGetChoice("YN", 'Y');
            hideCursor();
            if (answer != 'N') break;
            windowPuts("\n");
        }
    }
    windowClose();
    toolkitExit(0);
}
