// quenlor-bench: what the editor costs an operator on a slow link, measured
// against dialog's form and a bare ncurses program (the floor), each driven
// in a pseudo-terminal of 80 x 25 like a terminal emulator would drive it.
//
// Every subject runs its story once per run, in alternation with the others:
// start, type a character and move right in a text field, F1 and PgDn in
// help, Esc out of help, into a pick-list and Down and Up there, on to a text
// field, Enter to the next field, and Esc to end (dialog's form, which has no
// pick-list, moves between fields instead). For each step the
// driver notes when the key was written, when the first and the last byte of
// the answer came, and how many bytes it was; an answer is over once the
// terminal has been quiet for a while. Peak memory is the child's ru_maxrss.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/fdio.h"

namespace {

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) * 1e3 + static_cast<double>(ts.tv_nsec) / 1e6;
}

// Keys as an xterm sends them; cursor keys depend on the mode the program set.
enum class Key { Char, Right, Down, Up, Enter, Tab, F1, PgDn, Esc };

std::string keyBytes(Key key, char ch, bool applicationCursor) {
    const char* cursor = applicationCursor ? "\x1bO" : "\x1b[";
    switch (key) {
        case Key::Char:
            return std::string(1, ch);
        case Key::Right:
            return std::string(cursor) + "C";
        case Key::Down:
            return std::string(cursor) + "B";
        case Key::Up:
            return std::string(cursor) + "A";
        case Key::Enter:
            return "\r";
        case Key::Tab:
            return "\t";
        case Key::F1:
            return "\x1bOP";
        case Key::PgDn:
            return "\x1b[6~";
        case Key::Esc:
            return "\x1b";
    }
    return {};
}

// What came back for one step. Times count from the key (or from exec).
struct Answer {
    std::string bytes;
    double firstMs = -1;
    double lastMs = -1;
    bool hungUp = false;  // the child closed the terminal
};

class PtySession {
  public:
    PtySession() = default;
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;
    ~PtySession() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    // Starts the program on a fresh terminal of 80 x 25; false with why.
    // bitsPerSecond, when not 0, is the line's speed: collect() reads no
    // faster, as a serial line would carry it, and the terminal says so,
    // unless reportedBits says another (38400, as over ssh or a terminal
    // server).
    bool start(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& dir, std::string& why, unsigned bitsPerSecond = 0,
               unsigned reportedBits = 0) {
        bytesPerMs_ = bitsPerSecond / 10000.0;
        if (reportedBits == 0) reportedBits = bitsPerSecond;
        int execPipe[2];
        if (pipe2(execPipe, O_CLOEXEC) != 0) {
            why = std::strerror(errno);
            return false;
        }
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        std::vector<char*> args, envp;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        const pid_t pid = forkpty(&master_, nullptr, nullptr, &size);
        if (pid < 0) {
            why = std::string("forkpty: ") + std::strerror(errno);
            close(execPipe[0]);
            close(execPipe[1]);
            return false;
        }
        if (pid == 0) {
            close(execPipe[0]);
            ExecReport report;
            if (const speed_t speed = speedCode(reportedBits); speed != 0) {
                termios modes{};
                tcgetattr(STDIN_FILENO, &modes);
                cfsetispeed(&modes, speed);
                cfsetospeed(&modes, speed);
                tcsetattr(STDIN_FILENO, TCSANOW, &modes);
            }
            if (chdir(dir.c_str()) == 0) {
                // The child tells the time itself: the parent may not run again
                // before the new program has drawn its screen.
                report.atMs = nowMs();
                const ssize_t w = write(execPipe[1], &report, sizeof report);
                (void)w;
                execve(args[0], args.data(), envp.data());
            }
            report.error = errno;
            const ssize_t w = write(execPipe[1], &report, sizeof report);
            (void)w;
            _exit(127);
        }
        pid_ = pid;
        close(execPipe[1]);
        // One report before exec; a second only when exec failed (else the
        // pipe closes with exec).
        ExecReport before, after;
        const bool gotBefore = readReport(execPipe[0], before);
        const bool gotAfter = readReport(execPipe[0], after);
        close(execPipe[0]);
        if (!gotBefore || before.error != 0 || gotAfter) {
            const int err = gotAfter ? after.error : before.error;
            why = args[0] + std::string(": ") + std::strerror(err);
            return false;
        }
        execMs_ = before.atMs;
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        return true;
    }

    double execMs() const { return execMs_; }
    bool applicationCursor() const { return applicationCursor_; }

