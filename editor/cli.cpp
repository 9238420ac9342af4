// --show, --get, --check and --set: the settings for scripts and fleets,
// through the same rules, reader and writer as the form.
#include "editor/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/printable.h"
#include "config/config.h"
#include "config/settings.h"
#include "form/form.h"
#include "toolkit/cp437.h"

std::string said(std::string_view text) {
    return "\"" + printableText(text) + "\"";
}

namespace {

constexpr std::string_view program = "quenlor-config: ";
constexpr std::string_view mask = "********";
// As much of a file as the reader of qlconfig takes.
constexpr std::size_t maxTextBytes = 64 * 1024;
constexpr std::string_view optionNames =
    "-C DIR, --show, --get, --check, --set, --set-from, --json, --reveal, --dry-run, --no-mouse, "
    "--help, "
    "--version";

struct Output {
    std::string& out;
    std::string& err;
    int fail(int status, std::string_view message) {
        err.append(program).append(message).append("\n");
        return status;
    }
    int usage(std::string_view message) { return fail(2, message); }
};

// Where -C led, for the commands that messages propose; empty without -C.
std::string givenDirectory;
// The -C directories as typed, joined: messages name the file from there.
std::string typedDirectory;

// "qlconfig" as messages name it: DIR/qlconfig after -C DIR, so that a loop
// over host directories can tell their lines apart.
std::string shownFile() {
    if (typedDirectory.empty()) return "qlconfig";
    const std::string dir = printableText(typedDirectory);
    return dir.back() == '/' ? dir + "qlconfig" : dir + "/qlconfig";
}

// The reader's or writer's reason, with the file named as shownFile() does.
std::string fileError() {
    std::string text = configFileError();
    if (typedDirectory.empty()) return text;
    for (const std::string_view action : {"cannot read qlconfig", "cannot write qlconfig"}) {
        if (text.rfind(action, 0) == 0) return text.replace(action.size() - 8, 8, shownFile());
    }
    return text;
}

int unknownSetting(Output& o, std::string_view name) {
    return o.usage("unknown setting " + said(name) + "; the settings are " + settingNames());
}

// As the form shows the value, and never a raw control byte on stdout: bytes
// outside printable ASCII as their screen glyphs.
std::string shown(const Setting& s, const HostConfig& config, bool reveal) {
    if (s.secret && !reveal) return std::string(mask);
    std::string text;
    for (const char c : shownValue(s, config)) {
        const auto u = static_cast<unsigned char>(c);
        text += u >= 0x20 && u <= 0x7E ? std::string(1, c) : cp437ToUtf8(u);
    }
    return text;
}

std::string jsonString(std::string_view text) {
    std::string json = "\"";
    for (const char c : text) {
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

enum class Loaded { File, Missing, Failed };

// The file into hostConfig (its bytes into fileText), or the defaults of a
// new configuration when there is none.
Loaded load(Output& o, std::string_view whenMissing, std::string* fileText = nullptr) {
    resetHostConfig();
    Loaded loaded = Loaded::File;
    std::string text;
    const int read = readConfigText(text);
    if (read == 0) {
        parseConfigText(text, hostConfig);
        if (fileText != nullptr) *fileText = std::move(text);
    } else {
        if (read != 1) {
            o.fail(1, fileError());
            return Loaded::Failed;
        }
        setDefaultModemInit();
        o.err.append(program)
            .append(shownFile())
            .append(" does not exist; ")
            .append(whenMissing)
            .append("\n");
        loaded = Loaded::Missing;
    }
    padAll(hostConfig);
    return loaded;
}

// ---- --show, --get, --check ----

// What is shown of an unsound file is what the editor would read from it,
// defaults for lines it lacks included: a script must not take it for sound.
void noteUnsound(Output& o, Loaded loaded, std::string_view text) {
    if (loaded != Loaded::File) return;
    const std::size_t problems = checkConfigText(text).size();
    if (problems == 0) return;
    o.err.append(program)
        .append(shownFile())
        .append(" is not sound (")
        .append(std::to_string(problems))
        .append(problems == 1 ? " problem" : " problems")
        .append("; --check lists them); shown as the editor reads it\n");
}

int show(Output& o, bool json, bool reveal) {
    std::string fileText;
    const Loaded loaded =
        load(o, "these are the built-in defaults of a new configuration", &fileText);
    if (loaded == Loaded::Failed) return 1;
    noteUnsound(o, loaded, fileText);
    if (json) {
        std::string text = "{";
        for (const Setting& s : settings()) {
            if (text.size() > 1) text += ", ";
            text += jsonString(s.name) + ": " + jsonString(shown(s, hostConfig, reveal));
        }
        o.out += text + "}\n";
        return 0;
    }
    for (const Setting& s : settings())
        o.out += std::string(s.name) + " = " + shown(s, hostConfig, reveal) + "\n";
    return 0;
}

int get(Output& o, const Setting& s) {
    std::string text;
    const Loaded loaded = load(o, "this is the built-in default of a new configuration", &text);
    if (loaded == Loaded::Failed) return 1;
    noteUnsound(o, loaded, text);
    o.out += shown(s, hostConfig, true) + "\n";
    return 0;
}

std::string problemLine(const ConfigProblem& p, const std::string& file) {
    return p.line == 0 ? file + ": " + p.text : file + ":" + std::to_string(p.line) + ": " + p.text;
}

// The bytes of a file named on the command line, as the reader of qlconfig
// takes them: what is not a regular file is refused before a byte is read.
int readNamedFile(const std::string& name, std::string& text, std::string& reason) {
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return errno == ENOENT ? 1 : 2;
    }
    struct stat info {};
    int result = 0;
    if (fstat(fd, &info) != 0) {
        reason = std::strerror(errno);
        result = 2;
    } else if (!S_ISREG(info.st_mode)) {
        reason = S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : "not a regular file";
        result = 2;
    }
    char chunk[8192];
    while (result == 0 && text.size() < maxTextBytes) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = std::strerror(errno);
            result = 2;
        }
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    close(fd);
    if (text.size() > maxTextBytes) text.resize(maxTextBytes);
    return result;
}

// qlconfig, or the file named (as validate: passes a temporary copy).
int check(Output& o, const std::string* named) {
    std::string text;
    const std::string file = named != nullptr ? printableText(*named) : shownFile();
    if (named != nullptr) {
        std::string reason;
        if (const int read = readNamedFile(*named, text, reason); read != 0) {
            if (read == 1) return o.fail(1, file + ": does not exist");
            return o.fail(1, "cannot read " + file + ": " + reason);
        }
    } else if (const int read = readConfigText(text); read != 0) {
        if (read == 1) {
            o.err += file + ": does not exist; the editor or --set creates it\n";
            return 1;
        }
        return o.fail(1, fileError());
    }
    const std::vector<ConfigProblem> problems = checkConfigText(text);
    for (const ConfigProblem& p : problems) o.err += problemLine(p, file) + "\n";
    return problems.empty() ? 0 : 1;
}

// ---- --set ----

struct Assignment {
    const Setting* setting;
    std::string value;
};

// What a picture character lets one type, for the messages.
std::string_view pictureWants(char pictureChar) {
    switch (pictureChar) {
        case '#':
            return "a digit 0 to 9";
        case 'U':
        case 'A':
            return "a letter or a blank";
        default:
            return "printable ASCII";
    }
}

// The field's content after the value is typed into it as the form would
// take it, or why it is refused.
std::string typed(const Setting& s, std::string_view value, std::string& content) {
    // A refused secret is never echoed, not even to the one who typed it.
    const std::string quoted = s.secret ? "the value" : said(value);
    std::string text(value);
    if (s.choices != nullptr) {
        const int choice = findChoice(s, value);
        if (choice < 0) return quoted + " is not one of " + choiceNames(*s.choices);
        // Typed as the pick-list types it.
        text = s.choices->items[static_cast<std::size_t>(choice)];
    } else if (std::string problem = valueProblem(s, value); !problem.empty()) {
        return quoted + " " + problem;
    }
    const int refused = formTypeText(s.picture, s.conversion, text, content);
    if (refused == 0) return {};
    if (refused < 0 || static_cast<std::size_t>(refused) > s.width())
        return quoted + " is longer than " + std::to_string(s.width()) + " characters";
    return quoted + ": character " + std::to_string(refused) + " is not " +
           std::string(pictureWants(s.picture[refused - 1]));
}

std::string changeValue(const Setting& s, const HostConfig& config) {
    const std::string text = shown(s, config, false);
    return text.empty() ? "\"\"" : text;
}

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

int set(Output& o, const std::vector<Assignment>& assignments, bool dryRun, bool json) {
    // From the read to the write: another --set or the editor's save at the
    // same time would otherwise replace this change with its own.
    std::optional<ConfigFileLock> lock;
    if (!dryRun) {
        lock.emplace();
        if (!lock->ok()) return o.fail(1, fileError() + " (nothing changed)");
    }
    std::string oldText;
    const Loaded loaded =
        load(o, "starting from the built-in defaults of a new configuration", &oldText);
    if (loaded == Loaded::Failed) return 1;
    const HostConfig before = hostConfig;
    HostConfig after = before;

    std::vector<std::string> refusals;
    // A problem of the old file stands unless an assignment rewrites its line:
    // filling in what a damaged file lacks would write guesses as settings.
    // Line 7 is derived from the callback number again and never read.
    if (loaded == Loaded::File) {
        for (const ConfigProblem& p : checkConfigText(oldText)) {
            bool rewritten = p.line == 7;
            for (const Assignment& a : assignments)
                rewritten = rewritten || a.setting->line == p.line;
            // The line count, and lines past the twelfth, no setting holds.
            const bool settingLine = p.line >= 1 && p.line <= 12;
            if (!rewritten)
                refusals.push_back(
                    problemLine(p, shownFile()) +
                    (settingLine ? "; mend it first (--set of that setting, or the editor)"
                                 : "; mend it first in the editor: " + commandForHere() + " R"));
        }
    }
    bool portRefused = false;
    for (const Assignment& a : assignments) {
        std::string content;
        if (std::string why = typed(*a.setting, a.value, content); !why.empty()) {
            refusals.push_back(std::string(a.setting->name) + ": " + why);
            portRefused = portRefused || a.setting->id == SettingId::Port;
            continue;
        }
        std::memcpy(a.setting->member(after), content.c_str(), content.size() + 1);
    }
    // The file holds no address or IRQ for COM1 and COM2: one asked for
    // there would be dropped without a word.
    std::string port = shownValue(setting(SettingId::Port), after);
    if (!port.empty() && port.back() == ':') port.pop_back();
    const bool extendedPort = port == "COM3" || port == "COM4";
    for (const Assignment& a : assignments) {
        const bool portPart =
            a.setting->id == SettingId::PortAddress || a.setting->id == SettingId::Irq;
        if (portPart && !portRefused && !extendedPort && !shownValue(*a.setting, after).empty())
            refusals.push_back(std::string(a.setting->name) +
                               " applies only to COM3 and COM4 (port is " + port + ")");
    }
    const std::string text = configFileText(after);
    // Never write what the host would misread, whether the command line or
    // the old file brought it.
    if (refusals.empty()) {
        for (const ConfigProblem& p : checkConfigText(text))
            refusals.push_back("refused, " + shownFile() +
                               " would not be sound: " + problemLine(p, shownFile()));
    }
    if (!refusals.empty()) {
        for (const std::string& r : refusals) o.fail(1, r + " (nothing changed)");
        return 1;
    }

    // Unchanged when the settings give the same lines, or the file holds the
    // new ones already (a count after T is written but not read back).
    // An assigned setting's line is written whole, its line end included, as
    // the refusal of a damaged line tells the operator to do.
    bool lineRewritten = false;
    for (const Assignment& a : assignments)
        lineRewritten =
            lineRewritten || rawLine(oldText, a.setting->line) != rawLine(text, a.setting->line);
    const bool changed = loaded == Loaded::Missing ||
                         (text != oldText && (lineRewritten || text != configFileText(before)));
    // The changes as --show will see them in the new file: the file holds no
    // address and IRQ for COM1 and COM2 and no count after R, and the writer
    // answers a triggered callback without a number as Regular.
    resetHostConfig();
    HostConfig readBack = hostConfig;
    parseConfigText(text, readBack);
    padAll(readBack);
    std::string listed;
    if (changed) {
        for (const Setting& s : settings()) {
            if (shownValue(s, before) == shownValue(s, readBack)) continue;
            if (json) {
                listed += std::string(listed.empty() ? "" : ", ") + jsonString(s.name) +
                          ": {\"old\": " + jsonString(shown(s, before, false)) +
                          ", \"new\": " + jsonString(shown(s, readBack, false)) + "}";
            } else {
                listed += std::string(s.name) + ": " + changeValue(s, before) + " -> " +
                          changeValue(s, readBack) + "\n";
            }
        }
    }
    if (changed && !dryRun) {
        hostConfig = after;
        if (writeConfigFile() != 0) return o.fail(1, fileError() + " (the old file is kept)");
    }
    if (json) {
        o.out += std::string("{\"changed\": ") + (changed ? "true" : "false");
        if (loaded == Loaded::Missing) o.out += ", \"created\": true";
        if (changed && !dryRun && loaded == Loaded::File)
            o.out += ", \"backup\": " + jsonString(backupShown());
        o.out += ", \"changes\": {" + listed + "}}\n";
    } else if (!changed) {
        o.out += "unchanged\n";
    } else {
        const std::string done = dryRun ? " would be " : " ";
        o.out += !listed.empty() ? listed
                 : loaded == Loaded::Missing
                     ? shownFile() + done + "created with the built-in defaults\n"
                     : shownFile() + done + "rewritten\n";
    }
    return 0;
}

// ---- the arguments ----

bool isMode(std::string_view arg) {
    return arg == "--show" || arg == "--get" || arg == "--check" || arg == "--set" ||
           arg == "--set-from";
}

// The options besides the modes, and where each goes.
struct OptionPlace {
    std::string_view option, where;
};
constexpr OptionPlace optionPlaces[] = {
    {"-C", "comes first, as in: quenlor-config -C DIR --show"},
    {"--json", "goes after --show or --set, as in: quenlor-config --show --json"},
    {"--reveal", "goes after --show, as in: quenlor-config --show --reveal"},
    {"--dry-run", "goes after --set, as in: quenlor-config --set NAME=VALUE... --dry-run"},
    {"--set-from", "goes first or after --set, as in: quenlor-config --set-from FILE"},
    {"--help", "goes alone, as in: quenlor-config --help"},
    {"--version", "goes alone, as in: quenlor-config --version"},
};

const OptionPlace* optionPlace(std::string_view arg) {
    for (const OptionPlace& p : optionPlaces)
        if (arg == p.option) return &p;
    return nullptr;
}

bool isOption(std::string_view arg) {
    return isMode(arg) || optionPlace(arg) != nullptr;
}

int unknownOption(Output& o, std::string_view arg) {
    return o.usage("unknown option " + said(arg) + "; the options are " + std::string(optionNames));
}

// A known option in the wrong place: where it goes, not that it is unknown.
int misplacedOption(Output& o, std::string_view arg) {
    const OptionPlace* p = optionPlace(arg);
    if (p == nullptr) return unknownOption(o, arg);
    return o.usage("option " + said(arg) + " " + std::string(p->where));
}

// More than any settings file holds: a larger input is no list of settings.
constexpr std::size_t maxSetFromBytes = 64 * 1024;

// The bytes of FILE, or of standard input for "-"; false with the reason.
bool readSetFrom(std::string_view name, std::string& text, std::string& reason) {
    const bool standardInput = name == "-";
    const int fd =
        standardInput ? 0 : open(std::string(name).c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        reason = std::strerror(errno);
        return false;
    }
    struct stat info {};
    bool ok = true;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        reason = std::strerror(EISDIR);
        ok = false;
    }
    char chunk[8192];
    while (ok && text.size() <= maxSetFromBytes) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            reason = std::strerror(errno);
            ok = false;
        }
        if (got <= 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    if (ok && text.size() > maxSetFromBytes) {
        reason = "over 64 KiB; it holds one NAME=VALUE a line";
        ok = false;
    }
    if (!standardInput) close(fd);
    return ok;
}

