// The "qlconfig" file: twelve DOS text lines shared with the host.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/fdio.h"
#include "base/printable.h"
#include "config/config.h"
#include "config/lines.h"
#include "config/settings.h"

namespace {

constexpr const char* fileName = "qlconfig";
// What readConfigText gives: far more than the host reads.
constexpr std::size_t maxTextBytes = 64 * 1024;

std::string lastError;

void setError(const char* action, int error) {
    lastError = std::string("cannot ") + action + " " + fileName + ": " + std::strerror(error);
}
void setError(const char* action, const std::string& reason) {
    lastError = std::string("cannot ") + action + " " + fileName + ": " + reason;
}

// ---- writing ----

// Owner-only under the umask, for a new file: it holds the system password in
// the clear, as the host reads it.
mode_t newFileMode() {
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

void syncDirectory(const std::string& dir) {
    // Best effort: the new file is already in place under its name.
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// ---- where the file is, and its bytes ----

// A settings file is a few hundred bytes; more than this is not read whole,
// and is not copied into a backup.
constexpr std::size_t sizeLimit = 1 << 20;
constexpr int maxLinks = 40;
// The writer's temporary files: the file's name, this, and six letters.
constexpr const char* temporaryInfix = ".tmp";

std::string dirOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string inDir(const std::string& dir, const std::string& name) {
    if (dir == ".") return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The file "qlconfig" stands for: itself, or where its links lead.
struct Target {
    std::string path;
    std::string dir;
    std::string name;
    bool linked = false;
};

// Follows the links of "qlconfig". Refuses a link owned by anyone but the
// running user and root: whoever can write this directory could otherwise
// point the editor at any file.
bool findTarget(Target& target, std::string& reason) {
    std::string path = fileName;
    for (int links = 0; links <= maxLinks; ++links) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            target = {path, dirOf(path), baseOf(path), links > 0};
            return true;
        }
        if (info.st_uid != geteuid() && info.st_uid != 0) {
            reason = (links == 0 ? std::string("it") : printableText(path)) +
                     " is a symbolic link owned by another user (uid " +
                     std::to_string(info.st_uid) + "); not followed";
            return false;
        }
        char buffer[4096];
        const ssize_t length = readlink(path.c_str(), buffer, sizeof buffer - 1);
        if (length <= 0) {
            reason = std::strerror(length < 0 ? errno : ENOENT);
            return false;
        }
        std::string next(buffer, static_cast<std::size_t>(length));
        if (next[0] != '/') next = inDir(dirOf(path), next);
        path = next;
    }
    reason = std::strerror(ELOOP);
    return false;
}

enum class Opened { File, Missing, Failed };

// Reads the target without ever blocking: anything but a regular file is
// refused before a byte is read, and at most sizeLimit + 1 bytes are read.
Opened readTarget(const Target& target, std::string& bytes, std::string& reason,
                  struct stat* infoOut = nullptr) {
    bytes.clear();
    // The target's links are already followed: a link here is refused.
    const int fd = openRegularFile(target.path.c_str(), false, infoOut);
    if (fd == -2) {
        reason = errno == EISDIR ? std::strerror(EISDIR) : "not a regular file";
        return Opened::Failed;
    }
    if (fd < 0) {
        if (errno == ENOENT) return Opened::Missing;
        reason = std::strerror(errno);
        return Opened::Failed;
    }
    char chunk[8192];
    while (bytes.size() <= sizeLimit) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = std::strerror(errno);
            close(fd);
            return Opened::Failed;
        }
        if (got == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    return Opened::File;
}

std::string missingTargetReason(const Target& target) {
    return "it links to " + printableText(target.path) + ", which does not exist";
}

// What this session started from: the bytes read, or no file.
struct Snapshot {
    bool present = false;
    std::string bytes;
};
Snapshot sessionStart;

// The last successful write, for the operator's summary.
struct WriteRecord {
    std::string shownName;
    std::string backup;  // empty: nothing was replaced
    int changedSettings = 0;
};
WriteRecord lastWrite;

bool isTemporaryName(const char* entry, const std::string& name) {
    const std::size_t infix = std::strlen(temporaryInfix);
    if (std::strlen(entry) != name.size() + infix + 6) return false;
    if (std::strncmp(entry, name.c_str(), name.size()) != 0) return false;
    if (std::strncmp(entry + name.size(), temporaryInfix, infix) != 0) return false;
    for (const char* c = entry + name.size() + infix; *c != '\0'; ++c) {
        const bool alnum =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        if (!alnum) return false;
    }
    return true;
}

void removeStaleTemporaries(const Target& target) {
    struct stat replaced {};
    const uid_t otherOwner = lstat(target.path.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)
                                 ? replaced.st_uid
                                 : geteuid();
    DIR* dir = opendir(target.dir.c_str());
    if (dir == nullptr) return;
    while (const dirent* entry = readdir(dir)) {
        if (!isTemporaryName(entry->d_name, target.name)) continue;
        const std::string path = inDir(target.dir, entry->d_name);
        const int fd =
            open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held {};
        struct stat named {};
        // A running save holds the lock on its temporary file.
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            (held.st_uid == geteuid() || held.st_uid == otherOwner) &&
            flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            unlink(path.c_str());
        }
        close(fd);
    }
    closedir(dir);
}

// A file written in full beside its final name, then renamed over it. Until
// then it is a temporary file, removed when the object goes.
class PendingFile {
  public:
    PendingFile() = default;
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (fd_ < 0) return;
        if (!committed_) unlink(temporary_.c_str());
        close(fd_);
    }

