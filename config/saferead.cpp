// Reading "qlconfig" without ever blocking, and the two readers.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "config/config.h"
#include "config/fileparts.h"

namespace configfile {

namespace {

// Opens a regular file in dir for reading without ever blocking: anything
// else is refused before it is opened (-2, errno EISDIR for a directory,
// else 0); -1 with errno when it cannot be opened.
int openRegularAt(int dir, const char* name, struct stat* info) {
    struct stat named {};
    if (fstatat(dir, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(named.st_mode)) {
        errno = S_ISDIR(named.st_mode) ? EISDIR : 0;
        return -2;
    }
    const int fd = openat(dir, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ELOOP) return -1;
        errno = 0;
        return -2;
    }
    if (fstat(fd, info) != 0 || !S_ISREG(info->st_mode)) {
        errno = S_ISDIR(info->st_mode) ? EISDIR : 0;
        close(fd);
        return -2;
    }
    return fd;
}

}  // namespace

Opened readTarget(const Target& target, OldFile& file, std::string& reason) {
    file.bytes.clear();
    const int fd = openRegularAt(target.dir.get(), target.name.c_str(), &file.info);
    if (fd == -2) {
        reason = errno == EISDIR ? std::strerror(EISDIR) : "not a regular file";
        return Opened::Failed;
    }
    if (fd < 0) {
        if (errno == ENOENT) return Opened::Missing;
        reason = std::strerror(errno);
        return Opened::Failed;
    }
    file.fd = Descriptor(fd);
    char chunk[8192];
    while (file.bytes.size() <= sizeLimit) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = std::strerror(errno);
            return Opened::Failed;
        }
        if (got == 0) break;
        file.bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return Opened::File;
}

}  // namespace configfile

namespace {

using namespace configfile;

// What readConfigText gives: far more than the host reads.
constexpr std::size_t maxTextBytes = 64 * 1024;

// The reading common to both readers: 0 read, 1 no file, 2 cannot be read.
int readWholeFile(std::string& bytes) {
    Target target;
    std::string reason;
    if (!findTarget(target, reason)) {
        setError("read", reason);
        return 2;
    }
    OldFile file;
    switch (readTarget(target, file, reason)) {
        case Opened::Missing:
            // Only a file that is not there at all is missing.
            if (target.linked) {
                setError("read", missingTargetReason(target));
                return 2;
            }
            setError("read", ENOENT);
            return 1;
        case Opened::Failed:
            setError("read", reason);
            return 2;
        case Opened::File:
            break;
    }
    bytes = std::move(file.bytes);
    clearError();
    return 0;
}

}  // namespace

int readConfigText(std::string& text) {
    std::string bytes;
    if (const int read = readWholeFile(bytes); read != 0) return read;
    if (bytes.size() > maxTextBytes) bytes.resize(maxTextBytes);
    text = std::move(bytes);
    return 0;
}

int readConfigFile() {
    std::string bytes;
    if (const int read = readWholeFile(bytes); read != 0) return read;
    parseConfigText(bytes, hostConfig);
    rememberSessionStart(bytes);
    return 0;
}
