// The lock that saves take turns by: an fcntl write lock on "qlconfig.lock".
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/printable.h"
#include "config/config.h"
#include "config/fileparts.h"

namespace {

using namespace configfile;

// The target of the lock that lives in this program, if one does.
const Target* held = nullptr;

void pauseBriefly(unsigned milliseconds) {
    const timespec pause{0, static_cast<long>(milliseconds) * 1000 * 1000};
    nanosleep(&pause, nullptr);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whoever else can open the lock file can lock it: one who can only read it
// takes a read lock, which holds up every save as a write lock does.
bool othersMayOpen(const struct stat& info) {
    return (info.st_mode & 0066) != 0;
}

std::string octal(mode_t mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

bool lockWhole(int fd) {
    struct flock whole {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

// Opens the lock file beside the target, made for the target's owner when
// it is new. Refuses one that is not a regular file or that another user
// planted. Not open, with reason, when it cannot.
Descriptor openLockFile(const Target& target, const std::string& name, const std::string& shown,
                        struct stat& info, std::string& reason) {
    const int dir = target.dir.get();
    struct stat owner {};
    const bool haveOwner = fstatat(dir, target.name.c_str(), &owner, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(owner.st_mode);
    if (fstatat(dir, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode)) {
        reason = shown + " is not a regular file";
        return Descriptor();
    }
    bool created = true;
    Descriptor fd(
        openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!fd.ok() && errno == EEXIST) {
        created = false;
        fd = Descriptor(
            openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    }
    if (!fd.ok()) {
        reason = shown + ": " +
                 (errno == ELOOP || errno == ENXIO ? "not a regular file" : std::strerror(errno));
        return fd;
    }
    if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = shown + " is not a regular file";
        return Descriptor();
    }
    // A umask that takes the owner's write bit would leave it unusable.
    if (created) fchmod(fd.get(), 0600);
    if (created && haveOwner && (info.st_uid != owner.st_uid || info.st_gid != owner.st_gid)) {
        // Best effort: one made by this user is taken as well.
        if (fchown(fd.get(), owner.st_uid, owner.st_gid) == 0) info.st_uid = owner.st_uid;
    }
    if (info.st_uid != geteuid() && !(haveOwner && info.st_uid == owner.st_uid)) {
        reason = shown + " is owned by another user (uid " + std::to_string(info.st_uid) + ")";
        return Descriptor();
    }
    return fd;
}

enum class Replaced { Done, Lost, Failed };

// Puts a fresh lock file of mode 0600 in the place of old, which others can
// open: one of them may hold it open from before, so mending its mode would
// not do. The new file is locked before it takes the name, and is exchanged
// with the old one, so that of two saves doing this at once only the first
// wins: the other gets the first one's file back and returns it (Lost).
Replaced replaceLockFile(int dir, const std::string& name, const struct stat& old, Descriptor& fd,
                         std::string& reason) {
    std::string temporary;
    Descriptor fresh;
    for (int attempt = 0; attempt < 100 && !fresh.ok(); ++attempt) {
        temporary = temporaryName(name + newInfix);
        fresh = Descriptor(openat(dir, temporary.c_str(),
                                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fresh.ok() && errno != EEXIST) break;
    }
    // Both files are held with flock while they may stand under the
    // temporary name, so that a save finishing another's leftovers passes
    // them by; if one removed the new file before that, start again.
    const bool ready = fresh.ok() && flock(fd.get(), LOCK_SH) == 0 &&
                       flock(fresh.get(), LOCK_SH) == 0 && fchmod(fresh.get(), 0600) == 0 &&
                       lockWhole(fresh.get());
    if (!ready || renameat2(dir, temporary.c_str(), dir, name.c_str(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        if (fresh.ok()) unlinkat(dir, temporary.c_str(), 0);
        if (ready && error == ENOENT) return Replaced::Lost;
        reason = std::strerror(error);
        return Replaced::Failed;
    }
    struct stat displaced {};
    if (fstatat(dir, temporary.c_str(), &displaced, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(displaced, old)) {
        unlinkat(dir, temporary.c_str(), 0);
        fd = std::move(fresh);
        return Replaced::Done;
    }
    if (renameat2(dir, temporary.c_str(), dir, name.c_str(), RENAME_EXCHANGE) != 0) {
        reason = std::string("another save replaced it at the same time: ") + std::strerror(errno);
        return Replaced::Failed;
    }
    unlinkat(dir, temporary.c_str(), 0);
    return Replaced::Lost;
}

// The lock of the target taken into fd, within the wait. False with the
// action and reason of the failure.
bool takeLock(const Target& target, const ConfigLockWait& wait, Descriptor& fd, const char*& action,
              std::string& reason) {
    const int dir = target.dir.get();
    const std::string name = target.name + lockSuffix;
    const std::string shown = printableText(inDir(target.shownDir, name));
    action = "lock";
    // A save takes milliseconds; one that holds it for seconds is stopped.
    for (int tries = 0; tries < 1000; ++tries) {
        struct stat info {};
        fd = openLockFile(target, name, shown, info, reason);
        if (!fd.ok()) return false;
        bool locked = false;
        if (othersMayOpen(info)) {
            const std::string was =
                shown + " could be opened by others (mode " + octal(info.st_mode);
            if (info.st_uid != geteuid()) {
                reason = was + "), so a reader could hold up saves; its owner can make it 0600";
                return false;
            }
            switch (replaceLockFile(dir, name, info, fd, reason)) {
                case Replaced::Failed:
                    reason = was + ") and cannot be replaced: " + reason;
                    return false;
                case Replaced::Lost:
                    continue;
                case Replaced::Done:
                    addNote("", shown,
                            " could be opened by others (mode " + octal(info.st_mode) +
                                "): replaced it with one of mode 0600");
                    locked = true;
                    break;
            }
        } else if (lockWhole(fd.get())) {
            locked = true;
        } else if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
            reason = std::strerror(errno);
            return false;
        }
        struct stat named {};
        // One replaced meanwhile locks nothing: the next try opens its
        // successor. The one held is held with flock too, for the finishing
        // of leftovers as above.
        if (locked && fstat(fd.get(), &info) == 0 &&
            fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(info, named) &&
            flock(fd.get(), LOCK_SH) == 0) {
            return true;
        }
        if (locked) continue;
        if (tries == 0 && wait.started != nullptr) wait.started();
        (wait.pause != nullptr ? wait.pause : pauseBriefly)(10);
    }
    fd = Descriptor();
    action = "write";
    reason = "another program held it for 10 s; try again";
    return false;
}

}  // namespace

const Target* configfile::lockedTarget() {
    return held;
}

ConfigFileLock::ConfigFileLock(const ConfigLockWait& wait, const char* lookupAction)
    : target_(std::make_unique<Target>()) {
    std::string reason;
    const char* action = lookupAction;
    Descriptor fd;
    if (!findTarget(*target_, reason) || !takeLock(*target_, wait, fd, action, reason)) {
        ok_ = false;
        setError(action, reason);
        return;
    }
    fd_ = std::move(fd);
    held = target_.get();
    finishInterrupted(*target_, nullptr);
}

ConfigFileLock::~ConfigFileLock() {
    if (held == target_.get()) held = nullptr;
}