    // Creates it in dir with like's owner and group (when given) and mode,
    // and writes and flushes the bytes. False with reason set.
    bool prepare(const std::string& dir, const std::string& name, const std::string& bytes,
                 const struct stat* like, mode_t mode, std::string& reason) {
        for (int attempt = 0;; ++attempt) {
            temporary_ = inDir(dir, name + temporaryInfix + "XXXXXX");
            fd_ = mkostemp(temporary_.data(), O_CLOEXEC);
            if (fd_ < 0) return fail(errno, reason);
            // Held until the rename, so that a cleaner of stale files passes
            // it by; one that took it between creation and lock has removed
            // it: make another.
            struct stat info {};
            if (flock(fd_, LOCK_EX) != 0 || fstat(fd_, &info) != 0 || info.st_nlink > 0 ||
                attempt > 8) {
                break;
            }
            close(fd_);
            fd_ = -1;
        }
        struct stat info {};
        if (like != nullptr && fstat(fd_, &info) == 0 &&
            (info.st_uid != like->st_uid || info.st_gid != like->st_gid) &&
            fchown(fd_, info.st_uid == like->st_uid ? static_cast<uid_t>(-1) : like->st_uid,
                   info.st_gid == like->st_gid ? static_cast<gid_t>(-1) : like->st_gid) != 0) {
            reason = std::string("cannot keep its owner and group: ") + std::strerror(errno);
            return false;
        }
        if (fchmod(fd_, mode) != 0 || !writeAll(fd_, bytes) || fsync(fd_) != 0) {
            return fail(errno, reason);
        }
        return true;
    }

    bool commit(const std::string& finalPath, std::string& reason) {
        if (rename(temporary_.c_str(), finalPath.c_str()) != 0) return fail(errno, reason);
        committed_ = true;
        return true;
    }

  private:
    static bool fail(int error, std::string& reason) {
        reason = std::strerror(error);
        return false;
    }

    std::string temporary_;
    int fd_ = -1;
    bool committed_ = false;
};

// The settings that read differently from the two texts: the four of the
// port line count one by one, and a line the reader does not take (an
// address for COM1, a count after R) counts for nothing.
int changedSettings(const std::string& oldText, const std::string& newText) {
    HostConfig before{};
    HostConfig after{};
    parseConfigText(oldText, before);
    parseConfigText(newText, after);
    int changed = 0;
    for (const Setting& s : settings()) {
        if (shownValue(s, before) != shownValue(s, after)) ++changed;
    }
    return changed;
}

}  // namespace

