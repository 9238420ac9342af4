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
#include <utility>

#include "base/fdio.h"
#include "config/config.h"

namespace {

constexpr const char* fileName = "qlconfig";
constexpr std::size_t maxFileBytes = 64 * 1024;

std::string lastError;

void setError(const char* action, int error) {
    lastError = std::string("cannot ") + action + " " + fileName + ": " + std::strerror(error);
}

// ---- writing ----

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

int readConfigText(std::string& text) {
    // Not blocking on a FIFO; only a regular file is a settings file.
    const int fd = open(fileName, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        setError("read", error);
        return error == ENOENT ? 1 : 2;
    }
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        if (S_ISDIR(info.st_mode)) {
            setError("read", EISDIR);
        } else {
            lastError = std::string("cannot read ") + fileName + ": not a regular file";
        }
        close(fd);
        return 2;
    }
    std::FILE* file = fdopen(fd, "rb");
    if (file == nullptr) {
        setError("read", errno);
        close(fd);
        return 2;
    }
    // The host reads a few hundred bytes; the cap keeps a stray huge file
    // from being taken into memory whole.
    std::string bytes(maxFileBytes, '\0');
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    const bool failed = std::ferror(file) != 0;
    const int error = errno;
    std::fclose(file);
    if (failed) {
        setError("read", error);
        return 2;
    }
    text = std::move(bytes);
    lastError.clear();
    return 0;
}

int readConfigFile() {
    std::string text;
    if (const int read = readConfigText(text); read != 0) return read;
    parseConfigText(text, hostConfig);
    return 0;
}

std::string configFileText(const HostConfig& config) {
    HostConfig copy = config;
    return fileText(copy);
}

const std::string& configFileError() {
    return lastError;
}
