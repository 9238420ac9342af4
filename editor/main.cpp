// quenlor-config: "-C DIR", then --help and --version, the command line
// without the screen, or the editor.
#include <cstdio>
#include <string>
#include <vector>

#include "editor/cli.h"
#include "editor/editor.h"

int main(int argc, char** argv) {
    argc = takeMouseOption(argc, argv);
    std::vector<const char*> args(argv, argv + argc);
    std::string out, err;
    int code = takeDirectoryOptions(args, err);
    if (code < 0) code = runInfoOption(static_cast<int>(args.size()), args.data());
    if (code < 0) code = runCommandLine(args, out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    if (code >= 0) return code;
    return runEditor(static_cast<int>(args.size()), args.data());
}
