// --show, --get, --check and --set: the settings for scripts and fleets,
// through the same rules, reader and writer as the form.
#include "editor/cli.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "base/printable.h"
#include "config/config.h"
#include "config/lines.h"
#include "config/settings.h"
#include "form/form.h"
#include "toolkit/cp437.h"

std::string said(std::string_view text) {
    return "\"" + printableText(text) + "\"";
}

namespace {

constexpr std::string_view program = "quenlor-config: ";
constexpr std::string_view mask = "********";
constexpr std::string_view optionNames =
    "-C DIR, --show, --get, --check, --set, --json, --reveal, --dry-run, --no-mouse, --help, "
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
            o.fail(1, configFileError());
            return Loaded::Failed;
        }
        setDefaultModemInit();
        o.err.append(program).append("qlconfig does not exist; ").append(whenMissing).append("\n");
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
        .append("qlconfig is not sound (")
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

std::string problemLine(const ConfigProblem& p) {
    return p.line == 0 ? "qlconfig: " + p.text
                       : "qlconfig:" + std::to_string(p.line) + ": " + p.text;
}

int check(Output& o) {
    std::string text;
    if (const int read = readConfigText(text); read != 0) {
        if (read == 1) {
            o.err += "qlconfig: does not exist; the editor or --set creates it\n";
            return 1;
        }
        return o.fail(1, configFileError());
    }
    const std::vector<ConfigProblem> problems = checkConfigText(text);
    for (const ConfigProblem& p : problems) o.err += problemLine(p) + "\n";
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
    const std::string quoted = said(value);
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

int set(Output& o, const std::vector<Assignment>& assignments, bool dryRun, bool json) {
    // From the read to the write: another --set or the editor's save at the
    // same time would otherwise replace this change with its own.
    std::optional<ConfigFileLock> lock;
    if (!dryRun) {
        lock.emplace();
        if (!lock->ok()) return o.fail(1, configFileError() + " (nothing changed)");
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
    // A derived line (the callback flag) is made again by every write, and
    // bytes the host reads as the writer would write them are mended by it.
    if (loaded == Loaded::File) {
        for (const ConfigProblem& p : checkConfigText(oldText)) {
            bool rewritten = lineIsDerived(p.line) || p.mendedByWriting;
            for (const Assignment& a : assignments)
                rewritten = rewritten || lineOfSetting(*a.setting) == p.line;
            // The line count, and lines past the twelfth, no setting holds.
            const bool settingLine = p.line >= 1 && p.line <= 12;
            if (!rewritten)
                refusals.push_back(
                    problemLine(p) +
                    (settingLine ? "; mend it first (--set of that setting, or the editor)"
                                 : "; mend it first in the editor: " + commandForHere() + " R"));
        }
    }
    for (const Assignment& a : assignments) {
        std::string content;
        if (std::string why = typed(*a.setting, a.value, content); !why.empty()) {
            refusals.push_back(std::string(a.setting->name) + ": " + why);
            continue;
        }
        std::memcpy(a.setting->member(after), content.c_str(), content.size() + 1);
    }
    const std::string text = configFileText(after);
    // Never write what the host would misread, whether the command line or
    // the old file brought it.
    if (refusals.empty()) {
        for (const ConfigProblem& p : checkConfigText(text))
            refusals.push_back("refused, qlconfig would not be sound: " + problemLine(p));
    }
    if (!refusals.empty()) {
        for (const std::string& r : refusals) o.fail(1, r + " (nothing changed)");
        return 1;
    }

    // Unchanged when the settings give the same lines, or the file holds the
    // new ones already (a count after T is written but not read back).
    const bool changed =
        loaded == Loaded::Missing || (text != configFileText(before) && text != oldText);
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
        if (writeConfigFile() != 0) return o.fail(1, configFileError() + " (the old file is kept)");
    }
    if (json) {
        o.out += std::string("{\"changed\": ") + (changed ? "true" : "false") + ", \"changes\": {" +
                 listed + "}}\n";
    } else if (!changed) {
        o.out += "unchanged\n";
    } else {
        const std::string done = dryRun ? " would be " : " ";
        o.out += !listed.empty() ? listed
                 : loaded == Loaded::Missing
                     ? "qlconfig" + done + "created with the built-in defaults\n"
                     : "qlconfig" + done + "rewritten\n";
    }
    return 0;
}

// ---- the arguments ----

bool isMode(std::string_view arg) {
    return arg == "--show" || arg == "--get" || arg == "--check" || arg == "--set";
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

// Where -C led, for the commands that messages propose; empty without -C.
std::string givenDirectory;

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
    const std::string_view mode = args[1];
    if (!isMode(mode)) return misplacedOption(o, mode);

    bool json = false, reveal = false, dryRun = false;
    std::vector<std::string_view> operands;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const bool allowed = (arg == "--json" && mode != "--get" && mode != "--check") ||
                             (arg == "--reveal" && mode == "--show") ||
                             (arg == "--dry-run" && mode == "--set");
        if (allowed) {
            json = json || arg == "--json";
            reveal = reveal || arg == "--reveal";
            dryRun = dryRun || arg == "--dry-run";
        } else if (!arg.empty() && arg[0] == '-') {
            if (!isOption(arg)) return unknownOption(o, arg);
            if (isMode(arg)) return o.usage("give one of --show, --get, --check and --set");
            return misplacedOption(o, arg);
        } else {
            operands.push_back(arg);
        }
    }

    if (mode == "--show" || mode == "--check") {
        if (!operands.empty())
            return o.usage(std::string(mode) + " takes no names; did you mean --get or --set?");
        return mode == "--show" ? show(o, json, reveal) : check(o);
    }
    if (mode == "--get") {
        if (operands.size() != 1)
            return o.usage("--get takes one setting name; the settings are " + settingNames());
        const Setting* s = findSetting(operands[0]);
        return s == nullptr ? unknownSetting(o, operands[0]) : get(o, *s);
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
