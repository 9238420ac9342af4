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

// Screen positions of the form's fields, from the form's own table.
namespace at {
inline const int modemRow = fieldOnScreen(SettingId::ModemInit).row;
inline const int modemCol = fieldOnScreen(SettingId::ModemInit).column;
inline const int portRow = fieldOnScreen(SettingId::Port).row;
inline const int portCol = fieldOnScreen(SettingId::Port).column;
inline const int summaryCol = portCol + 5;  // right after "COMn:"
inline const int rateRow = fieldOnScreen(SettingId::Rate).row;
inline const int rateCol = fieldOnScreen(SettingId::Rate).column;
inline const int autobaudRow = fieldOnScreen(SettingId::Autobaud).row;
inline const int autobaudCol = fieldOnScreen(SettingId::Autobaud).column;
inline const int answerRow = fieldOnScreen(SettingId::AnswerText).row;
inline const int answerCol = fieldOnScreen(SettingId::AnswerText).column;
inline const int passwordRow = fieldOnScreen(SettingId::Password).row;
inline const int passwordCol = fieldOnScreen(SettingId::Password).column;
inline const int ringRow = fieldOnScreen(SettingId::RingMethod).row;
inline const int ringCol = fieldOnScreen(SettingId::RingMethod).column;
inline const int ringsRow = fieldOnScreen(SettingId::RingCount).row;
inline const int ringsCol = fieldOnScreen(SettingId::RingCount).column;
inline const int callbackRow = fieldOnScreen(SettingId::Callback).row;
inline const int callbackCol = fieldOnScreen(SettingId::Callback).column;
inline const int dialRow = fieldOnScreen(SettingId::Dialing).row;
inline const int dialCol = fieldOnScreen(SettingId::Dialing).column;
inline const int program1Row = fieldOnScreen(SettingId::Program).row;
inline const int program1Col = fieldOnScreen(SettingId::Program).column;
inline const int trueRingRow = fieldOnScreen(SettingId::TrueRing).row;
inline const int trueRingCol = fieldOnScreen(SettingId::TrueRing).column;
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
