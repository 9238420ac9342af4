// The command line's options in one table, and the one command that parsing
// makes of the arguments. The usage text and every message about a misplaced
// or unknown option come from the same table.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/startup.h"

// The program's name, as messages and proposed commands give it.
inline constexpr std::string_view programName = "quenlor-config";

// One line of a message for standard error: the program's name first.
std::string programMessage(std::string_view text);

// What a command line asks for; Usage when it is wrong.
enum class CommandKind { Editor, Show, Get, Check, Set, Diff, Restore, Help, Version, Usage };

constexpr unsigned kindBit(CommandKind kind) {
    return 1u << static_cast<unsigned>(kind);
}

// Where an option may stand.
enum class Place {
    First,     // before everything else, as often as wanted (-C DIR)
    Anywhere,  // taken out wherever it stands
    Alone,     // the whole command; what follows is not read
    Mode,      // begins a command without the screen
    After,     // after one of the modes it goes with
};

struct Command;

struct Option {
    std::string_view name;
    std::string_view argument;  // the word it takes after it, or empty
    std::string_view needs;     // for the message when that word is missing
    std::string_view operands;  // what a mode takes, for the synopsis
    Place place;
    CommandKind kind;  // what a mode or an Alone option runs
    // The modes (kindBit) it goes with; for a mode, the modes it may also
    // follow.
    unsigned with;
    bool Command::*flag;  // what an After option turns on
    // Its entry in --help: lines after the first are indented as the
    // first; empty when its mode's entry describes it.
    std::string_view help;
    // What it turns off again: of two such options the last one counts.
    bool Command::*undoes = nullptr;
    // The variable of the environment that chooses the same, as it would be
    // set ("QUENLOR_MOUSE=0"); the option, given, wins over the variable.
    std::string_view environment = "";
};

// Every option, in the order of the messages that list them.
std::span<const Option> options();

// A variable of the environment the program reads, or the terminal library
// beneath it (TERM, the locale). --help and the manual name these; the
// start-up choices are read from them.
struct Variable {
    std::string_view name;
    std::string_view value;  // what it is set to, for --help ("MS", "1|0"); empty: any
    // Its entry in --help; empty when the row before tells of it. The
    // options choosing the same are named after it.
    std::string_view help;
    // What its value chooses; null when the terminal library reads it.
    void (*choose)(std::string_view value, StartupChoices& choices) = nullptr;
};

// Every variable, in the order --help and the manual give them.
std::span<const Variable> variables();

struct Command {
    CommandKind kind = CommandKind::Editor;
    std::vector<std::string> directories;  // of -C, in order
    bool noMouse = false;
    bool screenReader = false;    // --screen-reader, the later of the two
    bool noScreenReader = false;  // --no-screen-reader, the later of the two
    bool json = false;
    bool reveal = false;
    bool dryRun = false;
    bool exitCode = false;  // a difference, or a change, as status 3
    // The setting of --get, the file of --show, --check or --diff, --set's
    // assignments.
    std::vector<std::string> operands;
    std::string setFrom;  // the file of --set-from; empty when not given
    // The program and the editor's letters, for the editor.
    std::vector<const char*> editorArgs;
    std::string usageError;  // for Usage: what is wrong, without the name
};

// The editor's start-up choices: the environment's, then the command line's.
StartupChoices startupChoices(const Command& command);

// The command of the arguments (args[0] is the program). Reads no file:
// --set's assignments and the file of --set-from are checked when it runs.
Command parseCommandLine(const std::vector<const char*>& args);

// For a usage error: "unknown setting ..." with the valid names.
std::string unknownSettingMessage(std::string_view name);

// "quenlor-config [-C DIR] [--no-mouse] [R|N [S]]": how the editor starts.
std::string editorSynopsis();

// What --help and --version print.
std::string usageText();
std::string versionText();
