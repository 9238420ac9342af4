#include "tools/helpoutput.h"

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "base/fdio.h"
#include "base/linkwalk.h"

namespace {

bool fail(std::string& error, std::string_view name, std::string_view reason) {
    error = std::string(name) + ": " + std::string(reason);
    return false;
}

// The directory part and the last name of a path, as the kernel splits it.
void splitPath(std::string_view path, std::string& directory, std::string& name) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos) {
        directory = ".";
        name = path;
    } else {
        directory = slash == 0 ? "/" : std::string(path.substr(0, slash));
        name = path.substr(slash + 1);
    }
}

// A fresh name beside the target, created exclusively: a name planted there
// beforehand, link or not, is never opened.
int createTemporary(int directory, const std::string& name, std::string& temporary) {
    constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        unsigned char random[6] = {};
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        temporary = name + ".tmp";
        for (unsigned char r : random) temporary += letters[r % (sizeof letters - 1)];
        // The umask applies to 0666: a help file is for everyone to read.
        const int fd = ::openat(directory, temporary.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

const std::string& tooLarge() {
    static const std::string text =
        "larger than a help file can index (" + std::to_string(INT32_MAX) + " bytes)";
    return text;
}

Descriptor openHelpSource(const char* path, struct stat& source, std::string& error) {
    Descriptor fd(openRegularFile(path, true, &source));
    if (fd.get() == -2) {
        fail(error, path, "not a regular file");
        return Descriptor();
    }
    if (fd.get() < 0) {
        fail(error, path, std::strerror(errno));
        return Descriptor();
    }
    if (source.st_size > INT32_MAX) {
        fail(error, path, tooLarge());
        return Descriptor();
    }
    return fd;
}

bool readHelpLines(int fd, const std::function<void(std::string_view)>& line, std::string& error) {
    const auto failed = [&error](const std::string& reason) {
        error = reason;
        return false;
    };
    if (::lseek(fd, 0, SEEK_SET) != 0) return failed(std::strerror(errno));
    std::string piece(64 * 1024, '\0'), partial;
    std::size_t total = 0;
    for (;;) {
        const ssize_t n = ::read(fd, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return failed(std::strerror(errno));
        if (n == 0) break;
        // A file that grows while it is read is held to the same limit.
        total += static_cast<std::size_t>(n);
        if (total > INT32_MAX) return failed(tooLarge());
        std::string_view rest(piece.data(), static_cast<std::size_t>(n));
        for (std::size_t end; (end = rest.find('\n')) != std::string_view::npos;) {
            if (partial.empty()) {
                line(rest.substr(0, end));
            } else {
                partial.append(rest.substr(0, end));
                line(partial);
                partial.clear();
            }
            rest.remove_prefix(end + 1);
        }
        partial.append(rest);
    }
    if (!partial.empty()) line(partial);
    return true;
}

bool writeHelpOutput(const char* path, const std::function<bool(int fd)>& fill,
                     const struct stat& source, std::string& error) {
    std::string directoryName, name;
    splitPath(path, directoryName, name);
    if (name.empty() || name == "." || name == "..") return fail(error, path, "is a directory");
    const Descriptor here(::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (here.get() < 0) return fail(error, path, std::strerror(errno));
    // Every part is opened once, without following it; a link among the
    // directories or as the file is followed only when its owner is the
    // running user or root, and the file's link only once: what is checked
    // is what is written through.
    WalkedPath walked;
    WalkFailure failure;
    if (!walkPath(here.get(), ".", path, 1, walked, failure)) {
        return fail(error, path,
                    failure.part.empty() ? failure.reason : failure.part + " " + failure.reason);
    }
    const Descriptor& directory = walked.dir;
    name = walked.name;
    // The name a refusal of the file itself gives.
    const std::string shown = walked.linksFollowed > 0 ? walked.linkText : std::string(path);
    if (walked.lastIsLink)
        return fail(error, path, "links to " + shown + ", itself a link; name the file itself");
    if (name.empty() || name == "." || name == "..")
        return fail(error, path, "links to a directory");
    const Descriptor entry(
        ::openat(directory.get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (entry.get() < 0 && errno != ENOENT) return fail(error, shown, std::strerror(errno));
    struct stat info {};
    if (entry.get() >= 0 && ::fstat(entry.get(), &info) != 0)
        return fail(error, shown, std::strerror(errno));
    if (entry.get() >= 0) {
        // Replacing a device or a FIFO with a help file would break what uses it.
        if (!S_ISREG(info.st_mode)) return fail(error, shown, "not a regular file");
        // The rename would put the help file in the source's place.
        if (info.st_dev == source.st_dev && info.st_ino == source.st_ino)
            return fail(error, shown, "is the source itself; name another output");
    }

    std::string temporary;
    const int fd = createTemporary(directory.get(), name, temporary);
    if (fd < 0) return fail(error, path, std::strerror(errno));
    bool ok = fill(fd);
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::renameat(directory.get(), temporary.c_str(), directory.get(), name.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlinkat(directory.get(), temporary.c_str(), 0);
        return fail(error, path, std::strerror(saved));
    }
    return true;
}
