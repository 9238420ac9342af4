// The "qlconfig" file: twelve DOS text lines shared with the host.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/fdio.h"
#include "config/config.h"

namespace {

constexpr const char* fileName = "qlconfig";
constexpr int ctrlZ = 0x1A;

std::string lastError;

void setError(const char* action, int error) {
    lastError = std::string("cannot ") + action + " " + fileName + ": " + std::strerror(error);
}

// ---- writing ----

void cutAtBlank(char* text) {
    if (char* blank = std::strchr(text, ' ')) *blank = '\0';
}

bool hasCallback(const char* trimmedNumber) {
    return trimmedNumber[0] != '\0' && trimmedNumber[0] != 'N';
}

std::string portLine(const HostConfig& config) {
    std::string line = config.commPort;
    // The host finds the address and IRQ at fixed positions after "COMn:".
    if (std::strlen(config.commPort) > 3 && static_cast<unsigned char>(config.commPort[3]) > '2') {
        line += ',';
        line += config.portAddress;
        line += ',';
        line += config.irq;
    }
    line += config.baudRate;
    while (!line.empty() && std::strchr(" \t\n\v\f\r", line.back()) != nullptr) line.pop_back();
    return line;
}

std::string ringCode(const HostConfig& config) {
    const char* method = config.ringMethod;
    char letter = std::strlen(method) > 5 && method[5] == 'B' ? 'B' : method[0];
    if (letter == 'T' && !hasCallback(config.callbackNumber)) letter = 'R';
    // Built as a C string: an empty method or count adds nothing.
    const char code[3] = {letter, letter == 'R' ? '\0' : config.ringCount[0], '\0'};
    return code;
}

std::string fileText(HostConfig& config) {
    trimRight(config.modemInit);
    trimRight(config.answerText);
    trimRight(config.callbackNumber);
    trimRight(config.programLine1);
    trimRight(config.programLine2);
    cutAtBlank(config.systemPassword);

    const std::string lines[] = {
        config.modemInit,
        portLine(config),
        config.autobaudMode,
        config.answerText,
        config.systemPassword,
        ringCode(config),
        hasCallback(config.callbackNumber) ? "Y" : "N",
        config.dialMode[0] == 'T' ? "T" : "P",
        config.callbackNumber,
        config.programLine1,
        config.programLine2,
        config.trueRingDetect,
    };
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

// Mode for the new file: the old file's, or owner-only under the umask: the
// file holds the system password in the clear, as the host reads it.
mode_t newFileMode() {
    struct stat old {};
    if (stat(fileName, &old) == 0 && S_ISREG(old.st_mode)) return old.st_mode & 07777;
    const mode_t mask = umask(0);
    umask(mask);
    return static_cast<mode_t>(0600 & ~mask);
}

// While it lives, a file-size limit makes write() fail with EFBIG instead of
// ending the program by SIGXFSZ, which would leave the temporary file behind
// and the terminal raw.
class FileSizeSignalIgnored {
  public:
    FileSizeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        saved_ = sigaction(SIGXFSZ, &ignore, &old_) == 0;
    }
    ~FileSizeSignalIgnored() {
        if (saved_) sigaction(SIGXFSZ, &old_, nullptr);
    }
    FileSizeSignalIgnored(const FileSizeSignalIgnored&) = delete;
    FileSizeSignalIgnored& operator=(const FileSizeSignalIgnored&) = delete;

  private:
    struct sigaction old_ {};
    bool saved_ = false;
};

void syncDirectory() {
    // Best effort: the new file is already in place under its name.
    const int dir = open(".", O_RDONLY | O_DIRECTORY);
    if (dir < 0) return;
    fsync(dir);
    close(dir);
}

// ---- reading ----

// The file as a DOS text-mode read sees it: CR LF arrives as LF, and Ctrl-Z
// ends the file.
class DosTextReader {
  public:
    explicit DosTextReader(std::FILE* file) : file_(file) {}

    int get() {
        if (ended_) return EOF;
        int c = held_ != EOF ? held_ : std::getc(file_);
        held_ = EOF;
        if (c == EOF || c == ctrlZ) {
            ended_ = true;
            return EOF;
        }
        if (c == '\r') {
            held_ = std::getc(file_);
            if (held_ == '\n') {
                held_ = EOF;
                return '\n';
            }
        }
        return c;
    }

