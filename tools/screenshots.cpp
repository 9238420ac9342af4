/*
 * Drives the editor through scripted sessions and collects one picture from each. A script queues
 * its keys and then a check; runEditor works through that queue, and the check stores the rendered
 * screen when its turn comes. Sessions share process-wide state such as the screen, key bindings
 * and help, so they run one after another, with resets before and after each.
 */
#include "tools/screenshots.h"

#include <stdlib.h>

#include <filesystem>
#include <functional>

#include "base/scratchdir.h"
#include "config/config.h"
#include "editor/editor.h"
#include "form/form.h"
#include "help/help.h"
#include "toolkit/headless.h"
#include "toolkit/keys.h"
#include "toolkit/window.h"
#include "tools/screenshot.h"

namespace {

// With the cursor hidden, the renderer's default position applies and no underline is drawn.
std::string capture() {
    const CursorState cursor = headlessCursor();
    if (cursor.shape == CursorShape::Hidden) return renderScreenSvg(screenCells());
    return renderScreenSvg(screenCells(), cursor.row, cursor.column);
}

// One session: keys up to the moment to show, the picture, then the script
// runs out and the session is wound up as the process would end.
Picture session(const std::string& name, const std::string& helpFile,
                const std::function<void(std::string&)>& script) {
    // The svg stays empty until the check runs, and is returned empty when there is no scratch
    // directory.
    Picture picture{name, {}};
    const ScratchDirectory dir("quenlor-screens");
    if (!dir.ok()) return picture;
    std::error_code ignored;
    std::filesystem::copy_file(helpFile, "CONFIG.HLP", ignored);

    headlessStart();
    resetHostConfig();
    helpReset();
    // This only queues work, so it has to come before runEditor.
    script(picture.svg);
    const char* const argv[] = {"quenlor-config", "N"};
    // Running out of keys and a program exit are both normal ends here; other exceptions pass
    // through to the caller.
    try {
        runEditor(2, argv);
    } catch (const KeyScriptExhausted&) {
    } catch (const ProgramExit&) {
    }
    // A script can break off with windows still open, so they are closed here before the next
    // session starts.
    formCloseAllWindows();
    keyBindingsReinstate({});
    helpReset();
    return picture;
}

KeyCode ch(char c) {
    return keyForChar(c);
}

}  // namespace

std::vector<Picture> makeReadmePictures(const std::string& helpFile) {
    std::vector<Picture> pictures;
    pictures.push_back(session("notice.svg", helpFile, [](std::string& svg) {
        // The check runs after this lambda has returned; its reference stays valid because
        // session() owns the picture throughout.
        headlessCheck([&svg] { svg = capture(); });
    }));
    pictures.push_back(session("form.svg", helpFile, [](std::string& svg) {
        headlessKeys({key::Enter});
        headlessCheck([&svg] { svg = capture(); });
    }));
    pictures.push_back(session("picklist.svg", helpFile, [](std::string& svg) {
        // Past the modem string and the port: the rate list opens.
        headlessKeys({key::Enter, key::Enter, key::Enter, key::Down, key::Down});
        headlessCheck([&svg] { svg = capture(); });
    }));
    pictures.push_back(session("port-dialog.svg", helpFile, [](std::string& svg) {
        headlessKeys(
            {key::Enter, key::Enter, key::Down, key::Down, key::Enter, ch('2'), ch('e'), ch('8')});
        headlessCheck([&svg] { svg = capture(); });
    }));
    pictures.push_back(session("help.svg", helpFile, [](std::string& svg) {
        headlessKeys({key::Enter, key::Enter, key::Enter, key::F1});
        headlessCheck([&svg] { svg = capture(); });
    }));
    pictures.push_back(session("confirm.svg", helpFile, [](std::string& svg) {
        headlessKeys({key::Enter, key::F10});
        headlessCheck([&svg] { svg = capture(); });
    }));
    return pictures;
}
