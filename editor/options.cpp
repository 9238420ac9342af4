// The table of options and the parser that works from it.
#include "editor/options.h"

#include <cerrno>
#include <cstdlib>

#include "base/printable.h"
#include "config/settings.h"

namespace {

using K = CommandKind;

// The modes that -C may precede. Help, Version and Usage are left out. The Editor bit adds no name
// to a message, since no row of Place::Mode has that kind.
constexpr unsigned allModes = kindBit(K::Editor) | kindBit(K::Show) | kindBit(K::Get) |
                              kindBit(K::Check) | kindBit(K::Set) | kindBit(K::Diff) |
                              kindBit(K::Restore);

// Row order matters: modeList names the modes in it, firstMode takes its example from the earliest
// match, and table[1] must stay a main mode because firstMode falls back on it. A row of
// Place::After or Place::Anywhere needs a flag, which the parser sets through the member pointer
// without testing it for null. A row of Place::Mode whose mask is not 0 counts as a companion of
// those modes.
constexpr Option table[] = {
    {"-C", "DIR", "a directory", "", Place::First, K::Editor, allModes, nullptr,
     "work in DIR: its qlconfig and CONFIG.HLP (the editor too)"},
    {"--show", "", "", "[FILE]", Place::Mode, K::Show, 0, nullptr,
     "every setting of qlconfig (or of FILE), one \"name = value\"\n"
     "a line; the password as ******** unless --reveal; --json for\n"
     "one JSON object"},
    {"--get", "", "", "NAME", Place::Mode, K::Get, 0, nullptr,
     "the value of one setting alone (the password too)"},
    {"--check", "", "", "[FILE]", Place::Mode, K::Check, 0, nullptr,
     "lists each problem of qlconfig (or of FILE, of any name) as\n"
     "qlconfig:LINE: text, and notes of what the host reads as it\n"
     "stands (a rate of 38400, LF line ends), which pass; --dry-run\n"
     "leaves a save that a kill cut short as it is, and says so\n"
     "(every other run finishes it)"},
    {"--set", "", "", "NAME=VALUE...", Place::Mode, K::Set, 0, nullptr,
     "writes the values into qlconfig, all or nothing, through the\n"
     "form's rules and choice lists (case and trailing blanks\n"
     "ignored: rate=9600 port=com3), and prints each change as\n"
     "qlconfig:LINE: name: old -> new (password: changed), each\n"
     "mend as the editor's save makes it (line ends mended to CR\n"
     "LF), or qlconfig: unchanged; --dry-run writes nothing; --json\n"
     "prints {\"changed\": ...}; --exit-code: status 3 after a change;\n"
     "--reveal shows the password's old and new value"},
    {"--set-from", "FILE", "a file name, or - for standard input", "", Place::Mode, K::Set,
     kindBit(K::Set), nullptr,
     "as --set, with one NAME=VALUE a line of FILE (- for standard\n"
     "input; blank lines and # lines skipped): for the password,\n"
     "which then shows on no command line"},
    {"--diff", "", "", "[FILE]", Place::Mode, K::Diff, 0, nullptr,
     "each setting in which qlconfig differs from qlconfig.bak (or\n"
     "from FILE) as name: old -> new, old from the backup or FILE;\n"
     "--json too; --exit-code: status 3 when they differ"},
    {"--restore", "", "", "", Place::Mode, K::Restore, 0, nullptr,
     "makes qlconfig.bak qlconfig again, as a save does: the file it\n"
     "replaces becomes qlconfig.bak, so a second --restore undoes it"},
    {"--exit-code", "", "", "", Place::After, K::Diff, kindBit(K::Diff) | kindBit(K::Set),
     &Command::exitCode, ""},
    {"--dry-run", "", "", "", Place::After, K::Set,
     kindBit(K::Show) | kindBit(K::Set) | kindBit(K::Check) | kindBit(K::Diff), &Command::dryRun,
     ""},
    {"--json", "", "", "", Place::After, K::Show,
     kindBit(K::Show) | kindBit(K::Set) | kindBit(K::Diff), &Command::json, ""},
    {"--reveal", "", "", "", Place::After, K::Show, kindBit(K::Show) | kindBit(K::Set),
     &Command::reveal, ""},
    {"--no-mouse", "", "", "", Place::Anywhere, K::Editor, kindBit(K::Editor), &Command::noMouse,
     "leave the terminal's mouse to the terminal", nullptr, "QUENLOR_MOUSE=0"},
    {"--screen-reader", "", "", "", Place::Anywhere, K::Editor, kindBit(K::Editor),
     &Command::screenReader,
     "for a screen reader or braille display: the cursor\n"
     "shown on what has the focus, no line drawing, no shadows\n"
     "(--no-screen-reader turns it off)",
     &Command::noScreenReader, "QUENLOR_SCREEN_READER=1"},
    {"--no-screen-reader", "", "", "", Place::Anywhere, K::Editor, kindBit(K::Editor),
     &Command::noScreenReader, "", &Command::screenReader, "QUENLOR_SCREEN_READER=0"},
    {"--help", "", "", "", Place::Alone, K::Help, 0, nullptr, ""},
    {"--version", "", "", "", Place::Alone, K::Version, 0, nullptr, ""},
};

// A number of milliseconds as the terminal library reads ESCDELAY; anything
// else leaves the default.
void chooseEscapeDelay(std::string_view value, StartupChoices& c) {
    // strtol needs a terminated string, which a view does not promise. The whole text must be the
    // number: "25" is taken, "25ms" stops at the m and is dropped, as are an empty text, a
    // negative number and one too large for long, which sets errno.
    const std::string text(value);
    char* end = nullptr;
    errno = 0;
    const long ms = std::strtol(text.c_str(), &end, 10);
    if (!text.empty() && errno == 0 && *end == '\0' && ms >= 0)
        c.escapeDelayMs = static_cast<std::uint64_t>(ms);
}

// Only the exact texts "1" and "0" decide; an empty value or "yes" gives Described.
Feature feature(std::string_view value) {
    return value == "1" ? Feature::On : value == "0" ? Feature::Off : Feature::Described;
}

// A row without a function is there for its description alone, and startupChoices passes over it.
// The functions also receive the values of the options' environment texts, so an option and its
// variable act through the same code. NO_COLOR can only turn monochrome on and QUENLOR_MOUSE can
// only turn the mouse off, whatever the choices held before.
constexpr Variable variableTable[] = {
    {"TERM", "", "the terminal's type, looked up in terminfo"},
    {"LC_ALL", "", "(or LC_CTYPE, or LANG) a UTF-8 locale shows line drawing\nas Unicode"},
    {"LC_CTYPE", "", ""},
    {"LANG", "", ""},
    {"NO_COLOR", "", "set and not empty: normal, bold and reverse, no colours",
     [](std::string_view v, StartupChoices& c) { c.monochrome = c.monochrome || !v.empty(); }},
    {"ESCDELAY", "MS", "milliseconds after an Esc byte before it is the Esc\nkey (default 25)",
     chooseEscapeDelay},
    {"QUENLOR_MOUSE", "", "",
     [](std::string_view v, StartupChoices& c) { c.mouse = c.mouse && v != "0"; }},
    {"QUENLOR_SCREEN_READER", "", "",
     [](std::string_view v, StartupChoices& c) { c.screenReader = v == "1"; }},
    {"QUENLOR_SYNC", "1|0",
     "every screen update as one synchronized update, or\n"
     "never; unset, as terminfo's Sync says",
     [](std::string_view v, StartupChoices& c) { c.sync = feature(v); }},
    {"QUENLOR_PACE", "1|0",
     "pace frames by the terminal's answers to a status\n"
     "report, or never; unset, where terminfo says it answers",
     [](std::string_view v, StartupChoices& c) { c.pace = feature(v); }},
    {"SUDO_USER", "",
     "named in the host's log line of a write beside the\nuser, as sudo's environment claims it"},
};

const Variable* findVariable(std::string_view name) {
    for (const Variable& v : variableTable)
        if (v.name == name) return &v;
    return nullptr;
}

// "QUENLOR_MOUSE=0" into what it chooses.
void chooseAs(std::string_view assignment, StartupChoices& c) {
    // The text must hold an '='. For "QUENLOR_MOUSE=0" equals is 13: the 13 characters before it
    // are the name, and "0" after it is the value.
    const std::size_t equals = assignment.find('=');
    const Variable* v = findVariable(assignment.substr(0, equals));
    if (v != nullptr && v->choose != nullptr) v->choose(assignment.substr(equals + 1), c);
}

// The match is exact: no abbreviations, and "--set-from=FILE" is not found. Null also comes back
// for an ordinary operand, so callers look at the leading '-' before they call a word an unknown
// option.
const Option* findOption(std::string_view name) {
    for (const Option& o : table)
        if (o.name == name) return &o;
    return nullptr;
}

// A mode of its own, not one that may also follow another (--set-from).
bool isMainMode(const Option& o) {
    // --set-from has the Set bit in its mask, so it is kept out of the lists of modes and may
    // follow --set.
    return o.place == Place::Mode && o.with == 0;
}

std::string withArgument(const Option& o, std::string_view word) {
    return word.empty() ? std::string(o.name) : std::string(o.name) + " " + std::string(word);
}

// "a, b and c" or "a or b" of the main modes that bits names.
std::string modeList(unsigned bits, std::string_view last) {
    // The names come in table order, not in the order of the bits. The mask of --dry-run with " or
    // " gives "--show, --check, --set or --diff".
    std::vector<std::string_view> names;
    for (const Option& o : table)
        if (isMainMode(o) && (bits & kindBit(o.kind)) != 0) names.push_back(o.name);
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Only the gap before the final name gets last; a single name gets no separator at all.
        if (i > 0) text += i + 1 == names.size() ? std::string(last) : std::string(", ");
        text += names[i];
    }
    return text;
}

