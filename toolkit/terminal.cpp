// The terminal backend: the PC screen shown through ncursesw, the keyboard
// read as raw bytes and decoded here. The only file that includes <curses.h>.
//
// Every change made to the terminal is undone by stop(), which runs on every
// way out: videoEnd, a normal exit (atexit), and the signals that end or
// suspend the program. Handlers only set flags and wake the poll loop through
// a pipe; the loop does the restoring.
#include <curses.h>
#include <errno.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "base/fdio.h"
#include "toolkit/backend.h"
#include "toolkit/cp437.h"
#include "toolkit/decoder.h"

namespace {

volatile sig_atomic_t endingSignal = 0;  // SIGTERM, SIGHUP, SIGQUIT, SIGINT
volatile sig_atomic_t suspendAsked = 0;  // SIGTSTP
volatile sig_atomic_t continued = 0;     // SIGCONT
volatile sig_atomic_t resized = 0;       // SIGWINCH
int wakeRead = -1;
int wakeWrite = -1;

void onSignal(int sig) {
    const int savedErrno = errno;
    switch (sig) {
        case SIGTSTP:
            suspendAsked = 1;
            break;
        case SIGCONT:
            continued = 1;
            break;
        case SIGWINCH:
            resized = 1;
            break;
        default:
            endingSignal = sig;
            break;
    }
    if (wakeWrite >= 0) {
        const char byte = 0;
        const ssize_t written = write(wakeWrite, &byte, 1);
        (void)written;  // a full pipe already wakes the loop
    }
    errno = savedErrno;
}

constexpr std::array<int, 7> caughtSignals = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT,
                                              SIGTSTP, SIGCONT, SIGWINCH};

std::uint64_t nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u +
           static_cast<std::uint64_t>(ts.tv_nsec / 1000000);
}

// A terminfo string capability, or null when the terminal has none.
const char* capability(const char* name) {
    const char* value = tigetstr(name);
    return value == reinterpret_cast<const char*>(-1) ? nullptr : value;
}

const char* programName() {
    return program_invocation_short_name;
}

// PC colour number -> ANSI colour number.
constexpr std::array<short, 8> ansiColour = {0, 4, 2, 6, 1, 5, 3, 7};

