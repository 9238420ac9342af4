// The atomic replacement of "qlconfig" and the keeping of the old one as
// "qlconfig.bak".
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/fdio.h"
#include "base/path.h"
#include "base/printable.h"
#include "config/config.h"
#include "config/fileparts.h"

namespace configfile {

namespace {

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

void syncDirectory(int dirFd) {
    // Best effort: the new file is already in place under its name.
    const Descriptor dir(openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok()) fsync(dir.get());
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

    // Creates it under the name prefix and six letters (or under exactly
    // name, when given) with like's owner, group and extended attributes
    // (when given) and mode, and writes and flushes the bytes. False with
    // reason.
    bool prepare(const std::string& prefix, const std::string& name, const std::string& bytes,
                 const OldFile* like, mode_t mode, std::string& reason) {
        if (!create(prefix, name, reason)) return false;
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

    // Takes the open file as it is, through a hard link under name: owner,
    // mode and attributes come along. False where links are refused; nothing
    // is left then.
    bool link(const std::string& name, const OldFile& file) {
        const std::string self = "/proc/self/fd/" + std::to_string(file.fd.get());
        if (linkat(AT_FDCWD, self.c_str(), dir_, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
            return false;
        temporary_ = name;
        return true;
    }

    bool commit(const std::string& finalName, std::string& reason) {
        if (renameat(dir_, temporary_.c_str(), dir_, finalName.c_str()) != 0) {
            return fail(errno, reason);
        }
        committed_ = true;
        return true;
    }

    // Left for the next run to finish, as a kill would leave it.
    void keep() { committed_ = true; }
    const std::string& name() const { return temporary_; }

  private:
    bool create(const std::string& prefix, const std::string& name, std::string& reason) {
        for (int attempt = 0;; ++attempt) {
            const std::string temporary = name.empty() ? temporaryName(prefix) : name;
            fd_ = openat(dir_, temporary.c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd_ >= 0) {
                temporary_ = temporary;
                return true;
            }
            if (errno != EEXIST || !name.empty() || attempt >= 100) return fail(errno, reason);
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

bool isRegularFile(int dir, const std::string& name) {
    struct stat info {};
    return fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

int writeText(const std::string& text) {
    // From the lock's one lookup; a caller without the lock (a test) looks
    // it up here.
    Target own;
    std::string reason;
    if (lockedTarget() == nullptr && !findTarget(own, reason)) {
        setError("write", reason);
        return 1;
    }
    const Target& target = lockedTarget() != nullptr ? *lockedTarget() : own;
    const int dir = target.dir.get();
    // The rename would go through a read-only file; refuse as opening it for
    // writing would.
    if (faccessat(dir, target.name.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        setError("write", errno);
        return 1;
    }
    const FileSizeSignalIgnored sizeLimitAsError;

    OldFile old;
    const ReadStatus opened = readTarget(target, old, reason);
    if (opened == ReadStatus::Failed) {
        setError("write", reason);
        return 1;
    }
    const bool replacing = opened == ReadStatus::Read;
    const bool unchanged = replacing && old.bytes == text;
    const mode_t mode = replacing ? (old.info.st_mode & 07777) : newFileMode();
    const std::string backupName = target.name + ".bak";
    const std::string backup = inDir(target.shownDir, backupName);

    PendingFile replacement(dir);
    if (!replacement.prepare(target.name + newInfix, {}, text, replacing ? &old : nullptr, mode,
                             reason)) {
        setError("write", reason);
        return 1;
    }
    // The old file under the new one's letters, renamed over the backup only
    // once the new file is in place: until then a failure leaves both as they
    // were, and a kill leaves the new file beside it, which tells the next
    // run that nothing was replaced. The same bytes again leave the backup
    // alone.
    const std::string letters =
        replacement.name().substr(target.name.size() + std::strlen(newInfix));
    const std::string oldName = target.name + oldInfix + letters;
    PendingFile previous(dir);
    if (replacing && !unchanged && !previous.link(oldName, old)) {
        if (old.bytes.size() > sizeLimit) {
            setError("write",
                     "cannot keep " + printableText(backup) + ": the old file is over 1 MiB");
            return 1;
        }
        if (!previous.prepare({}, oldName, old.bytes, &old, mode, reason)) {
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
        // Else the next run makes it the backup.
        if (!restored) previous.keep();
        setError("write", "cannot keep " + printableText(backup) + ": " + reason +
                              (restored ? ""
                                        : "; the new file is in place, the old one in " +
                                              printableText(inDir(target.shownDir, oldName))));
        return 1;
    }
    syncDirectory(dir);
    WriteRecord record;
    // Link targets are echoed in messages: never a control byte of theirs.
    record.shownName =
        target.linked ? std::string(fileName) + " (linked to " + printableText(target.path) + ")"
                      : std::string(fileName);
    record.path = target.path;
    record.backup = replacing ? backup : std::string();
    if (replacing && target.linked) {
        char where[4096];
        const std::string self = "/proc/self/fd/" + std::to_string(dir);
        const ssize_t length = readlink(self.c_str(), where, sizeof where - 1);
        if (length > 0) record.fullBackup = pathIn(std::string(where, length), backupName);
    }
    record.unchanged = unchanged;
    record.backupKept = unchanged && isRegularFile(dir, backupName);
    if (replacing) record.changes = textChanges(old.bytes, text);
    recordWrite(record);
    rememberSessionStart(text);
    clearError();
    return 0;
}

}  // namespace configfile

int writeConfigText(const std::string& text) {
    return configfile::writeText(text);
}