int writeConfigFile() {
    const std::string text = fileText(hostConfig);

    Target target;
    std::string reason;
    if (!findTarget(target, reason)) {
        setError("write", reason);
        return 1;
    }
    // The rename would go through a read-only file; refuse as opening it for
    // writing would.
    if (faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        setError("write", errno);
        return 1;
    }
    const FileSizeSignalIgnored sizeLimitAsError;
    removeStaleTemporaries(target);

    std::string old;
    struct stat oldInfo {};
    const Opened opened = readTarget(target, old, reason, &oldInfo);
    if (opened == Opened::Failed) {
        setError("write", reason);
        return 1;
    }
    const bool replacing = opened == Opened::File;
    const mode_t mode = replacing ? (oldInfo.st_mode & 07777) : newFileMode();
    const struct stat* like = replacing ? &oldInfo : nullptr;
    // Both files are written in full before either is renamed: a failure
    // leaves the old file and the old backup as they were.
    PendingFile replacement;
    if (!replacement.prepare(target.dir, target.name, text, like, mode, reason)) {
        setError("write", reason);
        return 1;
    }
    std::string backup;
    if (replacing) {
        backup = inDir(target.dir, target.name + ".bak");
        PendingFile copy;
        if (old.size() > sizeLimit) {
            setError("write",
                     "cannot keep " + printableText(backup) + ": the old file is over 1 MiB");
            return 1;
        }
        if (!copy.prepare(target.dir, target.name, old, like, mode, reason) ||
            !copy.commit(backup, reason)) {
            setError("write", "cannot keep " + printableText(backup) + ": " + reason);
            return 1;
        }
    }
    if (!replacement.commit(target.path, reason)) {
        setError("write", reason);
        return 1;
    }
    syncDirectory(target.dir);
    // Link targets are echoed in messages: never a control byte of theirs.
    lastWrite.shownName =
        target.linked ? std::string(fileName) + " (linked to " + printableText(target.path) + ")"
                      : std::string(fileName);
    lastWrite.backup = backup;
    lastWrite.changedSettings = replacing ? changedSettings(old, text) : 0;
    sessionStart = {true, text};
    lastError.clear();
    return 0;
}

namespace {

// The reading common to both readers: 0 read, 1 no file, 2 cannot be read.
int readWholeFile(std::string& bytes) {
    Target target;
    std::string reason;
    if (!findTarget(target, reason)) {
        setError("read", reason);
        return 2;
    }
    switch (readTarget(target, bytes, reason)) {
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
    lastError.clear();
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
    sessionStart = {true, bytes};
    return 0;
}

const std::string& configFileError() {
    return lastError;
}

ConfigFileChange configFileChangedSinceRead() {
    Target target;
    std::string reason;
    std::string now;
    if (!findTarget(target, reason)) {
        return sessionStart.present ? ConfigFileChange::Changed : ConfigFileChange::Appeared;
    }
    const Opened opened = readTarget(target, now, reason);
    if (opened == Opened::Missing) {
        return sessionStart.present ? ConfigFileChange::Vanished : ConfigFileChange::None;
    }
    if (!sessionStart.present) return ConfigFileChange::Appeared;
    return opened == Opened::File && now == sessionStart.bytes ? ConfigFileChange::None
                                                               : ConfigFileChange::Changed;
}

void resetConfigFileState() {
    sessionStart = {};
    lastWrite = {};
}

void removeStaleConfigTemporaries() {
    Target target;
    std::string reason;
    if (findTarget(target, reason)) removeStaleTemporaries(target);
}

ConfigFileLock::ConfigFileLock() {
    Target target;
    std::string reason;
    // A link refused here is refused again, with its reason, by the read.
    if (!findTarget(target, reason)) return;
    fd_ = open(target.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) return;
    // A save takes milliseconds; one that holds it for seconds is stopped.
    bool busy = false;
    for (int tries = 0; tries < 1000; ++tries) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
        busy = errno == EWOULDBLOCK;
        if (!busy && errno != EINTR) break;
        const timespec pause{0, 10 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    if (busy) {
        ok_ = false;
        setError("write", "another program held it for 10 s; try again");
    }
    close(fd_);
    fd_ = -1;
}

ConfigFileLock::~ConfigFileLock() {
    if (fd_ >= 0) close(fd_);
}

std::string configWriteSummary() {
    // Short enough for one line of 80 columns with the program's name.
    std::string line = "wrote " + lastWrite.shownName;
    if (lastWrite.backup.empty()) return line + ", a new file; no previous version";
    const int n = lastWrite.changedSettings;
    return line + ", " + std::to_string(n) + (n == 1 ? " setting" : " settings") +
           " changed; previous in " + printableText(lastWrite.backup);
}
