// Ctrl-L in every window of the editor: the screen is drawn again and the
// session goes on as if the key had never been typed.
#include "session.h"

namespace {

using Redraw = EditorSession;

TEST_F(Redraw, CtrlLInEveryWindowChangesNothingButTheDrawing) {
    const KeyCode ctrlL = keyCtrl('L');
    const std::string before = fileWith({{"answer-text", "Welcome"}, {"program", "BBS.EXE"}});
    writeFile("qlconfig", before);
    writeFile("CONFIG.HLP", "*I\r\n");
    // Each window gets Ctrl-L while it waits; the screen it shows must stay.
    std::vector<std::string> screens;
    const auto same = [&screens] {
        std::string now;
        for (int r = 0; r < 25; ++r) now += screenRow(r);
        if (!screens.empty()) {
            EXPECT_EQ(now, screens.back());
        }
        screens.push_back(now);
    };
    const auto step = [&](std::initializer_list<KeyCode> reach) {
        keys(reach);
        headlessCheck(same);
        keys({ctrlL});
        headlessCheck(same);
        headlessCheck([&screens] { screens.clear(); });
    };
    step({});                                  // the form
    step({key::F1});                           // help's message
    step({key::Esc, key::Enter});              // the port pick-list
    step({key::Down, key::Down, key::Enter});  // COM3: the dialog
    step({key::Esc});                          // the rate pick-list
    step({key::F10});                          // the confirmation
    keys({ch('n'), key::F10, key::Esc});
    // Back in the form with the edits kept; the next confirmation writes.
    headlessCheck([] { EXPECT_EQ(screenText(at::portRow, at::portCol, 5), "COM3:"); });
    keys({key::Esc});
    EXPECT_EQ(run({"R"}), 0);
    EXPECT_EQ(headlessRedraws(), 6);
    EXPECT_EQ(readFile("qlconfig"), before) << "nothing written";
}

}  // namespace
