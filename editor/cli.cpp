// What the command line's commands share, and the one that runs them.
#include "editor/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/fdio.h"
#include "base/path.h"
#include "base/printable.h"
#include "config/lines.h"
#include "config/rule.h"
#include "editor/cli_shared.h"
#include "toolkit/cp437.h"

namespace {

// The mask has one fixed length, so what is printed gives away neither how long a secret is nor
// whether it is empty.
constexpr std::string_view mask = "********";

// Where -C led, for the commands that messages propose; empty without -C.
std::string givenDirectory;
// The -C directories as typed, joined: messages name the file from there.
std::string typedDirectory;

}  // namespace

// Uses the absolute path getcwd gave, not the directory as typed, so a proposed command works from
// any directory. Without -C it is the bare program name.
std::string commandForHere() {
    const std::string name(programName);
    return givenDirectory.empty() ? name : name + " -C " + shellWord(givenDirectory);
}

// Both strings are cleared first and then follow each successful step. A failure returns 2 at once
// without going back: the process stays where the earlier directories led.
int enterDirectories(const std::vector<std::string>& directories, std::string& err) {
    givenDirectory.clear();
    typedDirectory.clear();
    for (const std::string& dir : directories) {
        if (chdir(dir.c_str()) != 0) {
            err +=
                programMessage("cannot use directory " + said(dir) + ": " + std::strerror(errno));
            return 2;
        }
        typedDirectory = pathIn(typedDirectory, dir);
        // With a null buffer getcwd allocates the result itself, which is why it is copied and
        // then freed here. On failure it gives null, which a std::string must not be assigned
        // from; free accepts it.
        char* here = getcwd(nullptr, 0);
        givenDirectory = here != nullptr ? here : "";
        std::free(here);
    }
    return 0;
}

namespace {

// Every branch returns the exit status. A kind without a case of its own, Usage included, ends as
// a usage error with status 2.
int runMode(const Command& command, cli::Output& o) {
    switch (command.kind) {
        case CommandKind::Show:
            return cli::show(o, command);
        case CommandKind::Get:
            return cli::get(o, command);
        case CommandKind::Check:
            return cli::check(o, command);
        case CommandKind::Set: {
            std::vector<Assignment> assignments;
            // -1 means the assignments are good and the run goes on; 0 or more is an exit status
            // whose message is already in o.err.
            if (const int status = cli::takeAssignments(o, command, assignments); status >= 0)
                return status;
            return cli::set(o, assignments, command);
        }
        case CommandKind::Diff:
            return cli::diff(o, command);
        case CommandKind::Restore:
            return cli::restore(o);
        default:
            return o.usage(command.usageError);
    }
}

void tellNotes(cli::Output& o) {
    for (const std::string& note : takeConfigFileNotes(typedDirectory))
        o.err += programMessage(note);
}

}  // namespace

int runCommandLine(const Command& command, std::string& out, std::string& err) {
    cli::Output o{out, err};
    // Whatever it does with qlconfig, a run first finishes a save a kill cut
    // short; a dry run writes nothing and says what is left.
    const CommandKind k = command.kind;
    // Only --show and --check read a named file instead of qlconfig. --diff with an operand still
    // reads qlconfig as the other side, so it is not counted here.
    const bool namesAFile =
        (k == CommandKind::Show || k == CommandKind::Check) && !command.operands.empty();
    const bool usesFile = k != CommandKind::Usage && !namesAFile;
    if (usesFile)
        finishInterruptedConfigSaves(command.dryRun ? "--dry-run writes nothing" : nullptr);
    // Told before the command runs, so that what finishing an old save had to say stands ahead of
    // the command's own messages.
    tellNotes(o);
    const int status = runMode(command, o);
    // Asked again for notes the command itself gave rise to; the status is held until they are
    // told.
    tellNotes(o);
    return status;
}

std::string typedDirectories() {
    return printableText(typedDirectory);
}

std::string fileErrorFromDirectory(std::string text) {
    // "cannot read qlconfig: ...", "cannot lock qlconfig: ...": the first
    // word after the action is the file.
    const std::size_t action = text.find(' ', 7);
    // "cannot " fills positions 0 to 6, so the search from 7 finds the space after the action. In
    // "cannot read qlconfig: ..." that is 11, and the 11 characters from there must be " qlconfig:
    // ". The npos test has to come before compare, which throws on a position past the end.
    if (typedDirectory.empty() || text.rfind("cannot ", 0) != 0 || action == std::string::npos ||
        text.compare(action, 11, " qlconfig: ") != 0)
        return text;
    // Replaces just the 8 letters of "qlconfig" after the space: with -C host, "cannot read
    // qlconfig: ..." becomes "cannot read host/qlconfig: ...".
    return text.replace(action + 1, 8, cli::shownFile());
}

