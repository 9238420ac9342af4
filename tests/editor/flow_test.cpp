// The run from the arguments to the exit: notice or file, the form, the
// confirmation and what reaches "qlconfig".
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "editor/cli.h"
#include "session.h"
#include "toolkit/video.h"

namespace {

const std::string existing = fileWith({{"modem-init", "ATZ"}, {"password", "SESAME"}});

using Flow = EditorSession;

// The port rate set to 9600 in re-edit mode, step by step.
TEST_F(Flow, RoadOfOneChange) {
    writeFile("qlconfig", existing);
    keys({key::Enter});
    headlessCheck([] {
        EXPECT_EQ(screenText(at::portRow + 2, 29, 5), "COM1:");
        EXPECT_EQ(EditorSession::barItem(6, 27, 4), 0);
    });
    keys({key::Enter});
    headlessCheck([] {
        EXPECT_EQ(screenText(at::portRow, at::summaryCol, 6), "      ");
        EXPECT_EQ(screenText(8, 53, 5), "300  ");
        EXPECT_EQ(EditorSession::barItem(7, 51, 6), 1);  // "1200 "
    });
    keys({key::Down, key::Down, key::Down, key::Enter});
    headlessCheck([] {
        EXPECT_EQ(screenText(at::rateRow, at::rateCol, 6), "9600  ");
        EXPECT_EQ(EditorSession::barItem(8, 46, 2), 0);  // autobaud pop-up is up
    });
    keys({key::F10});
    headlessCheck([] {
        EXPECT_EQ(screenText(4, 46, 31), " Is this information correct? Y");
        EXPECT_EQ(cellAttr(4, 76), 0x3E);
        EXPECT_EQ(cellAttr(4, 46), 0x3F);
        EXPECT_EQ(headlessCursor().row, 4);
        EXPECT_EQ(headlessCursor().column, 76);
    });
    keys({ch('Y')});

    EXPECT_EQ(run({"R"}), 0);
    EXPECT_EQ(readFile("qlconfig"), withLine(existing, 2, "COM1:9600"));
    EXPECT_EQ(headlessDelayed(), 1000u);
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

// Every start that is not a readable re-edit announces the file and takes
// the defaults.
TEST_F(Flow, NewConfigurationShowsNoticeThenDefaults) {
    struct Case {
        std::vector<const char*> args;
        bool fileOnDisk;
    };
    const Case cases[] = {{{}, false}, {{"N"}, true}, {{"r"}, true}, {{"R"}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        startAgain();
        std::filesystem::remove("qlconfig");
        if (c.fileOnDisk) writeFile("qlconfig", existing);

        headlessCheck([] {
            EXPECT_EQ(cellChar(7, 15), 0xC9);  // double border
            const std::string row1 = screenText(9, 16, 49);
            const std::size_t col = row1.find("Cannot find the file QLCONFIG.");
            ASSERT_NE(col, std::string::npos);
            EXPECT_EQ(cellAttr(9, 16 + static_cast<int>(col)), 0x4F);
            EXPECT_NE(screenText(11, 16, 49).find("Will create from your input."),
                      std::string::npos);
            const std::size_t col6 = screenText(14, 16, 49).find("Press a key to continue ...");
            ASSERT_NE(col6, std::string::npos);
            EXPECT_EQ(cellAttr(14, 16 + static_cast<int>(col6)), 0x47);
        });
        keys({ch('q')});
        headlessCheck([] {
            EXPECT_EQ(screenText(at::modemRow, at::modemCol, 29), "ATM0Q0E0V1H0S2=255S10=30S0=0 ");
            EXPECT_EQ(cellAttr(at::modemRow, at::modemCol), 0x71);  // current field
            EXPECT_EQ(screenText(at::portRow, at::portCol, 11), "COM1:      ");
            EXPECT_EQ(cellAttr(at::portRow, at::portCol), 0x1B);
            EXPECT_EQ(screenText(at::rateRow, at::rateCol, 6), "1200  ");
            EXPECT_EQ(screenText(at::autobaudRow, at::autobaudCol, 10), "Autobaud  ");
            EXPECT_EQ(screenText(at::answerRow, at::answerCol, 41),
                      " * * * Quenlor 6.0 At Your Service * * * ");
            EXPECT_EQ(screenText(at::passwordRow, at::passwordCol, 20), std::string(20, ' '));
            EXPECT_EQ(screenText(at::ringRow, at::ringCol, 19), "Regular            ");
            EXPECT_EQ(screenText(at::ringsRow, at::ringsCol, 1), "0");
            EXPECT_EQ(screenText(at::dialRow, at::dialCol, 6), "Tone  ");
            EXPECT_EQ(screenText(at::trueRingRow, at::trueRingCol, 5), "No   ");
        });
        keys({key::Esc});

        EXPECT_EQ(run(c.args), 0);
        EXPECT_EQ(exists("qlconfig"), c.fileOnDisk);
        if (c.fileOnDisk) {
            EXPECT_EQ(readFile("qlconfig"), existing);
        }
        EXPECT_EQ(headlessDelayed(), 0u);
    }
}

TEST_F(Flow, FormWindowLabelsTitleAndKeyLine) {
    headlessCheck([] {
        EXPECT_EQ(cellChar(1, 3), 0xC9);
        EXPECT_EQ(cellChar(22, 75), 0xBC);
        EXPECT_EQ(cellAttr(1, 3), 0x1F);
        EXPECT_EQ(screenText(1, 5, 18), "[ Quenlor Configur");
        EXPECT_EQ(cellAttr(1, 5), 0x1E);
        const std::string keyLine = "[ [F1]=Help   [F10]=Save changes   [Esc]=Quit, no changes ]";
        EXPECT_EQ(screenText(22, 10, static_cast<int>(keyLine.size())), keyLine);
        EXPECT_EQ(cellAttr(22, 10), 0x1E);
        const std::pair<int, std::string> labels[] = {
            {1, "Modem Initialization String:"},
            {3, "Comm port to be used: "},
            {4, "Initial rate (BPS) at which comm port opened: "},
            {5, "Autobauding enabled or comm port locked: "},
            {6, "Text string Quenlor sends to caller when answering call:"},
            {8, "System Password: "},
            {9, "Ring/Answer method employed: "},
            {10, "Number of rings (if Long Ring or Ring Back): "},
            {11, "Callback number under callback security (None = Not implemented):"},
            {13, "Touchtone or pulse dialing system: "},
            {14, "Program name of executable to be run (None = Quenlor exits to DOS)"},
            {17, "Answer on true ring detect: "},
        };
        for (const auto& [row, text] : labels) {
            EXPECT_EQ(screenText(2 + row, 7, static_cast<int>(text.size())), text) << row;
            EXPECT_EQ(cellAttr(2 + row, 7), 0x17) << row;
        }
    });
    keys({key::Esc});
    writeFile("qlconfig", existing);
    EXPECT_EQ(run({"R"}), 0);
    EXPECT_EQ(readFile("qlconfig"), existing);
}

TEST_F(Flow, NewConfigurationWrittenWithF10AndY) {
    keys({key::Enter, key::F10, ch('Y')});
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(readFile("qlconfig"), fileWith({{"modem-init", "ATM0Q0E0V1H0S2=255S10=30S0=0"}}));
}

// N, Esc and F10 at the confirmation go back to the form with the edits
// kept; Enter and y write at once.
TEST_F(Flow, ConfirmationAnswers) {
    struct Case {
        const char* name;
        KeyCode answer;
        bool writesAtOnce;
    };
    const Case cases[] = {{"Enter", key::Enter, true}, {"y", ch('y'), true},
                          {"N", ch('N'), false},       {"n", ch('n'), false},
                          {"Esc", key::Esc, false},    {"F10", key::F10, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAgain();
        std::filesystem::remove("qlconfig");

        keys({key::Enter, ch('x'), key::F10, c.answer});
        if (!c.writesAtOnce) {
            headlessCheck([] {
                EXPECT_EQ(screenText(at::modemRow, at::modemCol, 4), "XTM0");
                EXPECT_EQ(screenText(4, 46, 10), "          ");  // confirmation closed
                EXPECT_FALSE(EditorSession::exists("qlconfig"));
            });
            keys({key::F10, ch('Y')});
        }
        EXPECT_EQ(run({"N"}), 0);
        EXPECT_EQ(readFile("qlconfig").substr(0, 30), "XTM0Q0E0V1H0S2=255S10=30S0=0\r\n");
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
}

TEST_F(Flow, EscLeavesExistingFileUntouched) {
    writeFile("qlconfig", existing);
    headlessCheck([] {
        EXPECT_EQ(screenText(at::modemRow, at::modemCol, 4), "ATZ ");
        EXPECT_EQ(screenText(9, 16, 49).find("Cannot find"), std::string::npos);
    });
    keys({ch('x'), key::Esc});
    EXPECT_EQ(run({"Re-edit"}), 0);  // only the first character counts
    EXPECT_EQ(readFile("qlconfig"), existing);
}

// F10 commits every field, edited or not yet visited; in a pick-list the
// item under the bar is not applied.
TEST_F(Flow, F10CompletesTheFormWithAllEdits) {
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;
        std::string line2;
    };
    const Case cases[] = {
        {"in a field", {ch('x'), key::F10}, "COM1:1200"},
        {"in the rate pick-list",
         {ch('x'), key::Enter, key::Esc, key::Down, key::F10},
         "COM1:1200"},
        {"after a pick",
         {ch('x'), key::Enter, key::Esc, key::Down, key::Enter, key::F10},
         "COM1:2400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAgain();
        writeFile("qlconfig", existing);
        headlessKeys(c.keys);
        headlessCheck([] { EXPECT_NE(screenText(4, 46, 31).find("correct?"), std::string::npos); });
        keys({ch('Y')});
        EXPECT_EQ(run({"R"}), 0);
        std::string want = withLine(withLine(existing, 1, "XTZ"), 2, c.line2);
        EXPECT_EQ(readFile("qlconfig"), want);
    }
}

TEST_F(Flow, TypingFollowsEachFieldsCaseAndMask) {
    keys({ch('q'), ch('x'), key::Enter, key::Esc, key::Esc, key::Esc});  // to the answer text
    headlessType("hi");
    keys({key::Enter});
    headlessType("secret");
    headlessCheck([] {
        EXPECT_EQ(screenText(at::passwordRow, at::passwordCol, 20), std::string(20, ' '));
        EXPECT_EQ(headlessCursor().column, at::passwordCol + 6);
    });
    keys({key::Enter, key::Esc, ch('a')});  // rings field refuses letters
    headlessCheck([] { EXPECT_EQ(screenText(at::ringsRow, at::ringsCol, 1), "0"); });
    keys({key::Enter});
    headlessType("none");
    keys({key::F10, ch('Y')});

    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(readFile("qlconfig"),
              fileWith({{"modem-init", "XTM0Q0E0V1H0S2=255S10=30S0=0"},
                        {"answer-text", "hi * * Quenlor 6.0 At Your Service * * *"},
                        {"password", "SECRET"},
                        {"callback", "NONE"}}));
}

// The second argument S sends every write through at once; the screens
// are the same.
TEST_F(Flow, BiosOutputGivesTheSameScreens) {
    std::vector<std::string> screens[2];
    const std::vector<const char*> argsList[2] = {{"N"}, {"N", "S"}};
    for (int i = 0; i < 2; ++i) {
        startAgain();
        std::vector<std::string>* out = &screens[i];
        const bool bios = i == 1;
        keys({ch('q'), key::Enter});
        headlessCheck([out, bios] {
            EXPECT_EQ(useBiosOutput, bios);
            for (int r = 0; r < 25; ++r) out->push_back(screenRow(r));
        });
        keys({key::Esc, key::Esc, key::Esc, key::Esc});  // port, rate, autobaud pop-ups, abandon
        EXPECT_EQ(run(argsList[i]), 0);
    }
    ASSERT_EQ(screens[0].size(), 25u);
    EXPECT_EQ(screens[0], screens[1]);
}

// A write that fails keeps the old file, says why on stderr and exits 1.
// A backup that cannot be made (a directory holds its name: root too is
// refused) fails the write; the edits stay for another try.
TEST_F(Flow, FailedWriteReturnsToTheFormWithEditsKept) {
    struct Case {
        const char* name;
        bool retry;  // the obstacle is removed and F10, Y saves
        int code;
    };
    const Case cases[] = {{"Esc after the failure", false, 1}, {"F10 tries again", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAgain();
        std::filesystem::remove_all("qlconfig.bak");
        writeFile("qlconfig", existing);
        std::filesystem::create_directory("qlconfig.bak");
        writeFile("qlconfig.bak/keep", "x");

        keys({ch('Q'), key::F10, ch('Y')});
        headlessCheck([] {
            EXPECT_NE(messageRowWith("QLCONFIG was not written; the old file is kept."), "");
            EXPECT_NE(
                messageRowWith("cannot write qlconfig: cannot keep qlconfig.bak: Is a directory"),
                "");
        });
        keys({key::Esc});  // dismisses the message only
        headlessCheck([] {
            EXPECT_EQ(messageRowWith("not written"), "");
            EXPECT_EQ(screenText(at::modemRow, at::modemCol, 4), "QTZ ");
            EXPECT_EQ(screenText(21, 20, 38), std::string(38, ' '));  // writing message gone
        });
        if (c.retry) {
            headlessCheck([] { std::filesystem::remove_all("qlconfig.bak"); });
            keys({key::F10, ch('Y')});
        } else {
            keys({key::Esc});
        }
        testing::internal::CaptureStdout();
        EXPECT_EQ(run({"R"}), c.code);
        const std::string out = testing::internal::GetCapturedStdout();
        if (c.retry) {
            EXPECT_EQ(readFile("qlconfig"), withLine(existing, 1, "QTZ"));
            EXPECT_EQ(readFile("qlconfig.bak"), existing);
            EXPECT_EQ(out,
                      "quenlor-config: wrote qlconfig: modem-init ATZ -> QTZ; previous in "
                      "qlconfig.bak\n");
        } else {
            EXPECT_EQ(readFile("qlconfig"), existing);
            EXPECT_EQ(out, "");
        }
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
}

// The confirmation-style question before replacing a file that is not the
// one the session started from.
TEST_F(Flow, FileNotAsReadAsksBeforeReplacing) {
    const std::string other = withLine(existing, 5, "OTHER");
    struct Case {
        const char* name;
        const char* arg;
        bool fileAtStart;
        void (*meanwhile)(const std::string& other);
        const char* question;
        KeyCode answer;
    };
    const auto otherProgramWrites = [](const std::string& o) { writeFile("qlconfig", o); };
    const auto removed = [](const std::string&) { std::filesystem::remove("qlconfig"); };
    const auto nothing = [](const std::string&) {};
    const Case cases[] = {
        {"changed, Y", "R", true, otherProgramWrites, "QLCONFIG was changed by another", ch('y')},
        {"changed, N", "R", true, otherProgramWrites, "QLCONFIG was changed by another", ch('N')},
        {"not read, Enter", "N", true, nothing, "QLCONFIG exists and was not read.", key::Enter},
        {"not read, Esc", "", true, nothing, "QLCONFIG exists and was not read.", key::Esc},
        {"not read, Y", "r", true, nothing, "QLCONFIG exists and was not read.", ch('Y')},
        {"removed, Y", "R", true, removed, "QLCONFIG was removed since it was read.", ch('Y')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAgain();
        std::filesystem::remove("qlconfig");
        std::filesystem::remove("qlconfig.bak");
        if (c.fileAtStart) writeFile("qlconfig", existing);
        const bool reEdit = c.arg[0] == 'R';
        if (!reEdit) keys({key::Enter});  // the notice
        keys({ch('Q')});
        headlessCheck([&] { c.meanwhile(other); });  // while the form is up
        keys({key::F10, ch('Y')});
        std::string onDisk;
        headlessCheck([&] {
            onDisk = exists("qlconfig") ? readFile("qlconfig") : "";
            EXPECT_NE(screenText(4, 36, 42).find(c.question), std::string::npos)
                << screenText(4, 36, 42);
            EXPECT_NE(screenText(5, 36, 42).find("? N"), std::string::npos)
                << screenText(5, 36, 42);
        });
        keys({c.answer});
        const bool yes = c.answer == ch('y') || c.answer == ch('Y');
        if (!yes) {
            headlessCheck([&] {
                EXPECT_EQ(screenText(4, 36, 42).find(c.question), std::string::npos);
                EXPECT_EQ(screenText(at::modemRow, at::modemCol, 1), "Q");  // edits kept
            });
            keys({key::Esc});
        }
        EXPECT_EQ(run({c.arg}), 0);
        if (yes) {
            EXPECT_EQ(readFile("qlconfig").substr(0, 1), "Q");
            if (!onDisk.empty()) {
                EXPECT_EQ(readFile("qlconfig.bak"), onDisk);  // the other version
            }
        } else {
            EXPECT_EQ(exists("qlconfig") ? readFile("qlconfig") : "", onDisk);
        }
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
}

// Y replaces the file the question was about: one changed again while it
// was asked is asked about again.
TEST_F(Flow, FileChangedDuringTheQuestionIsAskedAboutAgain) {
    writeFile("qlconfig", existing);
    const std::string second = withLine(existing, 5, "OTHER");
    const std::string third = withLine(existing, 2, "COM1:9600");
    keys({ch('Q')});
    headlessCheck([&] { writeFile("qlconfig", second); });
    keys({key::F10, ch('Y')});
    headlessCheck([&] {
        EXPECT_NE(screenText(4, 36, 42).find("changed by another"), std::string::npos);
        writeFile("qlconfig", third);  // a --set while the operator reads
    });
    keys({ch('Y')});
    headlessCheck(
        [] { EXPECT_NE(screenText(4, 36, 42).find("changed by another"), std::string::npos); });
    keys({ch('Y')});
    EXPECT_EQ(run({"R"}), 0);
    EXPECT_EQ(readFile("qlconfig"), withLine(existing, 1, "QTZ"));
    EXPECT_EQ(readFile("qlconfig.bak"), third);
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

// Another program's save holds the lock: the wait is shown in the message
// row, and one that lasts the whole 10 s returns to the form.
TEST_F(Flow, LockHeldElsewhereIsWaitedForWithAMessage) {
    writeFile("qlconfig", existing);
    std::optional<ConfigFileLock> other;
    keys({ch('Q')});
    headlessCheck([&] {
        other.emplace();
        ASSERT_TRUE(other->ok());
    });
    keys({key::F10, ch('Y')});
    headlessCheck([] {
        EXPECT_EQ(screenText(21, 20, 54), "Waiting for another program to finish with QLCONFIG...");
        EXPECT_NE(messageRowWith("another program held it for 10 s; try again"), "");
        EXPECT_GE(headlessDelayed(), 10000u);
    });
    keys({key::Esc});
    headlessCheck([&] {
        EXPECT_EQ(screenText(21, 20, 55), std::string(55, ' '));
        other.reset();
    });
    keys({key::F10, ch('Y')});
    EXPECT_EQ(run({"R"}), 0);
    EXPECT_EQ(readFile("qlconfig"), withLine(existing, 1, "QTZ"));
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

// A file that exists but cannot be read, or names a port the host does not
// know, stops the editor before the form, with one line on stderr.
TEST_F(Flow, UnusableFileStopsBeforeTheForm) {
    struct Case {
        const char* name;
        void (*make)(const std::string& existing);
        const char* message;
    };
    const Case cases[] = {
        {"a directory", [](const std::string&) { std::filesystem::create_directory("qlconfig"); },
         "quenlor-config: cannot read qlconfig: Is a directory"},
        {"a FIFO", [](const std::string&) { ASSERT_EQ(mkfifo("qlconfig", 0600), 0); },
         "quenlor-config: cannot read qlconfig: not a regular file"},
        {"a dangling link",
         [](const std::string&) { std::filesystem::create_symlink("gone", "qlconfig"); },
         "quenlor-config: cannot read qlconfig: it links to gone, which does not exist"},
        {"port COM7",
         [](const std::string& e) { writeFile("qlconfig", withLine(e, 2, "COM7:2400")); },
         "qlconfig:2: the port \"COM7:\" is not COM1 to COM4; set one with: quenlor-config "
         "--set port=COM1"},
        // The value is echoed, but never a control byte from the file.
        {"port with an escape",
         [](const std::string& e) { writeFile("qlconfig", withLine(e, 2, "\x1b[2J:2400")); },
         "qlconfig:2: the port \"\\x1B[2J:\" is not COM1 to COM4; set one with: "
         "quenlor-config --set port=COM1"},
        // The rate goes with the port on line 2: the repair sets both.
        {"empty port line", [](const std::string& e) { writeFile("qlconfig", withLine(e, 2, "")); },
         "qlconfig:2: the port \"\" is not COM1 to COM4; set one with: quenlor-config --set "
         "port=COM1 rate=1200"},
        {"no port line", [](const std::string& e) { writeFile("qlconfig", e.substr(0, 5)); },
         "qlconfig:2: missing, so the file names no port; start a new configuration with: "
         "quenlor-config N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAgain();
        std::filesystem::remove_all("qlconfig");
        c.make(existing);
        const std::string before =
            std::filesystem::is_regular_file("qlconfig") ? readFile("qlconfig") : "";
        testing::internal::CaptureStderr();
        EXPECT_EQ(run({"R"}), 1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.message) + "\n");
        EXPECT_EQ(windowCount(), 0);
        if (!before.empty()) {
            EXPECT_EQ(readFile("qlconfig"), before);
        }
        std::filesystem::remove_all("qlconfig");
    }
}

// A reason too long for one row of the message breaks between words.
TEST_F(Flow, LongWriteFailureBreaksBetweenWords) {
    const std::string dir = "host directory of the second node on the shared disk";
    ASSERT_TRUE(std::filesystem::create_directories(dir + "/qlconfig.bak"));
    writeFile(dir + "/qlconfig.bak/keep", "x");
    writeFile(dir + "/qlconfig", existing);
    std::filesystem::create_symlink(dir + "/qlconfig", "qlconfig");
    // An edit: the same bytes again would leave the backup alone.
    keys({ch('Q'), key::F10, ch('Y')});
    headlessCheck([] {
        EXPECT_NE(
            messageRowWith(" cannot write qlconfig: cannot keep host directory of the second "),
            "");
        EXPECT_NE(messageRowWith(" node on the shared disk/qlconfig.bak: Is a directory "), "");
    });
    keys({key::Esc, key::Esc});
    EXPECT_EQ(run({"R"}), 1);
}

// A refusal too long for two rows, as in a host directory of a long name, is
// shown to its end, which says what mends it.
TEST_F(Flow, LongRefusalIsShownToItsEnd) {
    const std::string dir = "host directory of the second node on the shared disk";
    ASSERT_TRUE(std::filesystem::create_directories(dir));
    writeFile(dir + "/qlconfig", withLine(existing, 1, std::string("ATM0\0Q0E0V1H0S2=255", 20)));
    std::string err;
    ASSERT_EQ(enterDirectories({dir}, err), 0);
    keys({key::F10});
    headlessCheck([] {
        EXPECT_NE(
            messageRowWith(" host directory of the second node on the shared disk/qlconfig:1: "),
            "");
        EXPECT_NE(messageRowWith(" type that field anew to mend it "), "")
            << screenText(10, 6, 69) << "\n"
            << screenText(11, 6, 69) << "\n"
            << screenText(12, 6, 69) << "\n"
            << screenText(13, 6, 69);
        EXPECT_NE(messageRowWith("Press a key to return to the form"), "");
    });
    keys({key::Enter, key::Esc});
    EXPECT_EQ(run({"R"}), 0);
    enterDirectories({}, err);
    ASSERT_EQ(chdir(".."), 0);
}

// Started with -C, the repair proposed names the same directory: typed where
// the operator stands, it reaches this qlconfig and makes no other.
TEST_F(Flow, PortRepairNamesTheDirectoryGivenWithC) {
    ASSERT_EQ(mkdir("host dir", 0755), 0);
    writeFile("host dir/qlconfig", withLine(existing, 2, "COM7:2400"));
    std::string err;
    ASSERT_EQ(enterDirectories({"host dir"}, err), 0);
    const std::string host = std::filesystem::current_path().string();
    testing::internal::CaptureStderr();
    EXPECT_EQ(run({"R"}), 1);
    const std::string message = testing::internal::GetCapturedStderr();
    enterDirectories({}, err);
    ASSERT_EQ(chdir(".."), 0);
    EXPECT_EQ(message,
              "host dir/qlconfig:2: the port \"COM7:\" is not COM1 to COM4; set one "
              "with: quenlor-config -C '" +
                  host + "' --set port=COM1\n");
}

// Ctrl-Y in an early field blanks the port; it never reaches the file, and
// the port pick-list still opens.
TEST_F(Flow, BlankedPortIsRefusedAndCanBeChosenAgain) {
    writeFile("qlconfig", existing);
    keys({key::CtrlY, key::F10});
    headlessCheck([] { EXPECT_NE(messageRowWith("The comm port must be COM1 to COM4."), ""); });
    keys({key::Esc, key::Enter});
    headlessCheck([] { EXPECT_EQ(EditorSession::barItem(6, 27, 4), 0); });  // pick-list on COM1
    // Esc keeps the blank port: the field's check keeps the cursor there,
    // and Tab (no longer the pick-list's Esc) and F10 cannot leave it.
    const auto onBlankPort = [] {
        EXPECT_EQ(screenText(at::portRow, at::portCol, 5), "     ");
        EXPECT_EQ(headlessCursor().row, at::portRow);
        EXPECT_EQ(headlessCursor().column, at::portCol);
        EXPECT_EQ(saveRequested, 0);
    };
    keys({key::Esc});
    headlessCheck(onBlankPort);
    keys({key::Tab});
    headlessCheck(onBlankPort);
    keys({key::F10});
    headlessCheck(onBlankPort);
    for (const char c : std::string("COM2:")) keys({ch(c)});
    keys({key::Esc, key::F10});  // Esc: the rate pick-list keeps its value
    // Ctrl-Y blanked the rate too, which is not written either.
    headlessCheck([] {
        EXPECT_NE(messageRowWith("rate is blank; choose one of 300, 1200, 2400, 4800, 9600,"), "");
    });
    keys({key::Enter, key::Esc});
    EXPECT_EQ(run({"R"}), 0);
    EXPECT_EQ(readFile("qlconfig"), existing);
    EXPECT_EQ(headlessKeysLeft(), 0u);
}

// Files of old hosts that the form never wrote: kept byte for byte by R, F10,
// Y, and a change of another setting changes its own line alone.
TEST_F(Flow, WhatTheHostReadsAsItStandsIsKept) {
    const std::string files[] = {
        withLine(existing, 2, "COM1:38400"),
        withLine(existing, 2, "COM1:115200"),
        withLine(existing, 4,
                 "Bienvenue \x85 Montr\x82"
                 "al \x1b[1;33m*\x1b[0m"),
        withLine(existing, 1, "ATZ\x01\x9b"),  // the field under the cursor at F10
        withLine(existing, 10, "DOOR\x84.BAT\t/S"),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        for (const bool pulse : {false, true}) {
            startAgain();
            writeFile("qlconfig", file);
            if (pulse) {
                headlessMouse(MouseAction::Left, at::dialRow, at::dialCol);
                keys({ch('P')});
            }
            keys({key::F10});
            headlessCheck(
                [] { EXPECT_EQ(screenText(4, 46, 29), " Is this information correct?"); });
            keys({ch('Y')});
            EXPECT_EQ(run({"R"}), 0);
            EXPECT_EQ(readFile("qlconfig"), pulse ? withLine(file, 8, "P") : file);
        }
    }
}

// A setting the file no longer holds is not checked: an address with a
// stray byte, left from COM3 once COM1 is chosen, holds up no save.
TEST_F(Flow, AnAddressLeftUnderCom1HoldsUpNothing) {
    const std::string file = withLine(existing, 2,
                                      "COM3:,3\x01"
                                      "E,41200");
    writeFile("qlconfig", file);
    headlessMouse(MouseAction::Left, at::portRow, at::portCol);
    keys({key::Home, key::Enter, key::F10});
    headlessCheck([] { EXPECT_EQ(screenText(4, 46, 29), " Is this information correct?"); });
    keys({ch('Y')});
    EXPECT_EQ(run({"R"}), 0);
    EXPECT_EQ(readFile("qlconfig"), withLine(existing, 2, "COM1:1200"));
}

// What a save mends beside the settings it says in one line each, as --set
// does: line ends, a Ctrl-Z ending the text, a callback flag line 9 does not
// bear out, lines missing or after the last; after -C DIR, of DIR/qlconfig.
TEST_F(Flow, SaveMendsAndSaysSo) {
    std::string lineFeeds = existing;
    for (std::size_t at; (at = lineFeeds.find("\r\n")) != std::string::npos;)
        lineFeeds.erase(at, 1);
    const std::string last = std::to_string(fileLineCount());
    struct Case {
        std::string file;
        const char* directory;  // -C, or null
        std::string mended;
    };
    const Case cases[] = {
        {lineFeeds, nullptr, "qlconfig: line ends mended to CR LF\n"},
        {existing + "\x1A", nullptr, "qlconfig: the Ctrl-Z that ended the text dropped\n"},
        {withLine(existing, 7, "Y"), nullptr,
         "qlconfig:7: callback flag mended to N: line 9 holds none\n"},
        {existing + "left by an editor\r\n", nullptr,
         "qlconfig: the line after line " + last + " dropped: " + hostReads() + "\n"},
        {firstLines(existing, fileLineCount() - 2), nullptr,
         "qlconfig: lines " + std::to_string(fileLineCount() - 1) + " and " + last +
             " were missing; written as the form shows them\n"},
        {lineFeeds, "host", "host/qlconfig: line ends mended to CR LF\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mended);
        startAgain();
        std::string err;
        if (c.directory != nullptr) {
            std::filesystem::create_directory(c.directory);
            ASSERT_EQ(enterDirectories({c.directory}, err), 0);
        }
        writeFile("qlconfig", c.file);
        keys({key::F10, ch('Y')});
        testing::internal::CaptureStdout();
        EXPECT_EQ(run({"R"}), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(readFile("qlconfig"), existing);
        if (c.directory != nullptr) {
            enterDirectories({}, err);
            ASSERT_EQ(chdir(".."), 0);
        }
        EXPECT_NE(out.find("qlconfig.bak\n" + c.mended), std::string::npos) << out;
    }
}

// The form writes nothing the operator did not see: a NUL the field cannot
// show is named, on its line, until the field is typed anew. What the file
// would not hold as typed is refused as --set refuses it.
TEST_F(Flow, WhatTheFormCannotShowOrTheFileCannotHoldIsNamed) {
    struct Case {
        const char* name;
        std::string file;
        std::function<void()> edit;
        const char* message;  // on the first row of the message's text
    };
    const std::string nul = withLine(existing, 1, std::string("ATM0\0Q0E0V1H0S2=255", 20));
    const Case cases[] = {
        {"a NUL in the modem string", nul, [] {},
         "qlconfig:1: modem-init has a NUL (byte 0x00) at position 5:"},
        {"a NUL, another field changed", nul,
         [] {
             headlessMouse(MouseAction::Left, at::dialRow, at::dialCol);
             keys({ch('P')});
         },
         "qlconfig:1: modem-init has a NUL (byte 0x00) at position 5:"},
        {"a password typed with a blank inside", existing,
         [] {
             headlessMouse(MouseAction::Left, at::passwordRow, at::passwordCol);
             headlessType("a b");
             keys({key::CtrlU});
         },
         "password: the value has a blank inside, where the host cuts it; no"},
        {"a ring count under Regular", existing,
         [] {
             headlessMouse(MouseAction::Left, at::ringsRow, at::ringsCol);
             keys({ch('5')});
         },
         "ring-count applies to Long Ring and Ring Back; the ring method is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAgain();
        writeFile("qlconfig", c.file);
        c.edit();
        keys({key::F10});
        headlessCheck([&] { EXPECT_NE(messageRowWith(c.message), "") << screenText(11, 6, 69); });
        keys({key::Enter, key::Esc});
        EXPECT_EQ(run({"R"}), 0);
        EXPECT_EQ(readFile("qlconfig"), c.file);
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
    // Typed anew, the line is the operator's: what they see is written.
    startAgain();
    writeFile("qlconfig", nul);
    headlessMouse(MouseAction::Left, at::modemRow, at::modemCol);
    headlessType("ATZ");
    keys({key::CtrlU, key::F10, ch('Y')});
    EXPECT_EQ(run({"R"}), 0);
    EXPECT_EQ(readFile("qlconfig"), withLine(existing, 1, "ATZ"));
}

// What the host would misread is never written: a setting Ctrl-Y blanked,
// or a byte the file brought that the host cannot take, in the field under
// the cursor or in one never entered. The message names it, F10 is dropped,
// and Esc leaves the form with nothing written.
TEST_F(Flow, UnsoundRecordIsNotWrittenAndEscStillLeaves) {
    struct Case {
        const char* name;
        int line;
        const char* stored;
        bool ctrlYInAnswer;
        const char* message;
    };
    const Case cases[] = {
        {"modem string with a CR, the current field", 1, "AT\rZ", false,
         "qlconfig:1: modem-init has byte 0x0D at position 3;"},
        // The password's field is masked: its message shows none of it.
        {"password with \\x01", 5, "SE\x01RET", false,
         "qlconfig:5: password has a byte that is not printable ASCII;"},
        {"Ctrl-Y in the answer text", 4, "Welcome", true,
         "ring-method is blank; choose one of Regular, Long Ring, Ring Back,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startAgain();
        const std::string file = withLine(existing, c.line, c.stored);
        writeFile("qlconfig", file);
        if (c.ctrlYInAnswer) {
            headlessMouse(MouseAction::Left, at::answerRow, at::answerCol);
            keys({key::CtrlY});
        }
        // Twice: the message comes again, and F10 never stays pending.
        for (int round = 0; round < 2; ++round) {
            keys({key::F10});
            headlessCheck(
                [&] { EXPECT_NE(messageRowWith(c.message), "") << screenText(11, 6, 69); });
            keys({key::Enter});
            headlessCheck([] { EXPECT_EQ(saveRequested, 0); });
        }
        keys({key::Esc});
        EXPECT_EQ(run({"R"}), 0);
        EXPECT_EQ(readFile("qlconfig"), file);
        EXPECT_EQ(headlessKeysLeft(), 0u);
    }
}

}  // namespace
