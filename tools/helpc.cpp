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

#include "help/helpformat.h"
#include "tools/helpcompiler.h"
#include "tools/helpoutput.h"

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

// Bytes gathered into pieces of a size the kernel likes, then written.
class PieceWriter {
  public:
    explicit PieceWriter(int fd) : fd_(fd) {}
    bool put(std::string_view bytes) {
        piece_.append(bytes);
        return piece_.size() < pieceSize || flush();
    }
    bool flush() {
        const bool ok = writeAll(fd_, piece_);
        piece_.clear();
        return ok;
    }

  private:
    static constexpr std::size_t pieceSize = 64 * 1024;
    int fd_;
    std::string piece_;
};

// The source is read twice, once to check it and once to write it, and is
// never held whole: the memory stays the same whatever its size.
int compile(const char* sourcePath, const char* outputPath) {
    std::string error;
    struct stat sourceFile {};
    const Descriptor source = openHelpSource(sourcePath, sourceFile, error);
    if (!source.ok()) {
        std::fprintf(stderr, "quenlor-helpc: %s\n", error.c_str());
        return 1;
    }
    std::string readError;
    const HelpLines lines = [&](const std::function<void(std::string_view)>& line) {
        return readHelpLines(source.get(), line, readError);
    };
    HelpCompilation compilation;
    std::vector<std::string> errors;
    const auto refused = [&] {
        if (!readError.empty()) {
            std::fprintf(stderr, "quenlor-helpc: %s: %s\n", sourcePath, readError.c_str());
        } else {
            for (const std::string& e : errors) std::fprintf(stderr, "%s\n", e.c_str());
        }
        return 1;
    };
    if (!compilation.check(lines, sourcePath, errors)) return refused();
    const bool written = writeHelpOutput(
        outputPath,
        [&](int fd) {
            PieceWriter out(fd);
            return compilation.write(
                       lines, [&](std::string_view bytes) { return out.put(bytes); }, errors) &&
                   out.flush();
        },
        sourceFile, error);
    if (!written && (!errors.empty() || !readError.empty())) return refused();
    if (!written) {
        std::fprintf(stderr, "quenlor-helpc: %s\n", error.c_str());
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
