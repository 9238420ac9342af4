// Context help: the help definition, the stack of saved categories, and the
// help window that the help key opens.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "toolkit/helpcategory.h"
#include "toolkit/keys.h"

struct HelpDefinition {
    std::array<std::int16_t, 20> stack{};
    std::string fileName;  // upper case
    // The installed help file, tried when the current directory has no
    // fileName at all; empty: none.
    std::string installedFile;
    std::int16_t stackTop = -1;
    KeyCode helpKey = 0;
    std::uint8_t windowAttr = 0;
    std::uint8_t textAttr = 0;
    std::uint8_t crossRefAttr = 0;
    std::uint8_t barAttr = 0;
    std::uint8_t top = 3, left = 8, bottom = 21, right = 71;
    std::uint8_t borderType = 0;
    std::uint8_t titleShown = 1;
    HookFunction openHook = nullptr;
    bool defined = false;
};
extern HelpDefinition helpDefinition;

// Binds the help key to helpShow and stores the rest. Codes: 0, 2.
void helpDefine(const char* fileName, KeyCode helpKey, std::uint8_t windowAttr,
                std::uint8_t textAttr, std::uint8_t crossRefAttr, std::uint8_t barAttr,
                HookFunction openHook);
// Codes: 0, 20, 21.
int helpPushCategory(std::int16_t category);
// Pushes currentHelpCategory. Codes: 0, 20, 21.
int helpPushCurrent();
// Top of the stack into currentHelpCategory. Codes: 0, 20, 22.
int helpPop();
// Back to undefined with an empty stack (tests).
void helpReset();

// The help window; the help key's binding.
void helpShow();
