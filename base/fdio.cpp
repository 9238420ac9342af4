/*
 * Moves whole buffers through descriptors and opens regular files by checking twice: once by name,
 * so that a FIFO or device found there is not opened, and once on the descriptor, since the name
 * may change in between. Failures leave their reason in errno.
 */
#include "base/fdio.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = EIO;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool readAll(int fd, std::string& text, std::size_t limit) {
    char chunk[8192];
    // The limit counts what text already held. At exactly limit, one more read tells the end from
    // further data; with limit 10000, two full chunks leave 16384 bytes, which shows the excess.
    while (text.size() <= limit) {
        const ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        text.append(chunk, static_cast<std::size_t>(got));
    }
    return true;
}

int openRegularFile(const char* path, bool followLinks, struct stat* info) {
    return openRegularFileAt(AT_FDCWD, path, followLinks, info);
}

int openRegularFileAt(int dir, const char* name, bool followLinks, struct stat* info) {
    struct stat named {};
    if (fstatat(dir, name, &named, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) == 0 &&
        !S_ISREG(named.st_mode)) {
        errno = S_ISDIR(named.st_mode) ? EISDIR : 0;
        return -2;
    }
    // O_NONBLOCK keeps a FIFO swapped in after the first look from blocking the open.
    const int fd = openat(
        dir, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (followLinks ? 0 : O_NOFOLLOW));
    // A link put in its place after the look: no regular file either.
    if (fd < 0 && !followLinks && errno == ELOOP) {
        errno = 0;
        return -2;
    }
    if (fd < 0) return -1;
    struct stat opened {};
    if (fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        close(fd);
        errno = S_ISDIR(opened.st_mode) ? EISDIR : 0;
        return -2;
    }
    if (info != nullptr) *info = opened;
    return fd;
}
