// The writer's temporary files: their names, and the removal of those that
// killed saves left behind.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "config/config.h"
#include "config/fileparts.h"

namespace configfile {

namespace {

// Names the writer's temporary files and removes those left by saves that died. temporaryName
// appends temporaryInfix and six letters or digits, and isTemporaryName accepts just that shape,
// so the two must change together. The sweep relies on the flock that the writer holds on its
// temporary file until the rename: a file whose lock can be taken has no live save behind it.
// writeText sweeps before it creates its own files.
bool isTemporaryName(const char* entry, const std::string& name) {
    const std::size_t infix = std::strlen(temporaryInfix);
    // Checking the exact length first keeps the offsets below inside entry and leaves six
    // characters for the loop.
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

}  // namespace

void removeStaleTemporaries(const Target& target) {
    const int dirFd = target.dir.get();
    struct stat replaced {};
    // A save run by another user gives its temporary file to the target's owner, so leftovers may
    // belong to either.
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
        // fdopendir takes over the descriptor only when it succeeds; after that closedir closes
        // it.
        close(listFd);
        return;
    }
    while (const dirent* entry = readdir(dir)) {
        if (!isTemporaryName(entry->d_name, target.name)) continue;
        // O_NONBLOCK keeps a FIFO with a matching name from stalling the sweep, and O_NOFOLLOW
        // turns down a link.
        const Descriptor fd(openat(dirFd, entry->d_name,
                                   O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
        if (!fd.ok()) continue;
        struct stat held {};
        // The name may have been renamed or reused since the open, so it must still lead to the
        // locked inode before it is unlinked.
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

std::string temporaryName(const std::string& name) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Carried from call to call, so that two names made at the same clock reading still differ in
    // state.
    static unsigned long long state = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    state = state * 6364136223846793005ULL + static_cast<unsigned long long>(now.tv_nsec) +
            (static_cast<unsigned long long>(getpid()) << 32) + 1442695040888963407ULL;
    std::string result = name + temporaryInfix;
    unsigned long long bits = state;
    // Base 62 digits, lowest first: 125 would give "bcaaaa". A name can still be taken, so callers
    // try again on EEXIST.
    for (int i = 0; i < 6; ++i, bits /= 62) result += letters[bits % 62];
    return result;
}

}  // namespace configfile

void removeStaleConfigTemporaries() {
    configfile::Target target;
    std::string reason;
    if (configfile::findTarget(target, reason)) configfile::removeStaleTemporaries(target);
}