    // Reads until the terminal has been quiet for quietMs after the last
    // byte, or until firstWaitMs pass without any byte.
    Answer collect(double fromMs, int quietMs, int firstWaitMs) {
        Answer a;
        double lastAbs = 0;
        char buffer[8192];
        for (;;) {
            const double now = nowMs();
            const double left =
                a.bytes.empty() ? fromMs + firstWaitMs - now : lastAbs + quietMs - now;
            if (left <= 0) break;
            pollfd p{master_, POLLIN, 0};
            const int ready = poll(&p, 1, static_cast<int>(std::ceil(left)));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) continue;
            double at = 0;
            const ssize_t n = readAtLineRate(buffer, sizeof buffer, at);
            if (n > 0) {
                if (a.bytes.empty()) a.firstMs = at - fromMs;
                a.bytes.append(buffer, static_cast<std::size_t>(n));
                lastAbs = at;
                a.lastMs = at - fromMs;
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            a.hungUp = true;  // EIO: every slave descriptor is closed
            break;
        }
        noteModes(a.bytes);
        return a;
    }

    Answer press(Key key, char ch, int quietMs, int firstWaitMs) {
        const double at = nowMs();
        type(key, ch);
        return collect(at, quietMs, firstWaitMs);
    }

    // Writes a key without waiting for the answer.
    void type(Key key, char ch) { writeAll(master_, keyBytes(key, ch, applicationCursor_)); }

    // Reads, at the line's speed, whatever comes until the time given.
    void pump(double untilMs, std::string& into) {
        char buffer[8192];
        for (;;) {
            const double now = nowMs();
            if (now >= untilMs) return;
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, static_cast<int>(std::ceil(untilMs - now))) <= 0) continue;
            const ssize_t n = readAtLineRate(buffer, sizeof buffer, lastByteMs_);
            if (n > 0) {
                into.append(buffer, static_cast<std::size_t>(n));
                continue;
            }
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            return;
        }
    }

    // Reads what the pty holds, no faster than the line carries it; `at` is
    // when the last byte read had come.
    ssize_t readAtLineRate(char* buffer, std::size_t size, double& at) {
        std::size_t want = size;
        if (bytesPerMs_ > 0) {
            // The line carries a byte every 1/bytesPerMs ms, starting now if
            // it was idle: wait for the next few to have come.
            lineMs_ = std::max(lineMs_, nowMs());
            want = std::min(size, static_cast<std::size_t>(std::max(1.0, 2 * bytesPerMs_)));
            sleepUntil(lineMs_ + static_cast<double>(want) / bytesPerMs_);
        }
        const ssize_t n = read(master_, buffer, want);
        if (n > 0) {
            if (bytesPerMs_ > 0) lineMs_ += static_cast<double>(n) / bytesPerMs_;
            at = bytesPerMs_ > 0 ? lineMs_ : nowMs();
            answerStatus(std::string_view(buffer, static_cast<std::size_t>(n)));
        }
        return n;
    }

    // A terminal answers a device status report (CSI 5 n) once it has
    // shown everything before it: here, once the line has carried it.
    void answerStatus(std::string_view bytes) {
        constexpr std::string_view query = "\x1b[5n";
        const std::string seen = statusTail_ + std::string(bytes);
        std::size_t from = 0;
        for (std::size_t at; (at = seen.find(query, from)) != std::string::npos;
             from = at + query.size())
            writeAll(master_, "\x1b[0n");
        // What may begin a query the read cut off, never one answered.
        const std::size_t keep = std::min(seen.size() - from, query.size() - 1);
        statusTail_ = seen.substr(seen.size() - keep);
    }

    // When the last byte pump() read had come.
    double lastByteMs() const { return lastByteMs_; }

    // Waits for the child to end; its peak resident memory in KiB, -1 when it
    // had to be killed.
    long finish(int waitMs, int& status) {
        const double until = nowMs() + waitMs;
        rusage usage{};
        for (;;) {
            const pid_t got = wait4(pid_, &status, WNOHANG, &usage);
            if (got == pid_) break;
            if (got < 0 && errno != EINTR) return -1;
            if (nowMs() > until) {
                kill(pid_, SIGKILL);
                wait4(pid_, &status, 0, &usage);
                pid_ = -1;
                return -1;
            }
            char drain[4096];
            while (read(master_, drain, sizeof drain) > 0) {
            }
            poll(nullptr, 0, 2);
        }
        pid_ = -1;
        return usage.ru_maxrss;
    }

  private:
    struct ExecReport {
        double atMs = 0;
        int error = 0;
    };

    static speed_t speedCode(unsigned bits) {
        switch (bits) {
            case 1200:
                return B1200;
            case 2400:
                return B2400;
            case 4800:
                return B4800;
            case 9600:
                return B9600;
            case 19200:
                return B19200;
            case 38400:
                return B38400;
            default:
                return 0;
        }
    }

    static void sleepUntil(double ms) {
        const double left = ms - nowMs();
        if (left <= 0) return;
        timespec ts{};
        ts.tv_sec = static_cast<time_t>(left / 1000);
        ts.tv_nsec = static_cast<long>((left - static_cast<double>(ts.tv_sec) * 1000) * 1e6);
        nanosleep(&ts, nullptr);
    }

    static bool readReport(int fd, ExecReport& report) {
        ssize_t n;
        do {
            n = read(fd, &report, sizeof report);
        } while (n < 0 && errno == EINTR);
        return n == static_cast<ssize_t>(sizeof report);
    }

    // Cursor keys follow DECCKM, as a terminal's do.
    void noteModes(const std::string& bytes) {
        const std::string seen = tail_ + bytes;
        const std::size_t on = seen.rfind("\x1b[?1h");
        const std::size_t off = seen.rfind("\x1b[?1l");
        if (on != std::string::npos && (off == std::string::npos || on > off))
            applicationCursor_ = true;
        else if (off != std::string::npos)
            applicationCursor_ = false;
        tail_ = seen.size() > 8 ? seen.substr(seen.size() - 8) : seen;
    }

    pid_t pid_ = -1;
    int master_ = -1;
    double execMs_ = 0;
    bool applicationCursor_ = false;
    std::string tail_;
    std::string statusTail_;  // the end of what was read: a query cut in two
    double bytesPerMs_ = 0;   // the line's speed; 0 reads as fast as it comes
    double lineMs_ = 0;       // when the line has carried what was read
    double lastByteMs_ = 0;
};