// The mode used in an example. For --exit-code, which goes with Diff and Set, it is --set, whose
// row comes earlier.
const Option& firstMode(unsigned bits) {
    for (const Option& o : table)
        if (isMainMode(o) && (bits & kindBit(o.kind)) != 0) return o;
    // Reached when bits name no main mode, as with the Editor bit alone; the reference must still
    // refer to a row.
    return table[1];
}

std::string unknownOption(std::string_view arg) {
    std::string names;
    for (const Option& o : table)
        names += (names.empty() ? "" : ", ") + withArgument(o, o.argument);
    return "unknown option " + said(arg) + "; the options are " + names;
}

// A known option in the wrong place: where it goes, not that it is unknown.
std::string misplaced(const Option& o) {
    const std::string as = std::string(", as in: ") + std::string(programName) + " ";
    std::string where;
    switch (o.place) {
        // Reached when -C follows a mode, as in "--show -C DIR"; the example puts it before
        // --show.
        case Place::First:
            where = "comes first" + as + withArgument(o, o.argument) + " " +
                    std::string(firstMode(allModes).name);
            break;
        case Place::Alone:
            where = "goes alone" + as + std::string(o.name);
            break;
        // Main modes are answered by the callers before they get here, so this serves --set-from:
        // "--get --set-from F" is told that it goes first or after --set.
        case Place::Mode:
            where = "goes first or after " + modeList(o.with, " or ") + as +
                    withArgument(o, o.argument);
            break;
        case Place::After:
        case Place::Anywhere: {
            // The example must be a command that parses, so it shows a mode this option goes with,
            // that mode's operands, and the option last.
            const Option& mode = firstMode(o.with);
            where = "goes after " + modeList(o.with, " or ") + as +
                    withArgument(mode, mode.operands) + " " + std::string(o.name);
            break;
        }
    }
    return "option " + said(o.name) + " " + where;
}

