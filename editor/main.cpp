// quenlor-config: the command that the arguments make, run: the editor,
// --help or --version, or the settings without the screen.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "editor/cli.h"
#include "editor/editor.h"
#include "editor/options.h"

int main(int argc, char** argv) {
    const Command command = parseCommandLine(std::vector<const char*>(argv, argv + argc));
    std::string out, err;
    int code = enterDirectories(command.directories, err);
    if (code == 0) {
        switch (command.kind) {
            case CommandKind::Editor:
                return runEditor(static_cast<int>(command.editorArgs.size()),
                                 command.editorArgs.data(), startupChoices(command));
            case CommandKind::Help:
                out = usageText();
                break;
            case CommandKind::Version:
                out = versionText();
                break;
            case CommandKind::Show:
            case CommandKind::Get:
            case CommandKind::Check:
            case CommandKind::Set:
            case CommandKind::Diff:
            case CommandKind::Restore:
            case CommandKind::Usage:
                code = runCommandLine(command, out, err);
                break;
        }
    }
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    // A script reading the answer must not take a lost one for success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fputs(
            programMessage(std::string("cannot write standard output: ") + std::strerror(errno))
                .c_str(),
            stderr);
        return code == 0 ? 1 : code;
    }
    return code;
}
