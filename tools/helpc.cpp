// quenlor-helpc: compiles the help source into CONFIG.HLP, or lists the
// index of an existing help file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/helpcompiler.h"

namespace {

constexpr const char* usageText =
    "Usage: quenlor-helpc SOURCE OUTPUT\n"
    "       quenlor-helpc --list HELPFILE\n"
    "       quenlor-helpc --help | --version\n"
    "\n"
    "Compiles the help source SOURCE into the help file OUTPUT (CONFIG.HLP),\n"
    "or lists the index of HELPFILE. A refused source leaves no output file.\n"
    "\n"
    "Exit status: 0 done, 1 a refused source or a file that cannot be read\n"
    "or written, 2 a wrong command line.\n";

// A wrong command line: the usage on stderr, since stdout may be a pipe.
int usage() {
    std::fputs(usageText, stderr);
    return 2;
}

bool readWhole(const char* path, std::string& text) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

int list(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::fprintf(stderr, "quenlor-helpc: %s: %s\n", path, std::strerror(errno));
        return 1;
    }
    std::string report;
    const int result = helpList(f, path, report);
    std::fclose(f);
    std::fputs(report.c_str(), result == 0 ? stdout : stderr);
    return result;
}

int compile(const char* sourcePath, const char* outputPath) {
    std::string source;
    if (!readWhole(sourcePath, source)) {
        std::fprintf(stderr, "quenlor-helpc: %s: %s\n", sourcePath, std::strerror(errno));
        return 1;
    }
    std::string bytes;
    std::vector<std::string> errors;
    if (!helpCompile(source, sourcePath, bytes, errors)) {
        for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        return 1;
    }
    // Write beside the target and rename, so a failed write leaves no half file.
    const std::string temporary = std::string(outputPath) + ".tmp";
    std::FILE* f = std::fopen(temporary.c_str(), "wb");
    bool ok = f != nullptr;
    if (ok) {
        ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = std::fclose(f) == 0 && ok;
    }
    if (ok) ok = std::rename(temporary.c_str(), outputPath) == 0;
    if (!ok) {
        std::fprintf(stderr, "quenlor-helpc: %s: %s\n", outputPath, std::strerror(errno));
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usageText, stdout);
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quenlor-helpc %s\n", QUENLOR_VERSION);
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return list(argv[2]);
    if (argc == 3 && argv[1][0] != '-') return compile(argv[1], argv[2]);
    return usage();
}
