// The help definition and the stack of saved categories.
#include <cctype>

#include "help/help.h"
#include "toolkit/error.h"
#include "toolkit/video.h"

HelpDefinition helpDefinition;

void helpDefine(const char* fileName, KeyCode helpKey, std::uint8_t windowAttr,
                std::uint8_t textAttr, std::uint8_t crossRefAttr, std::uint8_t barAttr,
                HookFunction openHook) {
    // The key is bound before any field is written, so when the binding fails the earlier
    // definition, its defined flag included, stays as it was.
    if (setKeyHook(helpKey, helpShow, key::None) != errOk) {
        setToolkitError(errNoMemory);
        return;
    }
    HelpDefinition& h = helpDefinition;
    h.defined = true;
    h.fileName.clear();
    // A null name is taken as empty. The cast to unsigned char is needed because toupper is
    // undefined for negative char values.
    for (const char* p = fileName ? fileName : ""; *p != '\0'; ++p) {
        h.fileName += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    }
    h.helpKey = helpKey;
    h.windowAttr = mapAttribute(windowAttr);
    h.textAttr = mapAttribute(textAttr);
    h.crossRefAttr = mapAttribute(crossRefAttr);
    h.barAttr = mapAttribute(barAttr);
    h.openHook = openHook;
    setToolkitError(errOk);
}

int helpPushCategory(std::int16_t category) {
    HelpDefinition& h = helpDefinition;
    if (!h.defined) return setToolkitError(errHelpUndefined);
    // stackTop is the index of the top entry, not a count, so a push is refused once it reaches
    // the last index. In an array of 10, a push at stackTop 8 fills slot 9 and the next one fails.
    if (h.stackTop >= static_cast<std::int16_t>(h.stack.size() - 1))
        return setToolkitError(errHelpStackFull);
    ++h.stackTop;
    h.stack[static_cast<std::size_t>(h.stackTop)] = category;
    return setToolkitError(errOk);
}

int helpPushCurrent() {
    if (!helpDefinition.defined) return setToolkitError(errHelpUndefined);
    return helpPushCategory(currentHelpCategory);
}

int helpPop() {
    HelpDefinition& h = helpDefinition;
    if (!h.defined) return setToolkitError(errHelpUndefined);
    if (h.stackTop < 0) return setToolkitError(errHelpStackEmpty);
    // Both error returns come before this, so a failed pop leaves the current category alone.
    currentHelpCategory = h.stack[static_cast<std::size_t>(h.stackTop)];
    --h.stackTop;
    return setToolkitError(errOk);
}

void helpReset() {
    helpDefinition = HelpDefinition{};
}
