// The file "qlconfig" stands for: itself, or where its links lead, each link
// looked up once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "base/path.h"
#include "base/printable.h"
#include "config/fileparts.h"

namespace configfile {

namespace {

constexpr int maxLinks = 40;

std::string dirOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whoever can write this directory could otherwise point the editor at any
// file: a link owned by anyone but the running user and root is refused.
bool ownerMayLink(const struct stat& info) {
    return info.st_uid == geteuid() || info.st_uid == 0;
}

std::string anotherUsersLink(const std::string& shown, const struct stat& info) {
    return shown + " is a symbolic link owned by another user (uid " + std::to_string(info.st_uid) +
           "); not followed";
}

// The parts of path, to be walked from the last one pushed; "/" stands for the
// root a path begins at.
void pushParts(std::vector<std::string>& pending, const std::string& path) {
    std::vector<std::string> parts;
    if (path[0] == '/') parts.push_back("/");
    std::size_t start = 0;
    for (std::size_t slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1)
        parts.push_back(path.substr(start, slash - start));
    parts.push_back(path.substr(start));
    pending.insert(pending.end(), parts.rbegin(), parts.rend());
}

// Opens the directory part of a link's text, from the directory the link is
// in; the name that is left goes into name. Each directory on the way is
// opened once, and a link among them is followed under the same owner rule,
// so that a directory swapped for another user's link leads nowhere. shown
// is where the link is, for the refusal.
Descriptor openLinkDirectory(int from, const std::string& text, const std::string& shown,
                             std::string& name, std::string& reason) {
    const std::size_t slash = text.rfind('/');
    name = slash == std::string::npos ? text : text.substr(slash + 1);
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
        walked = inDir(walked, part);
        Descriptor next(openat(dir.get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!next.ok() || fstat(next.get(), &info) != 0) return Descriptor();
        if (S_ISDIR(info.st_mode)) {
            dir = std::move(next);
            continue;
        }
        if (!S_ISLNK(info.st_mode) || ++links > maxLinks) {
            errno = S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
            return Descriptor();
        }
        if (!ownerMayLink(info)) {
            reason = anotherUsersLink(printableText(walked), info);
            return Descriptor();
        }
        char buffer[4096];
        const ssize_t length = readlinkat(next.get(), "", buffer, sizeof buffer - 1);
        if (length <= 0) {
            errno = length < 0 ? errno : ENOENT;
            return Descriptor();
        }
        const std::string inner(buffer, static_cast<std::size_t>(length));
        pushParts(pending, inner);
        walked = dirOf(walked);
    }
    return dir;
}

}  // namespace

std::string inDir(const std::string& dir, const std::string& name) {
    return dir == "." ? name : pathIn(dir, name);
}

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
        if (!ownerMayLink(info)) {
            reason = anotherUsersLink(links == 0 ? std::string("it") : printableText(path), info);
            return false;
        }
        char buffer[4096];
        const ssize_t length = readlinkat(link.get(), "", buffer, sizeof buffer - 1);
        if (length <= 0) {
            reason = std::strerror(length < 0 ? errno : ENOENT);
            return false;
        }
        const std::string text(buffer, static_cast<std::size_t>(length));
        dir = openLinkDirectory(dir.get(), text, dirOf(path), name, reason);
        if (!dir.ok() || name.empty()) {
            if (reason.empty()) reason = std::strerror(!dir.ok() ? errno : EISDIR);
            return false;
        }
        path = text[0] == '/' ? text : inDir(dirOf(path), text);
    }
    reason = std::strerror(ELOOP);
    return false;
}

std::string missingTargetReason(const Target& target) {
    return "it links to " + printableText(target.path) + ", which does not exist";
}

}  // namespace configfile
