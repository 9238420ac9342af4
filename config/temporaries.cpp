// The writer's temporary files: their names, and the finishing of the saves
// that a kill cut short.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/printable.h"
#include "config/config.h"
#include "config/fileparts.h"

namespace configfile {

namespace {

// The six letters after name and infix in entry, or empty when entry is not
// named so.
std::string suffixOf(const char* entry, const std::string& name, const char* infix) {
    const std::size_t length = std::strlen(infix);
    if (std::strlen(entry) != name.size() + length + 6) return {};
    if (std::strncmp(entry, name.c_str(), name.size()) != 0) return {};
    if (std::strncmp(entry + name.size(), infix, length) != 0) return {};
    for (const char* c = entry + name.size() + length; *c != '\0'; ++c) {
        const bool alnum =
            (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9');
        if (!alnum) return {};
    }
    return entry + name.size() + length;
}

// What killed saves left beside the target: regular files of the writer's
// naming, owned by the running user or by the owner of the file they would
// have replaced.
struct Leftovers {
    std::vector<std::string> newFiles;  // suffixes
    std::vector<std::string> oldFiles;
    std::vector<std::string> earlier;  // names, of files that hold nothing
    bool empty() const { return newFiles.empty() && oldFiles.empty() && earlier.empty(); }
};

Leftovers findLeftovers(const Target& target) {
    Leftovers found;
    const int dirFd = target.dir.get();
    struct stat replaced {};
    const uid_t otherOwner =
        fstatat(dirFd, target.name.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISREG(replaced.st_mode)
            ? replaced.st_uid
            : geteuid();
    // A directory that cannot be listed has no leftover this can find.
    const int listFd = openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0) return found;
    DIR* dir = fdopendir(listFd);
    if (dir == nullptr) {
        close(listFd);
        return found;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string made = suffixOf(entry->d_name, target.name, newInfix);
        const std::string kept = suffixOf(entry->d_name, target.name, oldInfix);
        // An earlier version's temporary file, or a lock file's replacement
        // that was cut short: neither holds anything.
        const bool earlier = !suffixOf(entry->d_name, target.name, temporaryInfix).empty() ||
                             !suffixOf(entry->d_name, target.name + lockSuffix, newInfix).empty();
        if (made.empty() && kept.empty() && !earlier) continue;
        struct stat info {};
        if (fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode) || (info.st_uid != geteuid() && info.st_uid != otherOwner)) {
            continue;
        }
        if (!made.empty()) found.newFiles.push_back(made);
        if (!kept.empty()) found.oldFiles.push_back(kept);
        if (earlier) found.earlier.push_back(entry->d_name);
    }
    closedir(dir);
    return found;
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& n : names)
        if (n == name) return true;
    return false;
}

// A file that holds nothing, unless a save of an earlier version still holds
// it locked.
void removeEarlierTemporary(int dirFd, const char* name) {
    const Descriptor fd(
        openat(dirFd, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    struct stat held {};
    struct stat named {};
    if (fd.ok() && fstat(fd.get(), &held) == 0 && flock(fd.get(), LOCK_EX | LOCK_NB) == 0 &&
        fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino) {
        unlinkat(dirFd, name, 0);
    }
}

constexpr const char* finished = "finished an interrupted save: ";

std::string notFinished(const std::string& why) {
    return "an interrupted save is not finished (" + why + "): ";
}

}  // namespace

bool hasInterrupted(const Target& target) {
    return !findLeftovers(target).empty();
}

void finishInterrupted(const Target& target, const char* leftBecause) {
    const Leftovers found = findLeftovers(target);
    const int dir = target.dir.get();
    const auto shown = [&target](const std::string& name) {
        return printableText(inDir(target.shownDir, name));
    };
    // A new file still under its own name replaced nothing: the old file is
    // still "qlconfig", and its link beside it is the same file.
    for (const std::string& suffix : found.newFiles) {
        const std::string name = target.name + newInfix + suffix;
        if (leftBecause != nullptr) {
            addNote(notFinished(leftBecause), shown(name), " is a new file that replaced nothing");
            continue;
        }
        if (contains(found.oldFiles, suffix))
            unlinkat(dir, (target.name + oldInfix + suffix).c_str(), 0);
        if (unlinkat(dir, name.c_str(), 0) == 0) {
            addNote(std::string(finished) + "removed ", shown(name),
                    ", a new file that replaced nothing");
        } else {
            addNote(notFinished(std::strerror(errno)), shown(name),
                    " is a new file that replaced nothing");
        }
    }
    // The old file's link alone: the save got past its replace.
    const std::string backup = target.name + ".bak";
    for (const std::string& suffix : found.oldFiles) {
        if (contains(found.newFiles, suffix)) continue;
        const std::string name = target.name + oldInfix + suffix;
        if (leftBecause != nullptr) {
            addNote(notFinished(leftBecause), shown(name), " is the file it replaced");
        } else if (renameat(dir, name.c_str(), dir, backup.c_str()) == 0) {
            addNote(finished, shown(backup), " is the file it replaced");
        } else {
            addNote(notFinished(std::strerror(errno)), shown(name), " is the file it replaced");
        }
    }
    if (leftBecause == nullptr) {
        for (const std::string& name : found.earlier) removeEarlierTemporary(dir, name.c_str());
    }
}

std::string temporaryName(const std::string& name) {
    static constexpr char letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static unsigned long long state = 0;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    state = state * 6364136223846793005ULL + static_cast<unsigned long long>(now.tv_nsec) +
            (static_cast<unsigned long long>(getpid()) << 32) + 1442695040888963407ULL;
    std::string result = name;
    unsigned long long bits = state;
    for (int i = 0; i < 6; ++i, bits /= 62) result += letters[bits % 62];
    return result;
}

}  // namespace configfile

void finishInterruptedConfigSaves(const char* leftBecause, const ConfigLockWait& wait) {
    using namespace configfile;
    Target target;
    std::string reason;
    // A file that cannot be looked up is refused, with the reason, by the
    // read or the save that follows; nothing to finish is no reason to lock.
    if (!findTarget(target, reason) || !hasInterrupted(target)) return;
    if (leftBecause != nullptr) {
        finishInterrupted(target, leftBecause);
        return;
    }
    // The lock finishes them; one that cannot be taken leaves them, said.
    const ConfigFileLock lock(wait);
    if (!lock.ok()) {
        const std::string& error = configFileError();
        const std::size_t colon = error.find(": ");
        finishInterrupted(target,
                          colon == std::string::npos ? error.c_str() : error.c_str() + colon + 2);
    }
}
