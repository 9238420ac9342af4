// What this session started from, and how "qlconfig" on disk differs.
#include <string>
#include <utility>

#include "config/config.h"
#include "config/fileparts.h"

namespace {

using namespace configfile;

// The state of "qlconfig": its bytes, no file, or one that cannot be read.
struct Snapshot {
    bool present = false;
    bool readable = true;
    std::string bytes;
    bool operator==(const Snapshot&) const = default;
};
// What this session started from, and what the last comparison found.
Snapshot sessionStart;
Snapshot lastSeen;

}  // namespace

void configfile::rememberSessionStart(const std::string& bytes) {
    sessionStart = {true, true, bytes};
}

ConfigFileChange configFileChangedSinceRead() {
    Target own;
    std::string reason;
    OldFile file;
    Snapshot now{true, false, {}};
    const Target* held = lockedTarget();
    if (held != nullptr || findTarget(own, reason)) {
        switch (readTarget(held != nullptr ? *held : own, file, reason)) {
            case ReadStatus::Missing:
                now = {};
                break;
            case ReadStatus::Read:
                now = {true, true, std::move(file.bytes)};
                break;
            case ReadStatus::Failed:
                break;
        }
    }
    lastSeen = now;
    if (now == sessionStart) return ConfigFileChange::None;
    if (!now.present) return ConfigFileChange::Vanished;
    return sessionStart.present ? ConfigFileChange::Changed : ConfigFileChange::Appeared;
}

const std::string* configTextStartedFrom() {
    return sessionStart.present && sessionStart.readable ? &sessionStart.bytes : nullptr;
}

void acceptSeenConfigFile() {
    sessionStart = lastSeen;
}

void resetConfigFileState() {
    sessionStart = {};
    lastSeen = {};
    forgetWrite();
}
