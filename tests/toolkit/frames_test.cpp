// The terminal backend on a pseudo-terminal: a frame that keys already
// waiting have made stale is not drawn, and on a slow line the frames a key
// overtakes while the line is still busy are skipped; the latest state is.
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "tests/support/pty.h"
#include "toolkit/backend.h"
#include "toolkit/cp437.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"

namespace {

constexpr std::string_view endMark = "<end of frames>";
// Three states of one cell, each glyph found nowhere else in the output.
constexpr std::uint8_t first = 0x01, second = 0x02, third = 0x03;

void putState(std::uint8_t glyph) {
    screenPut(5, 10, glyph, 0x07);
}

// In the child, on the pty. With keysFirst the key is there before the
// first frame could be drawn; otherwise a slow line carries a large first
// frame, the parent types once it sees it, and the second state comes
// while the line is still busy. Exit 0, or the step that went wrong.
[[noreturn]] void drawStates(bool keysFirst) {
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    if (!keysFirst) {
        termios modes{};
        tcgetattr(STDIN_FILENO, &modes);
        cfsetospeed(&modes, B1200);
        cfsetispeed(&modes, B1200);
        tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    }
    installBackend(makeTerminalBackend());
    if (videoInit() != 0) _exit(3);
    putState(first);
    if (keysFirst) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (poll(&input, 1, 10000) != 1) _exit(4);
    } else {
        // Some 600 bytes: five seconds at 1200 bit/s.
        for (int i = 0; i < 6 * screenColumns; ++i)
            screenPut(10 + i / screenColumns, i % screenColumns,
                      static_cast<std::uint8_t>('a' + (i * 7) % 26), 0x07);
        delayMilliseconds(0);  // drawn whatever the line's speed
        putState(second);
    }
    if (readKey() != keyForChar('x')) _exit(5);
    putState(third);
    delayMilliseconds(0);
    if (write(STDOUT_FILENO, endMark.data(), endMark.size()) < 0) _exit(6);
    videoEnd();
    _exit(0);
}

bool shows(const std::string& out, std::uint8_t glyph) {
    return out.find(cp437ToUtf8(glyph)) != std::string::npos;
}

// The bytes up to the mark. The parent types once: at once with keysFirst,
// otherwise as soon as the first state shows.
PtyRun statesOnPty(bool keysFirst) {
    bool typed = false;
    PtyRun run = runOnPty([&] { drawStates(keysFirst); },
                          [&](int master, const std::string& output) {
                              if (typed || (!keysFirst && !shows(output, first))) return true;
                              typed = true;
                              return write(master, "x", 1) == 1;
                          });
    run.output = run.output.substr(0, run.output.find(endMark));
    return run;
}

TEST(TerminalFrames, AFrameKeysHaveOvertakenIsSkipped) {
    const PtyRun run = statesOnPty(true);
    ASSERT_EQ(run.status, 0);
    EXPECT_FALSE(shows(run.output, first));
    EXPECT_TRUE(shows(run.output, third));
}

TEST(TerminalFrames, OnASlowLineAKeyOvertakesTheNextFrame) {
    const PtyRun run = statesOnPty(false);
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(shows(run.output, first));
    EXPECT_FALSE(shows(run.output, second));
    EXPECT_TRUE(shows(run.output, third));
}

}  // namespace
