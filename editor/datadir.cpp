// Where the installed help file lies, seen from the running program.
#include <unistd.h>

#include <climits>
#include <string>
#include <string_view>

#include "editor/editor.h"

std::string installedHelpFile() {
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self);
    std::string_view dir(
        self, n > 0 && n < static_cast<ssize_t>(sizeof self) ? static_cast<std::size_t>(n) : 0);
    dir = dir.substr(0, dir.rfind('/') == std::string_view::npos ? 0 : dir.rfind('/'));
    if (dir.empty()) return QUENLOR_DATADIR "/CONFIG.HLP";
    // Each leading "../" takes one directory off, so the path shown has none.
    std::string_view relative = QUENLOR_DATADIR_FROM_BINDIR;
    while (relative.substr(0, 3) == "../" && dir.rfind('/') != std::string_view::npos) {
        dir = dir.substr(0, dir.rfind('/'));
        relative.remove_prefix(3);
    }
    return std::string(dir) + "/" + std::string(relative) + "/CONFIG.HLP";
}
