// A scripted editor session on the headless screen, in a fresh directory.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "../support/goldenfiles.h"
#include "base/scratchdir.h"
#include "config/config.h"
#include "editor/editor.h"
#include "form/form.h"
#include "help/help.h"
#include "toolkit/headless.h"
#include "toolkit/keys.h"
#include "toolkit/window.h"

// Screen positions of the form's fields (form window at row 1, column 3).
namespace at {
inline constexpr int modemRow = 4, modemCol = 7;
inline constexpr int portRow = 5, portCol = 29;
inline constexpr int summaryCol = 34;
inline constexpr int rateRow = 6, rateCol = 53;
inline constexpr int autobaudRow = 7, autobaudCol = 48;
inline constexpr int answerRow = 9, answerCol = 7;
inline constexpr int passwordRow = 10, passwordCol = 24;
inline constexpr int ringRow = 11, ringCol = 36;
inline constexpr int ringsRow = 12, ringsCol = 52;
inline constexpr int callbackRow = 14, callbackCol = 7;
inline constexpr int dialRow = 15, dialCol = 42;
inline constexpr int program1Row = 17, program1Col = 7;
inline constexpr int trueRingRow = 19, trueRingCol = 35;
}  // namespace at

// The row of the message window over the form that holds the text; empty
// when none does.
inline std::string messageRowWith(const std::string& text) {
    for (int row = 8; row <= 14; ++row) {
        const std::string line = screenText(row, 6, 69);
        if (line.find(text) != std::string::npos) return line;
    }
    return "";
}

class EditorSession : public ::testing::Test {
  protected:
    void SetUp() override {
        startAgain();
        ASSERT_TRUE(dir_.ok());
    }

    // The screen, the settings and help as a fresh program has them: for
    // each case of a table within one test.
    static void startAgain() {
        headlessStart();
        resetHostConfig();
        helpReset();
    }

    // Runs the editor; an exit through toolkitExit gives its code.
    int run(std::vector<const char*> args, const StartupChoices& choices = {}) {
        args.insert(args.begin(), "quenlor-config");
        try {
            return runEditor(static_cast<int>(args.size()), args.data(), choices);
        } catch (const ProgramExit& e) {
            // The process would end here; release what it would leave behind.
            formCloseAllWindows();
            return e.code;
        }
    }

    static void writeFile(const std::string& name, const std::string& bytes) {
        std::ofstream(name, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static bool exists(const std::string& name) { return std::filesystem::exists(name); }

    // The row of a pop-up's inside that carries the bar (0x71), or -1.
    static int barItem(int top, int left, int items) {
        for (int i = 0; i < items; ++i) {
            if (cellAttr(top + 1 + i, left + 1) == 0x71) return i;
        }
        return -1;
    }

    ScratchDirectory dir_{"quenlor-editor"};
};

inline void keys(std::initializer_list<KeyCode> k) {
    headlessKeys(k);
}
inline KeyCode ch(char c) {
    return keyForChar(c);
}
