// Program entry and the form loop: notice or file, help, the form window,
// the form, the confirmation and the writing of "qlconfig".
#include <cstdio>
#include <cstring>

#include "config/config.h"
#include "editor/editor.h"
#include "form/form.h"
#include "help/help.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"
#include "toolkit/window.h"

namespace {

constexpr const char* usageText =
    "Usage: quenlor-config [R|N [S]]\n"
    "       quenlor-config --help | --version\n"
    "\n"
    "Full-screen editor of the settings of the Quenlor host. Only the first\n"
    "character of each argument counts.\n"
    "  R      first argument: re-edit the existing qlconfig; any other first\n"
    "         argument starts a new configuration from the built-in defaults\n"
    "  S      second argument: write every screen cell through at once\n"
    "\n"
    "Files, in the current directory:\n"
    "  qlconfig    the settings: read with R, written on confirmation\n"
    "  CONFIG.HLP  the help texts, read when F1 is pressed\n"
    "\n"
    "Exit status: 0 when the file was written or the form was left with Esc;\n"
    "1 when the terminal cannot be used, a window or pick-list fails, the\n"
    "port is not COM1 to COM4, or the file cannot be written.\n";

bool firstCharIs(int argc, const char* const* argv, int index, char c) {
    return argc > index && argv[index] != nullptr && argv[index][0] == c;
}

// A window the flow cannot do without: no message, exit code 1.
void openOrExit(int top, int left, int bottom, int right, BorderType border,
                std::uint8_t borderAttr, std::uint8_t windowAttr) {
    if (windowOpen(top, left, bottom, right, border, borderAttr, windowAttr) == 0) toolkitExit(1);
}

void showMissingFileNotice() {
    openOrExit(7, 15, 15, 65, BorderType::Double, 0x4F, 0x47);
    windowCenter(1, 0x4F, "Cannot find the file QLCONFIG.");
    windowCenter(3, 0x4F, "Will create from your input.");
    windowCenter(6, 0x47, "Press a key to continue ...");
    readKey();
    windowClose();
    setDefaultModemInit();
}

void openFormWindow() {
    openOrExit(1, 3, 22, 75, BorderType::Double, 0x1F, 0x17);
    windowTitle("[ Quenlor Configuration:  <Enter> or <TAB> moves to next item.]",
                TitlePosition::Left, 0x1E);
    windowBorderMessage("[ [F1]=Help   [F10]=Save changes   [Esc]=Quit, no changes ]", true, 7,
                        0x1E);
}

// True when the operator answers Y (or Enter); N, Esc and F10 say no.
bool confirmed() {
    openOrExit(3, 45, 5, 78, BorderType::Single, 0x3F, 0x3F);
    windowShadow(0x07);
    // ESC 'A' 0x3E ('>') switches to the highlight; the backspace leaves the
    // cursor on the proposed Y.
    windowPuts(" Is this information correct? \033A>Y\b");
    discardTypeahead();
    char answer = windowGetChoice("YyNn", 'Y');
    windowClose();
    return answer == 'Y';
}

}  // namespace

void onSaveKey() {
    saveRequested = 1;
}

int runInfoOption(int argc, const char* const* argv) {
    if (argc < 2 || argv[1] == nullptr) return -1;
    if (std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usageText, stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "--version") == 0) {
        std::printf("quenlor-config %s\n", QUENLOR_VERSION);
        return 0;
    }
    return -1;
}

int runEditor(int argc, const char* const* argv) {
    const bool reEdit = firstCharIs(argc, argv, 1, 'R');

    if (videoInit() != 0) return 1;
    if (firstCharIs(argc, argv, 2, 'S')) useBiosOutput = true;
    hideCursor();

    // A file that cannot be read counts as missing.
    if (!reEdit || readConfigFile() != 0) showMissingFileNotice();

    helpDefine("CONFIG.HLP", key::F1, 0x0F, 0x03, 0x0F, 0x70, nullptr);
    helpDefinition.installedFile = installedHelpFile();
    helpPushCategory(2);  // general help, the stack's bottom for the whole run

    openFormWindow();

    bool abandoned = false;
    for (;;) {
        abandoned = false;
        saveRequested = 0;
        setKeyHook(key::F10, onSaveKey, key::Esc);
        formBegin(0x1B, 0x71);
        defineConfigForm();
        if (formRead() != 0) {
            abandoned = true;
            break;
        }
        if (confirmed()) break;
    }

    if (abandoned && saveRequested == 0) {
        windowClose();
        videoEnd();
        return 0;
    }

    windowPrint(19, 16, 0x1C, "Writing QLCONFIG configuration file...");
    if (writeConfigFile() != 0) {
        windowClose();
        videoEnd();
        std::fprintf(stderr, "quenlor-config: %s\n", configFileError().c_str());
        return 1;
    }
    if (reEdit) {
        screenFlush();  // the message must be on screen during the pause
        delayMilliseconds(1000);
    }
    windowClose();
    videoEnd();
    return 0;
}
