// The file "qlconfig" stands for: itself, or where its links lead, each link
// looked up once.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/linkwalk.h"
#include "base/path.h"
#include "base/printable.h"
#include "config/fileparts.h"

namespace configfile {

std::string inDir(const std::string& dir, const std::string& name) {
    return dir == "." ? name : pathIn(dir, name);
}

bool findTarget(Target& target, std::string& reason) {
    const Descriptor here(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!here.ok()) {
        reason = std::strerror(errno);
        return false;
    }
    constexpr int maxLinks = 40;
    WalkedPath walked;
    WalkFailure failure;
    if (!walkPath(here.get(), ".", fileName, maxLinks, walked, failure)) {
        // Whoever can write this directory could otherwise point the editor
        // at any file.
        reason = !failure.refused       ? failure.reason
                 : failure.part.empty() ? "it " + failure.reason
                                        : failure.part + " " + failure.reason;
        return false;
    }
    if (walked.lastIsLink || walked.name.empty()) {
        reason = std::strerror(walked.lastIsLink ? ELOOP : EISDIR);
        return false;
    }
    target.dir = std::move(walked.dir);
    target.path = walked.shown;
    target.shownDir = directoryOf(walked.shown);
    target.name = walked.name;
    target.linked = walked.linksFollowed > 0;
    return true;
}

std::string missingTargetReason(const Target& target) {
    return "it links to " + printableText(target.path) + ", which does not exist";
}

}  // namespace configfile
