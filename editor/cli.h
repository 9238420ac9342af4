// The settings from the command line, without the screen: --show, --get,
// --check and --set. Nothing here touches the terminal.
#pragma once

#include <string>
#include <vector>

struct Command;

// Changes into each -C DIR in turn, as make and git do: the later ones from
// where the earlier led. Returns 0, or 2 with one line in err when a DIR
// cannot be used.
int enterDirectories(const std::vector<std::string>& directories, std::string& err);

// The program's name for a command that a message proposes, with "-C DIR"
// (the directory reached, quoted for the shell) when -C was given: the
// proposed command must reach the same qlconfig from where it was typed.
std::string commandForHere();

// The -C directories as typed, joined; empty without -C. Messages name the
// file from there (DIR/qlconfig), so that a loop over host directories can
// tell their lines apart.
std::string typedDirectories();
// A reader's, writer's or lock's "cannot ACTION qlconfig: REASON" with the
// file named from the typed directories.
std::string fileErrorFromDirectory(std::string text);

// Runs --show, --get, --check or --set, writing what it prints into out and
// err; returns the exit status: 0 done, 1 refused value, unsound or
// unreadable file, failed write, 2 usage error.
int runCommandLine(const Command& command, std::string& out, std::string& err);