    // As fgets with room for limit characters: stops after a line feed or
    // after limit characters, leaving the rest of the line for the next read.
    // False when the file had ended; then the buffer is untouched.
    template <std::size_t N>
    bool readLine(char (&buffer)[N], std::size_t limit) {
        static_assert(N >= 2);
        if (limit > N - 1) limit = N - 1;
        std::size_t count = 0;
        while (count < limit) {
            const int c = get();
            if (c == EOF) break;
            buffer[count++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        if (count == 0) return false;
        buffer[count] = '\0';
        return true;
    }

  private:
    std::FILE* file_;
    int held_ = EOF;
    bool ended_ = false;
};

// Copies at most maxChars characters of text, and never more than the
// destination holds.
template <std::size_t N>
void copyText(char (&dest)[N], const char* text, std::size_t maxChars = N - 1) {
    if (maxChars > N - 1) maxChars = N - 1;
    const std::size_t length = strnlen(text, maxChars);
    std::memcpy(dest, text, length);
    dest[length] = '\0';
}

// The text from a position on; empty past the end.
const char* textFrom(const char* text, std::size_t position) {
    return strnlen(text, position) < position ? "" : text + position;
}

// The line arrives cut at its line feed, not yet at its first blank.
void parsePortLine(HostConfig& config, char* line) {
    const std::size_t length = std::strlen(line);
    const char digit = length > 3 ? line[3] : '\0';
    if (digit != '3' && digit != '4') {
        cutAtBlank(line);
        copyText(config.commPort, line, 5);
        copyText(config.baudRate, textFrom(line, 5));
        return;
    }
    // The address and IRQ stand at fixed positions and may be blank, as the
    // dialog leaves them on a new configuration: the cut at the first blank
    // applies to the port and to the rate, not across them.
    const char* rate = textFrom(line, 11);
    copyText(config.commPort, line, std::min<std::size_t>(5, std::strcspn(line, " ")));
    copyText(config.portAddress, textFrom(line, 6), 3);
    copyText(config.irq, textFrom(line, 10), 1);
    copyText(config.baudRate, rate, std::strcspn(rate, " "));
}

void parseRingCode(HostConfig& config, char* line) {
    switch (line[0]) {
        case 'R':
            copyText(config.ringMethod, "Regular");
            break;
        case 'L':
        case 'B':
            copyText(config.ringMethod, line[0] == 'L' ? "Long Ring" : "Ring Back");
            copyText(config.ringCount, cutAtNewline(line + 1), 1);
            break;
        default:
            // The count written after 'T' is not read back.
            copyText(config.ringMethod, "Triggered Callback");
            break;
    }
}

void readLines(DosTextReader& in, HostConfig& config) {
    char line[67];

    if (in.readLine(line, 66)) {
        cutAtBlank(line);
        copyText(config.modemInit, cutAtNewline(line));
    }

    // A missing port line is parsed from empty text.
    line[0] = '\0';
    if (in.readLine(line, 18)) cutAtNewline(line);
    parsePortLine(config, line);

    if (in.readLine(line, 11)) copyText(config.autobaudMode, cutAtNewline(line));
    if (in.readLine(line, 66)) copyText(config.answerText, cutAtNewline(line));
    if (in.readLine(line, 22)) {
        cutAtBlank(line);
        copyText(config.systemPassword, cutAtNewline(line));
    }
    if (in.readLine(line, 3)) parseRingCode(config, line);
    in.readLine(line, 2);  // callback flag: derived again when writing

    // A missing dial line reads as empty text, which means pulse.
    line[0] = '\0';
    in.readLine(line, 2);
    copyText(config.dialMode, line[0] == 'T' ? "Tone" : "Pulse");

    if (in.readLine(line, 23)) copyText(config.callbackNumber, cutAtNewline(line));
    if (in.readLine(line, 65)) copyText(config.programLine1, cutAtNewline(line));
    if (in.readLine(line, 65)) copyText(config.programLine2, cutAtNewline(line));
    if (in.readLine(line, 4)) copyText(config.trueRingDetect, cutAtNewline(line));
}

}  // namespace

int writeConfigFile() {
    const std::string text = fileText(hostConfig);

    // The rename would go through a read-only qlconfig; refuse as opening it
    // for writing would.
    if (faccessat(AT_FDCWD, fileName, W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        setError("write", errno);
        return 1;
    }
    const FileSizeSignalIgnored sizeLimitAsError;
    // Created beside "qlconfig" so that the rename stays on one file system.
    char tempName[] = "qlconfig.XXXXXX";
    const int fd = mkstemp(tempName);
    if (fd < 0) {
        setError("write", errno);
        return 1;
    }
    int error = 0;
    if (fchmod(fd, newFileMode()) != 0 || !writeAll(fd, text) || fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(tempName, fileName) != 0) error = errno;
    if (error != 0) {
        unlink(tempName);
        setError("write", error);
        return 1;
    }
    syncDirectory();
    lastError.clear();
    return 0;
}

int readConfigFile() {
    std::FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        setError("read", errno);
        return 1;
    }
    // Work on a copy so that a read error changes nothing.
    HostConfig config = hostConfig;
    DosTextReader in(file);
    readLines(in, config);
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        setError("read", error);
        return 1;
    }
    hostConfig = config;
    lastError.clear();
    return 0;
}

const std::string& configFileError() {
    return lastError;
}
