// The settings from the command line, without the screen: --show, --get,
// --check and --set. Nothing here touches the terminal.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Takes every leading "-C DIR" out of args (args[0] is the program) and
// changes into each DIR in turn, as make and git do. Returns -1 when done,
// or 2 with one line in err when a DIR cannot be used.
int takeDirectoryOptions(std::vector<const char*>& args, std::string& err);

// The program's name for a command that a message proposes, with "-C DIR"
// (the directory reached, quoted for the shell) when -C was given: the
// proposed command must reach the same qlconfig from where it was typed.
std::string commandForHere();

// Runs the command line when its first argument is an option of its own,
// writing what it prints into out and err; returns the exit status: 0 done,
// 1 refused value, unsound or unreadable file, failed write, 2 usage error
// (an unknown option too). Returns -1 when the arguments are the editor's.
int runCommandLine(const std::vector<const char*>& args, std::string& out, std::string& err);

// The text in double quotes, bytes outside printable ASCII as \xHH: for a
// message that echoes a value from the command line or a file.
std::string said(std::string_view text);
