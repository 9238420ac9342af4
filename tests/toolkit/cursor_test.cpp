// The terminal backend on a pseudo-terminal: the cursor's visibility and
// shape as a terminal would take them from the bytes written.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/pty.h"
#include "toolkit/backend.h"
#include "toolkit/video.h"

namespace {

constexpr std::string_view endMark = "<end of shapes>";

// In the child, on the pty: each shape shown in turn at one place, then the
// mark, then the terminal given back. Exit 0, or 3 when it would not start.
[[noreturn]] void showShapes(const char* term, const char* locale,
                             const std::vector<CursorShape>& shapes) {
    setenv("TERM", term, 1);
    setenv("LC_ALL", locale, 1);
    installBackend(makeTerminalBackend());
    if (videoInit() != 0) _exit(3);
    gotoScreen(5, 10);
    for (CursorShape shape : shapes) {
        if (shape == CursorShape::Hidden) hideCursor();
        if (shape == CursorShape::Normal) showNormalCursor();
        if (shape == CursorShape::Block) showBlockCursor();
        delayMilliseconds(0);  // shows what is pending, as before a wait for a key
    }
    if (write(STDOUT_FILENO, endMark.data(), endMark.size()) < 0) _exit(4);
    videoEnd();
    _exit(0);
}

// The bytes up to the mark.
PtyRun shapesOnPty(const char* term, const char* locale, const std::vector<CursorShape>& shapes) {
    PtyRun run = runOnPty([&] { showShapes(term, locale, shapes); });
    run.output = run.output.substr(0, run.output.find(endMark));
    return run;
}

// The cursor as a terminal of the xterm family leaves it after the bytes:
// DEC private mode 25 (shown or hidden), the Linux console's "CSI ? 1 c"
// (hidden), and the shape from DECSCUSR (0 when none was sent).
struct TerminalCursor {
    bool shown = true;
    bool consoleHidden = false;
    int style = 0;
    bool visible() const { return shown && !consoleHidden; }
};

TerminalCursor cursorAfter(std::string_view out) {
    TerminalCursor cursor;
    for (std::size_t i = 0; i + 1 < out.size(); ++i) {
        if (out[i] != '\x1b' || out[i + 1] != '[') continue;
        std::size_t end = i + 2;
        while (end < out.size() && (out[end] < 0x40 || out[end] > 0x7E)) ++end;
        if (end >= out.size()) break;
        const std::string_view body = out.substr(i + 2, end - i - 2);
        const char final = out[end];
        if (!body.empty() && body[0] == '?' && (final == 'h' || final == 'l')) {
            std::string_view params = body.substr(1);
            while (!params.empty()) {
                const std::size_t semi = params.find(';');
                if (params.substr(0, semi) == "25") cursor.shown = final == 'h';
                params = semi == std::string_view::npos ? "" : params.substr(semi + 1);
            }
        } else if (!body.empty() && body[0] == '?' && final == 'c') {
            cursor.consoleHidden = body == "?1";
        } else if (final == 'q' && !body.empty() && body.back() == ' ') {
            cursor.style = std::atoi(std::string(body).c_str());
        }
        i = end;
    }
    return cursor;
}

const char* name(CursorShape shape) {
    return shape == CursorShape::Hidden  ? "hidden"
           : shape == CursorShape::Block ? "block"
                                         : "normal";
}

// A hidden cursor shown again comes back visible in its shape, whichever
// terminal: cvvis alone leaves a hidden cursor hidden on screen and tmux.
TEST(TerminalCursor, ShownAgainAfterHiddenInItsShape) {
    using S = CursorShape;
    const std::vector<std::vector<S>> sequences = {
        {S::Normal, S::Block, S::Hidden, S::Block},  // Ins, then help opened and closed
        {S::Hidden, S::Block},
        {S::Block, S::Hidden, S::Normal},
    };
    struct Term {
        const char* term;
        bool hasShape;  // terminfo Ss
    } const terms[] = {
        {"tmux-256color", true}, {"screen", false}, {"xterm-256color", true}, {"linux", false}};
    for (const Term& t : terms) {
        // C.UTF-8: Unicode glyphs; C: line drawing through the alternate set.
        for (const char* locale : {"C.UTF-8", "C"}) {
            for (const std::vector<S>& shapes : sequences) {
                std::string trace = std::string(t.term) + ", " + locale + ":";
                for (S s : shapes) trace += std::string(" ") + name(s);
                SCOPED_TRACE(trace);
                const PtyRun run = shapesOnPty(t.term, locale, shapes);
                ASSERT_NE(run.status, 3) << "no terminfo entry for " << t.term;
                ASSERT_EQ(run.status, 0);
                const TerminalCursor cursor = cursorAfter(run.output);
                const S last = shapes.back();
                EXPECT_EQ(cursor.visible(), last != S::Hidden);
                if (t.hasShape) {
                    EXPECT_EQ(cursor.style, last == S::Block ? 2 : 4);
                }
            }
        }
    }
}

}  // namespace
