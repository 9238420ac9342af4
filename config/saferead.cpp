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

// Fills file with the bytes, the stat data and the open descriptor. A reason is set only for
// Failed; Missing leaves it as it was, so the caller words that case itself.
ReadStatus readTarget(const Target& target, OldFile& file, std::string& reason) {
    file.bytes.clear();
    const int fd = openRegularFileAt(target.dir.get(), target.name.c_str(), false, &file.info);
    if (fd == -2) {
        reason = errno == EISDIR ? std::strerror(EISDIR) : "not a regular file";
        return ReadStatus::Failed;
    }
    if (fd < 0) {
        if (errno == ENOENT) return ReadStatus::Missing;
        reason = std::strerror(errno);
        return ReadStatus::Failed;
    }
    // Owned by file before the read starts, so a failed read still closes it, and after a good one
    // it stays open as long as file lives.
    file.fd = Descriptor(fd);
    if (!readAll(fd, file.bytes, sizeLimit)) {
        reason = std::strerror(errno);
        return ReadStatus::Failed;
    }
    return ReadStatus::Read;
}

}  // namespace configfile

namespace {

using namespace configfile;

// The reading common to both readers.
ReadResult readWholeFile(std::string& bytes) {
    Target own;
    std::string reason;
    // While this program holds the lock, its target is read without following the links again, so
    // the read stays with the file the lock was taken for.
    const Target* held = lockedTarget();
    if (held == nullptr && !findTarget(own, reason))
        return {ReadStatus::Failed, errorLine("read", reason)};
    const Target& target = held != nullptr ? *held : own;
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

// The text is left untouched unless the whole read succeeds.
ReadResult readConfigText(std::string& text) {
    std::string bytes;
    ReadResult read = readWholeFile(bytes);
    if (read.status != ReadStatus::Read) return read;
    text = std::move(bytes);
    return read;
}

ReadResult readConfigFile() {
    std::string bytes;
    ReadResult read = readWholeFile(bytes);
    if (read.status != ReadStatus::Read) return read;
    // Parsing goes over the record in place: a setting whose line is missing keeps what hostConfig
    // already held, unless its row reads a missing line as empty.
    parseConfigText(bytes, hostConfig);
    rememberSessionStart(bytes);
    return read;
}
