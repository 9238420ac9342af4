// The terminal backend: the terminal's description looked up in terminfo,
// start and end, and the PC screen placed on the terminal (centred, rows 1
// to 24 on 24 rows, a waiting screen when too small). The bytes come from
// the screen writer (ansiwriter.cpp), the modes and signals from the tty
// (tty.cpp). The only file that includes <curses.h>.
#include <curses.h>
#include <errno.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <term.h>
// term.h names every capability as a macro; these two are words here.
#undef columns
#undef lines
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/fdio.h"
#include "base/printable.h"
#include "toolkit/ansiwriter.h"
#include "toolkit/backend.h"
#include "toolkit/decoder.h"
#include "toolkit/internal.h"
#include "toolkit/tty.h"
#include "toolkit/video.h"

namespace {

// The smallest terminal the screens fit: row 0 is never drawn on.
constexpr int leastRows = screenRows - 1;

std::uint64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

// A terminfo string capability without padding; empty when there is none.
std::string capability(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    return stripPadding(value);
}

bool hasCapability(const char* name) {
    const char* value = tigetstr(name);
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

// A parameterised capability as a function; empty when there is none.
template <typename... Args>
std::function<std::string(Args...)> parameterised(const char* name) {
    const char* value = tigetstr(name);
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
    const std::string format = value;
    return [format](Args... args) {
        const char* text = tiparm(format.c_str(), static_cast<int>(args)...);
        return text != nullptr ? stripPadding(text) : std::string();
    };
}

const char* programName() {
    return program_invocation_short_name;
}

// The writer's view of the terminal terminfo describes.
TerminalCaps capsFromTerminfo(bool utf8, bool monochrome) {
    TerminalCaps caps;
    caps.sgr0 = capability("sgr0");
    caps.bold = capability("bold");
    caps.blink = capability("blink");
    caps.reverse = capability("rev");
    caps.clear = capability("clear");
    caps.clearToEnd = capability("el");
    caps.hide = capability("civis");
    caps.normal = capability("cnorm");
    caps.veryVisible = capability("cvvis");
    if (caps.veryVisible.empty()) caps.veryVisible = caps.normal;
    if (!utf8) {
        caps.enterAcs = capability("smacs");
        caps.exitAcs = capability("rmacs");
        if (caps.exitAcs.empty()) caps.enterAcs.clear();
    }
    caps.moveTo = parameterised<int, int>("cup");
    caps.forward = parameterised<int>("cuf");
    caps.repeat = parameterised<char, int>("rep");
    caps.cursorStyle = parameterised<int>("Ss");
    // Synchronized output where terminfo offers it, or QUENLOR_SYNC says
    // the terminal has it (1) or not (0).
    const char* sync = std::getenv("QUENLOR_SYNC");
    if (sync != nullptr && std::strcmp(sync, "1") == 0) {
        caps.syncBegin = "\x1b[?2026h";
        caps.syncEnd = "\x1b[?2026l";
    } else if (!(sync != nullptr && std::strcmp(sync, "0") == 0)) {
        if (const auto update = parameterised<int>("Sync")) {
            caps.syncBegin = update(1);
            caps.syncEnd = update(2);
        }
    }
    caps.monochrome = monochrome;
    if (!monochrome) {
        caps.foreground = parameterised<int>("setaf");
        caps.background = parameterised<int>("setab");
        caps.colours16 = tigetnum("colors") >= 16;
    }
    caps.bce = tigetflag("bce") > 0;
    caps.xenl = tigetflag("xenl") > 0;
    caps.autoMargins = tigetflag("am") > 0;
    // Plain ANSI attributes may go out as one sequence.
    const std::string& reset = caps.sgr0;
    caps.ansiSgr = (reset.starts_with("\x1b[m") || reset.starts_with("\x1b[0m") ||
                    reset.starts_with("\x1b(B\x1b[m")) &&
                   caps.bold == "\x1b[1m" && caps.reverse == "\x1b[7m" &&
                   (caps.blink.empty() || caps.blink == "\x1b[5m");
    if (caps.ansiSgr && !monochrome) {
        caps.ansiSgr = caps.foreground && caps.background && caps.foreground(1) == "\x1b[31m" &&
                       caps.background(1) == "\x1b[41m" &&
                       (!caps.colours16 || caps.foreground(9) == "\x1b[91m");
    }
    const char* acsc = tigetstr("acsc");
    const bool hasAcsc = acsc != nullptr && acsc != reinterpret_cast<const char*>(-1);
    fillGlyphs(caps, utf8, hasAcsc ? acsc : "",
               [](char32_t c) { return wcwidth(static_cast<wchar_t>(c)) == 1; });
    return caps;
}

// The message of the waiting screen, in lines that fit the width.
std::string waitingText(int rows, int columns, bool atStart) {
    char text[160];
    std::snprintf(text, sizeof text, "needs %d x %d, this terminal is %d x %d; enlarge it%s",
                  screenColumns, leastRows, columns, rows, atStart ? "\nEsc quits" : "");
    return text;
}

class TerminalBackend;
TerminalBackend* liveTerminal = nullptr;
void restoreAtExit();

class TerminalBackend final : public Backend {
  public:
    ~TerminalBackend() override { stop(); }

    int start() override {
        if (started_) return 0;
        if (!isatty(STDIN_FILENO)) return fail("standard input is not a terminal");
        if (!isatty(STDOUT_FILENO)) return fail("standard output is not a terminal");
        // LC_CTYPE only: the character set is all the screen needs, and the
        // other categories would change how the rest of the program formats.
        setlocale(LC_CTYPE, "");
        const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

        const char* term = std::getenv("TERM");
        int error = 0;
        if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
            return fail("cannot use the terminal type '" + printableText(term ? term : "") +
                        "' (TERM)");
        }
        if (!hasCapability("cup")) {
            dropTerminfo();
            return fail("the terminal type '" + printableText(term ? term : "") +
                        "' cannot place the cursor (TERM)");
        }
        const char* noColor = std::getenv("NO_COLOR");
        monochrome_ = tigetnum("colors") < 8 || !hasCapability("setaf") ||
                      !hasCapability("setab") || (noColor != nullptr && noColor[0] != '\0');
        writer_ = AnsiWriter(capsFromTerminfo(utf8, monochrome_));
        shapeReset_ = capability("Se");
        if (shapeReset_.empty() && hasCapability("Ss")) {
            if (const char* reset = tiparm(tigetstr("Ss"), 0)) shapeReset_ = stripPadding(reset);
        }

        std::string why;
        std::fflush(stdout);
        if (!tty_.start(why)) {
            dropTerminfo();
            return fail(why);
        }
        learnKeys();
        // A pseudo-terminal says 38400 and is as fast as memory: only a
        // slower line is worth pacing frames for.
        lineBytesPerSecond_ = tty_.speed() > 0 && tty_.speed() < 38400 ? tty_.speed() / 10 : 0;
        lineFreeAt_ = 0;
        started_ = true;
        liveTerminal = this;
        static bool atexitDone = false;
        if (!atexitDone) atexitDone = std::atexit(restoreAtExit) == 0;

        // The alternate screen, and the alternate set made ready to use.
        // Any other mode (mouse reporting, bracketed paste) goes on here the
        // same way, tty_.addMode(on, off): the tty undoes it on every way
        // out, fatal signals included, and around a suspend.
        tty_.addMode(capability("smcup"), capability("rmcup"));
        if (hasCapability("smacs")) tty_.addMode(capability("enacs"), "");
        addInputModes();
        readSize();
        haveCells_ = false;
        writer_.invalidate();
        if (small_ && !waitUntilLargeEnough()) {
            stop();
            std::fprintf(stderr, "%s: the terminal is %dx%d; it needs to be at least %dx%d\n",
                         programName(), columns_, rows_, screenColumns, leastRows);
            return 1;
        }
        return 0;
    }

    void stop() override {
        if (!started_) return;
        started_ = false;
        if (liveTerminal == this) liveTerminal = nullptr;
        tty_.setLeaving(leavingText());
        tty_.stop();
        dropTerminfo();
        // A signal that came while nothing was reading keys (during the
        // write, say) still ends the program, now that the terminal is back.
        if (const int sig = tty_.endingSignal(); sig != 0) endWithSignal(sig);
    }

    bool monochrome() const override { return monochrome_; }

    void show(const CellBuffer& cells) override {
        if (!started_) return;
        want_ = cells;
        haveCells_ = true;
        dirty_ = true;
        serviceSignals();
        // Keys already waiting make this frame stale, and so may keys that
        // come while a slow line is busy: the next wait draws the latest.
        if (keysWaiting() || lineBusyFor() > 0) return;
        draw();
    }

    void showCell(int row, int column, Cell cell) override {
        if (!started_ || row < 0 || row >= screenRows || column < 0 || column >= screenColumns)
            return;
        want_[static_cast<std::size_t>(row * screenColumns + column)] = cell;
        if (small_) {
            dirty_ = true;
            return;
        }
        if (!haveCells_) needsWhole_ = true;
        haveCells_ = true;
        place();
        if (needsWhole_) {
            dirty_ = true;
            draw();
            return;
        }
        write(writer_.cell(row, column, cell, cursorRow_, cursorColumn_, cursorShape_));
    }

    // The cursor goes out with the next update, or before the next wait.
    void placeCursor(int row, int column, CursorShape shape) override {
        if (row == cursorRow_ && column == cursorColumn_ && shape == cursorShape_) return;
        cursorRow_ = row;
        cursorColumn_ = column;
        cursorShape_ = shape;
        dirty_ = true;
    }

    void redraw() override {
        writer_.invalidate();
        needsWhole_ = true;
        dirty_ = true;
    }

    KeyCode waitKey() override {
        for (;;) {
            serviceSignals();
            while (decoder_.hasKey()) {
                const KeyCode code = decoder_.takeKey();
                if (code == key::Paste) keyEventPaste(decoder_.paste());
                if (code != key::Mouse) return code;
                MouseEvent event = decoder_.mouse();
                // A click in the margin of a larger terminal keeps its place
                // off the screen: outside every window, so a pop-up takes it
                // for Esc.
                toScreenCell(event.row, event.column);
                keyEventMouse(event);
                return code;
            }
            // While a slow line still carries the last frame, a key that
            // comes meanwhile makes the next one stale: wait for either.
            if (const int busy = lineBusyFor(); dirty_ && busy > 0) {
                const int escape = decoder_.timeoutIn(nowMs());
                waitForInput(escape >= 0 && escape < busy ? escape : busy);
                continue;
            }
            draw();
            waitForInput(decoder_.timeoutIn(nowMs()));
        }
    }

    // The bytes waiting are read rather than flushed, so that a paste or a
    // sequence cut short cannot leave its rest to be read as keys; the
    // decoder drops them, and what follows in the same burst.
    void discardInput() override {
        if (!started_) return;
        unsigned char buffer[4096];
        for (int reads = 0; reads < 64; ++reads) {
            pollfd fd{STDIN_FILENO, POLLIN, 0};
            if (poll(&fd, 1, 0) <= 0 || (fd.revents & POLLIN) == 0) break;
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) break;
            decoder_.feed(
                std::string_view(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n)),
                nowMs());
        }
        decoder_.discardBurst(nowMs());
    }

    void delay(unsigned milliseconds) override {
        if (!started_) {
            poll(nullptr, 0, static_cast<int>(milliseconds));
            return;
        }
        draw();
        const std::uint64_t end = nowMs() + milliseconds;
        for (;;) {
            serviceSignals();
            draw();
            const std::uint64_t now = nowMs();
            if (now >= end) return;
            int wait = static_cast<int>(end - now);
            const int escape = decoder_.timeoutIn(now);
            if (escape >= 0 && escape < wait) wait = escape;
            waitForInput(wait);  // keys typed meanwhile are kept for waitKey
        }
    }

  private:
    static int fail(const std::string& why) {
        std::fprintf(stderr, "%s: %s\n", programName(), why.c_str());
        return 1;
    }

    void write(const std::string& bytes) {
        if (bytes.empty()) return;
        writeAll(STDOUT_FILENO, bytes);
        // On a serial line the bytes are still on their way long after
        // write returns; when they will have gone, at the line's speed.
        if (lineBytesPerSecond_ == 0) return;
        const std::uint64_t now = nowMs();
        lineFreeAt_ = std::max(lineFreeAt_, now) + bytes.size() * 1000 / lineBytesPerSecond_;
    }

    // Milliseconds the line needs yet for what was written; 0 on a fast one.
    int lineBusyFor() const {
        if (lineBytesPerSecond_ == 0) return 0;
        const std::uint64_t now = nowMs();
        return lineFreeAt_ > now ? static_cast<int>(lineFreeAt_ - now) : 0;
    }

    void dropTerminfo() {
        if (cur_term != nullptr) del_curterm(cur_term);
        cur_term = nullptr;
    }

    void learnKeys() {
        // The tty's erase character, else terminfo's kbs.
        std::uint8_t eraseByte = tty_.eraseChar();
        if (eraseByte != 0x7F && eraseByte != 0x08) {
            eraseByte = 0x7F;
            const std::string kbs = capability("kbs");
            if (kbs == "\x08") eraseByte = 0x08;
        }
        decoder_ = KeyDecoder(eraseByte);
        decoder_.setEscapeDelay(escapeDelay(std::getenv("ESCDELAY"), tty_.speed()));
        struct Named {
            const char* name;
            KeyCode code;
        };
        static constexpr Named named[] = {
            {"kf1", key::F1},         {"kf2", key::F2},          {"kf3", key::F3},
            {"kf4", key::F4},         {"kf5", key::F5},          {"kf6", key::F6},
            {"kf7", key::F7},         {"kf8", key::F8},          {"kf9", key::F9},
            {"kf10", key::F10},       {"khome", key::Home},      {"kend", key::End},
            {"kpp", key::PgUp},       {"knp", key::PgDn},        {"kich1", key::Ins},
            {"kdch1", key::Del},      {"kcuu1", key::Up},        {"kcud1", key::Down},
            {"kcub1", key::Left},     {"kcuf1", key::Right},     {"kcbt", key::ShiftTab},
            {"kLFT5", key::CtrlLeft}, {"kRIT5", key::CtrlRight}, {"kHOM5", key::CtrlHome},
            {"kEND5", key::CtrlEnd},
        };
        for (const Named& n : named) {
            const std::string value = capability(n.name);
            if (!value.empty()) decoder_.addSequence(value, n.code);
        }
    }

    // What goes out first on the way out: plain attributes, the cursor
    // shown at the start of the last row, its shape as the user had it.
    std::string leavingText() {
        std::string out = writer_.leave();
        if (shapeSet_ && !shapeReset_.empty()) out += shapeReset_;
        shapeSet_ = false;
        return out;
    }

    void readSize() {
        winsize size{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            rows_ = size.ws_row;
            columns_ = size.ws_col;
        } else {
            rows_ = std::max(tigetnum("lines"), screenRows);
            columns_ = std::max(tigetnum("cols"), screenColumns);
        }
        small_ = rows_ < leastRows || columns_ < screenColumns;
        needsWhole_ = true;
        if (small_) {
            showWaiting(!haveCells_);
        } else {
            place();
            writer_.invalidate();
            dirty_ = true;
        }
        tty_.setLeaving(writer_.leave() + (shapeReset_.empty() ? "" : shapeReset_));
        writer_.invalidate();
    }

    // The terminal is too small: a message in its own size, the cursor hidden.
    void showWaiting(bool atStart) {
        const std::string text = waitingText(rows_, columns_, atStart);
        writer_.place(ScreenPlace{rows_, columns_, 0, 0});
        writer_.invalidate();
        const CellBuffer blank{};
        std::string out = writer_.frame(blank, -1, -1, CursorShape::Hidden);
        // Word-wrapped, centred lines through the writer's own cursor moves.
        std::vector<std::string> lines;
        std::string line, word;
        const auto width = static_cast<std::size_t>(std::max(columns_, 1));
        for (std::size_t i = 0; i <= text.size(); ++i) {
            if (i < text.size() && text[i] != ' ' && text[i] != '\n') {
                word += text[i];
                continue;
            }
            if (!line.empty() && line.size() + 1 + word.size() > width) {
                lines.push_back(line);
                line.clear();
            }
            line += (line.empty() ? "" : " ") + word.substr(0, width);
            word.clear();
            if (i < text.size() && text[i] == '\n') {
                lines.push_back(line);
                line.clear();
            }
        }
        if (!line.empty()) lines.push_back(line);
        const int first = std::max(0, (rows_ - static_cast<int>(lines.size())) / 2);
        const auto moveTo = parameterised<int, int>("cup");
        for (std::size_t i = 0; i < lines.size() && first + static_cast<int>(i) < rows_; ++i) {
            const int column = std::max(0, (columns_ - static_cast<int>(lines[i].size())) / 2);
            out += moveTo(first + static_cast<int>(i), column) + lines[i];
        }
        write(writer_.synchronized(out));
        writer_.invalidate();
    }

    // Mouse reporting (buttons, SGR coordinates) where terminfo says the
    // terminal reports the mouse, unless turned off; bracketed paste where it
    // offers that, or is an xterm-like terminal that reports the mouse.
    void addInputModes() {
        const bool reports = hasCapability("kmous");
        const char* asked = std::getenv("QUENLOR_MOUSE");
        if (reports && useMouse && !(asked != nullptr && std::strcmp(asked, "0") == 0))
            tty_.addMode("\033[?1000h\033[?1006h", "\033[?1006l\033[?1000l");
        if (hasCapability("BE"))
            tty_.addMode(capability("BE"), hasCapability("BD") ? capability("BD") : "\033[?2004l");
        else if (reports)
            tty_.addMode("\033[?2004h", "\033[?2004l");
    }

    // Terminal cell (from 0) -> screen cell; false outside the screen. The one
    // place where the screen's position on the terminal is applied.
    void toScreenCell(int& row, int& column) const {
        row -= writer_.where().top;
        column -= writer_.where().left;
    }

    // At start: waits for the terminal to grow; false when the user quits.
    bool waitUntilLargeEnough() {
        while (small_) {
            serviceSignals();
            if (!small_) break;
            while (decoder_.hasKey()) {
                const KeyCode code = decoder_.takeKey();
                if (code == key::Esc || code == keyCtrl('C')) return false;
            }
            waitForInput(decoder_.timeoutIn(nowMs()));
        }
        decoder_.clear();  // what was typed at the waiting screen
        return true;
    }

    // Where the screen goes on the terminal: centred; on 24 rows, rows 1 to
    // 24, unless something stands on row 0 that the active window or the
    // cursor needs.
    void place() {
        ScreenPlace where{rows_, columns_, (rows_ - screenRows) / 2,
                          (columns_ - screenColumns) / 2};
        if (rows_ == leastRows) {
            where.top = -1;
            bool rowZeroUsed = false;
            for (int c = 0; c < screenColumns && !rowZeroUsed; ++c) {
                const Cell cell = want_[static_cast<std::size_t>(c)];
                rowZeroUsed =
                    !(cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF) || (cell.attr & 0x70) != 0;
            }
            if (rowZeroUsed) {
                WindowInside inside;
                const bool cursorUp = cursorShape_ != CursorShape::Hidden && cursorRow_ == 0;
                const bool windowUp = activeWindowInside(inside) && inside.top - 1 <= 0 &&
                                      inside.top + inside.rows < leastRows;
                if (cursorUp || windowUp) where.top = 0;
            }
        }
        if (!(where == writer_.where())) needsWhole_ = true;
        writer_.place(where);
    }

    // The latest cells and cursor, when they changed; not while too small.
    void draw() {
        if (!started_ || !dirty_ || !haveCells_ || small_) return;
        place();
        dirty_ = false;
        needsWhole_ = false;
        if (cursorShape_ != CursorShape::Hidden && hasCapability("Ss")) shapeSet_ = true;
        write(writer_.synchronized(writer_.frame(want_, cursorRow_, cursorColumn_, cursorShape_)));
    }

    // Whether a whole key has come that the program has not read yet.
    bool keysWaiting() {
        if (decoder_.hasKey()) return true;
        pollfd fd{STDIN_FILENO, POLLIN, 0};
        if (poll(&fd, 1, 0) <= 0 || (fd.revents & POLLIN) == 0) return false;
        readInput();
        return decoder_.hasKey();
    }

    void serviceSignals() {
        if (!started_) return;
        tty_.drainWake();
        if (const int sig = tty_.endingSignal(); sig != 0) endBySignal(sig);
        // A stopped program is not in the foreground and gets no SIGWINCH:
        // the size is read again, and everything drawn anew for it.
        if (tty_.takeSuspend()) {
            const std::uint8_t erase = tty_.eraseChar();
            tty_.suspend(leavingText());
            if (tty_.eraseChar() != erase) learnKeys();
            readSize();
        }
        if (tty_.takeContinued()) {
            // Stopped by something else (SIGSTOP): the shell may have changed the modes.
            tty_.reclaim();
            readSize();
        }
        if (tty_.takeResized()) readSize();
    }

    [[noreturn]] void endBySignal(int sig) {
        stop();
        endWithSignal(sig);
    }

    // The terminal is gone: end as a hangup would.
    [[noreturn]] void hangUp() {
        if (tty_.hangUpEnds()) endBySignal(SIGHUP);
        stop();  // under nohup
        std::exit(1);
    }

    void readInput() {
        unsigned char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            decoder_.feed(
                std::string_view(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n)),
                nowMs());
            // Keys typed while the terminal is too small go nowhere, except
            // at start, where Esc and Ctrl-C are read by the wait.
            if (small_ && haveCells_) decoder_.clear();
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            hangUp();
        }
    }

    void waitForInput(int timeoutMs) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {tty_.wakeFd(), POLLIN, 0}};
        const int ready = poll(fds, tty_.wakeFd() >= 0 ? 2 : 1, timeoutMs);
        if (ready == 0) {
            decoder_.checkTimeout(nowMs());
            if (small_ && haveCells_) decoder_.clear();
            return;
        }
        if (ready < 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
        readInput();
    }

    Tty tty_;
    AnsiWriter writer_;
    KeyDecoder decoder_;
    bool started_ = false;
    bool monochrome_ = false;
    std::string shapeReset_;
    bool shapeSet_ = false;
    int rows_ = screenRows, columns_ = screenColumns;
    bool small_ = false;      // below 80 x 24: the waiting screen is up
    bool needsWhole_ = true;  // the next frame draws everything
    CellBuffer want_{};       // the latest cells the toolkit showed
    bool haveCells_ = false;
    bool dirty_ = false;  // want_ or the cursor not yet on the terminal
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    CursorShape cursorShape_ = CursorShape::Normal;
    unsigned lineBytesPerSecond_ = 0;  // a serial line's speed; 0 when fast
    std::uint64_t lineFreeAt_ = 0;     // when it will have sent what was written
};

void restoreAtExit() {
    if (liveTerminal != nullptr) liveTerminal->stop();
}

}  // namespace

std::unique_ptr<Backend> makeTerminalBackend() {
    return std::make_unique<TerminalBackend>();
}
