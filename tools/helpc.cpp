// quenlor-helpc: compiles the help source into CONFIG.HLP, or lists the
// index of an existing help file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "help/internal.h"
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
    // Opened as the help window opens it: a directory or a FIFO is refused.
    bool notRegular = false;
    std::FILE* f = helpOpenFile(path, notRegular);
    if (!f) {
        std::fprintf(stderr, "quenlor-helpc: %s: %s\n", path,
                     notRegular ? "not a regular file" : std::strerror(errno));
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
    // The rename would put the help file in the source's place.
    struct stat sourceFile {}, outputEntry {};
    if (::stat(sourcePath, &sourceFile) == 0 && ::lstat(outputPath, &outputEntry) == 0 &&
        sourceFile.st_dev == outputEntry.st_dev && sourceFile.st_ino == outputEntry.st_ino) {
        std::fprintf(stderr, "quenlor-helpc: %s: is the source itself; name another output\n",
                     outputPath);
        return 1;
    }
    // Write beside the target under a fresh name and rename, so a failed write
    // leaves no half file and a link planted under a known name is never
    // followed.
    std::string temporary = std::string(outputPath) + ".tmpXXXXXX";
    const int fd = ::mkstemp(temporary.data());
    bool ok = fd >= 0;
    std::FILE* f = nullptr;
    if (ok) {
        // mkstemp makes it private; a help file is for everyone to read.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ok = ::fchmod(fd, 0666 & ~mask) == 0 && (f = ::fdopen(fd, "wb")) != nullptr;
        if (!ok) ::close(fd);
    }
    if (ok) {
        ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        ok = std::fclose(f) == 0 && ok;
    }
    if (ok) ok = std::rename(temporary.c_str(), outputPath) == 0;
    if (!ok) {
        std::fprintf(stderr, "quenlor-helpc: %s: %s\n", outputPath, std::strerror(errno));
        if (fd >= 0) std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}

// What was printed but could not be written is a failure, not a success.
int flushed(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "quenlor-helpc: standard output: %s\n", std::strerror(errno));
        return 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usageText, stdout);
        return flushed(0);
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("quenlor-helpc %s\n", QUENLOR_VERSION);
        return flushed(0);
    }
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0) return flushed(list(argv[2]));
    if (argc == 3 && argv[1][0] != '-') return compile(argv[1], argv[2]);
    return usage();
}