// Errors travel as a Command of kind Usage, so every parsing function can return one in place of
// its result. The directories are added later by parseCommandLine, for a wrong command too.
Command usage(std::string message) {
    Command c;
    c.kind = K::Usage;
    c.usageError = std::move(message);
    return c;
}

Command editorCommand(const std::vector<std::string_view>& words, std::size_t from,
                      const std::vector<const char*>& args);
Command modeCommand(const Option& mode, const std::vector<std::string_view>& words,
                    std::size_t from);

// The words after -C and the options of Place::Anywhere are taken out.
Command parseWords(const std::vector<std::string_view>& words, std::size_t from,
                   const std::vector<const char*>& args) {
    // The end of the words is tested first, then the empty word, so that neither index reads past
    // its end. No words at all, as after "-C DIR" alone, means the editor.
    if (from == words.size() || words[from].empty() || words[from][0] != '-')
        return editorCommand(words, from, args);
    const Option* o = findOption(words[from]);
    // Returns without looking at the words that follow, so "--help --bogus" still gives the help.
    if (o != nullptr && o->place == Place::Alone) {
        Command c;
        c.kind = o->kind;
        return c;
    }
    if (o == nullptr) return usage(unknownOption(words[from]));
    if (o->place != Place::Mode) return usage(misplaced(*o));
    return modeCommand(*o, words, from);
}

