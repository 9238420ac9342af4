// The file "qlconfig" stands for: itself, or where its links lead, each link
// looked up once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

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

// Opens the directory part of a link's text, from the directory the link is
// in; the name that is left goes into name.
Descriptor openLinkDirectory(int from, const std::string& text, std::string& name) {
    const std::size_t slash = text.rfind('/');
    name = slash == std::string::npos ? text : text.substr(slash + 1);
    if (slash == std::string::npos) return Descriptor(fcntl(from, F_DUPFD_CLOEXEC, 0));
    const std::string dir = slash == 0 ? "/" : text.substr(0, slash);
    return Descriptor(openat(from, dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace

std::string inDir(const std::string& dir, const std::string& name) {
    if (dir == ".") return name;
    return dir.back() == '/' ? dir + name : dir + "/" + name;
}

// Whoever can write this directory could otherwise point the editor at any
// file: a link owned by anyone but the running user and root is refused.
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

std::string missingTargetReason(const Target& target) {
    return "it links to " + printableText(target.path) + ", which does not exist";
}

}  // namespace configfile
