// --set: the assignments applied to the settings as the form's completion
// applies its changes, and written by the editor's writer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/path.h"
#include "base/printable.h"
#include "config/lines.h"
#include "editor/cli.h"
#include "editor/cli_shared.h"

namespace cli {

namespace {

// Line n of a text with its line end, as the host reads it; empty past the end.
std::string_view rawLine(std::string_view text, int n) {
    std::size_t start = 0;
    for (int line = 1; line < n && start < text.size(); ++line) {
        const std::size_t end = text.find('\n', start);
        start = end == std::string_view::npos ? text.size() : end + 1;
    }
    const std::size_t end = text.find('\n', start);
    return text.substr(start, end == std::string_view::npos ? end : end + 1 - start);
}

// Where the writer kept the replaced file: beside qlconfig, or beside its
// link target, which the messages name in full.
std::string backupShown() {
    struct stat info {};
    if (lstat("qlconfig", &info) == 0 && S_ISLNK(info.st_mode)) {
        if (char* target = realpath("qlconfig", nullptr)) {
            std::string path = printableText(target) + ".bak";
            std::free(target);
            return path;
        }
    }
    return shownFile() + ".bak";
}

// Why the real run would fail where it can be told without writing: the
// lock it makes or opens for writing, then, for a change, the directory
// the new file is renamed in and the file it replaces (a read-only file
// system, an immutable file, no write permission). Empty when none is seen.
std::string realRunProblem(bool changed) {
    std::string dir = ".", name = "qlconfig";
    struct stat info {};
    if (lstat("qlconfig", &info) == 0 && S_ISLNK(info.st_mode)) {
        char* target = realpath("qlconfig", nullptr);
        if (target == nullptr) return {};  // the real run says why
        const std::string path = target;
        std::free(target);
        dir = path.substr(0, path.rfind('/') + 1);
        name = path.substr(path.rfind('/') + 1);
    }
    const std::string lock = name + ".lock";
    if (faccessat(AT_FDCWD, pathIn(dir, lock).c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno != ENOENT || faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0))
        return "cannot lock " + shownFile() + ": " + lock + ": " + std::strerror(errno);
    if (!changed) return {};
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0 ||
        (faccessat(AT_FDCWD, pathIn(dir, name).c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT))
        return "cannot write " + shownFile() + ": " + std::strerror(errno);
    return {};
}

}  // namespace

int set(Output& o, const std::vector<Assignment>& assignments, const Command& c) {
    const bool dryRun = c.dryRun, json = c.json;
    const std::string_view how = c.setFrom.empty() ? "--set" : "--set-from";
    // From the read to the write: another --set or the editor's save at the
    // same time would otherwise replace this change with its own.
    std::optional<ConfigFileLock> lock;
    if (!dryRun) {
        lock.emplace();
        if (!lock->ok()) {
            logConfigWriteFailure(how);
            return o.fail(1, fileError() + " (nothing changed)");
        }
    }
    std::string oldText;
    const ReadStatus loaded =
        load(o, "starting from the built-in defaults of a new configuration", &oldText);
    if (loaded == ReadStatus::Failed) return 1;
    const HostConfig before = hostConfig;

    std::vector<std::string> refusals;
    // A problem of the old file stands unless an assignment rewrites its line:
    // filling in what a damaged file lacks would write guesses as settings.
    // A derived line (the callback flag) is made again by every write, and
    // bytes the host reads as the writer would write them are mended by it.
    if (loaded == ReadStatus::Read) {
        for (const ConfigProblem& p : checkConfigText(oldText)) {
            if (p.note) continue;
            bool rewritten = lineIsDerived(p.line) || p.mendedByWriting;
            for (const Assignment& a : assignments)
                rewritten = rewritten || lineOfSetting(*a.setting) == p.line;
            // The line count, and lines past the last, no setting holds.
            const bool settingLine = p.line >= 1 && p.line <= static_cast<int>(fileLines().size());
            if (!rewritten)
                refusals.push_back(
                    problemLine(p, shownFile()) +
                    (settingLine ? "; mend it first (--set of that setting, or the editor)"
                                 : "; mend it first in the editor: " + commandForHere() + " R"));
        }
    }
    // The file's own damage, told above, is not told again as the new file's.
    const bool damaged = !refusals.empty();
    const Applied applied = applyAssignments(before, assignments);
    for (const Refusal& r : applied.refusals) {
        if (r.setting != nullptr)
            refusals.push_back(r.text);
        else if (!damaged)
            refusals.push_back("refused, " + shownFile() + " would not be sound: " +
                               problemLine({r.line, r.text}, shownFile()));
    }
    const HostConfig& after = applied.record;
    const std::string text = configFileText(after);
    if (!refusals.empty()) {
        for (const std::string& r : refusals) o.fail(1, r + " (nothing changed)");
        return 1;
    }

    // Unchanged when the settings give the same lines, or the file holds the
    // new ones already.
    // An assigned setting's line is written whole, its line end included, as
    // the refusal of a damaged line tells the operator to do.
    bool lineRewritten = false;
    for (const Assignment& a : assignments)
        lineRewritten = lineRewritten || rawLine(oldText, lineOfSetting(*a.setting)) !=
                                             rawLine(text, lineOfSetting(*a.setting));
    const bool changed = loaded == ReadStatus::Missing ||
                         (text != oldText && (lineRewritten || text != configFileText(before)));
    // The changes as --show will see them in the new file: the file holds no
    // address and IRQ for COM1 and COM2 and no count after R, and the writer
    // answers a triggered callback without a number as Regular.
    resetHostConfig();
    HostConfig readBack = hostConfig;
    parseConfigText(text, readBack);
    padAll(readBack);
    const std::vector<SettingChange> changes =
        changed ? settingChanges(before, readBack) : std::vector<SettingChange>{};
    if (dryRun) {
        if (const std::string problem = realRunProblem(changed); !problem.empty())
            return o.fail(1, problem + " (found by --dry-run, which writes nothing)");
    }
    if (changed && !dryRun) {
        hostConfig = after;
        if (writeConfigFile() != 0) {
            logConfigWriteFailure(how);
            return o.fail(1, fileError() + " (the old file is kept)");
        }
        logConfigWrite(how);
    }
    if (json) {
        o.out += std::string("{\"changed\": ") + (changed ? "true" : "false");
        if (loaded == ReadStatus::Missing) o.out += ", \"created\": true";
        if (changed && !dryRun && loaded == ReadStatus::Read)
            o.out += ", \"backup\": " + jsonString(backupShown());
        o.out += ", \"changes\": " + changesJson(changes, c.reveal) + "}\n";
    } else if (!changed) {
        o.out += "unchanged\n";
    } else {
        const std::string done = dryRun ? " would be " : " ";
        o.out += !changes.empty() ? changeLines(changes, c.reveal)
                 : loaded == ReadStatus::Missing
                     ? shownFile() + done + "created with the built-in defaults\n"
                     : shownFile() + done + "rewritten\n";
    }
    return changed && c.exitCode ? 3 : 0;
}

}  // namespace cli
