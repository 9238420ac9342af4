// What --help and --version print: the synopsis and the option entries come
// from the table of options, the settings from the table of settings.
#include <string>

#include "config/settings.h"
#include "editor/options.h"

namespace {

// The editor's own arguments, after the options.
constexpr std::string_view editorLetters = "[R|N [S]]";

constexpr std::string_view editorHelp =
    "Without an option: the full-screen editor of the settings of the Quenlor\n"
    "host. Only the first character of R, N and S counts.\n"
    "  R      first argument: re-edit the existing qlconfig; any other first\n"
    "         argument starts a new configuration from the built-in defaults\n"
    "  S      second argument: write every screen cell through at once\n";

constexpr std::string_view filesAndStatus =
    "Files, in the current directory (or DIR):\n"
    "  qlconfig    the settings: read with R, written on confirmation\n"
    "  qlconfig.bak, qlconfig.lock\n"
    "              the version a save replaced; the lock saves take turns by\n"
    "  CONFIG.HLP  the help texts, read when F1 is pressed; the installed one\n"
    "              when the directory has none\n"
    "\n"
    "Exit status: 0 when the file was written, unchanged, or the form was left\n"
    "with Esc; 1 when the terminal cannot be used, a window or pick-list fails,\n"
    "the port is not COM1 to COM4, a value is refused, qlconfig is unsound or\n"
    "unreadable, or the last try to write it failed; 2 for a usage error;\n"
    "3 with --exit-code when --diff finds a difference or --set a change.\n";

bool forEditor(const Option& o) {
    return o.with == kindBit(CommandKind::Editor);
}

std::string label(const Option& o) {
    const std::string_view word = o.argument.empty() ? o.operands : o.argument;
    return word.empty() ? std::string(o.name) : std::string(o.name) + " " + std::string(word);
}

// "[-C DIR]" for each option that comes first.
std::string firstOptions() {
    std::string text;
    for (const Option& o : options())
        if (o.place == Place::First) text += " [" + label(o) + "]";
    return text;
}

// "[--json] [--reveal]": the options that go with the modes of bits.
std::string optionsWith(unsigned bits) {
    std::string text;
    for (const Option& o : options()) {
        // --no-screen-reader is told of in --screen-reader's entry.
        const bool after =
            o.place == Place::After || (o.place == Place::Anywhere && !o.help.empty());
        if (after && (o.with & bits) != 0) text += " [" + std::string(o.name) + "]";
    }
    return text;
}

// "  --show      every setting...": a label of up to 10 characters shares
// its first line; the text's further lines are indented by indent.
std::string entry(const std::string& name, std::string_view help, std::size_t indent) {
    std::string text = "  " + name;
    text +=
        name.size() <= 10 ? std::string(12 - name.size(), ' ') : "\n" + std::string(indent, ' ');
    for (const char c : help)
        text += c == '\n' ? "\n" + std::string(indent, ' ') : std::string(1, c);
    return text + "\n";
}

std::string entry(const Option& o, std::size_t indent) {
    return entry(label(o), o.help, indent);
}

// "QUENLOR_MOUSE  0: as --no-mouse": each variable with what it does, or
// the options that choose the same.
std::string environmentEntries() {
    std::string text;
    for (const Variable& v : variables()) {
        std::string help(v.help);
        for (const Option& o : options()) {
            if (o.environment.size() <= v.name.size() || !o.environment.starts_with(v.name) ||
                o.environment[v.name.size()] != '=')
                continue;
            help += (help.empty() ? "" : "; ") +
                    std::string(o.environment.substr(v.name.size() + 1)) + ": as " +
                    std::string(o.name);
        }
        if (help.empty()) continue;
        text += entry(v.value.empty() ? std::string(v.name)
                                      : std::string(v.name) + "=" + std::string(v.value),
                      help, 14);
    }
    return text;
}

// What a setting takes, from its description: a choice's values, a
// number's range or a text's width.
std::string settingTakes(const Setting& s) {
    std::string text = s.choices != nullptr ? choiceNames(*s.choices)
                       : s.isNumber()
                           ? "a number " + std::to_string(s.low) + " to " + std::to_string(s.high)
                           : "text of up to " + std::to_string(s.width()) + " characters";
    if (s.cutAtBlank) text += ", no blanks";
    if (s.place == FormPlace::Dialog) text += ", with COM3: and COM4:";
    return text;
}

// One line a setting: its name, then what it takes (the bash completion
// reads the names and the values here).
std::string settingsList() {
    std::string text = "Settings, for --get NAME and --set NAME=VALUE:\n";
    for (const Setting& s : settings()) {
        const std::string name = s.name;
        text += "  " + name + std::string(name.size() < 14 ? 14 - name.size() : 1, ' ') +
                settingTakes(s) + "\n";
    }
    return text;
}

}  // namespace

std::string editorSynopsis() {
    return std::string(programName) + firstOptions() + optionsWith(kindBit(CommandKind::Editor)) +
           " " + std::string(editorLetters);
}

std::string usageText() {
    const std::string indent = "\n       ";
    std::string text = "Usage: " + editorSynopsis();
    for (const Option& o : options()) {
        if (o.place == Place::Mode)
            text += indent + std::string(programName) + firstOptions() + " " + label(o) +
                    optionsWith(kindBit(o.kind) & ~kindBit(CommandKind::Editor));
    }
    std::string alone;
    for (const Option& o : options())
        if (o.place == Place::Alone) alone += (alone.empty() ? "" : " | ") + std::string(o.name);
    text += indent + std::string(programName) + " " + alone + "\n\n" + std::string(editorHelp);
    for (const Option& o : options())
        if (!o.help.empty() && forEditor(o)) text += entry(o, 9);
    text += "\nWithout the screen (no terminal needed):\n";
    for (const Option& o : options())
        if (!o.help.empty() && !forEditor(o)) text += entry(o, 14);
    text += settingsList() + "\nThe environment (an option given wins over its variable):\n";
    return text + environmentEntries() + "\n" + std::string(filesAndStatus);
}

std::string versionText() {
    return std::string(programName) + " " + QUENLOR_VERSION + "\n";
}
