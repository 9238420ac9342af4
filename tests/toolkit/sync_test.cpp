// The terminal backend on a pseudo-terminal: synchronized output where the
// terminal's description has Sync or the program says so, and none
// elsewhere; Ctrl-L draws the whole screen again.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "base/scratchdir.h"
#include "tests/support/pty.h"
#include "toolkit/backend.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"

namespace {

constexpr std::string_view endMark = "<end of frames>";
constexpr std::string_view begin = "\x1b[?2026h", end = "\x1b[?2026l";

// In the child: two frames, each with a letter found nowhere else, and with
// readKey a wait for a key. Exit 0, or 3 when it would not start.
[[noreturn]] void drawFrames(const char* term, const char* terminfo, Feature sync, bool readOne) {
    setenv("TERM", term, 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    if (terminfo != nullptr) setenv("TERMINFO", terminfo, 1);
    installBackend(makeTerminalBackend());
    if (videoInit({.sync = sync}) != 0) _exit(3);
    screenPut(5, 10, 'Q', 0x07);
    delayMilliseconds(0);
    screenPut(6, 10, 'R', 0x07);
    delayMilliseconds(0);
    if (readOne && readKey() != keyForChar('x')) _exit(4);
    if (write(STDOUT_FILENO, endMark.data(), endMark.size()) < 0) _exit(5);
    videoEnd();
    _exit(0);
}

std::size_t count(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

constexpr std::string_view clearScreen = "\x1b[H\x1b[2J";

// The bytes up to the mark. With ctrlL the parent types Ctrl-L once the
// second frame is out, and x once the screen has been cleared again.
PtyRun framesOnPty(const char* term, const char* terminfo, Feature sync = Feature::Described,
                   bool ctrlL = false) {
    int typed = ctrlL ? 0 : 2;
    PtyRun run = runOnPty([&] { drawFrames(term, terminfo, sync, ctrlL); },
                          [&](int master, const std::string& output) {
                              if (typed == 0 && output.find('R') != std::string::npos) {
                                  ++typed;
                                  return write(master, "\x0c", 1) == 1;
                              }
                              if (typed == 1 && count(output, clearScreen) == 2) {
                                  ++typed;
                                  return write(master, "x", 1) == 1;
                              }
                              return true;
                          });
    run.output = run.output.substr(0, run.output.find(endMark));
    return run;
}

// Whether the letter went out between a begin and the end that follows it.
bool insideAnUpdate(const std::string& out, char letter) {
    const std::size_t at = out.find(letter);
    const std::size_t opened = out.rfind(begin, at);
    const std::size_t closed = out.rfind(end, at);
    return at != std::string::npos && opened != std::string::npos &&
           (closed == std::string::npos || closed < opened) &&
           out.find(end, at) != std::string::npos;
}

// A terminal description of xterm's with Sync added, compiled into dir.
bool compileSyncEntry(const std::string& dir) {
    const std::string source = dir + "/sync.src";
    std::ofstream(source) << "xterm-sync|xterm with synchronized output,\n"
                             "\tSync=\\E[?2026%?%p1%{1}%-%tl%eh%;, use=xterm-256color,\n";
    const std::string command = "tic -x -o '" + dir + "' '" + source + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

TEST(TerminalSync, EachFrameIsOneUpdateWhereTheTerminalHasSync) {
    ScratchDirectory dir{"quenlor-sync"};
    ASSERT_TRUE(dir.ok());
    if (!compileSyncEntry(dir.path().string())) GTEST_SKIP() << "tic cannot compile an entry";
    const PtyRun run = framesOnPty("xterm-sync", dir.path().string().c_str());
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(count(run.output, begin), 2u);
    EXPECT_EQ(count(run.output, end), 2u);
    EXPECT_TRUE(insideAnUpdate(run.output, 'Q'));
    EXPECT_TRUE(insideAnUpdate(run.output, 'R'));

    // Off when the program says so, on where terminfo says nothing.
    EXPECT_EQ(
        count(framesOnPty("xterm-sync", dir.path().string().c_str(), Feature::Off).output, begin),
        0u);
    const PtyRun asked = framesOnPty("xterm-256color", nullptr, Feature::On);
    ASSERT_EQ(asked.status, 0);
    EXPECT_TRUE(insideAnUpdate(asked.output, 'Q'));
    EXPECT_TRUE(insideAnUpdate(asked.output, 'R'));
}

TEST(TerminalSync, NoTerminalWithoutItGetsTheBytes) {
    for (const char* term :
         {"xterm-256color", "xterm", "screen", "tmux-256color", "vt220", "linux"}) {
        SCOPED_TRACE(term);
        const PtyRun run = framesOnPty(term, nullptr);
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.output.find("2026"), std::string::npos);
    }
}

TEST(TerminalRedraw, CtrlLClearsAndDrawsEveryCellAgain) {
    const PtyRun run = framesOnPty("xterm-256color", nullptr, Feature::Described, true);
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(count(run.output, clearScreen), 2u) << "the clear of the start, and one more";
    const std::size_t again = run.output.rfind(clearScreen);
    EXPECT_NE(run.output.find('Q', again), std::string::npos);
    EXPECT_NE(run.output.find('R', again), std::string::npos);
}

}  // namespace
