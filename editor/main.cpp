// quenlor-config: "-C DIR", then --help and --version, the command line
// without the screen, or the editor.
#include <cerrno>
#include <cstdio>
#include <cstring>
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
    if (code < 0) return runEditor(static_cast<int>(args.size()), args.data());
    // A script reading the answer must not take a lost one for success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        std::fprintf(stderr, "quenlor-config: cannot write standard output: %s\n",
                     std::strerror(errno));
        return code == 0 ? 1 : code;
    }
    return code;
}
