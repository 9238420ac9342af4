// --diff and --restore: qlconfig against its backup (or another file), and
// the backup made qlconfig again by a save.
#include <string>

#include "base/printable.h"
#include "editor/cli.h"
#include "editor/cli_shared.h"

namespace cli {

namespace {

// qlconfig.bak where the writer keeps it, as messages name it; -1 when read.
int readBackup(Output& o, std::string& text, std::string& shownName, std::string_view refused) {
    std::string name;
    const ReadResult read = readConfigBackupText(text, name);
    shownName = shownBeside(name);
    if (read.status == ReadStatus::Missing)
        return o.fail(1, shownName + " does not exist: no save has replaced " + shownFile() +
                             " yet" + std::string(refused));
    if (read.status == ReadStatus::Failed)
        return o.fail(1, "cannot read " + shownName + ": " + read.error + std::string(refused));
    return -1;
}

}  // namespace

int diff(Output& o, const Command& c) {
    std::string now;
    if (const ReadResult read = readConfigText(now); read.status != ReadStatus::Read) {
        if (read.status == ReadStatus::Missing)
            return o.fail(1, shownFile() + " does not exist; nothing to compare");
        return o.fail(1, fileError(read.error));
    }
    std::string old, oldName;
    const int status = c.operands.empty() ? readBackup(o, old, oldName, "")
                                          : readNamedFile(o, c.operands[0], old, oldName);
    if (status >= 0) return status;
    noteUnsound(o, oldName, old, "compared");
    noteUnsound(o, shownFile(), now, "compared");
    const std::vector<SettingChange> changes = settingChanges(settingsOf(old), settingsOf(now));
    if (c.json)
        o.out += std::string("{\"changed\": ") + (changes.empty() ? "false" : "true") +
                 ", \"changes\": " + changesJson(changes) + "}\n";
    else
        o.out += changeLines(changes);
    return c.exitCode && !changes.empty() ? 3 : 0;
}

int restore(Output& o) {
    constexpr std::string_view how = "--restore";
    constexpr std::string_view refused = " (nothing changed)";
    const ConfigFileLock lock;
    if (!lock.ok()) {
        logConfigWriteFailure(how);
        return o.fail(1, fileError() + std::string(refused));
    }
    std::string backup, backupName;
    if (const int status = readBackup(o, backup, backupName, refused); status >= 0) return status;
    // Only a sound file goes back: the host reads every setting of it as
    // it stands.
    const std::vector<ConfigProblem> problems = checkConfigText(backup);
    for (const ConfigProblem& p : problems)
        if (!p.note)
            o.fail(1, problemLine(p, backupName) + "; not restored" + std::string(refused));
    if (hasProblem(problems)) return 1;
    std::string now;
    const ReadResult read = readConfigText(now);
    if (read.status == ReadStatus::Failed)
        return o.fail(1, fileError(read.error) + std::string(refused));
    if (read.status == ReadStatus::Read && now == backup) {
        o.out += "unchanged: " + backupName + " holds the same bytes\n";
        return 0;
    }
    // Its bytes as they stand: a sound file's notes (its line ends) are the
    // host's to read, and a second --restore must give them back.
    if (writeConfigText(backup) != 0) {
        logConfigWriteFailure(how);
        return o.fail(1, fileError() + " (the old file is kept)");
    }
    logConfigWrite(how);
    const std::vector<SettingChange> changes =
        read.status == ReadStatus::Read ? settingChanges(settingsOf(now), settingsOf(backup))
                                        : std::vector<SettingChange>{};
    o.out += !changes.empty() ? changeLines(changes)
             : read.status == ReadStatus::Missing
                 ? shownFile() + " created from " + backupName + "\n"
                 : shownFile() + " rewritten\n";
    return 0;
}

}  // namespace cli
