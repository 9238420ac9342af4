// The tty under the terminal backend: its modes, the signals that end,
// suspend or resize the program, and the list of what must be undone on the
// way out. Handlers only set flags and wake the wait through a pipe, except
// for the faults (SIGSEGV and the like), whose handler restores the terminal
// from bytes made ready beforehand and ends by the same signal. Signals are
// the process's, so their state is too: there is one tty, and a second Tty
// cannot start while one is started.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class Tty {
  public:
    Tty() = default;
    Tty(const Tty&) = delete;
    Tty& operator=(const Tty&) = delete;
    ~Tty() { stop(); }

    // Signals, the wake pipe and raw modes; false with why (another Tty
    // started among the reasons).
    bool start(std::string& why);
    // Everything undone, newest first: the modes' "off" strings, the tty's
    // modes, the handlers. Safe to call twice.
    void stop();
    bool started() const { return started_; }

    // A terminal mode (the alternate screen, mouse reporting, bracketed
    // paste): writes on now and off on every way out, fatal signals
    // included; suspend takes it off and puts it back. Modes are undone in
    // the reverse of the order they were added.
    void addMode(std::string_view on, std::string_view off);
    // The bytes that go out first on the way out, before the modes' undo
    // (plain attributes, the cursor shown); also made ready for the faults.
    void setLeaving(std::string_view bytes);

    // The erase character (stty erase), 0 when it is unset.
    std::uint8_t eraseChar() const { return erase_; }
    // The line's speed in bit/s (a pseudo-terminal says 38400).
    unsigned speed() const { return speed_; }

    // Read end of the pipe the handlers write to; poll it with the input.
    int wakeFd() const { return wakeRead_; }
    void drainWake();
    // A signal that ends the program, 0 for none yet.
    int endingSignal() const;
    bool takeSuspend();
    bool takeContinued();
    bool takeResized();
    // Whether a hang-up (the terminal gone) ends the program by SIGHUP;
    // false under nohup, where it ends with status 1.
    bool hangUpEnds() const;

    // Stops the program as the shell asked (SIGTSTP): the terminal back as
    // it was, then, once continued, the tty's modes read again (what the
    // user changed meanwhile stays), raw again with the modes back on.
    void suspend(std::string_view leaving);
    // Raw modes again after the shell may have changed them (SIGCONT).
    void reclaim();

  private:
    struct Mode {
        std::string on, off;
    };
    void setRaw();
    void prepareFaultRestore();
    std::string undoText() const;

    bool started_ = false;
    bool handlers_ = false;
    int wakeRead_ = -1;
    std::uint8_t erase_ = 0;
    unsigned speed_ = 0;
    std::vector<Mode> modes_;
    std::string leaving_;
};

// Ends the process by the signal's default action, as if never caught.
[[noreturn]] void endWithSignal(int sig);
