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

ReadStatus readTarget(const Target& target, OldFile& file, std::string& reason) {
    file.bytes.clear();
    const int fd = openRegularAt(target.dir.get(), target.name.c_str(), &file.info);
    if (fd == -2) {
        reason = errno == EISDIR ? std::strerror(EISDIR) : "not a regular file";
        return ReadStatus::Failed;
    }
    if (fd < 0) {
        if (errno == ENOENT) return ReadStatus::Missing;
        reason = std::strerror(errno);
        return ReadStatus::Failed;
    }
    file.fd = Descriptor(fd);
    char chunk[8192];
    while (file.bytes.size() <= sizeLimit) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = std::strerror(errno);
            return ReadStatus::Failed;
        }
        if (got == 0) break;
        file.bytes.append(chunk, static_cast<std::size_t>(got));
    }
    return ReadStatus::Read;
}

}  // namespace configfile

namespace {

using namespace configfile;

// What readConfigText gives: far more than the host reads.
constexpr std::size_t maxTextBytes = 64 * 1024;

// The reading common to both readers.
ReadResult readWholeFile(std::string& bytes) {
    Target target;
    std::string reason;
    if (!findTarget(target, reason)) return {ReadStatus::Failed, errorLine("read", reason)};
    OldFile file;
    switch (readTarget(target, file, reason)) {
        case ReadStatus::Missing:
            // Only a file that is not there at all is missing.
            if (target.linked) {
                return {ReadStatus::Failed, errorLine("read", missingTargetReason(target))};
            }
            return {ReadStatus::Missing, errorLine("read", std::strerror(ENOENT))};
        case ReadStatus::Failed:
            return {ReadStatus::Failed, errorLine("read", reason)};
        case ReadStatus::Read:
            break;
    }
    bytes = std::move(file.bytes);
    return {};
}

}  // namespace

ReadResult readConfigText(std::string& text) {
    std::string bytes;
    ReadResult read = readWholeFile(bytes);
    if (read.status != ReadStatus::Read) return read;
    if (bytes.size() > maxTextBytes) bytes.resize(maxTextBytes);
    text = std::move(bytes);
    return read;
}

ReadResult readConfigFile() {
    std::string bytes;
    ReadResult read = readWholeFile(bytes);
    if (read.status != ReadStatus::Read) return read;
    parseConfigText(bytes, hostConfig);
    rememberSessionStart(bytes);
    return read;
}