// A step of a subject's story: the key, and the row it is measured for
// (none for keys that only lead to the next measured one).
struct Step {
    const char* metric;
    Key key;
    char ch = 0;
};

struct Subject {
    std::string name;  // column heading
    std::string slug;  // dump file names
    std::vector<std::string> argv;
    std::vector<Step> story;
    // Samples per metric: times in ms, bytes.
    std::map<std::string, std::vector<double>> times, bytes;
    std::vector<double> rss;
    int failures = 0;
};

// The editor and the floor share a story: the floor draws the same screens.
std::vector<Step> formStory() {
    return {
        {"char", Key::Char, 'x'}, {"right", Key::Right}, {"f1", Key::F1},
        {"pgdn", Key::PgDn},      {"helpesc", Key::Esc}, {"enterlist", Key::Enter},
        {"down", Key::Down},      {"up", Key::Up},       {nullptr, Key::Tab},
        {nullptr, Key::Tab},      {nullptr, Key::Tab},   {"next", Key::Enter},
        {"esc", Key::Esc},
    };
}

// dialog's form has no pick-lists: Down and Up move between its fields, and
// Down is its way to the next field (Enter ends the form).
std::vector<Step> dialogStory() {
    return {
        {"char", Key::Char, 'x'}, {"right", Key::Right}, {"f1", Key::F1},
        {"pgdn", Key::PgDn},      {"helpesc", Key::Esc}, {"down", Key::Down},
        {"up", Key::Up},          {"next", Key::Down},   {"esc", Key::Esc},
    };
}

// The editor's thirteen fields, labels and widths, in dialog's form.
struct DialogField {
    const char* label;
    int labelRow;
    const char* value;
    int row, column, width;
};
constexpr DialogField dialogFields[] = {
    {"Modem Initialization String:", 1, "ATM0Q0E0V1H0S2=255S10=30S0=0", 2, 1, 65},
    {"Comm port to be used:", 3, "COM1:", 3, 24, 5},
    {"Initial rate (BPS) at which comm port opened:", 4, "2400", 4, 48, 6},
    {"Autobauding enabled or comm port locked:", 5, "Autobaud", 5, 43, 10},
    {"Text string Quenlor sends to caller when answering call:", 6,
     " * * * Quenlor 6.0 At Your Service * * *", 7, 1, 65},
    {"System Password:", 8, "SECRET", 8, 19, 20},
    {"Ring/Answer method employed:", 9, "Regular", 9, 31, 19},
    {"Number of rings (if Long Ring or Ring Back):", 10, "0", 10, 47, 1},
    {"Callback number under callback security (None = Not implemented):", 11, "", 12, 1, 22},
    {"Touchtone or pulse dialing system:", 13, "Tone", 13, 37, 6},
    {"Program name of executable to be run (None = Quenlor exits to DOS)", 14, "", 15, 1, 64},
    {"", 16, "", 16, 1, 64},
    {"Answer on true ring detect:", 17, "No", 17, 30, 5},
};

std::vector<std::string> dialogArgs(const std::string& dialog) {
    std::vector<std::string> args = {dialog, "--hfile", "help.txt", "--title",
                                     "Quenlor Configuration"};
    // Text, then height, width and form height: the whole screen.
    args.insert(args.end(), {"--form", "<Enter> or <TAB> moves to next item.", "25", "80", "17"});
    for (const DialogField& f : dialogFields) {
        const std::string width = std::to_string(f.width);
        args.insert(args.end(), {f.label, std::to_string(f.labelRow), "1", f.value,
                                 std::to_string(f.row), std::to_string(f.column), width, width});
    }
    return args;
}

