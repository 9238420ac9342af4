// The terminal backend: start and end, frames out and keys in. What the
// terminal is comes from its profile (terminfo.cpp), where the screen stands
// from placement.cpp, the bytes from the screen writer (ansiwriter.cpp), the
// keys through the input pump (input.cpp), the modes and signals from the
// tty (tty.cpp).
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/fdio.h"
#include "toolkit/ansiwriter.h"
#include "toolkit/backend.h"
#include "toolkit/input.h"
#include "toolkit/pace.h"
#include "toolkit/placement.h"
#include "toolkit/terminfo.h"
#include "toolkit/tty.h"
#include "toolkit/waiting.h"

namespace {

const char* programName() {
    return program_invocation_short_name;
}

class TerminalBackend;
TerminalBackend* liveTerminal = nullptr;
void restoreAtExit();

class TerminalBackend final : public Backend {
  public:
    ~TerminalBackend() override { stop(); }

    int start(const StartupChoices& choices) override {
        if (started_) return 0;
        choices_ = choices;
        if (!isatty(STDIN_FILENO)) return fail("standard input is not a terminal");
        if (!isatty(STDOUT_FILENO)) return fail("standard output is not a terminal");
        // LC_CTYPE only: the character set is all the screen needs, and the
        // other categories would change how the rest of the program formats.
        setlocale(LC_CTYPE, "");
        const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
        std::string why;
        if (!terminfoLoad(STDOUT_FILENO, utf8, choices_, profile_, why)) return fail(why);
        writer_ = AnsiWriter(profile_.caps);

        std::fflush(stdout);
        if (!tty_.start(why)) {
            terminfoRelease();
            return fail(why);
        }
        learnKeys();
        started_ = true;
        liveTerminal = this;
        static bool atexitDone = false;
        if (!atexitDone) atexitDone = std::atexit(restoreAtExit) == 0;

        // Each mode the tty undoes on every way out, fatal signals included,
        // and around a suspend.
        tty_.addMode(profile_.screenOn, profile_.screenOff);
        if (profile_.hasAcs) tty_.addMode(profile_.acsOn, "");
        if (!profile_.mouseOn.empty()) tty_.addMode(profile_.mouseOn, profile_.mouseOff);
        if (!profile_.pasteOn.empty()) tty_.addMode(profile_.pasteOn, profile_.pasteOff);
        startPace();
        readSize();
        haveCells_ = false;
        input_.setDropping(false);  // Esc and Ctrl-C quit the waiting screen at start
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
        settleAnswers();
        tty_.setLeaving(leavingText());
        tty_.stop();
        terminfoRelease();
        // A signal that came while nothing was reading keys (during the
        // write, say) still ends the program, now that the terminal is back.
        if (const int sig = tty_.endingSignal(); sig != 0) endWithSignal(sig);
    }

    bool monochrome() const override { return profile_.monochrome; }
    bool cursorHides() const override { return !profile_.caps.hide.empty(); }

    void show(const CellBuffer& cells, const WindowInside* window) override {
        if (!started_) return;
        want_ = cells;
        window_ = window != nullptr ? std::optional<WindowInside>(*window) : std::nullopt;
        haveCells_ = true;
        dirty_ = true;
        serviceSignals();
        // Keys already waiting make this frame stale, and so may keys that
        // come while a slow line is busy: the next wait draws the latest.
        if (keysWaiting() || lineBusyFor() > 0) return;
        draw();
    }