// One NAME=VALUE a line; blank lines and lines beginning with # are skipped,
// a CR before the line feed is dropped. A line is never echoed: it may be
// the password given without its name.
int takeSetFrom(Output& o, std::string_view name, std::vector<std::string>& operands) {
    const std::string shownName = name == "-" ? "standard input" : printableText(name);
    std::string text, reason;
    if (!readSetFrom(name, text, reason))
        return o.usage("cannot read " + shownName + ": " + reason);
    std::size_t start = 0;
    for (int line = 1; start < text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view entry(text.data() + start, end - start);
        start = end + 1;
        if (!entry.empty() && entry.back() == '\r') entry.remove_suffix(1);
        if (entry.find_first_not_of(" \t") == std::string_view::npos || entry[0] == '#') continue;
        if (entry.find('=') == std::string_view::npos)
            return o.usage(shownName + ":" + std::to_string(line) +
                           ": no \"=\"; --set-from takes one NAME=VALUE a line");
        operands.emplace_back(entry);
    }
    return -1;
}

// A word a POSIX shell reads back as it stands, and never a control byte.
std::string shellWord(std::string_view text) {
    const std::string printable = printableText(text);
    bool plain = !printable.empty();
    for (const char c : printable)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                          std::strchr("/._-+,:@%=", c) != nullptr);
    if (plain) return printable;
    std::string quoted = "'";
    for (const char c : printable) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

