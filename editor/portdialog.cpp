// The extended COM port dialog: I/O address and IRQ for COM3 and COM4, run
// as the COM port field's check in a window and form of its own.
#include "config/config.h"
#include "config/settings.h"
#include "editor/editor.h"
#include "editor/palette.h"
#include "form/form.h"
#include "toolkit/keys.h"
#include "toolkit/window.h"

std::int16_t checkExtendedPort(char* text) {
    // text is the field's edit buffer, always five characters. A blank or
    // unknown port would be written as it stands; the cursor goes to its start.
    if (!isKnownPort(text)) {
        // The field is not left, so its after hook does not run: Tab must not
        // stay bound as Esc, which would abandon the form. An F10 that led
        // here is void: the form goes on reading.
        pickListLeave();
        saveRequested = 0;
        return 1;
    }
    if (needsAddressAndIrq(text)) {
        // Tab ends the dialog as Esc does, as the port pick-list binds it. A
        // refusal above took that binding back, so a field left after one
        // would bring the dialog up without it; the after hook that follows
        // an accepted check unbinds it again.
        setKeyHook(key::Tab, ignoreKey, key::Esc);
        if (windowOpen(4, 34, 6, 73, BorderType::Single, palette::popup, palette::popup) != 0) {
            windowShadow(palette::shadow);
            windowTitle("[ Extended Comm Port Specification ]", TitlePosition::Centre,
                        palette::popup);
            formBegin(palette::popup, palette::editing);
            windowPrint(0, 6, palette::popup, "Port Address:");
            defineSettingField(0, 20, SettingId::PortAddress, nullptr, 4, nullptr);
            formSetFieldLabel(0, 6, 13);
            windowPrint(0, 25, palette::popup, "IRQ:    ");
            defineSettingField(0, 30, SettingId::Irq, nullptr, 4, nullptr);
            formSetFieldLabel(0, 25, 4);
            formRead();  // completed or abandoned, the port is accepted
            windowClose();
        }
        // Without the dialog window the members stay as they are.
    }
    printPortSummary(text);
    return 0;
}
