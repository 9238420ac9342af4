// What the operator is told: the reason of the last failure, and the line
// after a successful write.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "base/path.h"
#include "base/printable.h"
#include "config/config.h"
#include "config/fileparts.h"
#include "config/settings.h"

namespace {

// Empty when nothing has failed since the last clearError(). configFileError() returns a reference
// to this string, so a caller that needs the text past the next setError() must copy it.
std::string lastError;
configfile::WriteRecord lastWrite;

struct Note {
    std::string before, path, after;
};
std::vector<Note> notes;

}  // namespace

namespace configfile {

// finishInterruptedConfigSaves() takes what follows the first ": " as the bare reason, so the
// separator must stay.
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
// Leaves an empty backup name, for which configWriteBackup() returns an empty string.
void forgetWrite() {
    lastWrite = {};
}

const WriteRecord& lastWriteRecord() {
    return lastWrite;
}

void addNote(std::string before, std::string path, std::string after) {
    notes.push_back({std::move(before), std::move(path), std::move(after)});
}

}  // namespace configfile

const std::string& configFileError() {
    return lastError;
}

std::string configWriteSummary(std::string_view directory) {
    // An empty name stays empty instead of turning into the directory alone.
    const auto named = [directory](const std::string& name) {
        return name.empty() ? name : pathIn(printableText(directory), name);
    };
    std::string line = "wrote " + named(lastWrite.shownName);
    const std::string backup = named(printableText(lastWrite.backup));
    // Tested first, because the writer also fills in the backup's name when the bytes were the
    // same, though it then makes no new backup.
    if (lastWrite.unchanged)
        return line + ", unchanged" + (lastWrite.backupKept ? "; " + backup + " kept" : "");
    if (lastWrite.backup.empty()) return line + ", a new file; no previous version";
    // What changed, as --set says it; the backup as before.
    return line + ": " + changeSummary(lastWrite.changes) + "; previous in " + backup;
}

// Hands each note over once: the list is emptied, so a second call returns only what was added
// since.
std::vector<std::string> takeConfigFileNotes(std::string_view directory) {
    std::vector<std::string> lines;
    for (const Note& n : notes)
        lines.push_back(n.before + pathIn(printableText(directory), n.path) + n.after);
    notes.clear();
    return lines;
}

std::string configWriteBackup(std::string_view directory) {
    if (lastWrite.backup.empty()) return {};
    // The writer sets this only for a linked target, whose backup lies beside the link's target,
    // so directory is not put before it.
    if (!lastWrite.fullBackup.empty()) return printableText(lastWrite.fullBackup);
    return pathIn(printableText(directory), printableText(lastWrite.backup));
}