    void showCell(int row, int column, Cell cell, const WindowInside* window) override {
        if (!started_ || row < 0 || row >= screenRows || column < 0 || column >= screenColumns)
            return;
        want_[static_cast<std::size_t>(row * screenColumns + column)] = cell;
        window_ = window != nullptr ? std::optional<WindowInside>(*window) : std::nullopt;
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

    void hintReader(const ReaderHints& hints) override {
        if (hints.focus != hints_.focus) dirty_ = true;
        hints_.focus = hints.focus;
        hints_.uncovered.insert(hints_.uncovered.end(), hints.uncovered.begin(),
                                hints.uncovered.end());
        hinted_ = true;
    }

    void redraw() override {
        mend_ = true;
        writer_.invalidate();
        needsWhole_ = true;
        dirty_ = true;
    }

    KeyEvent waitKey() override {
        KeyDecoder& decoder = input_.decoder();
        for (;;) {
            serviceSignals();
            if (decoder.hasKey()) {
                KeyEvent event{decoder.takeKey(), {}, {}};
                if (event.code == key::Paste) event.paste = decoder.paste();
                if (event.code == key::Mouse) {
                    event.mouse = decoder.mouse();
                    // A click in the margin of a larger terminal keeps its
                    // place off the screen: outside every window, so a
                    // pop-up takes it for Esc.
                    event.mouse.row -= writer_.where().top;
                    event.mouse.column -= writer_.where().left;
                }
                return event;
            }
            // While a slow line still carries the last frame, a key that
            // comes meanwhile makes the next one stale: wait for either.
            if (const int busy = lineBusyFor(); dirty_ && busy > 0) {
                const int escape = decoder.timeoutIn(monotonicMs());
                waitForInput(escape >= 0 && escape < busy ? escape : busy);
                continue;
            }
            draw();
            waitForInput(decoder.timeoutIn(monotonicMs()));
        }
    }

    void discardInput() override {
        if (started_) input_.discard();
    }

    void delay(unsigned milliseconds) override {
        if (!started_) {
            poll(nullptr, 0, static_cast<int>(milliseconds));
            return;
        }
        draw();
        const std::uint64_t end = monotonicMs() + milliseconds;
        for (;;) {
            serviceSignals();
            draw();
            const std::uint64_t now = monotonicMs();
            if (now >= end) return;
            int wait = static_cast<int>(end - now);
            const int escape = input_.decoder().timeoutIn(now);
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
        pace_.wrote(bytes.size(), monotonicMs());
    }

    // The pace from the tty's speed and whether the terminal answers; the
    // first question goes with the modes, before the first frame.
    void startPace() {
        const std::uint64_t now = monotonicMs();
        pace_.start(tty_.speed(), profile_.answers);
        pace_.wrote(profile_.screenOn.size() + profile_.mouseOn.size() + profile_.pasteOn.size() +
                        (profile_.hasAcs ? profile_.acsOn.size() : 0),
                    now);
        if (!pace_.probe(now)) return;
        write(std::string(FramePace::query));
        pace_.asked(now);
    }

    // Milliseconds until the next frame may go: the line still busy with
    // the last, or its answer not yet back.
    int lineBusyFor() {
        noteAnswers();
        return pace_.busyFor(monotonicMs());
    }

    void noteAnswers() {
        if (const unsigned answers = input_.decoder().takeStatusReports(); answers > 0)
            pace_.answered(answers, monotonicMs());
    }

    // An answer that came once the terminal is given back would reach the
    // shell as typed text: wait for those awaited from a terminal that
    // answers, within their bound and a second.
    void settleAnswers() {
        while (pace_.heard()) {
            noteAnswers();
            const int left = pace_.awaitedFor(monotonicMs());
            if (left <= 0 || !input_.wait(std::min(left, 1000), -1)) break;
        }
        pace_.forget();
    }

    // Backspace is the tty's erase character, else what terminfo's kbs says.
    void learnKeys() {
        std::uint8_t erase = tty_.eraseChar();
        if (erase != 0x7F && erase != 0x08) erase = profile_.backspace;
        input_.learn(erase, profile_.keys, choices_.escapeDelayMs, tty_.speed());
    }

    // What goes out first on the way out: plain attributes, the cursor
    // shown at the start of the last row, its shape as the user had it.
    std::string leavingText() {
        std::string out = writer_.leave();
        if (shapeSet_ && !profile_.shapeReset.empty()) out += profile_.shapeReset;
        shapeSet_ = false;
        return out;
    }

    void readSize() {
        winsize size{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
            rows_ = size.ws_row;
            columns_ = size.ws_col;
        } else {
            rows_ = std::max(profile_.lines, screenRows);
            columns_ = std::max(profile_.columns, screenColumns);
        }
        small_ = rows_ < leastRows || columns_ < screenColumns;
        input_.setDropping(small_ && haveCells_);
        needsWhole_ = true;
        if (small_) {
            showWaiting(!haveCells_);
        } else {
            place();
            writer_.invalidate();
            dirty_ = true;
        }
        tty_.setLeaving(writer_.leave() + profile_.shapeReset);
        writer_.invalidate();
    }

    // The terminal is too small: the waiting screen, the cursor hidden but
    // in the screen-reader mode; after Ctrl-L, the terminal mended first.
    void showWaiting(bool atStart, bool mend = false) {
        write((mend ? mendText() : std::string()) + waitingScreen(writer_, rows_, columns_, atStart,
                                                                  choices_.screenReader,
                                                                  profile_.caps.moveTo));
    }

    // Ctrl-L's first bytes: the terminal back in the state the writer
    // assumes, and the mouse and paste modes on again, which another
    // program may have turned off.
    std::string mendText() const {
        std::string text = profile_.mend;
        text += profile_.scrollRegion ? profile_.scrollRegion(0, rows_ - 1) : "\033[r";
        return text + profile_.mouseOn + profile_.pasteOn;
    }

    // At start: waits for the terminal to grow; false when the user quits.
    bool waitUntilLargeEnough() {
        KeyDecoder& decoder = input_.decoder();
        while (small_) {
            serviceSignals();
            if (!small_) break;
            while (decoder.hasKey()) {
                const KeyCode code = decoder.takeKey();
                if (code == key::Esc || code == keyCtrl('C')) return false;
                if (code == keyCtrl('L')) showWaiting(true, true);
            }
            waitForInput(decoder.timeoutIn(monotonicMs()));
        }
        decoder.clear();  // what was typed at the waiting screen
        return true;
    }

    void place() {
        const bool cursorUp = cursorShape_ != CursorShape::Hidden && cursorRow_ == 0;
        const ScreenPlace where =
            placeScreen(rows_, columns_, want_, cursorUp, window_ ? &*window_ : nullptr);
        if (!(where == writer_.where())) needsWhole_ = true;
        writer_.place(where);
    }

    // The latest cells and cursor, when they changed; not while too small.
    void draw() {
        if (!started_ || !dirty_ || !haveCells_ || small_) return;
        place();
        dirty_ = false;
        needsWhole_ = false;
        if (cursorShape_ != CursorShape::Hidden && profile_.shapes) shapeSet_ = true;
        std::string bytes = writer_.frame(want_, cursorRow_, cursorColumn_, cursorShape_,
                                          hinted_ ? &hints_ : nullptr);
        hints_.uncovered.clear();
        if (std::exchange(mend_, false)) bytes = mendText() + bytes;
        std::string out = writer_.synchronized(std::move(bytes));
        if (out.empty()) return;
        const std::uint64_t now = monotonicMs();
        const bool ask = pace_.frame(out.size(), now);
        if (ask) out += FramePace::query;
        write(out);
        if (ask) pace_.asked(now);
    }

    bool keysWaiting() {
        bool gone = false;
        const bool waiting = input_.keysWaiting(gone);
        if (gone) hangUp();
        noteAnswers();
        return waiting;
    }

    void waitForInput(int timeoutMs) {
        if (!input_.wait(timeoutMs, tty_.wakeFd())) hangUp();
        noteAnswers();  // timed as they come, for the link's measure
        if (small_ && input_.takeRedrawAsked()) showWaiting(!haveCells_, true);
    }

    void serviceSignals() {
        if (!started_) return;
        tty_.drainWake();
        if (const int sig = tty_.endingSignal(); sig != 0) endBySignal(sig);
        // A stopped program is not in the foreground and gets no SIGWINCH:
        // the size is read again, and everything drawn anew for it.
        if (tty_.takeSuspend()) {
            const std::uint8_t erase = tty_.eraseChar();
            settleAnswers();
            tty_.suspend(leavingText());
            if (tty_.eraseChar() != erase) learnKeys();
            readSize();
        }
        if (tty_.takeContinued()) {
            // Stopped by something else (SIGSTOP): the shell may have changed
            // the modes, and read an answer awaited.
            tty_.reclaim();
            pace_.forget();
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

    StartupChoices choices_;
    TerminalProfile profile_;
    Tty tty_;
    AnsiWriter writer_;
    InputPump input_;
    bool started_ = false;
    bool shapeSet_ = false;
    int rows_ = screenRows, columns_ = screenColumns;
    bool small_ = false;                  // below 80 x 24: the waiting screen is up
    bool needsWhole_ = true;              // the next frame draws everything
    CellBuffer want_{};                   // the latest cells the toolkit showed
    std::optional<WindowInside> window_;  // the active window with them
    bool haveCells_ = false;
    bool dirty_ = false;  // want_ or the cursor not yet on the terminal
    bool mend_ = false;   // Ctrl-L: the next frame mends the terminal first
    ReaderHints hints_;   // the screen-reader mode's, for the next frame
    bool hinted_ = false;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    CursorShape cursorShape_ = CursorShape::Normal;
    FramePace pace_;
};

void restoreAtExit() {
    if (liveTerminal != nullptr) liveTerminal->stop();
}

}  // namespace

std::unique_ptr<Backend> makeTerminalBackend() {
    return std::make_unique<TerminalBackend>();
}
