#include "toolkit/tty.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "base/fdio.h"

namespace {

volatile sig_atomic_t endingSignalSeen = 0;  // the signals that end the program
volatile sig_atomic_t suspendAsked = 0;      // SIGTSTP
volatile sig_atomic_t continued = 0;         // SIGCONT
volatile sig_atomic_t resized = 0;           // SIGWINCH
int wakeWrite = -1;
// The one Tty started: the handlers' state above is the process's, so a
// second one would share it.
const void* owner = nullptr;

// What a fault's handler restores, made ready while nothing is failing:
// plain bytes and the tty's modes, both safe to hand to write and tcsetattr
// inside a handler.
constexpr std::size_t faultRestoreSize = 1024;
char faultRestore[faultRestoreSize];
volatile sig_atomic_t faultRestoreLength = 0;
termios savedModes{};
volatile sig_atomic_t modesSaved = 0;

// Ending signals go through the wait loop, which restores and then ends.
constexpr std::array<int, 9> endingSignals = {SIGTERM, SIGHUP,  SIGQUIT, SIGINT, SIGPIPE,
                                              SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU};
// After a fault the program cannot go on to the loop: restore in the handler.
constexpr std::array<int, 5> faultSignals = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr std::array<int, 3> controlSignals = {SIGTSTP, SIGCONT, SIGWINCH};
constexpr std::size_t signalCount =
    endingSignals.size() + faultSignals.size() + controlSignals.size();
std::array<struct sigaction, signalCount> oldActions{};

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
            endingSignalSeen = sig;
            break;
    }
    if (wakeWrite >= 0) {
        const char byte = 0;
        const ssize_t written = write(wakeWrite, &byte, 1);
        (void)written;  // a full pipe already wakes the loop
    }
    errno = savedErrno;
}

void onFault(int sig) {
    const auto length = static_cast<std::size_t>(faultRestoreLength);
    if (length > 0) {
        const ssize_t written = write(STDOUT_FILENO, faultRestore, length);
        (void)written;  // nothing better to do in a dying process
    }
    if (modesSaved) tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
    endWithSignal(sig);
}

void install(int sig, void (*handler)(int), struct sigaction& old) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(sig, nullptr, &old);
    // A signal the caller ignores (nohup) stays ignored.
    if (old.sa_handler == SIG_IGN) return;
    sigaction(sig, &action, nullptr);
}

unsigned bitsPerSecond(speed_t speed) {
    struct Rate {
        speed_t code;
        unsigned bits;
    };
    static constexpr Rate rates[] = {
        {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},     {B150, 150},
        {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},   {B1800, 1800},
        {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200}, {B38400, 38400},
        {B57600, 57600}, {B115200, 115200}, {B230400, 230400},
    };
    for (const Rate& r : rates)
        if (r.code == speed) return r.bits;
    return 0;
}

}  // namespace

void endWithSignal(int sig) {
    signal(sig, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);  // not reached: the default action ends the process
}

bool Tty::start(std::string& why) {
    if (started_) return true;
    if (owner != nullptr) {
        why = "the terminal is already in use";
        return false;
    }
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) != 0) {
        why = std::strerror(errno);
        return false;
    }
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0) {
        why = std::strerror(errno);
        return false;
    }
    wakeRead_ = fds[0];
    wakeWrite = fds[1];
    savedModes = modes;
    modesSaved = 1;
    erase_ = modes.c_cc[VERASE] == _POSIX_VDISABLE ? 0 : modes.c_cc[VERASE];
    speed_ = bitsPerSecond(cfgetospeed(&modes));

    std::size_t slot = 0;
    for (int sig : endingSignals) install(sig, onSignal, oldActions[slot++]);
    for (int sig : controlSignals) install(sig, onSignal, oldActions[slot++]);
    for (int sig : faultSignals) install(sig, onFault, oldActions[slot++]);
    handlers_ = true;
    started_ = true;
    owner = this;
    setRaw();
    prepareFaultRestore();
    return true;
}

