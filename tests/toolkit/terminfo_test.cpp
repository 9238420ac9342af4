// The terminal profile from fake terminfo entries (compiled with tic into a
// private TERMINFO) and the environment: what the backend will do with a
// terminal is decided before any byte goes to it.
#include "toolkit/terminfo.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "base/scratchdir.h"

namespace {

// Compiles small terminal descriptions into a scratch directory and checks the profile that
// terminfoLoad builds from them. SetUp writes and compiles the entries and points TERMINFO at
// them; each test then picks one through load, which sets TERM, and compares the profile's strings
// and flags with what the entry says. The environment is shared by the whole process, so TERMINFO
// has to be set before the first load and is taken back in TearDown.
class Terminfo : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        const std::string source = dir_.path().string() + "/fake.src";
        // An entry's own fields win over those drawn in by use=, so fake-full has kbs=^? although
        // fake-plain says ^H. Sync subtracts 1 from its parameter and tests the result: 1 gives 0,
        // hence the h that begins an update, and 2 gives 1, hence the l that ends it.
        std::ofstream(source)
            << "fake-plain|a terminal with the least,\n"
               "\tcols#80, lines#24, cup=\\E[%i%p1%d;%p2%dH, clear=\\E[H\\E[J$<50>,\n"
               "\tkbs=^H, kcuu1=\\EOA,\n"
               "fake-full|a terminal with much,\n"
               "\tcolors#256, setaf=\\E[3%p1%dm, setab=\\E[4%p1%dm, smcup=\\E[?1049h,\n"
               "\trmcup=\\E[?1049l, kmous=\\E[M, Ss=\\E[%p1%d q, Se=\\E[2 q, BE=\\E[?2004h,\n"
               "\tBD=\\E[?2004l, Sync=\\E[?2026%?%p1%{1}%-%tl%eh%;, kbs=^?, u7=\\E[6n, "
               "use=fake-plain,\n"
               "fake-modes|a terminal with its modes in terminfo,\n"
               "\tam, smam=\\E[?7h, rmir=\\E[4l$<2>, enacs=\\E)0, csr=\\E[%i%p1%d;%p2%dr,\n"
               "\tuse=fake-plain,\n";
        // Without -x tic drops the names it does not know, such as Sync, and the tests that expect
        // them would fail.
        const std::string command =
            "tic -x -o '" + dir_.path().string() + "' '" + source + "' 2>/dev/null";
        // A skip raised in SetUp keeps the test body from running, but TearDown still runs.
        if (std::system(command.c_str()) != 0) GTEST_SKIP() << "tic cannot compile an entry";
        setenv("TERMINFO", dir_.path().c_str(), 1);
    }
    void TearDown() override {
        terminfoRelease();
        unsetenv("TERMINFO");
    }

    // A failed load is reported with its reason but does not stop the test, which goes on with
    // whatever the profile then holds.
    TerminalProfile load(const char* term, const StartupChoices& choices = {}) {
        setenv("TERM", term, 1);
        TerminalProfile profile;
        std::string why;
        EXPECT_TRUE(terminfoLoad(STDOUT_FILENO, true, choices, profile, why)) << why;
        return profile;
    }

    ScratchDirectory dir_{"quenlor-terminfo"};
};

TEST_F(Terminfo, ATerminalWithTheLeast) {
    const TerminalProfile p = load("fake-plain");
    EXPECT_TRUE(p.monochrome);
    EXPECT_EQ(p.caps.clear, "\x1b[H\x1b[J") << "padding is not text";
    // Rows and columns count from 0 here; the %i in cup adds one to both, so 4 and 9 go out as 5
    // and 10.
    EXPECT_EQ(p.caps.moveTo(4, 9), "\x1b[5;10H");
    EXPECT_TRUE(p.caps.syncBegin.empty());
    EXPECT_TRUE(p.screenOn.empty());
    EXPECT_TRUE(p.mouseOn.empty());
    EXPECT_TRUE(p.pasteOn.empty());
    EXPECT_FALSE(p.shapes);
    EXPECT_EQ(p.backspace, 0x08);
    ASSERT_EQ(p.keys.size(), 1u);
    EXPECT_EQ(p.keys[0].first, "\x1bOA");
    EXPECT_EQ(p.keys[0].second, key::Up);
    EXPECT_EQ(p.lines, 24);
    EXPECT_FALSE(p.answers) << "no u7: not known to answer a report";
}