// The re-edit file the editor opens with: port COM1 at 2400.
const char* const qlconfigText =
    "ATM0Q0E0V1H0S2=255S10=30S0=0\r\nCOM1:2400\r\nAutobaud  \r\n"
    " * * * Quenlor 6.0 At Your Service * * *\r\nSECRET\r\nR\r\nN\r\nT\r\n\r\n\r\n\r\nNo   \r\n";

struct Options {
    std::string editor, floor, dialog, helpFile, helpText, dump;
    std::string editorShared;  // the editor linked to the shared C++ runtime
    int runs = 21;
    int quietMs = 100;
    std::vector<unsigned> bauds = {9600};  // the slow link's speeds; none leaves it out
    int slowRuns = 3;
    bool warmup = true;
};

constexpr int settleMs = 200;      // a first screen has settled after this much quiet
constexpr int firstWaitMs = 3000;  // dialog's lone Esc takes a second

bool copyFile(const std::string& from, const std::string& to) {
    std::error_code ec;
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec;
}

void dumpBytes(const Options& o, const Subject& s, int index, const char* step,
               const std::string& bytes) {
    char name[256];
    std::snprintf(name, sizeof name, "%s/%s-%02d-%s.out", o.dump.c_str(), s.slug.c_str(), index,
                  step);
    std::ofstream(name, std::ios::binary) << bytes;
}

// The characters a terminal would show, in the order written: escape
// sequences and control bytes left out.
std::string visibleText(const std::string& bytes) {
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0x1b && i + 1 < bytes.size()) {
            const char kind = bytes[++i];
            if (kind == '[') {
                while (i + 1 < bytes.size() && (bytes[i + 1] < 0x40 || bytes[i + 1] > 0x7e)) ++i;
                ++i;  // the final byte
            } else if (kind == '(' || kind == ')' || kind == 'O') {
                ++i;
            }
            continue;
        }
        if (c >= 0x20) text += static_cast<char>(c);
    }
    return text;
}

// One run of a subject's story; samples go into the subject unless warming up.
void runOnce(const Options& o, Subject& s, const std::vector<std::string>& env,
             const std::string& dir, bool record, bool dump) {
    PtySession session;
    std::string why;
    if (!session.start(s.argv, env, dir, why)) {
        std::fprintf(stderr, "%s: %s\n", s.name.c_str(), why.c_str());
        ++s.failures;
        return;
    }
    const Answer first = session.collect(session.execMs(), settleMs, firstWaitMs);
    if (dump) dumpBytes(o, s, 0, "startup", first.bytes);
    // The form itself, not a notice or an error.
    if (first.hungUp ||
        visibleText(first.bytes).find("Quenlor Configuration") == std::string::npos) {
        std::fprintf(stderr, "%s: the first screen is not the form\n", s.name.c_str());
        ++s.failures;
        return;
    }
    std::map<std::string, double> times, bytes;
    times["startup"] = first.lastMs;
    bytes["startup"] = static_cast<double>(first.bytes.size());
    bool ok = true;
    int index = 1;
    for (const Step& step : s.story) {
        const bool last = &step == &s.story.back();
        const Answer a = session.press(step.key, step.ch, o.quietMs, firstWaitMs);
        if (dump && step.metric != nullptr) dumpBytes(o, s, index, step.metric, a.bytes);
        ++index;
        if (a.bytes.empty() || (a.hungUp && !last)) {
            std::fprintf(stderr, "%s: no answer to step %s\n", s.name.c_str(),
                         step.metric != nullptr ? step.metric : "(unmeasured)");
            ok = false;
            break;
        }
        if (step.metric == nullptr) continue;
        // Esc is measured to the reaction, the other keys to their last byte.
        const bool toReaction =
            std::strcmp(step.metric, "esc") == 0 || std::strcmp(step.metric, "helpesc") == 0;
        times[step.metric] = toReaction ? a.firstMs : a.lastMs;
        bytes[step.metric] = static_cast<double>(a.bytes.size());
    }
    int status = 0;
    const long rss = session.finish(2000, status);
    if (ok && rss < 0) {
        std::fprintf(stderr, "%s: did not end after the last Esc\n", s.name.c_str());
        ok = false;
    }
    if (!ok) {
        ++s.failures;
        return;
    }
    if (!record) return;
    for (const auto& [k, v] : times) s.times[k].push_back(v);
    for (const auto& [k, v] : bytes) s.bytes[k].push_back(v);
    s.rss.push_back(static_cast<double>(rss));
}

struct Summary {
    double median = NAN, min = NAN, max = NAN;
    bool valid() const { return !std::isnan(median); }
};

Summary summarise(std::vector<double> v) {
    Summary s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    s.median = n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    s.min = v.front();
    s.max = v.back();
    return s;
}

std::string number(double v, bool integer) {
    char text[32];
    if (integer)
        std::snprintf(text, sizeof text, "%.0f", v);
    else if (v < 1)
        std::snprintf(text, sizeof text, "%.3f", v);
    else if (v < 10)
        std::snprintf(text, sizeof text, "%.2f", v);
    else if (v < 100)
        std::snprintf(text, sizeof text, "%.1f", v);
    else
        std::snprintf(text, sizeof text, "%.0f", v);
    return text;
}