void Tty::setRaw() {
    termios modes = savedModes;
    // Every byte as typed: Ctrl-C, Ctrl-Z and Ctrl-\ are keys, not signals;
    // CR stays CR (Enter); XON/XOFF are keys too.
    modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ISIG | IEXTEN | ECHO | ECHONL);
    modes.c_iflag &=
        ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | ISTRIP | IXON | IXOFF | BRKINT | PARMRK);
    // LF goes out as LF: the writer says CR where it means it.
    modes.c_oflag &= ~static_cast<tcflag_t>(ONLCR);
    modes.c_cc[VMIN] = 1;
    modes.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
}

void Tty::reclaim() {
    if (started_) setRaw();
}

std::string Tty::undoText() const {
    std::string text = leaving_;
    for (auto it = modes_.rbegin(); it != modes_.rend(); ++it) text += it->off;
    return text;
}

void Tty::prepareFaultRestore() {
    const std::string text = undoText();
    faultRestoreLength = 0;  // a fault while this changes writes nothing
    const std::size_t length = std::min(text.size(), faultRestoreSize);
    std::memcpy(faultRestore, text.data(), length);
    faultRestoreLength = static_cast<sig_atomic_t>(length);
}

void Tty::addMode(std::string_view on, std::string_view off) {
    if (!started_) return;
    writeAll(STDOUT_FILENO, on);
    modes_.push_back(Mode{std::string(on), std::string(off)});
    prepareFaultRestore();
}

void Tty::setLeaving(std::string_view bytes) {
    leaving_ = bytes;
    if (started_) prepareFaultRestore();
}

void Tty::stop() {
    if (!started_) return;
    started_ = false;
    owner = nullptr;
    faultRestoreLength = 0;
    writeAll(STDOUT_FILENO, undoText());
    modes_.clear();
    leaving_.clear();
    tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes);
    modesSaved = 0;
    if (handlers_) {
        std::size_t slot = 0;
        for (int sig : endingSignals) sigaction(sig, &oldActions[slot++], nullptr);
        for (int sig : controlSignals) sigaction(sig, &oldActions[slot++], nullptr);
        for (int sig : faultSignals) sigaction(sig, &oldActions[slot++], nullptr);
        handlers_ = false;
    }
    if (wakeRead_ >= 0) close(wakeRead_);
    if (wakeWrite >= 0) close(wakeWrite);
    wakeRead_ = wakeWrite = -1;
}

void Tty::drainWake() {
    char drain[64];
    while (wakeRead_ >= 0 && read(wakeRead_, drain, sizeof drain) > 0) {
    }
}

int Tty::endingSignal() const {
    return endingSignalSeen;
}

bool Tty::takeSuspend() {
    if (!suspendAsked) return false;
    suspendAsked = 0;
    return true;
}

bool Tty::takeContinued() {
    if (!continued) return false;
    continued = 0;
    return true;
}

bool Tty::takeResized() {
    if (!resized) return false;
    resized = 0;
    return true;
}

bool Tty::hangUpEnds() const {
    struct sigaction current {};
    sigaction(SIGHUP, nullptr, &current);
    return current.sa_handler != SIG_IGN;
}

void Tty::suspend(std::string_view leaving) {
    std::string out(leaving);
    for (auto it = modes_.rbegin(); it != modes_.rend(); ++it) out += it->off;
    writeAll(STDOUT_FILENO, out);
    tcsetattr(STDIN_FILENO, TCSADRAIN, &savedModes);
    struct sigaction ours {};
    sigaction(SIGTSTP, nullptr, &ours);
    signal(SIGTSTP, SIG_DFL);
    raise(SIGTSTP);  // stops here; an orphaned process group just goes on
    sigaction(SIGTSTP, &ours, nullptr);
    continued = 0;
    // What the user changed meanwhile (stty erase, say) is theirs: read
    // again, and given back on the way out.
    termios modes{};
    if (tcgetattr(STDIN_FILENO, &modes) == 0) {
        savedModes = modes;
        erase_ = modes.c_cc[VERASE] == _POSIX_VDISABLE ? 0 : modes.c_cc[VERASE];
    }
    setRaw();
    std::string back;
    for (const Mode& mode : modes_) back += mode.on;
    writeAll(STDOUT_FILENO, back);
}