namespace cli {

std::string shownFile() {
    return pathIn(printableText(typedDirectory), "qlconfig");
}

std::string fileError(std::string text) {
    return fileErrorFromDirectory(std::move(text));
}

std::string problemLine(const ConfigProblem& p, const std::string& file) {
    return p.line == 0 ? file + ": " + p.text : file + ":" + std::to_string(p.line) + ": " + p.text;
}

// Only counts lines: a port line that is there but blank passes here and is left to unknownPort.
// The result holds one problem or none.
std::vector<ConfigProblem> missingPort(std::string_view text) {
    const int portLine = setting(SettingId::Port).line;
    if (hostLineCount(text) >= portLine) return {};
    return {{portLine, "missing, so the file names no port; start a new configuration with: " +
                           commandForHere() + " N"}};
}

std::vector<ConfigProblem> unknownPort(const HostConfig& config) {
    if (isKnownPort(config.commPort)) return {};
    std::string repair = commandForHere() + " --set port=COM1";
    // The command line rewrites the port's whole line: a rate it holds must
    // be valid too.
    if (findChoice(setting(SettingId::Rate), config.baudRate) < 0 &&
        !isRateBeyondList(trimmedRight(config.baudRate)))
        repair += " rate=1200";
    return {{setting(SettingId::Port).line, "the port " + said(config.commPort) +
                                                " is not COM1 to COM4; set one with: " + repair}};
}

// An absolute name already says where the file is and stays as it is; a relative one is put after
// the typed directories, as in "host/qlconfig.bak".
std::string shownBeside(const std::string& name) {
    return !name.empty() && name[0] == '/' ? name : pathIn(printableText(typedDirectory), name);
}

std::string glyphs(std::string_view value) {
    std::string text;
    for (const char c : value) {
        // Where char is signed, a byte such as 0x82 would be negative; the cast makes it the code
        // page position that cp437ToUtf8 needs. One byte may become several in UTF-8, so the
        // result can be longer than the value.
        const auto u = static_cast<unsigned char>(c);
        text += u >= 0x20 && u <= 0x7E ? std::string(1, c) : cp437ToUtf8(u);
    }
    return text;
}

std::string shown(const Setting& s, const HostConfig& config, bool reveal) {
    if (s.secret && !reveal) return std::string(mask);
    return glyphs(shownValue(s, config));
}

// A revealed secret is written out here, an empty value as "" so that it can be seen; every other
// change, a secret without reveal included, is left to changeText.
std::string changeLines(const std::vector<SettingChange>& changes, bool reveal,
                        const std::string& file) {
    std::string text;
    for (const SettingChange& c : changes) {
        const auto value = [](const std::string& v) { return v.empty() ? "\"\"" : glyphs(v); };
        text +=
            (file.empty() ? "" : file + ":" + std::to_string(lineOfSetting(*c.setting)) + ": ") +
            std::string(c.setting->name) + ": " +
            (reveal && c.setting->secret ? value(c.before) + " -> " + value(c.after)
                                         : changeText(c, glyphs)) +
            "\n";
    }
    return text;
}

// An unrevealed secret becomes {"changed": true} in place of its old and new values. No changes
// give "{}".
std::string changesJson(const std::vector<SettingChange>& changes, bool reveal) {
    std::string text;
    for (const SettingChange& c : changes) {
        text +=
            std::string(text.empty() ? "" : ", ") + jsonString(c.setting->name) + ": " +
            (c.setting->secret && !reveal ? std::string("{\"changed\": true}")
                                          : "{\"old\": " + jsonString(glyphs(c.before)) +
                                                ", \"new\": " + jsonString(glyphs(c.after)) + "}");
    }
    return "{" + text + "}";
}

std::string jsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
        // Only the quote and the backslash are escaped, so a"b becomes "a\"b". Other bytes pass
        // through, which means a caller must hand in text already free of control bytes.
        if (c == '"' || c == '\\') json += '\\';
        json += c;  // shown() leaves no control byte
    }
    return json + "\"";
}

// Every member as defining its field leaves it, so that values compare as
// the form would show them.
void padAll(HostConfig& config) {
    for (const Setting& s : settings()) padToWidth(s, config);
}