// The editor's letters come last: an option after them would be taken for
// no letter, and "R -C DIR" would edit this directory's file.
Command editorCommand(const std::vector<std::string_view>& words, std::size_t from,
                      const std::vector<const char*>& args) {
    // The word at from is known not to begin with '-', so the search starts after it. Inside the
    // loop that word exists, and the messages may quote it.
    for (std::size_t i = from + 1; i < words.size(); ++i) {
        const std::string_view arg = words[i];
        if (arg.empty() || arg[0] != '-') continue;
        const Option* o = findOption(arg);
        if (o == nullptr) return usage(unknownOption(arg));
        if (o->place == Place::First)
            return usage("option " + said(arg) + " goes before " + said(words[from]) +
                         ", as in: " + editorSynopsis());
        // Put before the letters, a mode would take them for its operands.
        if (o->place == Place::Mode)
            return usage("option " + said(arg) + " takes no " + said(words[from]) +
                         ", as in: " + std::string(programName) + " " +
                         withArgument(*o, o->argument.empty() ? o->operands : o->argument));
        return usage(misplaced(*o));
    }
    Command c;
    // The program's name goes first because runEditor looks for its letters at argv[1] and
    // argv[2]. Each word is a view of a whole argument, so data() is a terminated string; the
    // pointers are the caller's and must outlive the command.
    c.editorArgs = {args[0]};
    for (std::size_t i = from; i < words.size(); ++i) c.editorArgs.push_back(words[i].data());
    return c;
}

// The words of a mode: the options that go with it and its operands.
Command modeCommand(const Option& mode, const std::vector<std::string_view>& words,
                    std::size_t from) {
    Command c;
    c.kind = mode.kind;
    // Tested against each option's mask. --set-from has the kind Set, so "--set-from F" takes the
    // same path as "--set --set-from F".
    const unsigned bit = kindBit(mode.kind);
    // A mode with a word of its own (--set-from FILE) is read as the option.
    for (std::size_t i = mode.argument.empty() ? from + 1 : from; i < words.size(); ++i) {
        const std::string_view arg = words[i];
        const Option* o = findOption(arg);
        if (o != nullptr && o->place == Place::After && (o->with & bit) != 0) {
            c.*(o->flag) = true;
        } else if (o != nullptr && o->place == Place::Mode && (o->with & bit) != 0) {
            // The word after the option is taken whatever it looks like, so "-" can stand for
            // standard input; the increment below keeps the loop from reading it again as an
            // operand.
            if (i + 1 >= words.size())
                return usage(std::string(o->name) + " needs " + std::string(o->needs));
            if (!c.setFrom.empty())
                return usage(std::string(o->name) + " is given twice; give it once");
            c.setFrom = words[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            // A lone "-" also lands here and is refused as unknown. A second main mode is told to
            // choose one, before the general answer about places.
            if (o == nullptr) return usage(unknownOption(arg));
            if (isMainMode(*o)) return usage("give one of " + modeList(allModes, " and "));
            return usage(misplaced(*o));
        } else {
            c.operands.emplace_back(arg);
        }
    }
    // Counted after the loop, since options may stand between or after the operands.
    switch (c.kind) {
        case K::Show:
        case K::Check:
        case K::Diff:
            if (c.operands.size() > 1)
                return usage(std::string(mode.name) + " takes one file name at most" +
                             (c.kind == K::Show ? "; did you mean --get or --set?" : ""));
            break;
        case K::Restore:
            if (!c.operands.empty()) return usage("--restore takes no names");
            break;
        case K::Get:
            if (c.operands.size() != 1)
                return usage("--get takes one setting name; the settings are " + settingNames());
            // Checked here so that a misspelt name becomes a usage error with the list of
            // settings.
            if (findSetting(c.operands[0]) == nullptr)
                return usage(unknownSettingMessage(c.operands[0]));
            break;
        default:
            break;  // --set's assignments are read with --set-from's
    }
    return c;
}

}  // namespace