// Ends the process by the signal's default action, as if never caught.
[[noreturn]] void endWithSignal(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    std::_Exit(128 + sig);  // not reached: the default action ends the process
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
        winsize size{};
        if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0 &&
            (size.ws_col < screenColumns || size.ws_row < screenRows)) {
            return tooSmall(size.ws_col, size.ws_row);
        }
        // LC_CTYPE only: the character set is all the screen needs, and the
        // other categories would change how the rest of the program formats.
        setlocale(LC_CTYPE, "");
        utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;

        int fds[2];
        if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) return fail(std::strerror(errno));
        wakeRead = fds[0];
        wakeWrite = fds[1];
        // Before newterm, so that ncurses leaves these signals to us.
        installHandlers();

        std::fflush(stdout);
        use_tioctl(TRUE);  // the size is the terminal's, not stale LINES/COLUMNS
        const char* term = std::getenv("TERM");
        screen_ = newterm(nullptr, stdout, stdin);
        if (screen_ == nullptr) {
            undoStart();
            return fail(std::string("cannot use the terminal type '") + (term ? term : "") +
                        "' (TERM)");
        }
        if (capability("cup") == nullptr) {
            dropScreen();
            return fail(std::string("the terminal type '") + (term ? term : "") +
                        "' cannot place the cursor (TERM)");
        }
        if (COLS < screenColumns || LINES < screenRows) {
            const int columns = COLS, rows = LINES;
            dropScreen();
            return tooSmall(columns, rows);
        }
        takeKeyboard();

        const char* noColor = std::getenv("NO_COLOR");
        monochrome_ = !has_colors() || (noColor != nullptr && noColor[0] != '\0');
        if (!monochrome_) {
            start_color();
            colours16_ = COLORS >= 16;
        }
        pairOf_ = {};
        nextPair_ = 1;

        setShape_ = capability("Ss");
        resetShape_.clear();
        if (setShape_ != nullptr) {
            const char* reset = capability("Se");
            if (reset == nullptr) reset = tiparm(setShape_, 0);
            if (reset != nullptr) resetShape_ = reset;
        }
        shapeSet_ = false;
        lastShape_ = CursorShape::Normal;

        learnKeys();
        erase();
        shownValid_ = false;
        // Under UTF-8 the backend writes its own updates: ncurses resets the
        // attributes after every update and flushes at every cursor move,
        // which costs bytes and writes on each key. Elsewhere line drawing
        // needs the alternate character set, so ncurses draws.
        direct_ = utf8_ && capability("sgr0") != nullptr &&
                  (monochrome_ ||
                   (capability("setaf") != nullptr && capability("setab") != nullptr));
        if (direct_) {
            learnOutput();
            refresh();  // ncurses takes the screen (smcup) once, then keeps quiet
        }
        started_ = true;
        liveTerminal = this;
        static bool atexitDone = false;
        if (!atexitDone) atexitDone = std::atexit(restoreAtExit) == 0;
        return 0;
    }

    void stop() override {
        if (!started_) return;
        started_ = false;
        if (liveTerminal == this) liveTerminal = nullptr;
        leaveScreen();
        delscreen(screen_);
        screen_ = nullptr;
        undoStart();
        // A signal that came while nothing was reading keys (during the
        // write, say) still ends the program, now that the terminal is back.
        if (const int sig = endingSignal; sig != 0) endWithSignal(sig);
    }

    bool monochrome() const override { return monochrome_; }

    void show(const CellBuffer& cells) override {
        if (!started_) return;
        serviceSignals();
        if (direct_) {
            std::string out;
            drawChanges(out, cells);
            placeCursorIn(out);
            writeAll(STDOUT_FILENO, out);
            return;
        }
        for (int i = 0; i < screenRows * screenColumns; ++i) {
            const auto index = static_cast<std::size_t>(i);
            if (shownValid_ && cells[index] == shown_[index]) continue;
            shown_[index] = cells[index];
            drawCell(i / screenColumns, i % screenColumns, cells[index]);
        }
        shownValid_ = true;
        refreshWithCursor();
    }

    void showCell(int row, int column, Cell cell) override {
        if (!started_ || row < 0 || row >= screenRows || column < 0 || column >= screenColumns)
            return;
        shown_[static_cast<std::size_t>(row * screenColumns + column)] = cell;
        if (direct_) {
            std::string out;
            if (fullRedraw_) {
                redrawAll(out);
            } else {
                emitCell(out, row, column, cell);
            }
            placeCursorIn(out);
            writeAll(STDOUT_FILENO, out);
            return;
        }
        drawCell(row, column, cell);
        refreshWithCursor();
    }

    // The cursor goes out with the next update, or before the next wait.
    void placeCursor(int row, int column, CursorShape shape) override {
        cursorRow_ = row;
        cursorColumn_ = column;
        cursorShape_ = shape;
        cursorDirty_ = true;
    }

    KeyCode waitKey() override {
        presentCursor();
        for (;;) {
            serviceSignals();
            if (decoder_.hasKey()) return decoder_.takeKey();
            waitForInput(decoder_.timeoutIn(nowMs()));
        }
    }

    void discardInput() override {
        if (!started_) return;
        tcflush(STDIN_FILENO, TCIFLUSH);
        decoder_.clear();
    }

    void delay(unsigned milliseconds) override {
        if (!started_) {
            poll(nullptr, 0, static_cast<int>(milliseconds));
            return;
        }
        presentCursor();
        const std::uint64_t end = nowMs() + milliseconds;
        for (;;) {
            serviceSignals();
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

    static int tooSmall(int columns, int rows) {
        std::fprintf(stderr, "%s: the terminal is %dx%d; it needs to be at least %dx%d\n",
                     programName(), columns, rows, screenColumns, screenRows);
        return 1;
    }

    void installHandlers() {
        for (std::size_t i = 0; i < caughtSignals.size(); ++i) {
            struct sigaction action {};
            action.sa_handler = onSignal;
            sigemptyset(&action.sa_mask);
            action.sa_flags = SA_RESTART;
            sigaction(caughtSignals[i], nullptr, &oldActions_[i]);
            // A signal the caller ignores (nohup) stays ignored.
            if (oldActions_[i].sa_handler == SIG_IGN) continue;
            sigaction(caughtSignals[i], &action, nullptr);
        }
        handlersInstalled_ = true;
    }

    void restoreHandlers() {
        if (!handlersInstalled_) return;
        for (std::size_t i = 0; i < caughtSignals.size(); ++i)
            sigaction(caughtSignals[i], &oldActions_[i], nullptr);
        handlersInstalled_ = false;
    }

    // A start that fails after newterm, before anything was drawn.
    void dropScreen() {
        endwin();
        delscreen(screen_);
        screen_ = nullptr;
        undoStart();
    }

    // What start() did before the screen, undone.
    void undoStart() {
        restoreHandlers();
        if (wakeRead >= 0) close(wakeRead);
        if (wakeWrite >= 0) close(wakeWrite);
        wakeRead = wakeWrite = -1;
    }

    void takeKeyboard() {
        raw();  // Ctrl-C, Ctrl-Z and Ctrl-\ are keys, not signals
        noecho();
        nonl();
        intrflush(stdscr, FALSE);
        keypad(stdscr, FALSE);  // the decoder reads the sequences itself
        meta(stdscr, TRUE);
        typeahead(-1);  // draw whole screens, even with keys waiting
        scrollok(stdscr, FALSE);
        leaveok(stdscr, FALSE);
        termios modes{};
        if (tcgetattr(STDIN_FILENO, &modes) == 0) {
            // Every byte as typed: CR stays CR (Enter), XON/XOFF are keys too.
            modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF);
            modes.c_cc[VMIN] = 1;
            modes.c_cc[VTIME] = 0;
            tcsetattr(STDIN_FILENO, TCSANOW, &modes);
        }
        def_prog_mode();
    }

    void learnKeys() {
        // terminfo's kbs, else the tty's erase character.
        std::uint8_t eraseByte = 0x7F;
        termios modes{};
        if (tcgetattr(STDIN_FILENO, &modes) == 0 && modes.c_cc[VERASE] == 0x08) eraseByte = 0x08;
        if (const char* kbs = capability("kbs"); kbs != nullptr && kbs[0] != '\0' &&
                                                 kbs[1] == '\0' &&
                                                 (kbs[0] == 0x7F || kbs[0] == 0x08)) {
            eraseByte = static_cast<std::uint8_t>(kbs[0]);
        }
        decoder_ = KeyDecoder(eraseByte);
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
            if (const char* value = capability(n.name)) decoder_.addSequence(value, n.code);
        }
    }

    // Gives the terminal back for now (stop, suspend): cursor, modes, screen.
    void leaveScreen() {
        if (direct_) {
            // Plain attributes, the cursor shown on the last row, where
            // endwin leaves it for the shell.
            std::string out = sgr0_;
            if (visible_ != 1) out += normal_;
            if (const char* text = tiparm(cup_, LINES - 1, 0)) out += text;
            writeAll(STDOUT_FILENO, out);
            penKnown_ = false;
            atKnown_ = false;
            fullRedraw_ = true;
        }
        curs_set(1);
        visible_ = -1;
        endwin();
        if (shapeSet_ && !resetShape_.empty()) writeAll(STDOUT_FILENO, resetShape_);
        shapeSet_ = false;
    }

    // Attributes and colour pair of a PC attribute byte.
    void cellStyle(std::uint8_t attr, attr_t& attrs, short& pair) {
        attrs = A_NORMAL;
        pair = 0;
        if (attr & 0x80) attrs |= A_BLINK;
        if (monochrome_) {
            if (attr & 0x08) attrs |= A_BOLD;
            if (attr & 0x70) attrs |= A_REVERSE;
            return;
        }
        const int foreground = attr & 0x0F;
        short fg = ansiColour[static_cast<std::size_t>(foreground & 7)];
        if (foreground & 8) {
            if (colours16_) {
                fg = static_cast<short>(fg + 8);
            } else {
                attrs |= A_BOLD;
            }
        }
        const short bg = ansiColour[static_cast<std::size_t>((attr >> 4) & 7)];
        pair = pairFor(fg, bg);
    }

    // Pairs are made as colours are first used; past the terminal's supply
    // the cell falls back to the default pair rather than failing.
    short pairFor(short fg, short bg) {
        short& slot = pairOf_[static_cast<std::size_t>(fg * 8 + bg)];
        if (slot == 0 && nextPair_ < COLOR_PAIRS && nextPair_ < 0x7FFF) {
            if (init_pair(static_cast<short>(nextPair_), fg, bg) == OK) {
                slot = static_cast<short>(nextPair_++);
            }
        }
        return slot;
    }

    // Only the characters the terminal library is sure are one column wide
    // go out as themselves; nothing below 0x20 ever does.
    void drawCell(int row, int column, Cell cell) {
        if (row >= LINES || column >= COLS) return;  // shrunk: show what fits
        attr_t attrs;
        short pair;
        cellStyle(cell.attr, attrs, pair);
        std::uint8_t ch = cell.ch;
        if (monochrome_ && (cell.attr & 0x7F) == 0) ch = ' ';  // black on black
        if (utf8_) {
            const auto wide = static_cast<wchar_t>(cp437ToUnicode(ch));
            wchar_t text[2] = {wide, L'\0'};
            if (wcwidth(wide) != 1) text[0] = static_cast<wchar_t>(cp437ToAscii(ch));
            cchar_t out;
            setcchar(&out, text, attrs, pair, nullptr);
            mvadd_wch(row, column, &out);
            return;
        }
        mvaddch(row, column, narrowGlyph(ch) | attrs | static_cast<chtype>(COLOR_PAIR(pair)));
    }

    static chtype narrowGlyph(std::uint8_t ch) {
        switch (cp437LineArms(ch)) {
            case lineLeft | lineRight:
                return ACS_HLINE;
            case lineUp | lineDown:
                return ACS_VLINE;
            case lineDown | lineRight:
                return ACS_ULCORNER;
            case lineDown | lineLeft:
                return ACS_URCORNER;
            case lineUp | lineRight:
                return ACS_LLCORNER;
            case lineUp | lineLeft:
                return ACS_LRCORNER;
            case lineUp | lineDown | lineRight:
                return ACS_LTEE;
            case lineUp | lineDown | lineLeft:
                return ACS_RTEE;
            case lineDown | lineLeft | lineRight:
                return ACS_TTEE;
            case lineUp | lineLeft | lineRight:
                return ACS_BTEE;
            case lineUp | lineDown | lineLeft | lineRight:
                return ACS_PLUS;
            default:
                break;
        }
        if (ch >= 0xB0 && ch <= 0xB2) return ACS_CKBOARD;
        if (ch == 0xDB) return ACS_BLOCK;
        return static_cast<unsigned char>(cp437ToAscii(ch));
    }

    void refreshWithCursor() {
        cursorDirty_ = false;
        const bool visible = cursorShape_ != CursorShape::Hidden;
        const int want = cursorShape_ == CursorShape::Hidden  ? 0
                         : cursorShape_ == CursorShape::Block ? 2
                                                              : 1;
        if (want == 2 && visible_ != 1 && visible_ != 2) curs_set(1);  // as in placeCursorIn
        curs_set(want);
        visible_ = want;
        if (visible && cursorRow_ >= 0 && cursorRow_ < LINES && cursorColumn_ >= 0 &&
            cursorColumn_ < COLS) {
            move(cursorRow_, cursorColumn_);
        }
        refresh();
        if (visible && setShape_ != nullptr && (!shapeSet_ || cursorShape_ != lastShape_)) {
            // DECSCUSR: 4 steady underline, 2 steady block.
            if (const char* out = tiparm(setShape_, cursorShape_ == CursorShape::Block ? 2 : 4)) {
                writeAll(STDOUT_FILENO, out);
                shapeSet_ = true;
                lastShape_ = cursorShape_;
            }
        }
    }

    // --- Own output (UTF-8): the terminal's state kept between updates. ---

    // What the terminal draws with; colours -1 after sgr0 (its defaults).
    struct Pen {
        bool bold = false, blink = false, reverse = false;
        int fg = -1, bg = -1;
        bool operator==(const Pen&) const = default;
    };

    void learnOutput() {
        for (int ch = 0; ch < 256; ++ch) {
            const auto code = static_cast<std::uint8_t>(ch);
            const auto wide = static_cast<wchar_t>(cp437ToUnicode(code));
            glyph_[static_cast<std::size_t>(ch)] =
                wcwidth(wide) == 1 ? cp437ToUtf8(code) : std::string(1, cp437ToAscii(code));
        }
        const auto text = [](const char* name) {
            const char* value = capability(name);
            return value != nullptr ? std::string(value) : std::string();
        };
        sgr0_ = text("sgr0");
        bold_ = text("bold");
        blink_ = text("blink");
        reverse_ = text("rev");
        clear_ = text("clear");
        clearToEnd_ = text("el");
        repeat_ = capability("rep");
        bce_ = tigetflag("bce") > 0 && !clearToEnd_.empty();
        hide_ = text("civis");
        normal_ = text("cnorm");
        veryVisible_ = text("cvvis");
        if (veryVisible_.empty()) veryVisible_ = normal_;
        cup_ = capability("cup");
        cuf_ = capability("cuf");
        setaf_ = capability("setaf");
        setab_ = capability("setab");
        xenl_ = tigetflag("xenl") > 0;
        autoMargins_ = tigetflag("am") > 0;
        penKnown_ = false;
        visible_ = -1;
        atKnown_ = false;
        wrapRow_ = -1;
        fullRedraw_ = true;
    }

    Pen penFor(std::uint8_t attr) const {
        Pen pen;
        pen.blink = (attr & 0x80) != 0;
        if (monochrome_) {
            pen.bold = (attr & 0x08) != 0;
            pen.reverse = (attr & 0x70) != 0;
            return pen;
        }
        pen.fg = ansiColour[static_cast<std::size_t>(attr & 7)];
        if (attr & 0x08) {
            if (colours16_) {
                pen.fg += 8;
            } else {
                pen.bold = true;
            }
        }
        pen.bg = ansiColour[static_cast<std::size_t>((attr >> 4) & 7)];
        return pen;
    }

    const std::string& glyphFor(Cell cell) const {
        static const std::string blank = " ";
        if (monochrome_ && (cell.attr & 0x7F) == 0) return blank;  // black on black
        return glyph_[cell.ch];
    }

    // A switch to a pen: sgr0 only when something must turn off.
    void setPen(std::string& out, const Pen& want) {
        if (penKnown_ && pen_ == want) return;
        if (!penKnown_ || (pen_.bold && !want.bold) || (pen_.blink && !want.blink) ||
            (pen_.reverse && !want.reverse)) {
            out += sgr0_;
            pen_ = Pen{};
            penKnown_ = true;
        }
        if (want.bold && !pen_.bold) out += bold_;
        if (want.blink && !pen_.blink) out += blink_;
        if (want.reverse && !pen_.reverse) out += reverse_;
        if (want.fg >= 0 && want.fg != pen_.fg) appendParam(out, setaf_, want.fg);
        if (want.bg >= 0 && want.bg != pen_.bg) appendParam(out, setab_, want.bg);
        pen_ = want;
    }

    static void appendParam(std::string& out, const char* cap, int value) {
        if (cap == nullptr) return;
        if (const char* text = tiparm(cap, value)) out += text;
    }

    // The cursor to a cell by the shortest way known: nothing, CR LF, CR,
    // the cells in between written again, cuf, or cup.
    void moveTo(std::string& out, int row, int column) {
        if (atKnown_ && atRow_ == row && atCol_ == column) return;
        std::string best;
        if (column == 0 && ((wrapRow_ >= 0 && row == wrapRow_ + 1) ||
                            (atKnown_ && row == atRow_ + 1))) {
            best = "\r\n";
        } else if (atKnown_ && row == atRow_ && column == 0) {
            best = "\r";
        } else {
            if (const char* text = tiparm(cup_, row, column)) best = text;
            if (atKnown_ && row == atRow_ && column > atCol_) {
                const int gap = column - atCol_;
                if (cuf_ != nullptr) {
                    const char* text = tiparm(cuf_, gap);
                    if (text != nullptr && std::strlen(text) < best.size()) best = text;
                }
                // The cells between, when they are in the current pen, cost a
                // byte or three each and are often shorter.
                if (penKnown_ && static_cast<std::size_t>(gap) < best.size()) {
                    std::string cells;
                    for (int c = atCol_; c < column && cells.size() < best.size(); ++c) {
                        const Cell cell = shown_[static_cast<std::size_t>(row * screenColumns + c)];
                        if (!(penFor(cell.attr) == pen_)) {
                            cells = best;  // not usable
                            break;
                        }
                        cells += glyphFor(cell);
                    }
                    if (cells.size() < best.size()) best = cells;
                }
            }
        }
        out += best;
        atKnown_ = true;
        atRow_ = row;
        atCol_ = column;
        wrapRow_ = -1;
    }

    // One cell: where it goes, its pen, its glyph. Cells past a shrunk
    // terminal are kept for the redraw, not drawn.
    void emitCell(std::string& out, int row, int column, Cell cell) {
        emitRun(out, row, column, 1, cell);
    }

    // A run of equal cells on a row: blanks to the row's end erased (el,
    // with bce), others repeated (rep) where that is shorter than the run.
    void emitRun(std::string& out, int row, int column, int count, Cell cell) {
        if (row >= LINES || column >= COLS) return;
        count = std::min(count, COLS - column);
        const Pen pen = penFor(cell.attr);
        const std::string& glyph = glyphFor(cell);
        if (glyph == " " && bce_ && !pen.reverse && column + count >= screenColumns &&
            static_cast<std::size_t>(count) > clearToEnd_.size()) {
            moveTo(out, row, column);
            setPen(out, pen);
            out += clearToEnd_;  // the cursor stays
            return;
        }
        // Writing the bottom-right cell would scroll a terminal without xenl.
        if (row == LINES - 1 && column + count == COLS && !xenl_) --count;
        if (count <= 0) return;
        moveTo(out, row, column);
        setPen(out, pen);
        // rep repeats one byte's character: multi-byte glyphs go out whole
        // (terminals differ on repeating them).
        const char* repeat = count > 1 && repeat_ != nullptr && glyph.size() == 1
                                 ? tiparm(repeat_, glyph[0], count)
                                 : nullptr;
        if (repeat != nullptr && std::strlen(repeat) < static_cast<std::size_t>(count)) {
            out += repeat;
        } else {
            for (int i = 0; i < count; ++i) out += glyph;
        }
        atCol_ += count;
        if (atCol_ < COLS) return;
        // The pending wrap: where the cursor is depends on the terminal, but
        // with xenl CR LF leads to the next row's start.
        atKnown_ = false;
        wrapRow_ = xenl_ && autoMargins_ && row < LINES - 1 ? row : -1;
    }

    // Draws the cells of a row that differ from what is shown (all of them
    // when everything is drawn), equal neighbours as one run.
    void drawRow(std::string& out, int row, const Cell* want, bool all) {
        Cell* shown = &shown_[static_cast<std::size_t>(row * screenColumns)];
        for (int c = 0; c < screenColumns;) {
            if (!all && want[c] == shown[c]) {
                ++c;
                continue;
            }
            int end = c + 1;
            while (end < screenColumns && want[end] == want[c] && (all || !(want[end] == shown[end])))
                ++end;
            for (int k = c; k < end; ++k) shown[k] = want[k];
            emitRun(out, row, c, end - c, want[c]);
            c = end;
        }
    }

    // The first update after start, resize or continue: everything.
    void redrawAll(std::string& out) {
        if (!clear_.empty()) {
            out += clear_;
            atKnown_ = true;  // clear homes the cursor
            atRow_ = atCol_ = 0;
        } else {
            atKnown_ = false;
        }
        wrapRow_ = -1;
        fullRedraw_ = false;
        if (!shownValid_) return;
        const CellBuffer cells = shown_;
        for (int row = 0; row < screenRows; ++row)
            drawRow(out, row, &cells[static_cast<std::size_t>(row * screenColumns)], true);
    }

    void drawChanges(std::string& out, const CellBuffer& cells) {
        if (fullRedraw_ || !shownValid_) {
            shown_ = cells;
            shownValid_ = true;
            redrawAll(out);
            return;
        }
        for (int row = 0; row < screenRows; ++row)
            drawRow(out, row, &cells[static_cast<std::size_t>(row * screenColumns)], false);
    }

    // The cursor after the cells: place, visibility, shape.
    void placeCursorIn(std::string& out) {
        cursorDirty_ = false;
        // A hidden cursor goes there too: where it stands is the same
        // whichever way the cells went out.
        if (cursorRow_ >= 0 && cursorRow_ < LINES && cursorColumn_ >= 0 && cursorColumn_ < COLS)
            moveTo(out, cursorRow_, cursorColumn_);
        if (cursorShape_ == CursorShape::Hidden) {
            if (visible_ != 0) out += hide_;
            visible_ = 0;
            return;
        }
        const int want = cursorShape_ == CursorShape::Block ? 2 : 1;
        if (visible_ != want) {
            // cvvis alone leaves a hidden cursor hidden on some terminals
            // (screen, tmux): cnorm shows it first.
            if (want == 2 && visible_ != 1) out += normal_;
            out += want == 2 ? veryVisible_ : normal_;
        }
        visible_ = want;
        if (setShape_ != nullptr && (!shapeSet_ || cursorShape_ != lastShape_)) {
            // DECSCUSR: 4 steady underline, 2 steady block.
            if (const char* text = tiparm(setShape_, want == 2 ? 2 : 4)) {
                out += text;
                shapeSet_ = true;
                lastShape_ = cursorShape_;
            }
        }
    }

    void presentCursor() {
        if (!started_ || !cursorDirty_) return;
        serviceSignals();
        if (!direct_) {
            refreshWithCursor();
            return;
        }
        std::string out;
        placeCursorIn(out);
        writeAll(STDOUT_FILENO, out);
    }

    // Draws everything again from the cells last shown (resize, continue).
    void repaint() {
        if (direct_) {
            fullRedraw_ = true;
            shapeSet_ = false;
            visible_ = -1;
            penKnown_ = false;
            std::string out;
            redrawAll(out);
            placeCursorIn(out);
            writeAll(STDOUT_FILENO, out);
            return;
        }
        clearok(curscr, TRUE);
        erase();
        if (shownValid_) {
            for (int i = 0; i < screenRows * screenColumns; ++i)
                drawCell(i / screenColumns, i % screenColumns, shown_[static_cast<std::size_t>(i)]);
        }
        shapeSet_ = false;
        refreshWithCursor();
    }

    void serviceSignals() {
        if (!started_) return;
        char drain[64];
        while (wakeRead >= 0 && read(wakeRead, drain, sizeof drain) > 0) {
        }
        if (endingSignal != 0) endBySignal(endingSignal);
        if (suspendAsked) {
            suspendAsked = 0;
            suspend();
        }
        if (continued) {
            // Stopped by something else (SIGSTOP): the shell may have changed the modes.
            continued = 0;
            reset_prog_mode();
            repaint();
        }
        if (resized) {
            resized = 0;
            winsize size{};
            if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
                resizeterm(size.ws_row, size.ws_col);
            repaint();
        }
    }

    [[noreturn]] void endBySignal(int sig) {
        stop();
        endWithSignal(sig);
    }

    void suspend() {
        leaveScreen();
        struct sigaction ours {};
        sigaction(SIGTSTP, nullptr, &ours);
        signal(SIGTSTP, SIG_DFL);
        raise(SIGTSTP);  // stops here; an orphaned process group just goes on
        sigaction(SIGTSTP, &ours, nullptr);
        continued = 0;
        reset_prog_mode();
        if (direct_) refresh();  // ncurses takes the screen back (smcup), then keeps quiet
        repaint();
    }

    // The terminal is gone: end as a hangup would.
    [[noreturn]] void hangUp() {
        struct sigaction current {};
        sigaction(SIGHUP, nullptr, &current);
        if (current.sa_handler != SIG_IGN) endBySignal(SIGHUP);
        stop();  // under nohup
        std::exit(1);
    }

    void waitForInput(int timeoutMs) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wakeRead, POLLIN, 0}};
        const int ready = poll(fds, wakeRead >= 0 ? 2 : 1, timeoutMs);
        if (ready == 0) {
            decoder_.checkTimeout(nowMs());
            return;
        }
        if (ready < 0 || (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) return;
        unsigned char buffer[256];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            decoder_.feed(
                std::string_view(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(n)),
                nowMs());
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            hangUp();
        }
    }

    SCREEN* screen_ = nullptr;
    bool started_ = false;
    bool handlersInstalled_ = false;
    std::array<struct sigaction, caughtSignals.size()> oldActions_{};
    bool utf8_ = false;
    bool monochrome_ = false;
    bool colours16_ = false;
    std::array<short, 16 * 8> pairOf_{};
    int nextPair_ = 1;
    const char* setShape_ = nullptr;
    std::string resetShape_;
    bool shapeSet_ = false;
    CursorShape lastShape_ = CursorShape::Normal;
    int cursorRow_ = 0;
    int cursorColumn_ = 0;
    CursorShape cursorShape_ = CursorShape::Normal;
    // What the terminal was last told: 0 hidden, 1 normal, 2 very visible; -1 unknown.
    int visible_ = -1;
    CellBuffer shown_{};
    bool shownValid_ = false;
    bool cursorDirty_ = false;
    // Own output: the glyphs, the capabilities, and what the terminal is in.
    bool direct_ = false;
    std::array<std::string, 256> glyph_{};
    std::string sgr0_, bold_, blink_, reverse_, clear_, clearToEnd_, hide_, normal_, veryVisible_;
    const char* repeat_ = nullptr;
    bool bce_ = false;
    const char* cup_ = nullptr;
    const char* cuf_ = nullptr;
    const char* setaf_ = nullptr;
    const char* setab_ = nullptr;
    bool xenl_ = false;
    bool autoMargins_ = false;
    Pen pen_{};
    bool penKnown_ = false;
    bool atKnown_ = false;
    int atRow_ = 0;
    int atCol_ = 0;
    int wrapRow_ = -1;  // a pending wrap on this row (xenl)
    bool fullRedraw_ = true;
    KeyDecoder decoder_;
};

void restoreAtExit() {
    if (liveTerminal != nullptr) liveTerminal->stop();
}

}  // namespace

std::unique_ptr<Backend> makeTerminalBackend() {
    return std::make_unique<TerminalBackend>();
}
