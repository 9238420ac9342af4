// Reading "qlconfig.bak", where the writer keeps it: beside the file the
// links of "qlconfig" lead to, through the same lookup.
#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/printable.h"
#include "config/config.h"
#include "config/fileparts.h"

using namespace configfile;

ReadResult readConfigBackupText(std::string& text, std::string& shownName) {
    Target target;
    std::string reason;
    shownName = std::string(fileName) + ".bak";
    // Under the lock, beside the file the lock's lookup found.
    if (const Target* held = lockedTarget()) {
        target = {Descriptor(fcntl(held->dir.get(), F_DUPFD_CLOEXEC, 0)), held->path,
                  held->shownDir, held->name, held->linked};
    } else if (!findTarget(target, reason)) {
        shownName = fileName;
        return {ReadStatus::Failed, reason};
    }
    target.name += ".bak";
    shownName = printableText(inDir(target.shownDir, target.name));
    OldFile file;
    const auto failed = [](const std::string& why) { return ReadResult{ReadStatus::Failed, why}; };
    switch (readTarget(target, file, reason)) {
        case ReadStatus::Missing:
            return {ReadStatus::Missing, std::strerror(ENOENT)};
        case ReadStatus::Failed:
            return failed(reason);
        case ReadStatus::Read:
            break;
    }
    if (file.bytes.size() > sizeLimit) return failed("over 1 MiB; no settings file is");
    text = std::move(file.bytes);
    return {};
}