// Fills the shared hostConfig, which is reset first so that nothing from an earlier load remains.
// Missing is no failure: the defaults stand, a message says so, and fileText is left untouched.
ReadStatus load(Output& o, std::string_view whenMissing, std::string* fileText) {
    resetHostConfig();
    std::string text;
    const ReadResult read = readConfigText(text);
    switch (read.status) {
        case ReadStatus::Failed:
            o.fail(1, fileError(read.error));
            return read.status;
        case ReadStatus::Read:
            parseConfigText(text, hostConfig);
            // Moved only after parsing, which still needs the text.
            if (fileText != nullptr) *fileText = std::move(text);
            break;
        case ReadStatus::Missing:
            setDefaultModemInit();
            o.err += programMessage(shownFile() + " does not exist; " + std::string(whenMissing));
            break;
    }
    padAll(hostConfig);
    return read.status;
}

// Works on a record of its own and leaves hostConfig alone, so that --diff and --restore can hold
// two files' settings side by side.
HostConfig settingsOf(std::string_view text) {
    HostConfig config = defaultHostConfig();
    parseConfigText(text, config);
    padAll(config);
    return config;
}

void noteUnsound(Output& o, const std::string& shownName, std::string_view text,
                 std::string_view done) {
    const std::vector<ConfigProblem> found = checkConfigText(text);
    // Entries marked as notes do not make a file unsound and are left out of the count.
    const auto problems = static_cast<std::size_t>(
        std::count_if(found.begin(), found.end(), [](const ConfigProblem& p) { return !p.note; }));
    if (problems == 0) return;
    o.err += programMessage(shownName + " is not sound (" + std::to_string(problems) +
                            (problems == 1 ? " problem" : " problems") + "; --check lists them); " +
                            std::string(done) + " as the editor reads it");
}

// Refuses anything but a regular file, and tells each failure on err before returning 1.
int readNamedFile(Output& o, const std::string& name, std::string& text, std::string& shownName) {
    shownName = printableText(name);
    if (const ReadResult read = readGivenFile(name, true, checkedTextLimit, text);
        read.status != ReadStatus::Read) {
        if (read.status == ReadStatus::Missing) return o.fail(1, shownName + ": does not exist");
        return o.fail(1, "cannot read " + shownName + ": " + read.error);
    }
    // Whole or not at all: a conclusion about a cut copy would name lines
    // that are not there.
    if (text.size() > checkedTextLimit) {
        // The read stops one byte past the limit, which is enough to tell a file that is too large
        // from one that just fits.
        o.err += tooLargeText(shownName) + "\n";
        return 1;
    }
    return -1;
}

std::string tooLargeText(const std::string& shownName) {
    return shownName + ": is larger than " + std::to_string(checkedTextLimit / 1024) +
           " KiB, the most read of a qlconfig; a qlconfig is twelve short lines";
}

ReadResult readGivenFile(const std::string& name, bool regularOnly, std::size_t limit,
                         std::string& text) {
    const auto failed = [](const char* reason) { return ReadResult{ReadStatus::Failed, reason}; };
    const bool standardInput = name == "-";
    // Standard input is held as -1 and not as 0, so that Descriptor does not own a descriptor that
    // was not opened here.
    const Descriptor opened(standardInput ? -1
                            : regularOnly ? openRegularFile(name.c_str(), true)
                                          : open(name.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC));
    // -2 is openRegularFile's answer for something that is not a regular file. It is tested before
    // the general failure below, which would report it by errno alone.
    if (opened.get() == -2)
        return failed(errno == EISDIR ? std::strerror(EISDIR) : "not a regular file");
    if (!standardInput && !opened.ok()) {
        if (errno == ENOENT) return {ReadStatus::Missing, std::strerror(errno)};
        return failed(std::strerror(errno));
    }
    const int fd = standardInput ? 0 : opened.get();
    struct stat info {};
    // Asks about the open descriptor, not the name, so the answer is about the very file that is
    // read next.
    if (fstat(fd, &info) != 0) return failed(std::strerror(errno));
    // A plain open for reading succeeds on a directory, so it is caught here.
    if (S_ISDIR(info.st_mode)) return failed(std::strerror(EISDIR));
    // Standard input meets this test too: a pipe passes only with regularOnly false, as --set-from
    // asks for "-".
    if (regularOnly && !S_ISREG(info.st_mode)) return failed("not a regular file");
    return readAll(fd, text, limit) ? ReadResult{} : failed(std::strerror(errno));
}

}  // namespace cli