std::string cell(const Summary& s, bool integer) {
    if (!s.valid()) return "-";
    if (s.min == s.max) return number(s.median, integer);
    return number(s.median, integer) + " (" + number(s.min, integer) + "-" +
           number(s.max, integer) + ")";
}

std::string ratio(const Summary& a, const Summary& b) {
    if (!a.valid() || !b.valid() || b.median == 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", a.median / b.median);
    return text;
}

struct Row {
    const char* label;
    const char* metric;
    enum { Time, Bytes, Memory } kind;
};

constexpr Row rows[] = {
    {"start-up, ms", "startup", Row::Time},
    {"first screen, bytes", "startup", Row::Bytes},
    {"pick-list Down, ms", "down", Row::Time},
    {"pick-list Down, bytes", "down", Row::Bytes},
    {"pick-list Up, ms", "up", Row::Time},
    {"pick-list Up, bytes", "up", Row::Bytes},
    {"typed character, ms", "char", Row::Time},
    {"typed character, bytes", "char", Row::Bytes},
    {"Right, ms", "right", Row::Time},
    {"Right, bytes", "right", Row::Bytes},
    {"Enter, next field, ms", "next", Row::Time},
    {"Enter, next field, bytes", "next", Row::Bytes},
    {"Enter into a pick-list, ms", "enterlist", Row::Time},
    {"Enter into a pick-list, bytes", "enterlist", Row::Bytes},
    {"F1, help page, ms", "f1", Row::Time},
    {"F1, help page, bytes", "f1", Row::Bytes},
    {"PgDn, next page, ms", "pgdn", Row::Time},
    {"PgDn, next page, bytes", "pgdn", Row::Bytes},
    {"Esc closing help, ms", "helpesc", Row::Time},
    {"lone Esc, ms", "esc", Row::Time},
    {"peak memory, KiB", "rss", Row::Memory},
};

Summary timeOf(const Subject& s, const char* metric) {
    const auto it = s.times.find(metric);
    return it == s.times.end() ? Summary{} : summarise(it->second);
}

Summary bytesOf(const Subject& s, const char* metric) {
    const auto it = s.bytes.find(metric);
    return it == s.bytes.end() ? Summary{} : summarise(it->second);
}

Summary summaryOf(const Subject& s, const Row& r) {
    switch (r.kind) {
        case Row::Time:
            return timeOf(s, r.metric);
        case Row::Bytes:
            return bytesOf(s, r.metric);
        case Row::Memory:
            return summarise(s.rss);
    }
    return {};
}

std::string pad(const std::string& text, std::size_t width) {
    // Widths count characters; every text here is ASCII.
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

std::string firstLine(const std::string& command) {
    std::string line;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[256];
        if (std::fgets(buffer, sizeof buffer, p) != nullptr) line = buffer;
        pclose(p);
    }
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    return line;
}

std::string cpuModel() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            if (colon != std::string::npos) return line.substr(colon + 2);
        }
    }
    return "unknown CPU";
}

void printHeader(const Options& o) {
    char date[64];
    const std::time_t t = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M %Z", std::localtime(&t));
    utsname u{};
    uname(&u);
    std::printf("quenlor-config benchmark, %s\n", date);
    std::printf("%s, %ld cores, Linux %s\n", cpuModel().c_str(), sysconf(_SC_NPROCESSORS_ONLN),
                u.release);
    std::printf("80 x 25 pseudo-terminal, TERM=xterm-256color, LANG=C.UTF-8, ESCDELAY unset\n");
    std::printf(
        "%d runs of each, in alternation; medians (min-max); a key's time runs to its "
        "last byte,\nEsc's to the first byte of the reaction\n",
        o.runs);
    if (!o.dialog.empty()) {
        const std::string v = firstLine("'" + o.dialog + "' --version 2>&1");
        std::printf("dialog: %s\n", v.c_str());
    }
    std::printf("\n");
}

