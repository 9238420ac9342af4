// The "qlconfig" file: twelve DOS text lines shared with the host.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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

// A descriptor closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_;
};

void syncDirectory(int dirFd) {
    // Best effort: the new file is already in place under its name.
    const Descriptor dir(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok()) fsync(dir.get());
}

// ---- where the file is, and its bytes ----

// A settings file is a few hundred bytes; more than this is not read whole,
// and is not copied into a backup.
constexpr std::size_t sizeLimit = 1 << 20;
constexpr int maxLinks = 40;
// The writer's temporary files: the file's name, this, and six letters.
constexpr const char* temporaryInfix = ".tmp";
// Beside the file; whoever can open it for writing can hold the lock.
constexpr const char* lockSuffix = ".lock";

std::string dirOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string inDir(const std::string& dir, const std::string& name) {
    if (dir == ".") return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// The file "qlconfig" stands for: itself, or where its links lead. Every
// later step works through dir, so that no name is looked up twice.
struct Target {
    Descriptor dir;
    std::string path;  // as shown to the operator
    std::string shownDir;
    std::string name;  // in dir
    bool linked = false;
};

// Opens the directory part of a link's text, from the directory the link is
// in; the name that is left goes into name.
Descriptor openLinkDirectory(int from, const std::string& text, std::string& name) {
    const std::size_t slash = text.rfind('/');
    name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (slash == std::string::npos) return Descriptor(fcntl(from, F_DUPFD_CLOEXEC, 0));
    const std::string dir = slash == 0 ? "/" : text.substr(0, slash);
    return Descriptor(openat(from, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// Follows the links of "qlconfig", each opened once: its owner is read from
// that descriptor and its text through it. Refuses a link owned by anyone
// but the running user and root: whoever can write this directory could
// otherwise point the editor at any file.
bool findTarget(Target& target, std::string& reason) {
    Descriptor dir(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!dir.ok()) {
        reason = std::strerror(errno);
        return false;
    }
    std::string name = fileName;
    std::string path = fileName;
    for (int links = 0; links <= maxLinks; ++links) {
        const Descriptor link(openat(dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!link.ok() || fstat(link.get(), &info) != 0 || !S_ISLNK(info.st_mode)) {
            if (!link.ok() && errno != ENOENT) {
                reason = std::strerror(errno);
                return false;
            }
            target.dir = std::move(dir);
            target.path = path;
            target.shownDir = dirOf(path);
            target.name = name;
            target.linked = links > 0;
            return true;
        }
        if (info.st_uid != geteuid() && info.st_uid != 0) {
            reason = (links == 0 ? std::string("it") : printableText(path)) +
                     " is a symbolic link owned by another user (uid " +
                     std::to_string(info.st_uid) + "); not followed";
            return false;
        }
        char buffer[4096];
        const ssize_t length = readlinkat(link.get(), "", buffer, sizeof buffer - 1);
        if (length <= 0) {
            reason = std::strerror(length < 0 ? errno : ENOENT);
            return false;
        }
        const std::string text(buffer, static_cast<std::size_t>(length));
        dir = openLinkDirectory(dir.get(), text, name);
        if (!dir.ok() || name.empty()) {
            reason = std::strerror(!dir.ok() ? errno : EISDIR);
            return false;
        }
        path = text[0] == '/' ? text : inDir(dirOf(path), text);
    }
    reason = std::strerror(ELOOP);
    return false;
}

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

enum class Opened { File, Missing, Failed };

// The target's bytes (at most sizeLimit + 1), and the file, open.
struct OldFile {
    Descriptor fd;
    struct stat info {};
    std::string bytes;
};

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

std::string missingTargetReason(const Target& target) {
    return "it links to " + printableText(target.path) + ", which does not exist";
}

// The state of "qlconfig": its bytes, no file, or one that cannot be read.
struct Snapshot {
    bool present = false;
    bool readable = true;
    std::string bytes;
    bool operator==(const Snapshot&) const = default;
};
// What this session started from, and what the last comparison found.
Snapshot sessionStart;
Snapshot lastSeen;

// The last successful write, for the operator's summary.
struct WriteRecord {
    std::string shownName;
    std::string backup;  // empty: nothing was replaced
    bool unchanged = false;
    bool backupKept = false;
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
    const int dirFd = target.dir.get();
    struct stat replaced {};
    const uid_t otherOwner =
        fstatat(dirFd, target.name.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(replaced.st_mode)
            ? replaced.st_uid
            : geteuid();
    // A directory that cannot be listed has no stale file this can find.
    const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return;
    DIR* dir = fdopendir(listFd);
    if (dir == nullptr) {
        close(listFd);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        if (!isTemporaryName(entry->d_name, target.name)) continue;
        const Descriptor fd(openat(dirFd, entry->d_name,
                                   O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.ok()) continue;
        struct stat held {};
        struct stat named {};
        // A running save holds the lock on its temporary file.
        if (fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) &&
            (held.st_uid == geteuid() || held.st_uid == otherOwner) &&
            flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            named.st_dev == held.st_dev && named.st_ino == held.st_ino) {
            unlinkat(dirFd, entry->d_name, 0);
        }
    }
    closedir(dir);
}

// A fresh name of the writer's temporary files for name.
std::string temporaryName(const std::string& name) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned long long state = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    state = state * 6364136223846793005ULL + static_cast<unsigned long long>(now.tv_nsec) +
            (static_cast<unsigned long long>(getpid()) << 32) + 1442695040888963407ULL;
    std::string result = name + temporaryInfix;
    unsigned long long bits = state;
    for (int i = 0; i < 6; ++i, bits /= 62) result += letters[bits % 62];
    return result;
}

// Every extended attribute of from (POSIX ACLs included) set on to as well.
// False with reason naming the one that cannot be set.
bool copyAttributes(int from, int to, std::string& reason) {
    std::vector<char> names;
    for (;;) {
        const ssize_t size = flistxattr(from, nullptr, 0);
        if (size < 0 && (errno == ENOTSUP || errno == ENOSYS)) return true;
        if (size <= 0) {
            if (size == 0) return true;
            reason = std::string("cannot list its extended attributes: ") + std::strerror(errno);
            return false;
        }
        names.resize(static_cast<std::size_t>(size));
        const ssize_t got = flistxattr(from, names.data(), names.size());
        if (got >= 0) {
            names.resize(static_cast<std::size_t>(got));
            break;
        }
        if (errno != ERANGE) {
            reason = std::string("cannot list its extended attributes: ") + std::strerror(errno);
            return false;
        }
    }
    for (std::size_t at = 0; at < names.size(); at += std::strlen(&names[at]) + 1) {
        const char* name = &names[at];
        std::string value;
        ssize_t size = fgetxattr(from, name, nullptr, 0);
        if (size > 0) {
            value.resize(static_cast<std::size_t>(size));
            size = fgetxattr(from, name, value.data(), value.size());
        }
        if (size < 0) {
            if (errno == ENODATA) continue;  // removed meanwhile
            reason = "cannot read its extended attribute " + printableText(name) + ": " +
                     std::strerror(errno);
            return false;
        }
        value.resize(static_cast<std::size_t>(size));
        // What the new file has already (a security label given at creation)
        // needs no right to set.
        std::string present(value.size() + 1, '\0');
        const ssize_t there = fgetxattr(to, name, present.data(), present.size());
        if (there >= 0 && present.compare(0, static_cast<std::size_t>(there), value) == 0 &&
            static_cast<std::size_t>(there) == value.size()) {
            continue;
        }
        if (fsetxattr(to, name, value.data(), value.size(), 0) != 0) {
            reason = "cannot keep its extended attribute " + printableText(name) + ": " +
                     std::strerror(errno);
            return false;
        }
    }
    return true;
}

// A file written in full beside its final name in dir, then renamed over it.
// Until then it is a temporary file, removed when the object goes.
class PendingFile {
  public:
    explicit PendingFile(int dir) : dir_(dir) {}
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;
    ~PendingFile() {
        if (!temporary_.empty() && !committed_) unlinkat(dir_, temporary_.c_str(), 0);
        if (fd_ >= 0) close(fd_);
    }

    // Creates it with like's owner, group and extended attributes (when
    // given) and mode, and writes and flushes the bytes. False with reason.
    bool prepare(const std::string& name, const std::string& bytes, const OldFile* like,
                 mode_t mode, std::string& reason) {
        if (!create(name, reason)) return false;
        struct stat info {};
        if (like != nullptr && fstat(fd_, &info) == 0 &&
            (info.st_uid != like->info.st_uid || info.st_gid != like->info.st_gid) &&
            fchown(fd_,
                   info.st_uid == like->info.st_uid ? static_cast<uid_t>(-1) : like->info.st_uid,
                   info.st_gid == like->info.st_gid ? static_cast<gid_t>(-1) : like->info.st_gid) !=
                0) {
            reason = std::string("cannot keep its owner and group: ") + std::strerror(errno);
            return false;
        }
        // The mode first: an access list set after it sets the group bits.
        if (fchmod(fd_, mode) != 0) return fail(errno, reason);
        if (like != nullptr && !copyAttributes(like->fd.get(), fd_, reason)) return false;
        if (!writeAll(fd_, bytes) || fsync(fd_) != 0) return fail(errno, reason);
        return true;
    }

    // Takes the open file as it is, through a hard link under a temporary
    // name: owner, mode and attributes come along. False where links are
    // refused; nothing is left then.
    bool link(const std::string& name, const OldFile& file) {
        // A cleaner of stale files passes by what is locked; a file locked by
        // someone else is copied instead.
        if (flock(file.fd.get(), LOCK_EX | LOCK_NB) != 0) return false;
        const std::string self = "/proc/self/fd/" + std::to_string(file.fd.get());
        for (int attempt = 0; attempt < 8; ++attempt) {
            const std::string temporary = temporaryName(name);
            if (linkat(AT_FDCWD, self.c_str(), dir_, temporary.c_str(), AT_SYMLINK_FOLLOW) == 0) {
                temporary_ = temporary;
                return true;
            }
            if (errno != EEXIST) break;
        }
        flock(file.fd.get(), LOCK_UN);
        return false;
    }

    bool commit(const std::string& finalName, std::string& reason) {
        if (renameat(dir_, temporary_.c_str(), dir_, finalName.c_str()) != 0) {
            return fail(errno, reason);
        }
        committed_ = true;
        return true;
    }

  private:
    bool create(const std::string& name, std::string& reason) {
        for (int attempt = 0;; ++attempt) {
            temporary_ = temporaryName(name);
            fd_ = openat(dir_, temporary_.c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ < 0) {
                const int error = errno;
                temporary_.clear();
                if (error == EEXIST && attempt < 100) continue;
                return fail(error, reason);
            }
            // Held until the rename, so that a cleaner of stale files passes
            // it by; one that took it between creation and lock has removed
            // it: make another.
            struct stat info {};
            if (flock(fd_, LOCK_EX) != 0 || fstat(fd_, &info) != 0 || info.st_nlink > 0 ||
                attempt > 8) {
                return true;
            }
            close(fd_);
            fd_ = -1;
        }
    }

    static bool fail(int error, std::string& reason) {
        reason = std::strerror(error);
        return false;
    }

    int dir_;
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

bool isRegularFile(int dir, const std::string& name) {
    struct stat info {};
    return fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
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
    const int dir = target.dir.get();
    // The rename would go through a read-only file; refuse as opening it for
    // writing would.
    if (faccessat(dir, target.name.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        setError("write", errno);
        return 1;
    }
    const FileSizeSignalIgnored sizeLimitAsError;
    removeStaleTemporaries(target);

    OldFile old;
    const Opened opened = readTarget(target, old, reason);
    if (opened == Opened::Failed) {
        setError("write", reason);
        return 1;
    }
    const bool replacing = opened == Opened::File;
    const bool unchanged = replacing && old.bytes == text;
    const mode_t mode = replacing ? (old.info.st_mode & 07777) : newFileMode();
    const std::string backupName = target.name + ".bak";
    const std::string backup = inDir(target.shownDir, backupName);

    PendingFile replacement(dir);
    if (!replacement.prepare(target.name, text, replacing ? &old : nullptr, mode, reason)) {
        setError("write", reason);
        return 1;
    }
    // The old file under a temporary name, renamed over the backup only once
    // the new file is in place: until then a failure leaves both as they
    // were. The same bytes again leave the backup alone.
    PendingFile previous(dir);
    if (replacing && !unchanged && !previous.link(target.name, old)) {
        if (old.bytes.size() > sizeLimit) {
            setError("write",
                     "cannot keep " + printableText(backup) + ": the old file is over 1 MiB");
            return 1;
        }
        if (!previous.prepare(target.name, old.bytes, &old, mode, reason)) {
            setError("write", "cannot keep " + printableText(backup) + ": " + reason);
            return 1;
        }
    }
    if (!replacement.commit(target.name, reason)) {
        setError("write", reason);
        return 1;
    }
    if (replacing && !unchanged && !previous.commit(backupName, reason)) {
        // The old file goes back: its temporary name is the old file itself.
        std::string ignored;
        const bool restored = previous.commit(target.name, ignored);
        setError("write", "cannot keep " + printableText(backup) + ": " + reason +
                              (restored ? "" : "; the new file is in place"));
        return 1;
    }
    syncDirectory(dir);
    // Link targets are echoed in messages: never a control byte of theirs.
    lastWrite.shownName =
        target.linked ? std::string(fileName) + " (linked to " + printableText(target.path) + ")"
                      : std::string(fileName);
    lastWrite.backup = replacing ? backup : std::string();
    lastWrite.unchanged = unchanged;
    lastWrite.backupKept = unchanged && isRegularFile(dir, backupName);
    lastWrite.changedSettings = replacing ? changedSettings(old.bytes, text) : 0;
    sessionStart = {true, true, text};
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
    sessionStart = {true, true, bytes};
    return 0;
}

std::string configFileText(const HostConfig& config) {
    HostConfig copy = config;
    return fileText(copy);
}

const std::string& configFileError() {
    return lastError;
}

ConfigFileChange configFileChangedSinceRead() {
    Target target;
    std::string reason;
    OldFile file;
    Snapshot now{true, false, {}};
    if (findTarget(target, reason)) {
        switch (readTarget(target, file, reason)) {
            case Opened::Missing:
                now = {};
                break;
            case Opened::File:
                now = {true, true, std::move(file.bytes)};
                break;
            case Opened::Failed:
                break;
        }
    }
    lastSeen = now;
    if (now == sessionStart) return ConfigFileChange::None;
    if (!now.present) return ConfigFileChange::Vanished;
    return sessionStart.present ? ConfigFileChange::Changed : ConfigFileChange::Appeared;
}

void acceptSeenConfigFile() {
    sessionStart = lastSeen;
}

void resetConfigFileState() {
    sessionStart = {};
    lastSeen = {};
    lastWrite = {};
}

void removeStaleConfigTemporaries() {
    Target target;
    std::string reason;
    if (findTarget(target, reason)) removeStaleTemporaries(target);
}

namespace {

void pauseBriefly(unsigned milliseconds) {
    const timespec pause{0, static_cast<long>(milliseconds) * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

// Opens the lock file beside the target, made for the target's owner when
// it is new. Refuses one that is not a regular file or that another user
// planted. -1 with reason.
int openLockFile(const Target& target, std::string& reason) {
    const int dir = target.dir.get();
    const std::string name = target.name + lockSuffix;
    const std::string shown = printableText(inDir(target.shownDir, name));
    struct stat owner {};
    const bool haveOwner = fstatat(dir, target.name.c_str(), &owner, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(owner.st_mode);
    struct stat info {};
    if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode)) {
        reason = shown + " is not a regular file";
        return -1;
    }
    bool created = true;
    int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0) {
        reason = shown + ": " +
                 (errno == ELOOP || errno == ENXIO ? "not a regular file" : std::strerror(errno));
        return -1;
    }
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close(fd);
        reason = shown + " is not a regular file";
        return -1;
    }
    if (created && haveOwner && (info.st_uid != owner.st_uid || info.st_gid != owner.st_gid)) {
        // Best effort: one made by this user is taken as well.
        if (fchown(fd, owner.st_uid, owner.st_gid) == 0) info.st_uid = owner.st_uid;
    }
    if (info.st_uid != geteuid() && !(haveOwner && info.st_uid == owner.st_uid)) {
        close(fd);
        reason = shown + " is owned by another user (uid " + std::to_string(info.st_uid) + ")";
        return -1;
    }
    return fd;
}

}  // namespace

ConfigFileLock::ConfigFileLock(const ConfigLockWait& wait) {
    Target target;
    std::string reason;
    // A link refused here is refused again, with its reason, by the read.
    if (!findTarget(target, reason)) return;
    fd_ = openLockFile(target, reason);
    if (fd_ < 0) {
        ok_ = false;
        setError("lock", reason);
        return;
    }
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    // A save takes milliseconds; one that holds it for seconds is stopped.
    for (int tries = 0; tries < 1000; ++tries) {
        if (fcntl(fd_, F_OFD_SETLK, &whole) == 0) return;
        if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            setError("lock", std::strerror(errno));
            break;
        }
        if (tries == 0 && wait.started != nullptr) wait.started();
        (wait.pause != nullptr ? wait.pause : pauseBriefly)(10);
        if (tries == 999) setError("write", "another program held it for 10 s; try again");
    }
    ok_ = false;
    close(fd_);
    fd_ = -1;
}

ConfigFileLock::~ConfigFileLock() {
    if (fd_ >= 0) close(fd_);
}

std::string configWriteSummary() {
    // Short enough for one line of 80 columns with the program's name.
    std::string line = "wrote " + lastWrite.shownName;
    if (lastWrite.unchanged) {
        return line + ", unchanged" +
               (lastWrite.backupKept ? "; " + printableText(lastWrite.backup) + " kept" : "");
    }
    if (lastWrite.backup.empty()) return line + ", a new file; no previous version";
    const int n = lastWrite.changedSettings;
    return line + ", " + std::to_string(n) + (n == 1 ? " setting" : " settings") +
           " changed; previous in " + printableText(lastWrite.backup);
}
