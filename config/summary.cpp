// What the operator is told: the reason of the last failure, and the line
// after a successful write.
#include <cstring>
#include <string>

#include "base/path.h"
#include "base/printable.h"
#include "config/config.h"
#include "config/fileparts.h"
#include "config/settings.h"

namespace {

std::string lastError;
configfile::WriteRecord lastWrite;

}  // namespace

namespace configfile {

std::string errorLine(const char* action, const std::string& reason) {
    return std::string("cannot ") + action + " " + fileName + ": " + reason;
}
void setError(const char* action, int error) {
    lastError = errorLine(action, std::strerror(error));
}
void setError(const char* action, const std::string& reason) {
    lastError = errorLine(action, reason);
}
void clearError() {
    lastError.clear();
}

void recordWrite(const WriteRecord& record) {
    lastWrite = record;
}
void forgetWrite() {
    lastWrite = {};
}

// The settings that read differently from the two texts: the four of the
// port line count one by one, and a line the reader does not take (an
// address for COM1, a count after R) counts for nothing.
int changedSettings(const std::string& oldText, const std::string& newText) {
    HostConfig before{};
    HostConfig after{};
    parseConfigText(oldText, before);
    parseConfigText(newText, after);
    int changed = 0;
    for (const Setting& s : settings()) {
        if (shownValue(s, before) != shownValue(s, after)) ++changed;
    }
    return changed;
}

}  // namespace configfile

const std::string& configFileError() {
    return lastError;
}

std::string configWriteSummary(std::string_view directory) {
    const auto named = [directory](const std::string& name) {
        return name.empty() ? name : pathIn(printableText(directory), name);
    };
    // Short enough for one line of 80 columns with the program's name.
    std::string line = "wrote " + named(lastWrite.shownName);
    const std::string backup = named(printableText(lastWrite.backup));
    if (lastWrite.unchanged)
        return line + ", unchanged" + (lastWrite.backupKept ? "; " + backup + " kept" : "");
    if (lastWrite.backup.empty()) return line + ", a new file; no previous version";
    const int n = lastWrite.changedSettings;
    return line + ", " + std::to_string(n) + (n == 1 ? " setting" : " settings") +
           " changed; previous in " + backup;
}
