/*
 * Resolves a path into an open directory and the last name in it, reading symbolic links itself
 * instead of leaving them to the kernel. walkPath loops over the links of the last part;
 * openDirectoryPart walks the directories before it and runs again on the text of each link
 * followed there. Errors come back in errno beside an empty Descriptor, while a refused link fills
 * failure.reason, which walkPath keeps in preference to errno.
 */
#include "base/linkwalk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "base/path.h"
#include "base/printable.h"

namespace {

// Counted anew in each call of openDirectoryPart: the 41st link met there fails with ELOOP, which
// also ends a cycle of links.
constexpr int maxDirectoryLinks = 40;

std::string inDirectory(const std::string& dir, const std::string& name) {
    return dir == "." ? name : pathIn(dir, name);
}

// info comes from the link itself, opened with O_NOFOLLOW, so its owner counts and not its
// target's.
bool ownerMayLink(const struct stat& info) {
    return info.st_uid == geteuid() || info.st_uid == 0;
}

void refuse(WalkFailure& failure, const std::string& part, const struct stat& info) {
    failure = {true, part,
               "is a symbolic link owned by another user (uid " + std::to_string(info.st_uid) +
                   "); not followed"};
}

// The parts of path, to be walked from the last one pushed; "/" stands for the
// root a path begins at.
void pushParts(std::vector<std::string>& pending, const std::string& path) {
    // For "/usr/lib" the parts are "/", "", "usr" and "lib"; the walker skips the empty one.
    std::vector<std::string> parts;
    if (path[0] == '/') parts.push_back("/");
    std::size_t start = 0;
    for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        parts.push_back(path.substr(start, slash - start));
    parts.push_back(path.substr(start));
    // Reversed, and above what is still pending, so a link's parts are walked before the rest of
    // the path.
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

// Opens the directory part of text from the directory from; the name that is
// left goes into name. A link among the directories is followed under the
// owner rule; shown is what text's parts are named after in a refusal.
Descriptor openDirectoryPart(int from, const std::string& text, const std::string& shown,
                             std::string& name, WalkFailure& failure) {
    const std::size_t slash = text.rfind('/');
    name = slash == std::string::npos ? text : text.substr(slash + 1);
    // A duplicate, so that the result can be closed on its own while from stays the caller's.
    Descriptor dir(fcntl(from, F_DUPFD_CLOEXEC, 0));
    if (slash == std::string::npos) return dir;
    std::vector<std::string> pending;
    pushParts(pending, text.substr(0, slash == 0 ? 1 : slash));
    std::string walked = shown;
    int links = 0;
    while (dir.ok() && !pending.empty()) {
        const std::string part = pending.back();
        pending.pop_back();
        if (part.empty() || part == ".") continue;
        if (part == "/") {
            dir = Descriptor(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
            walked = "/";
            continue;
        }
        walked = inDirectory(walked, part);
        Descriptor next(openat(dir.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!next.ok() || fstat(next.get(), &info) != 0) return Descriptor();
        if (S_ISDIR(info.st_mode)) {
            dir = std::move(next);
            continue;
        }
        if (!S_ISLNK(info.st_mode) || ++links > maxDirectoryLinks) {
            errno = S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
            return Descriptor();
        }
        if (!ownerMayLink(info)) {
            refuse(failure, printableText(walked), info);
            return Descriptor();
        }
        char buffer[4096];
        // The empty name reads the link that next holds, the one whose owner was just checked,
        // even if its name has been replaced meanwhile.
        const ssize_t length = readlinkat(next.get(), "", buffer, sizeof buffer - 1);
        if (length <= 0) {
            errno = length < 0 ? errno : ENOENT;
            return Descriptor();
        }
        pushParts(pending, std::string(buffer, static_cast<std::size_t>(length)));
        // dir is still the directory the link stands in, where a relative target starts, so the
        // link's name comes off walked too.
        walked = directoryOf(walked);
    }
    return dir;
}

}  // namespace

std::string directoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

bool walkPath(int from, const std::string& shownFrom, const std::string& path, int lastLinks,
              WalkedPath& walked, WalkFailure& failure) {
    failure = {};
    if (path.empty()) {
        failure.reason = std::strerror(ENOENT);
        return false;
    }
    std::string name;
    Descriptor dir = openDirectoryPart(from, path, shownFrom, name, failure);
    std::string shown = path;
    std::string text;
    // With lastLinks 0 a link is returned unfollowed; with 1, a link to a link ends at the second,
    // with lastIsLink set.
    for (int links = 0; dir.ok(); ++links) {
        const Descriptor link(openat(dir.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        const bool isLink = link.ok() && fstat(link.get(), &info) == 0 && S_ISLNK(info.st_mode);
        // A missing last part still succeeds, giving the directory it would stand in; other errors
        // end the walk.
        if (!link.ok() && errno != ENOENT) break;
        if (!isLink || links == lastLinks) {
            walked.dir = std::move(dir);
            walked.name = name;
            walked.shown = shown;
            walked.linkText = text;
            walked.linksFollowed = links;
            walked.lastIsLink = isLink;
            return true;
        }
        if (!ownerMayLink(info)) {
            refuse(failure, links == 0 ? std::string() : printableText(shown), info);
            return false;
        }
        char buffer[4096];
        const ssize_t length = readlinkat(link.get(), "", buffer, sizeof buffer - 1);
        if (length <= 0) {
            errno = length < 0 ? errno : ENOENT;
            break;
        }
        text.assign(buffer, static_cast<std::size_t>(length));
        // shown must still be the link's own path here, since it names the directory the text
        // starts from. After "out/log" linking to "../var/log" it becomes "out/../var/log".
        dir = openDirectoryPart(dir.get(), text, directoryOf(shown), name, failure);
        shown = text[0] == '/' ? text : inDirectory(directoryOf(shown), text);
    }
    if (failure.reason.empty()) failure.reason = std::strerror(errno);
    return false;
}
