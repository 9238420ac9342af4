// Plain descriptor I/O shared by layers that share nothing else.
#pragma once

#include <sys/stat.h>

#include <string_view>

// Writes every byte, going on after a signal and after a short write; false
// with errno set when write() fails or writes nothing.
bool writeAll(int fd, std::string_view bytes);

// Opens a regular file for reading without ever blocking: anything else (a
// FIFO, a device, a directory) is refused before it is opened, since opening
// one can block or act. Returns the descriptor; -2 when the path names no
// regular file (errno EISDIR for a directory, else 0); -1 with errno when
// open() fails. Without followLinks a symlink counts as no regular file.
// info, when given, receives the open file's status.
int openRegularFile(const char* path, bool followLinks, struct stat* info = nullptr);
