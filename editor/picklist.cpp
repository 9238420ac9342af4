// The six pick-lists: a menu below an enumerated field whose choice is typed
// into the field through the stuffed-key queue.
#include "config/config.h"
#include "config/settings.h"
#include "editor/editor.h"
#include "editor/palette.h"
#include "form/form.h"
#include "help/help.h"
#include "toolkit/error.h"
#include "toolkit/keys.h"
#include "toolkit/menu.h"
#include "toolkit/video.h"
#include "toolkit/window.h"

namespace {

struct PickList {
    SettingId setting;  // its field places the pop-up, its choice list gives the items
    int menuType;
    int insideWidth;
    int barWidth;  // the dial list's bar leaves its last inside column uncovered
    int (*initialItem)();
    bool isPort;
};

// The field whose pick-list is up, for the menu's open hook.
FieldPlace openField{};

// Keeps the hardware cursor on the field while the pop-up is up.
void openPopup() {
    windowShadow(palette::shadow);
    gotoScreen(openField.row, openField.column);
}

// The initial items come from HostConfig, the values committed when the pass
// began, not from the field's edit buffer.

int portItem() {
    // An unknown port (blanked by Ctrl-Y) opens on COM1 for the operator to
    // choose; the field's check refuses it as it stands.
    const char digit = hostConfig.commPort[3];
    return digit >= '1' && digit <= '4' ? digit - '1' : 0;
}

int rateItem() {
    switch (hostConfig.baudRate[1]) {
        case '0':
            return 0;
        case '2':
            return 1;
        case '4':
            return 2;
        case '6':
            return 4;
        case '8':
            return hostConfig.baudRate[0] == '3' ? 4 : 3;  // 38400 opens on 9600
        default:
            return 5;
    }
}

int autobaudItem() {
    return hostConfig.autobaudMode[0] == 'L' ? 1 : 0;
}

int ringMethodItem() {
    switch (hostConfig.ringMethod[1]) {
        case 'e':
            return 0;
        case 'o':
            return 1;
        case 'i':
            return 2;
        default:
            return 3;
    }
}

int dialItem() {
    return hostConfig.dialMode[0] == 'T' ? 0 : 1;
}

int yesNoItem() {
    return hostConfig.trueRingDetect[0] == 'Y' ? 0 : 1;
}

using S = SettingId;
const PickList portList{S::Port, menuVerticalMoveOnLetter, 7, 7, portItem, true};
const PickList rateList{S::Rate, menuVerticalMoveOnLetter, 7, 7, rateItem, false};
const PickList autobaudList{S::Autobaud, menuVertical, 11, 11, autobaudItem, false};
const PickList ringMethodList{S::RingMethod, menuVerticalMoveOnLetter, 20, 20, ringMethodItem,
                              false};
const PickList dialList{S::Dialing, menuVertical, 8, 7, dialItem, false};
const PickList yesNoList{S::TrueRing, menuVertical, 7, 7, yesNoItem, false};

void runPickList(const PickList& p) {
    setKeyHook(key::Tab, ignoreKey, key::Esc);  // Tab ends the menu as Esc does
    helpPushCurrent();
    const ChoiceList& choices = *setting(p.setting).choices;
    // Below the field, its items' text under the field's: the border and the
    // bar's margin stand left of it.
    openField = fieldOnScreen(p.setting);
    const int top = openField.row + 1;
    const int left = openField.column - 2;
    menuBegin(top, left, top + choices.count + 1, left + p.insideWidth + 1, BorderType::Single,
              palette::popup, palette::popup, openPopup);
    const int initial = p.initialItem();
    for (int i = 0; i < choices.count; ++i) {
        const char* text = choices.items[static_cast<std::size_t>(i)];
        menuItem(i, 0, text, text[0], i, 0, nullptr, key::None, 0);
    }
    menuEnd(initial, p.menuType, p.barWidth, 1, palette::popup, palette::popup, palette::popup,
            palette::editing);
    const int chosen = menuGet();
    if (chosen == -1 && toolkitError > errEscape) toolkitExit(1);
    helpPop();

    if (saveRequested != 0) {
        // F10 in the menu or in the port dialog: the form completes, the
        // choice is not applied.
        keyQueuePut(key::Esc);
        return;
    }
    keyQueuePut(key::Home);
    if (p.isPort) {
        // A port text fills its field exactly, so its last character already
        // moves the form on.
        if (chosen >= 0) {
            keyQueuePutString(choices.items[static_cast<std::size_t>(chosen)]);
        } else {
            keyQueuePut(key::Enter);
        }
        return;
    }
    if (chosen >= 0) {
        keyQueuePutString(choices.items[static_cast<std::size_t>(chosen)]);
        keyQueuePut(key::CtrlU);
    }
    keyQueuePut(key::Enter);
}

}  // namespace

HookFunction pickListOf(SettingId id) {
    switch (id) {
        case S::Port:
            return [] { runPickList(portList); };
        case S::Rate:
            return [] { runPickList(rateList); };
        case S::Autobaud:
            return [] { runPickList(autobaudList); };
        case S::RingMethod:
            return [] { runPickList(ringMethodList); };
        case S::Dialing:
            return [] { runPickList(dialList); };
        case S::TrueRing:
            return [] { runPickList(yesNoList); };
        default:
            return nullptr;
    }
}

void pickListLeave() {
    setKeyHook(key::Tab, nullptr, key::None);
}

void ignoreKey() {}
