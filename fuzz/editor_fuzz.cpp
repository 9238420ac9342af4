// The whole editor on a "qlconfig" from the input, re-edited or overwritten
// under a key script from the input: whatever the file held, the run ends
// with every window closed, every setting within its width, and a written
// file of twelve DOS lines.
//
// Input: a flags byte (bit 0: re-edit; bit 1: BIOS output), a count of keys
// and those keys (keyFromByte), and the rest: the file.
#include <cstring>

#include "config/config.h"
#include "config/settings.h"
#include "editor/editor.h"
#include "fuzz/fuzzing.h"
#include "help/help.h"
#include "toolkit/headless.h"

namespace {

void checkWidths() {
    for (const Setting& s : settings()) FUZZ_CHECK(std::strlen(s.value(hostConfig)) <= s.width());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterScratchDirectory();
    ByteReader in(data, size);
    const std::uint8_t flags = in.byte();
    const std::string keys = in.text(in.byte());
    const std::string file = in.rest();
    writeWholeFile("qlconfig", file);

    headlessStart();
    resetHostConfig();
    helpReset();
    for (char k : keys) headlessKeys({keyFromByte(static_cast<std::uint8_t>(k))});
    // Esc out of help, a pick-list, the dialog, the confirmation and the form.
    for (int i = 0; i < 8; ++i) headlessKeys({key::Esc});

    const char* argv[] = {"quenlor-config", (flags & 1) ? "R" : "N", (flags & 2) ? "S" : "D"};
    int code = 0;
    try {
        code = runEditor(3, argv);
    } catch (const KeyScriptExhausted&) {
        closeEverything();
        return 0;
    } catch (const ProgramExit& e) {
        code = e.code;
        closeEverything();
    }
    FUZZ_CHECK(windowCount() == 0);
    FUZZ_CHECK(code == 0 || code == 1);
    // The form has defined its fields at least once by the time a run ends.
    checkWidths();

    const std::string after = readWholeFile("qlconfig");
    if (after != file) {
        FUZZ_CHECK(code == 0);
        std::size_t lines = 0;
        for (std::size_t i = 0; i < after.size(); ++i) {
            if (after[i] != '\n') continue;
            FUZZ_CHECK(i > 0 && after[i - 1] == '\r');
            ++lines;
        }
        FUZZ_CHECK(lines == 12);
    }
    return 0;
}
