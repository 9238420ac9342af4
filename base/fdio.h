// Plain descriptor I/O shared by layers that share nothing else.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// A descriptor closed when it goes.
class Descriptor {
  public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }

  private:
    int fd_;
};

// Writes every byte, going on after a signal and after a short write; false
// with errno set when write() fails or writes nothing.
bool writeAll(int fd, std::string_view bytes);

// Appends what fd gives until its end, or until text holds more than limit
// bytes; false with errno set when read() fails.
bool readAll(int fd, std::string& text, std::size_t limit);

// Opens a regular file for reading without ever blocking: anything else (a
// FIFO, a device, a directory) is refused before it is opened, since opening
// one can block or act. Returns the descriptor; -2 when the path names no
// regular file (errno EISDIR for a directory, else 0); -1 with errno when
// open() fails. Without followLinks a symlink counts as no regular file.
// info, when given, receives the open file's status.
int openRegularFile(const char* path, bool followLinks, struct stat* info = nullptr);
// The same for name in the directory dir (AT_FDCWD: the current one).
int openRegularFileAt(int dir, const char* name, bool followLinks, struct stat* info = nullptr);
