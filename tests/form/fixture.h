// A form window on the headless screen, and helpers to look at its fields.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "form/form.h"
#include "form/internal.h"
#include "help/help.h"
#include "toolkit/error.h"
#include "toolkit/headless.h"
#include "toolkit/helpcategory.h"
#include "toolkit/keys.h"
#include "toolkit/window.h"

// Key scripts built from pieces.
using Keys = std::vector<KeyCode>;
inline Keys typed(std::string_view text) {
    Keys keys;
    for (char c : text) keys.push_back(keyForChar(c));
    return keys;
}
inline Keys operator+(Keys a, const Keys& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
inline Keys times(int n, KeyCode k) {
    return Keys(static_cast<std::size_t>(n), k);
}
inline std::string keysName(const Keys& keys) {
    std::string s;
    for (KeyCode k : keys) s += keyName(k) + " ";
    return s;
}

// The window's inside starts at screen row 3, column 6.
inline constexpr int insideTop = 3;
inline constexpr int insideLeft = 6;

inline std::string shown(int row, int column, int length) {
    return screenText(insideTop + row, insideLeft + column, length);
}
inline std::uint8_t attrAt(int row, int column) {
    return cellAttr(insideTop + row, insideLeft + column);
}

struct WindowCursor {
    int row;
    int column;
    bool operator==(const WindowCursor&) const = default;
};
inline std::ostream& operator<<(std::ostream& os, const WindowCursor& c) {
    return os << "(" << c.row << ", " << c.column << ")";
}
inline WindowCursor cursorNow() {
    const CursorState c = headlessCursor();
    return {c.row - insideTop, c.column - insideLeft};
}

// What hooks and checks did, in order.
inline std::vector<std::string> events;
// Hooks and a check that only note that they ran.
inline void logBefore() {
    events.push_back("before");
}
inline void logAfter() {
    events.push_back("after");
}
inline std::int16_t logCheck(char*) {
    events.push_back("check");
    return 0;
}

class FormTest : public ::testing::Test {
  public:
    // A fresh form once the last one has been read.
    static void ensureForm() {
        if (windowFormSlot() == nullptr) {
            ASSERT_EQ(formBegin(0x1B, 0x71), 0);
        }
    }

  protected:
    void SetUp() override {
        headlessStart();
        helpReset();
        saveRequested = 0;
        events.clear();
        ASSERT_NE(windowOpen(2, 5, 20, 74, BorderType::Single, 0x17, 0x17), 0);
        ASSERT_EQ(formBegin(0x1B, 0x71), 0);
    }
    void TearDown() override {
        // Forms that a test defined but never read.
        formCloseAllWindows();
        saveRequested = 0;
        escapeAllowed = true;
    }

    // The running form's current field buffer, for checks inside the script.
    static std::string currentBuffer() { return windowFormSlot()->current->buffer; }
};
