// --set: the assignments applied to the settings as the form's completion
// applies its changes, and written by the editor's writer.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "base/path.h"
#include "base/printable.h"
#include "config/lines.h"
#include "config/rule.h"
#include "editor/cli.h"
#include "editor/cli_shared.h"

namespace cli {

namespace {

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

// The value given, or the setting's bytes in the record where it is those
// bytes as --get shows them: a byte of the host's code page as its glyph
// (its letters in either case where the field types them in upper case).
std::string asHeld(const Setting& s, const HostConfig& config, const std::string& given) {
    if (!takesCodePage(s.id)) return given;
    const std::string held = shownValue(s, config), shown = glyphs(held);
    const std::string_view value = trimmedRight(given);
    if (shown == held || !(s.conversion == 'U' ? sameIgnoringCase(value, shown) : value == shown))
        return given;
    return held;
}

// Keeps the refusals in the order of their lines.
void insertByLine(std::vector<ConfigProblem>& refusals, ConfigProblem p) {
    const auto at = std::upper_bound(
        refusals.begin(), refusals.end(), p,
        [](const ConfigProblem& a, const ConfigProblem& b) { return a.line < b.line; });
    refusals.insert(at, std::move(p));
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

    const std::string file = shownFile();
    std::vector<SettingId> given;
    for (const Assignment& a : assignments) given.push_back(a.setting->id);
    // A problem of the old file stands unless an assignment rewrites its line,
    // as on the form; a file that names no port the editor does not take up.
    std::vector<ConfigProblem> refusals;
    bool noPort = false;
    if (loaded == ReadStatus::Read) {
        refusals = standingProblems(oldText, given, ChangeFrom::CommandLine);
        for (ConfigProblem& p : missingPort(oldText)) {
            noPort = true;
            insertByLine(refusals, std::move(p));
        }
    }
    // A port the host does not know keeps the editor from the file: unless
    // the port is given, its line's refusal is the editor's, with the
    // command that mends it.
    const int portLine = setting(SettingId::Port).line;
    bool portRefused = false;
    if (loaded == ReadStatus::Read && !noPort &&
        std::find(given.begin(), given.end(), SettingId::Port) == given.end())
        for (ConfigProblem& p : unknownPort(before)) {
            portRefused = true;
            std::erase_if(refusals,
                          [portLine](const ConfigProblem& r) { return r.line == portLine; });
            insertByLine(refusals, std::move(p));
        }
    // The file's own damage, told above, is not told again as the new file's;
    // without a port line no value could be judged on it.
    const bool damaged = !refusals.empty();
    // Given back as --get showed it, a value is the file's own bytes, which
    // applyAssignments keeps: a drift check of a host's own values changes
    // nothing.
    std::vector<Assignment> taken = assignments;
    for (Assignment& a : taken) a.value = asHeld(*a.setting, before, a.value);
    const Applied applied = applyAssignments(before, taken);
    for (const Refusal& r : applied.refusals)
        if (!noPort && (r.setting != nullptr || !damaged) && !(portRefused && r.line == portLine))
            refusals.push_back({r.line, r.text});
    if (!refusals.empty()) {
        for (const ConfigProblem& r : refusals)
            o.err += problemLine(r, file) + " (nothing changed)\n";
        return 1;
    }

    // Every write gives the writer's bytes, as the editor's save does: the
    // file is unchanged only when it holds them already.
    const HostConfig& after = applied.record;
    const std::string text = configFileText(after);
    const bool changed = loaded == ReadStatus::Missing || text != oldText;
    // The changes as --show will see them in the new file: the file holds no
    // address and IRQ for COM1 and COM2, and the writer answers a triggered
    // callback without a number as Regular.
    HostConfig readBack = defaultHostConfig();
    parseConfigText(text, readBack);
    padAll(readBack);
    const std::vector<SettingChange> changes =
        changed ? settingChanges(before, readBack) : std::vector<SettingChange>{};
    const std::vector<ConfigProblem> mends = changed && loaded == ReadStatus::Read
                                                 ? writeMends(oldText, text)
                                                 : std::vector<ConfigProblem>{};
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
            o.out += ", \"backup\": " + jsonString(configWriteBackup(typedDirectories()));
        o.out += ", \"changes\": " + changesJson(changes, c.reveal);
        if (!mends.empty()) {
            std::string list;
            for (const ConfigProblem& m : mends)
                list += (list.empty() ? "" : ", ") + jsonString(problemLine(m, file));
            o.out += ", \"mended\": [" + list + "]";
        }
        o.out += "}\n";
    } else if (!changed) {
        o.out += file + ": unchanged\n";
    } else {
        if (loaded == ReadStatus::Missing)
            o.out += file + (dryRun ? ": would be" : ":") + " created from the built-in defaults\n";
        o.out += changeLines(changes, c.reveal, file);
        for (const ConfigProblem& m : mends) o.out += problemLine(m, file) + "\n";
    }
    return changed && c.exitCode ? 3 : 0;
}

}  // namespace cli