TEST_F(Terminfo, ATerminalWithMuch) {
    const TerminalProfile p = load("fake-full");
    EXPECT_FALSE(p.monochrome);
    EXPECT_EQ(p.caps.syncBegin, "\x1b[?2026h");
    EXPECT_EQ(p.caps.syncEnd, "\x1b[?2026l");
    EXPECT_EQ(p.screenOn, "\x1b[?1049h");
    EXPECT_EQ(p.mouseOn, "\x1b[?1000h\x1b[?1006h");
    EXPECT_EQ(p.pasteOn, "\x1b[?2004h");
    EXPECT_TRUE(p.shapes);
    EXPECT_EQ(p.shapeReset, "\x1b[2 q");
    EXPECT_EQ(p.backspace, 0x7F);
    EXPECT_TRUE(p.answers);
}

// What Ctrl-L sends first: terminfo's strings where it has them, the ANSI
// ones otherwise, and never a full reset (ESC c).
TEST_F(Terminfo, CtrlLMendsTheModesAnotherProgramLeft) {
    struct Case {
        const char* term;
        const char* mend;
        const char* region;  // for a terminal of 25 rows; null: no csr
    } cases[] = {
        {"fake-plain", "\x1b(B\x0f\x1b[4l\x1b[?6l\x1b[?7l", nullptr},
        {"fake-modes", "\x1b(B\x1b)0\x0f\x1b[4l\x1b[?6l\x1b[?7h", "\x1b[1;25r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const TerminalProfile p = load(c.term);
        EXPECT_EQ(p.mend, c.mend);
        // The literal is split because a hex escape takes every hex digit after it: c is one, and
        // would become part of the number.
        EXPECT_EQ(p.mend.find("\x1b"
                              "c"),
                  std::string::npos);
        if (c.region == nullptr) {
            EXPECT_FALSE(p.scrollRegion);
        } else {
            ASSERT_TRUE(p.scrollRegion);
            // Counted from 0 as well: rows 0 to 24 become 1 to 25 through the %i in csr.
            EXPECT_EQ(p.scrollRegion(0, 24), c.region);
        }
    }
}

TEST_F(Terminfo, TheProgramsChoicesHaveTheLastWord) {
    // fake-full describes mouse, colours, Sync and u7, so each value missing below was taken away
    // by the choices and not by the entry.
    const TerminalProfile full =
        load("fake-full",
             {.mouse = false, .monochrome = true, .sync = Feature::Off, .pace = Feature::Off});
    EXPECT_FALSE(full.answers);
    EXPECT_TRUE(full.monochrome);
    EXPECT_TRUE(full.caps.syncBegin.empty());
    EXPECT_TRUE(full.mouseOn.empty());
    EXPECT_EQ(full.pasteOn, "\x1b[?2004h") << "bracketed paste is not the mouse";
    // The reverse case: fake-plain has neither Sync nor u7, so both come from the choices alone.
    const TerminalProfile plain = load("fake-plain", {.sync = Feature::On, .pace = Feature::On});
    EXPECT_EQ(plain.caps.syncBegin, "\x1b[?2026h");
    EXPECT_TRUE(plain.answers);
}

TEST_F(Terminfo, AnUnknownTerminalOrOneWithoutCupIsRefused) {
    std::ofstream(dir_.path().string() + "/nocup.src") << "fake-nocup|no cursor,\n\tcols#80,\n";
    const std::string command = "tic -x -o '" + dir_.path().string() + "' '" +
                                dir_.path().string() + "/nocup.src' 2>/dev/null";
    // SetUp has already compiled entries with tic, so a failure here is an error and no reason to
    // skip.
    ASSERT_EQ(std::system(command.c_str()), 0);
    // The two refusals differ in their message: the first entry is found but lacks cup, the second
    // name has no entry at all.
    for (const auto& [term, said] :
         {std::pair{"fake-nocup", "cannot place the cursor"}, {"no-such-term", "cannot use"}}) {
        setenv("TERM", term, 1);
        TerminalProfile profile;
        std::string why;
        EXPECT_FALSE(terminfoLoad(STDOUT_FILENO, true, {}, profile, why)) << term;
        EXPECT_NE(why.find(said), std::string::npos) << why;
    }
}

}  // namespace