std::span<const Option> options() {
    return table;
}

std::span<const Variable> variables() {
    return variableTable;
}

// The environment is applied first and the options over it, so the command line wins: with
// QUENLOR_SCREEN_READER=1 set, --no-screen-reader passes "0" to the same function and turns it off
// again.
StartupChoices startupChoices(const Command& command) {
    StartupChoices c;
    for (const Variable& v : variableTable) {
        const char* value = std::getenv(std::string(v.name).c_str());
        // An unset variable leaves the default, while one set to nothing still reaches its
        // function, which decides what empty means.
        if (value != nullptr && v.choose != nullptr) v.choose(value, c);
    }
    for (const Option& o : table)
        if (!o.environment.empty() && o.flag != nullptr && command.*(o.flag))
            chooseAs(o.environment, c);
    return c;
}

std::string programMessage(std::string_view text) {
    return std::string(programName) + ": " + std::string(text) + "\n";
}

std::string unknownSettingMessage(std::string_view name) {
    return "unknown setting " + said(name) + "; the settings are " + settingNames();
}

Command parseCommandLine(const std::vector<const char*>& args) {
    std::vector<std::string_view> words;
    std::vector<const Option*> anywhere;
    // Options of Place::Anywhere are lifted out before anything else is read, so they neither
    // count as operands nor shift the editor's letters.
    for (std::size_t i = 1; i < args.size(); ++i) {
        const Option* o = findOption(args[i]);
        if (o != nullptr && o->place == Place::Anywhere)
            anywhere.push_back(o);
        else
            words.emplace_back(args[i]);
    }
    // Each -C is entered before anything else is said, as the command reads.
    std::vector<std::string> directories;
    std::size_t from = 0;
    Command c;
    // Takes the leading -C pairs, two words a turn. "-C a -C b --show" gives the directories a and
    // b and leaves from at 4, on --show.
    for (const Option* o; from < words.size() && (o = findOption(words[from])) != nullptr &&
                          o->place == Place::First;
         from += 2) {
        if (from + 1 >= words.size()) {
            c = usage(std::string(o->name) + " needs " + std::string(o->needs));
            break;
        }
        directories.emplace_back(words[from + 1]);
    }
    // A -C without its directory has already made c a usage error, which parsing the rest would
    // overwrite.
    if (c.kind != K::Usage) c = parseWords(words, from, args);
    // The directories and the flags below are set only now because parseWords returns a new
    // Command that replaces c.
    c.directories = std::move(directories);
    // Applied in the order given, so the later of two opposites wins: "--screen-reader
    // --no-screen-reader" ends with screenReader false and noScreenReader true, and startupChoices
    // then finds only one of them set.
    for (const Option* o : anywhere) {
        c.*(o->flag) = true;
        if (o->undoes != nullptr) c.*(o->undoes) = false;
    }
    return c;
}
