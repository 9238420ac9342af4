// The extended COM port dialog, run as the COM port field's check.
#include "session.h"

namespace {

const std::string com3File = fileWith({{"modem-init", "ATZ"},
                                       {"port", "COM3:"},
                                       {"port-address", "3E8"},
                                       {"irq", "4"},
                                       {"answer-text", "Hello"},
                                       {"password", "SESAME"}});

const std::vector<KeyCode> pickCom3Fresh = {key::Enter, key::Enter, key::Down, key::Down,
                                            key::Enter};

void expectDialog(const char* address, const char* irq) {
    EXPECT_EQ(cellChar(4, 34), 0xDA);
    EXPECT_EQ(cellChar(6, 73), 0xD9);
    EXPECT_EQ(screenText(4, 36, 36), "[ Extended Comm Port Specification ]");
    EXPECT_EQ(screenText(5, 41, 13), "Port Address:");
    EXPECT_EQ(screenText(5, 55, 3), address);
    EXPECT_EQ(screenText(5, 60, 4), "IRQ:");
    EXPECT_EQ(screenText(5, 65, 1), irq);
    EXPECT_EQ(cellAttr(5, 41), 0x57);
    EXPECT_EQ(cellAttr(5, 55), 0x71);  // the address field is being edited
    EXPECT_EQ(cellAttr(5, 65), 0x57);
    for (auto [r, c] : {std::pair{5, 74}, {6, 75}, {7, 36}, {7, 75}}) {
        EXPECT_EQ(cellAttr(r, c), 0x07) << r << "," << c;
    }
    EXPECT_EQ(headlessCursor().row, 5);
    EXPECT_EQ(headlessCursor().column, 55);
}

void expectSummary(const char* text) {
    EXPECT_EQ(screenText(at::portRow, at::summaryCol, 6), text);
    EXPECT_EQ(cellAttr(at::portRow, at::summaryCol), 0x1B);
}

using PortDialog = EditorSession;

TEST_F(PortDialog, TypedAddressAndIrqReachTheFile) {
    headlessKeys(pickCom3Fresh);
    headlessCheck([] { expectDialog("   ", " "); });
    headlessType("2e8");
    headlessCheck([] {
        EXPECT_EQ(screenText(5, 55, 3), "2E8");
        EXPECT_EQ(headlessCursor().column, 65);
    });
    keys({ch('x'), ch('-')});
    headlessCheck([] { EXPECT_EQ(screenText(5, 65, 1), " "); });  // refused
    keys({ch('5')});
    headlessCheck([] {
        EXPECT_EQ(screenText(5, 65, 1), "5");
        EXPECT_EQ(headlessCursor().column, 65);  // last field: the cursor stays
    });
    keys({key::Enter});
    headlessCheck([] {
        expectSummary(",2E8,5");
        EXPECT_EQ(EditorSession::barItem(7, 51, 6), 1);  // the rate pop-up follows
    });
    keys({key::F10, ch('Y')});
    EXPECT_EQ(run({}), 0);
    EXPECT_NE(readFile("qlconfig").find("\r\nCOM3:,2E8,51200\r\n"), std::string::npos);
}

TEST_F(PortDialog, FreshStartOffersBlanks) {
    headlessKeys(pickCom3Fresh);
    keys({key::Enter, key::Enter});
    headlessCheck([] { expectSummary(",   , "); });
    // A port line the host could not read is not written.
    keys({key::F10});
    headlessCheck([] { EXPECT_NE(messageRowWith("port-address is blank; COM3: needs one"), ""); });
    keys({key::Enter, key::Esc});
    EXPECT_EQ(run({}), 0);
    EXPECT_FALSE(exists("qlconfig"));
}

// Esc and Tab (still bound by the port pop-up) abandon the dialog's edits;
// the port is accepted all the same.
TEST_F(PortDialog, EscOrTabKeepsTheValues) {
    for (KeyCode leave : {key::Esc, key::Tab}) {
        SCOPED_TRACE(keyName(leave));
        startAgain();
        writeFile("qlconfig", com3File);
        headlessCheck([] { expectSummary(",3E8,4"); });
        keys({key::Enter});
        headlessCheck([] { EXPECT_EQ(EditorSession::barItem(6, 27, 4), 2); });
        keys({key::Enter});
        headlessCheck([] { expectDialog("3E8", "4"); });
        headlessType("2f");
        keys({leave});
        headlessCheck([] {
            expectSummary(",3E8,4");
            EXPECT_EQ(EditorSession::barItem(7, 51, 6), 1);
        });
        keys({key::F10, ch('Y')});
        EXPECT_EQ(run({"R"}), 0);
        EXPECT_EQ(readFile("qlconfig"), com3File);
    }
}

TEST_F(PortDialog, LowerPortWipesTheSummary) {
    writeFile("qlconfig", com3File);
    keys({key::Enter, key::Home, key::Enter});
    headlessCheck([] {
        expectSummary("      ");
        EXPECT_EQ(screenText(at::portRow, at::portCol, 5), "COM1:");
    });
    keys({key::F10, ch('Y')});
    EXPECT_EQ(run({"R"}), 0);
    EXPECT_NE(readFile("qlconfig").find("\r\nCOM1:1200\r\n"), std::string::npos);
}

// F10 in a dialog opened by a pick: the rate pop-up still opens once, its
// choice is not taken, and the form ends with the dialog's values.
TEST_F(PortDialog, F10InDialogAfterPick) {
    headlessKeys(pickCom3Fresh);
    headlessType("2e85");
    keys({key::F10});
    headlessCheck([] {
        expectSummary(",2E8,5");
        EXPECT_EQ(EditorSession::barItem(7, 51, 6), 1);
    });
    keys({key::Down, key::Enter});
    headlessCheck([] { EXPECT_NE(screenText(4, 46, 31).find("correct?"), std::string::npos); });
    keys({ch('Y')});
    EXPECT_EQ(run({}), 0);
    EXPECT_NE(readFile("qlconfig").find("\r\nCOM3:,2E8,51200\r\n"), std::string::npos);
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

// F10 in the port pop-up with COM3 in the field: the dialog comes before
// the confirmation.
TEST_F(PortDialog, F10InPortPopupOpensDialogFirst) {
    writeFile("qlconfig", com3File);
    keys({key::Enter, key::F10});
    headlessCheck([] { expectDialog("3E8", "4"); });
    keys({key::Enter, key::Enter});
    headlessCheck([] {
        EXPECT_NE(screenText(4, 46, 31).find("correct?"), std::string::npos);
        expectSummary(",3E8,4");
    });
    keys({ch('Y')});
    EXPECT_EQ(run({"R"}), 0);
    EXPECT_EQ(readFile("qlconfig"), com3File);
}

// After a refused port (Ctrl-Y blanked it) the pick-list's bindings are
// gone, yet however the field is left with COM3 back in it, the dialog keeps
// its keys: Tab abandons its edits as Esc does, and F10 saves the form, at
// once where no pick-list follows to pass it on.
TEST_F(PortDialog, LeftAfterARefusedPortTheDialogKeepsItsKeys) {
    struct Case {
        KeyCode leave;
        bool ratePopupNext;  // otherwise the modem field, the cursor at modemColumn
        int modemColumn;
    };
    const Case cases[] = {{key::Tab, true, 0},
                          {key::Enter, true, 0},
                          {key::Down, true, 0},
                          {key::ShiftTab, false, at::modemCol},
                          {key::Up, false, at::portCol}};
    for (const Case& c : cases) {
        for (KeyCode inDialog : {key::Tab, key::F10}) {
            SCOPED_TRACE(keyName(c.leave) + " out of the field, " + keyName(inDialog) +
                         " in the dialog");
            startAgain();
            writeFile("qlconfig", com3File);
            // Esc in the pick-list keeps the blank, which the field refuses.
            keys({key::CtrlY, key::Enter, key::Esc});
            headlessCheck([] {
                EXPECT_EQ(screenText(at::portRow, at::portCol, 5), "     ");
                EXPECT_EQ(headlessCursor().column, at::portCol);
            });
            keys({key::CtrlR, c.leave});
            headlessCheck([] { expectDialog("3E8", "4"); });
            headlessType("2f");
            keys({inDialog});
            const auto formAgain = [&c] {
                if (c.ratePopupNext) {
                    EXPECT_EQ(EditorSession::barItem(7, 51, 6), 1);
                } else {
                    EXPECT_EQ(windowCount(), 1);
                    EXPECT_EQ(headlessCursor().row, at::modemRow);
                    EXPECT_EQ(headlessCursor().column, c.modemColumn);
                }
            };
            // What Ctrl-Y blanked holds up the save, which shows that the
            // form ended.
            const auto saveRefused = [] { EXPECT_NE(messageRowWith("is not written"), ""); };
            if (inDialog == key::Tab) {
                headlessCheck([&] {
                    expectSummary(",3E8,4");
                    formAgain();
                    EXPECT_EQ(saveRequested, 0);
                });
                keys({key::F10});
            } else {
                if (c.ratePopupNext) {
                    headlessCheck(formAgain);
                    keys({key::Down, key::Enter});  // not taken
                }
                headlessCheck([&] {
                    expectSummary(",2F8,4");
                    saveRefused();
                });
                keys({key::Enter});
                // The request ended with its pass: Esc quits.
                headlessCheck([] { EXPECT_EQ(saveRequested, 0); });
            }
            if (inDialog == key::Tab) {
                headlessCheck(saveRefused);
                keys({key::Enter});
            }
            keys({key::Esc});
            EXPECT_EQ(run({"R"}), 0);
            EXPECT_EQ(readFile("qlconfig"), com3File);
            EXPECT_EQ(headlessKeysLeft(), 0u);
        }
    }
}

}  // namespace
