// The help file reader and the help window, on a CONFIG.HLP made from the
// input and driven by a key script drawn from the input too.
//
// Input: a flags byte (bit 0: monochrome; bit 1: no help file at all), the
// category in force (signed), a count of categories to push (0 to 3) and
// those categories, a count of keys and those keys (keyFromByte), and the
// rest: the help file.
#include <array>

#include "fuzz/fuzzing.h"
#include "help/help.h"
#include "toolkit/headless.h"
#include "toolkit/helpcategory.h"
#include "toolkit/screen.h"

namespace {

// The help window's rectangle (HelpDefinition), border included.
constexpr int helpTop = 3, helpLeft = 8, helpBottom = 21, helpRight = 71;

CellBuffer before;

// While help is up, nothing outside its window may change.
void outsideUntouched() {
    const CellBuffer& now = screenCells();
    for (int row = 0; row < screenRows; ++row) {
        for (int column = 0; column < screenColumns; ++column) {
            if (row >= helpTop && row <= helpBottom && column >= helpLeft && column <= helpRight)
                continue;
            const auto i = static_cast<std::size_t>(row * screenColumns + column);
            FUZZ_CHECK(now[i] == before[i]);
        }
    }
}

// The help text stays inside the border: corners and sides intact, the top
// line but for the title, the bottom line but for a page indicator.
void borderIntact() {
    FUZZ_CHECK(cellChar(helpTop, helpLeft) == 0xDA && cellChar(helpTop, helpRight) == 0xBF);
    FUZZ_CHECK(cellChar(helpBottom, helpLeft) == 0xC0 && cellChar(helpBottom, helpRight) == 0xD9);
    for (int row = helpTop + 1; row < helpBottom; ++row) {
        FUZZ_CHECK(cellChar(row, helpLeft) == 0xB3 && cellChar(row, helpRight) == 0xB3);
    }
    for (int column = helpLeft + 1; column < helpRight; ++column) {
        if (column < 36 || column > 43) FUZZ_CHECK(cellChar(helpTop, column) == 0xC4);
        if (column < 60 || column > 68) FUZZ_CHECK(cellChar(helpBottom, column) == 0xC4);
    }
    FUZZ_CHECK(screenText(helpTop, 36, 8) == "[ Help ]");
    const std::string indicator = screenText(helpBottom, 60, 9);
    FUZZ_CHECK(indicator == "─────────" || indicator == "─────PgDn" || indicator == "PgUp/PgDn" ||
               indicator == "─────PgUp");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    enterScratchDirectory();
    ByteReader in(data, size);
    const std::uint8_t flags = in.byte();
    const auto category = static_cast<std::int16_t>(static_cast<std::int8_t>(in.byte()));
    std::array<std::int16_t, 3> pushed{};
    const int pushes = in.byte() % 4;
    for (int i = 0; i < pushes; ++i) {
        pushed[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(static_cast<std::int8_t>(in.byte()));
    }
    const std::string keys = in.text(in.byte());
    const std::string file = in.rest();
    if (flags & 2) {
        unlink("CONFIG.HLP");
    } else {
        writeWholeFile("CONFIG.HLP", file);
    }

    headlessStart((flags & 1) != 0);
    helpReset();
    helpDefine("config.hlp", key::F1, 0x0F, 0x03, 0x0F, 0x70, nullptr);
    for (int i = 0; i < pushes; ++i) helpPushCategory(pushed[static_cast<std::size_t>(i)]);

    // Something beneath for the help window to cover and give back.
    FUZZ_CHECK(windowOpen(1, 3, 22, 75, BorderType::Double, 0x1F, 0x17) != 0);
    for (int row = 0; row < 20; row += 3) windowPrint(row, 2, 0x17, "Modem Initialization String:");
    currentHelpCategory = category;
    before = screenCells();

    for (char k : keys) {
        headlessCheck([] {
            FUZZ_CHECK(windowCount() == 2);
            outsideUntouched();
            borderIntact();
        });
        headlessKeys({keyFromByte(static_cast<std::uint8_t>(k))});
    }
    // Enough Esc to close the window from a message or a cross-reference menu.
    headlessKeys({key::Esc, key::Esc, key::Esc, key::Esc});

    try {
        helpShow();
    } catch (const KeyScriptExhausted&) {
        closeEverything();
        return 0;
    }
    // An Esc among the input's keys closes the window before the checks and
    // keys after it.
    headlessDropScript();

    FUZZ_CHECK(windowCount() == 1);
    FUZZ_CHECK(screenCells() == before);
    FUZZ_CHECK(currentHelpCategory == category);
    // The bindings are back as they were: the help key alone.
    KeyBindings bindings = keyBindingsSetAside();
    FUZZ_CHECK(bindings.list.size() == 1 && bindings.list[0].code == key::F1 &&
               bindings.list[0].function == helpShow);
    keyBindingsReinstate(std::move(bindings));
    closeEverything();
    return 0;
}
