// The lock that saves take turns by: an fcntl write lock on "qlconfig.lock".
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/printable.h"
#include "config/config.h"
#include "config/fileparts.h"

namespace {

using namespace configfile;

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