std::string commandForHere() {
    return givenDirectory.empty() ? "quenlor-config"
                                  : "quenlor-config -C " + shellWord(givenDirectory);
}

int takeDirectoryOptions(std::vector<const char*>& args, std::string& err) {
    givenDirectory.clear();
    typedDirectory.clear();
    while (args.size() > 1 && std::string_view(args[1]) == "-C") {
        if (args.size() < 3) {
            err += std::string(program) + "-C needs a directory\n";
            return 2;
        }
        if (chdir(args[2]) != 0) {
            err += std::string(program) + "cannot use directory " + said(args[2]) + ": " +
                   std::strerror(errno) + "\n";
            return 2;
        }
        const std::string typed = args[2];
        typedDirectory = typedDirectory.empty() || typed.front() == '/' ? typed
                         : typedDirectory.back() == '/'                 ? typedDirectory + typed
                                                        : typedDirectory + "/" + typed;
        args.erase(args.begin() + 1, args.begin() + 3);
        char* here = getcwd(nullptr, 0);
        givenDirectory = here != nullptr ? here : "";
        std::free(here);
    }
    return -1;
}

int runCommandLine(const std::vector<const char*>& args, std::string& out, std::string& err) {
    Output o{out, err};
    if (args.size() < 2) return -1;
    if (args[1][0] != '-') {
        // The editor's letters come last: an option after them would be
        // taken for no letter, and "R -C DIR" would edit this directory's file.
        for (std::size_t i = 2; i < args.size(); ++i) {
            const std::string_view arg = args[i];
            if (arg.empty() || arg[0] != '-') continue;
            if (!isOption(arg)) return unknownOption(o, arg);
            return o.usage("option " + said(arg) + " goes before " + said(args[1]) +
                           ", as in: quenlor-config [-C DIR] [--no-mouse] [R|N [S]]");
        }
        return -1;
    }
    std::string_view mode = args[1];
    if (!isMode(mode)) return misplacedOption(o, mode);

    bool json = false, reveal = false, dryRun = false;
    std::vector<std::string_view> operands;
    // The assignments read by --set-from, kept alive for operands.
    std::vector<std::string> fromFile;
    const char* setFrom = nullptr;
    std::size_t first = 2;
    if (mode == "--set-from") {
        mode = "--set";
        first = 1;
    }
    for (std::size_t i = first; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--set-from" && mode == "--set") {
            if (i + 1 >= args.size())
                return o.usage("--set-from needs a file name, or - for standard input");
            if (setFrom != nullptr) return o.usage("--set-from is given twice; give it once");
            setFrom = args[++i];
            continue;
        }
        const bool allowed = (arg == "--json" && mode != "--get" && mode != "--check") ||
                             (arg == "--reveal" && mode == "--show") ||
                             (arg == "--dry-run" && mode == "--set");
        if (allowed) {
            json = json || arg == "--json";
            reveal = reveal || arg == "--reveal";
            dryRun = dryRun || arg == "--dry-run";
        } else if (!arg.empty() && arg[0] == '-') {
            if (!isOption(arg)) return unknownOption(o, arg);
            if (isMode(arg) && arg != "--set-from")
                return o.usage("give one of --show, --get, --check and --set");
            return misplacedOption(o, arg);
        } else {
            operands.push_back(arg);
        }
    }

    if (mode == "--check") {
        if (operands.size() > 1) return o.usage("--check takes one file name at most");
        const std::string named = operands.empty() ? "" : std::string(operands[0]);
        return check(o, operands.empty() ? nullptr : &named);
    }
    if (mode == "--show") {
        if (!operands.empty())
            return o.usage("--show takes no names; did you mean --get or --set?");
        return show(o, json, reveal);
    }
    if (mode == "--get") {
        if (operands.size() != 1)
            return o.usage("--get takes one setting name; the settings are " + settingNames());
        const Setting* s = findSetting(operands[0]);
        return s == nullptr ? unknownSetting(o, operands[0]) : get(o, *s);
    }

    if (setFrom != nullptr) {
        if (const int status = takeSetFrom(o, setFrom, fromFile); status >= 0) return status;
        operands.insert(operands.end(), fromFile.begin(), fromFile.end());
    }
    if (operands.empty())
        return o.usage("--set needs NAME=VALUE; the settings are " + settingNames());
    std::vector<Assignment> assignments;
    for (const std::string_view operand : operands) {
        const std::size_t equals = operand.find('=');
        if (equals == std::string_view::npos)
            return o.usage(said(operand) + " has no \"=\"; --set takes NAME=VALUE");
        const std::string_view name = operand.substr(0, equals);
        const Setting* s = findSetting(name);
        if (s == nullptr) return unknownSetting(o, name);
        for (const Assignment& a : assignments)
            if (a.setting == s) return o.usage(std::string(name) + " is given twice; give it once");
        assignments.push_back({s, std::string(operand.substr(equals + 1))});
    }
    return set(o, assignments, dryRun, json);
}
