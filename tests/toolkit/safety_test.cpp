// The terminal backend on a pseudo-terminal: cells holding control bytes and
// escape sequences go out as glyphs, never as the bytes themselves.
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tests/support/pty.h"
#include "toolkit/backend.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"

namespace {

// Cell texts a hostile settings or help file could bring.
const std::string_view hostile[] = {
    "\x1b[2J",       // clear the screen
    "\x1b]0;x\x07",  // set the window title
    "\x1b[6n",       // ask for a cursor report, answered on our input
    "\2336n",        // the same with an 8-bit CSI (octal 233)
    "\x07\x0e\x0f\x7f\x85",
};

bool termsEqual(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// In the child, on the pty: every code in a cell, the hostile texts, shown
// and given back. Exit 0, 3 when the terminal would not start, 4 when its
// modes were not restored.
[[noreturn]] void drawHostileScreen(const char* term, const char* locale, bool bios) {
    setenv("TERM", term, 1);
    setenv("LC_ALL", locale, 1);
    termios before{};
    tcgetattr(STDIN_FILENO, &before);

    installBackend(makeTerminalBackend());
    if (videoInit() != 0) _exit(3);
    useBiosOutput = bios;
    for (int code = 0; code < 256; ++code)
        screenPut(code / 64, code % 64, static_cast<std::uint8_t>(code), 0x1F);
    int row = 6;
    for (std::string_view text : hostile) {
        int column = 2;
        for (char ch : text) screenPut(row, column++, static_cast<std::uint8_t>(ch), 0x17);
        ++row;
    }
    screenFlush();
    videoEnd();
    useBiosOutput = false;

    termios after{};
    tcgetattr(STDIN_FILENO, &after);
    _exit(termsEqual(before, after) ? 0 : 4);
}

std::string visible(std::string_view bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c < 0x20 || c >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// What a terminal would act on besides the terminal library's own sequences:
// a control byte it does not use, an ESC that starts anything but CSI, a
// character set, keypad or cursor save, or a C1 control (raw, or as UTF-8).
std::string firstUnsafe(const std::string& out, bool utf8) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto c = static_cast<unsigned char>(out[i]);
        const std::string_view here = std::string_view(out).substr(i, 12);
        if (c == 0x1B) {
            const char next = i + 1 < out.size() ? out[i + 1] : '\0';
            if (std::strchr("[()=>M78", next) == nullptr || next == '\0') return visible(here);
        } else if (c < 0x20 && std::strchr("\b\t\n\r\x0e\x0f", c) == nullptr) {
            return visible(here);
        } else if (c == 0x7F) {
            return visible(here);
        } else if (c >= 0x80) {
            if (!utf8) return visible(here);
            // U+0080 to U+009F are the C1 controls.
            if (c == 0xC2 && i + 1 < out.size() && static_cast<unsigned char>(out[i + 1]) < 0xA0)
                return visible(here);
        }
    }
    for (std::string_view sequence : {"\x1b[2J", "\x1b[6n"}) {
        if (out.find(sequence) != std::string::npos) return visible(sequence);
    }
    return "";
}

TEST(TerminalSafety, ControlBytesInCellsNeverReachTheTerminal) {
    struct Case {
        const char* term;
        const char* locale;
        bool bios;
        const char* glyphs;  // how the hostile texts read, direct output only
    } const cases[] = {
        {"tmux-256color", "C.UTF-8", false, "←[2J|←]0;x•|←[6n|¢6n|•♫☼⌂à"},
        {"screen", "C", false, "<[2J|<]0;x.|<[6n|?6n|.???a"},
        {"tmux-256color", "C", true, nullptr},
        {"screen", "C.UTF-8", true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.term << ", " << c.locale << (c.bios ? ", BIOS" : ""));
        const PtyRun run = runOnPty([&] { drawHostileScreen(c.term, c.locale, c.bios); });
        if (run.status == 3) GTEST_SKIP() << "no terminfo entry for " << c.term;
        EXPECT_EQ(run.status, 0) << "4: the terminal modes were not restored";
        ASSERT_FALSE(run.output.empty());
        const bool utf8 = std::strcmp(c.locale, "C.UTF-8") == 0;
        EXPECT_EQ(firstUnsafe(run.output, utf8), "");
        if (c.glyphs == nullptr) continue;
        std::string_view glyphs = c.glyphs;
        while (!glyphs.empty()) {
            const std::size_t bar = glyphs.find('|');
            const std::string_view one = glyphs.substr(0, bar);
            EXPECT_NE(run.output.find(one), std::string::npos) << "not drawn: " << one;
            glyphs = bar == std::string_view::npos ? "" : glyphs.substr(bar + 1);
        }
    }
}

}  // namespace