// The editor's figures against the floor's and dialog's, and the targets.
void printTable(const std::vector<Subject>& subjects, const Subject& editor, const Subject& floor,
                const Subject* dialog) {
    constexpr std::size_t labelWidth = 31, columnWidth = 20, ratioWidth = 10;
    std::string heading = pad("", labelWidth);
    for (const Subject& s : subjects) heading += pad(s.name, columnWidth);
    heading += pad("ed/floor", ratioWidth);
    if (dialog != nullptr) heading += "ed/dialog";
    std::printf("%s\n", heading.c_str());
    for (const Row& r : rows) {
        std::string line = pad(r.label, labelWidth);
        for (const Subject& s : subjects)
            line += pad(cell(summaryOf(s, r), r.kind != Row::Time), columnWidth);
        line += pad(ratio(summaryOf(editor, r), summaryOf(floor, r)), ratioWidth);
        if (dialog != nullptr) line += ratio(summaryOf(editor, r), summaryOf(*dialog, r));
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
    std::printf(
        "\ndialog has no pick-list: its Down and Up move between form fields, and Down is "
        "its\nnext field (Enter ends its form). The floor is bench/floor.c.\n");
}

void verdict(const char* target, const std::string& measured, bool met) {
    std::printf("  %-48s %-26s %s\n", target, measured.c_str(), met ? "met" : "MISSED");
}

void printTargets(const Subject& editor, const Subject& floor, const Subject* dialog) {
    std::printf("\nTargets (medians of this run):\n");
    const Summary start = timeOf(editor, "startup"), floorStart = timeOf(floor, "startup");
    if (start.valid() && floorStart.valid())
        verdict("start-up at most 1.2 x the floor's", ratio(start, floorStart) + " x",
                start.median <= 1.2 * floorStart.median);
    const Summary down = bytesOf(editor, "down");
    if (dialog != nullptr) {
        const Summary dialogStart = timeOf(*dialog, "startup");
        if (start.valid() && dialogStart.valid())
            verdict(
                "start-up below dialog's",
                number(start.median, false) + " vs " + number(dialogStart.median, false) + " ms",
                start.median < dialogStart.median);
    }
    if (down.valid())
        verdict("pick-list bar move at most 60 bytes", number(down.median, true),
                down.median <= 60);
    if (dialog != nullptr) {
        const Summary dialogDown = bytesOf(*dialog, "down");
        if (down.valid() && dialogDown.valid())
            verdict("pick-list bar move at most 0.6 x dialog's Down",
                    ratio(down, dialogDown) + " x", down.median <= 0.6 * dialogDown.median);
    }
    const Summary ch = bytesOf(editor, "char");
    if (ch.valid())
        verdict("typed character at most 30 bytes", number(ch.median, true), ch.median <= 30);
    const Summary esc = timeOf(editor, "esc");
    if (esc.valid())
        verdict("lone Esc at most 30 ms", number(esc.median, false) + " ms", esc.median <= 30);
    double slowest = -1;
    std::string slowestName;
    struct Named {
        const char* metric;
        const char* key;
    };
    static constexpr Named keys[] = {
        {"down", "Down"},   {"up", "Up"},      {"char", "a character"},
        {"right", "Right"}, {"next", "Enter"}, {"enterlist", "Enter, pick-list"},
        {"f1", "F1"},       {"pgdn", "PgDn"}};
    for (const Named& k : keys) {
        const Summary s = timeOf(editor, k.metric);
        if (s.valid() && s.median > slowest) {
            slowest = s.median;
            slowestName = k.key;
        }
    }
    if (slowest >= 0)
        verdict("every key answered within 1 ms",
                "slowest " + number(slowest, false) + " ms (" + slowestName + ")", slowest <= 1);
    const Summary rss = summarise(editor.rss), floorRss = summarise(floor.rss);
    if (rss.valid() && floorRss.valid())
        verdict("peak memory at most 1.15 x the floor's", ratio(rss, floorRss) + " x",
                rss.median <= 1.15 * floorRss.median);
}

// The slow link: the driver reads the terminal no faster than a serial line
// of that speed, and the terminal says that speed, or 38400 as a
// pseudo-terminal behind ssh or a terminal server does. The first screen,
// then a held key (Down and Up in turn, 20 presses 30 ms apart, as
// auto-repeat sends them): its bytes, and how long the screen goes on
// moving after the last press.
struct SlowFigures {
    std::vector<double> firstMs, heldBytes, heldTailMs;
    int failures = 0;
};

// The two ways a slow line may present itself.
constexpr unsigned speedNotReported = 38400;
struct SlowRun {
    SlowFigures reported, notReported;
};

void runSlow(unsigned baud, unsigned reportedBits, const Subject& s, bool intoList,
             const std::vector<std::string>& env, const std::string& dir, SlowFigures& f) {
    PtySession session;
    std::string why;
    if (!session.start(s.argv, env, dir, why, baud, reportedBits)) {
        ++f.failures;
        return;
    }
    const Answer first = session.collect(session.execMs(), settleMs, 60000);
    if (visibleText(first.bytes).find("Quenlor Configuration") == std::string::npos) {
        ++f.failures;
        return;
    }
    if (intoList && session.press(Key::Enter, 0, settleMs, firstWaitMs).bytes.empty()) {
        ++f.failures;
        return;
    }
    constexpr int presses = 20;
    constexpr double apartMs = 30;
    std::string bytes;
    const double start = nowMs();
    for (int i = 0; i < presses; ++i) {
        session.type(i % 2 == 0 ? Key::Down : Key::Up, 0);
        session.pump(start + (i + 1) * apartMs, bytes);
    }
    const double lastKey = start + (presses - 1) * apartMs;
    const double restFrom = nowMs();
    const Answer rest = session.collect(restFrom, settleMs, settleMs);
    bytes += rest.bytes;
    const double lastByte = rest.bytes.empty() ? session.lastByteMs() : restFrom + rest.lastMs;
    f.firstMs.push_back(first.lastMs);
    f.heldBytes.push_back(static_cast<double>(bytes.size()));
    f.heldTailMs.push_back(std::max(0.0, lastByte - lastKey));
}

void printSlow(const Options& o, unsigned baud, const std::vector<Subject>& subjects,
               const std::vector<SlowRun>& slow) {
    std::printf(
        "\nSlow link: %u bit/s, read no faster; the terminal says %u bit/s, or %u where the\n"
        "speed is not reported (%d runs; medians). A held key is Down and Up in turn,\n"
        "20 presses 30 ms apart (dialog: between fields)\n\n",
        baud, baud, speedNotReported, o.slowRuns);
    constexpr std::size_t labelWidth = 44, columnWidth = 20;
    std::string heading = pad("", labelWidth);
    for (std::size_t i = 0; i < slow.size(); ++i) heading += pad(subjects[i].name, columnWidth);
    while (!heading.empty() && heading.back() == ' ') heading.pop_back();
    std::printf("%s\n", heading.c_str());
    const struct {
        const char* label;
        SlowFigures SlowRun::*run;
        std::vector<double> SlowFigures::*values;
        bool integer;
    } lines[] = {
        {"first screen, ms", &SlowRun::reported, &SlowFigures::firstMs, false},
        {"held key, bytes", &SlowRun::reported, &SlowFigures::heldBytes, true},
        {"held key, ms after the last", &SlowRun::reported, &SlowFigures::heldTailMs, false},
        {"speed not reported: first screen, ms", &SlowRun::notReported, &SlowFigures::firstMs,
         false},
        {"speed not reported: held key, bytes", &SlowRun::notReported, &SlowFigures::heldBytes,
         true},
        {"speed not reported: held key, ms after", &SlowRun::notReported, &SlowFigures::heldTailMs,
         false},
    };
    for (const auto& l : lines) {
        std::string line = pad(l.label, labelWidth);
        for (const SlowRun& r : slow)
            line += pad(cell(summarise(r.*l.run.*l.values), l.integer), columnWidth);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        std::printf("%s\n", line.c_str());
    }
    const Summary reported = summarise(slow[0].reported.heldTailMs);
    const Summary notReported = summarise(slow[0].notReported.heldTailMs);
    if (reported.valid() && notReported.valid()) {
        verdict("held key, speed not reported: at most 1.3 x",
                number(notReported.median, false) + " vs " + number(reported.median, false) + " ms",
                notReported.median <= 1.3 * reported.median);
    }
    for (std::size_t i = 0; i < slow.size(); ++i) {
        const int failures = slow[i].reported.failures + slow[i].notReported.failures;
        if (failures > 0)
            std::printf("%s: %d slow-link runs failed and are not counted\n",
                        subjects[i].name.c_str(), failures);
    }
}

int usage(const char* program) {
    std::fprintf(stderr,
                 "usage: %s --editor PATH --floor PATH --help-file CONFIG.HLP\n"
                 "          [--dialog PATH --help-text TEXT] [--runs N] [--quiet MS]\n"
                 "          [--dump DIR] [--no-warmup] [--baud BITS] [--slow-runs N]\n"
                 "          [--editor-shared PATH]\n"
                 "Drives each program in an 80 x 25 pseudo-terminal and prints medians.\n"
                 "--dump DIR writes the output bytes of every step of the first measured run\n"
                 "to DIR/<program>-<step number>-<step>.out.\n"
                 "--baud BITS[,BITS...] (1200 to 19200, default 9600; 0 for none) runs the\n"
                 "slow-link section at each: the terminal is read no faster and says that\n"
                 "speed, or 38400 (the speed not reported).\n"
                 "--editor-shared PATH adds the editor built without the lean link.\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) return false;
            into = argv[++i];
            return true;
        };
        std::string n;
        bool ok = true;
        if (a == "--editor")
            ok = value(o.editor);
        else if (a == "--editor-shared")
            ok = value(o.editorShared);
        else if (a == "--floor")
            ok = value(o.floor);
        else if (a == "--dialog")
            ok = value(o.dialog);
        else if (a == "--help-file")
            ok = value(o.helpFile);
        else if (a == "--help-text")
            ok = value(o.helpText);
        else if (a == "--dump")
            ok = value(o.dump);
        else if (a == "--runs") {
            ok = value(n) && (o.runs = std::atoi(n.c_str())) > 0;
        } else if (a == "--quiet") {
            ok = value(n) && (o.quietMs = std::atoi(n.c_str())) > 0;
        } else if (a == "--baud") {
            ok = value(n);
            o.bauds.clear();
            for (std::size_t from = 0; ok && from <= n.size();) {
                const std::size_t comma = std::min(n.find(',', from), n.size());
                const auto bits =
                    static_cast<unsigned>(std::atoi(n.substr(from, comma - from).c_str()));
                ok = bits == 0 || bits == 1200 || bits == 2400 || bits == 4800 || bits == 9600 ||
                     bits == 19200;
                if (bits > 0) o.bauds.push_back(bits);
                from = comma + 1;
            }
        } else if (a == "--slow-runs") {
            ok = value(n) && (o.slowRuns = std::atoi(n.c_str())) > 0;
        } else if (a == "--no-warmup")
            o.warmup = false;
        else
            return usage(argv[0]);
        if (!ok) return usage(argv[0]);
    }
    if (o.editor.empty() || o.floor.empty() || o.helpFile.empty()) return usage(argv[0]);
    if (!o.dialog.empty() && o.helpText.empty()) return usage(argv[0]);
    if (o.runs < 20) std::fprintf(stderr, "note: fewer than 20 runs\n");

    for (std::string* path :
         {&o.editor, &o.floor, &o.helpFile, &o.helpText, &o.dialog, &o.editorShared}) {
        if (path->empty()) continue;
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(*path, ec);
        if (!ec) *path = absolute.string();
    }

    // The host directory: the help file, a qlconfig for re-edit, and dialog's help text.
    std::string dirTemplate =
        (std::filesystem::temp_directory_path() / "quenlor-bench-XXXXXX").string();
    const char* dirMade = mkdtemp(dirTemplate.data());
    if (dirMade == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = dirMade;
    bool ready = copyFile(o.helpFile, dir + "/CONFIG.HLP");
    std::ofstream(dir + "/qlconfig", std::ios::binary) << qlconfigText;
    if (!o.dialog.empty()) ready = ready && copyFile(o.helpText, dir + "/help.txt");
    if (!ready) {
        std::fprintf(stderr, "cannot prepare %s\n", dir.c_str());
        return 1;
    }
    if (!o.dump.empty()) std::filesystem::create_directories(o.dump);

    // HOME is the host directory, so no ~/.dialogrc colours the comparison.
    const std::vector<std::string> env = {"TERM=xterm-256color", "LANG=C.UTF-8",
                                          "PATH=/usr/bin:/bin", "HOME=" + dir};

    std::vector<Subject> subjects;
    auto subject = [&](std::string name, std::string slug, std::vector<std::string> args,
                       std::vector<Step> story) {
        Subject s;
        s.name = std::move(name);
        s.slug = std::move(slug);
        s.argv = std::move(args);
        s.story = std::move(story);
        subjects.push_back(std::move(s));
    };
    subject("editor", "editor", {o.editor, "R"}, formStory());
    subject("floor", "floor", {o.floor}, formStory());
    if (!o.dialog.empty()) subject("dialog", "dialog", dialogArgs(o.dialog), dialogStory());
    subject("editor S", "editor-S", {o.editor, "R", "S"}, formStory());
    if (!o.editorShared.empty())
        subject("editor shared", "editor-shared", {o.editorShared, "R"}, formStory());

    printHeader(o);
    std::fflush(stdout);
    if (o.warmup)
        for (Subject& s : subjects) runOnce(o, s, env, dir, false, false);
    for (int run = 0; run < o.runs; ++run) {
        // Each run starts with the next subject, so none always goes first.
        for (std::size_t k = 0; k < subjects.size(); ++k) {
            Subject& s = subjects[(k + static_cast<std::size_t>(run)) % subjects.size()];
            runOnce(o, s, env, dir, true, run == 0 && !o.dump.empty());
        }
        std::fprintf(stderr, "\rrun %d of %d", run + 1, o.runs);
    }
    std::fprintf(stderr, "\n");

    const Subject* dialog = o.dialog.empty() ? nullptr : &subjects[2];
    printTable(subjects, subjects[0], subjects[1], dialog);
    printTargets(subjects[0], subjects[1], dialog);

    for (const unsigned baud : o.bauds) {
        // The editor, the floor and dialog; BIOS output has nothing to show here.
        const std::size_t count = dialog != nullptr ? 3 : 2;
        std::vector<SlowRun> slow(count);
        for (int run = 0; run < o.slowRuns; ++run) {
            for (std::size_t k = 0; k < count; ++k) {
                const std::size_t i = (k + static_cast<std::size_t>(run)) % count;
                runSlow(baud, baud, subjects[i], i != 2, env, dir, slow[i].reported);
                runSlow(baud, speedNotReported, subjects[i], i != 2, env, dir, slow[i].notReported);
            }
            std::fprintf(stderr, "\rslow link at %u: run %d of %d", baud, run + 1, o.slowRuns);
        }
        std::fprintf(stderr, "\n");
        printSlow(o, baud, subjects, slow);
    }
    for (const Subject& s : subjects)
        if (s.failures > 0)
            std::printf("%s: %d runs failed and are not counted\n", s.name.c_str(), s.failures);

    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return 0;
}
