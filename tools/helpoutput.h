// The help compiler's files: the source read only when it is a regular file
// the help format can index, and the output replaced in one step.
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>

#include "base/fdio.h"

// Opens the source. Not ok, with the reason in error, when it cannot be
// read, is not a regular file (a FIFO would block, /dev/zero never ends), or
// is larger than a help file's 32-bit offsets reach; source gets its status.
Descriptor openHelpSource(const char* path, struct stat& source, std::string& error);

// Reads the source from its start a piece at a time, handing each line (its
// LF left out) to line; the memory is a piece and a line, whatever the
// file's size. False with the reason in error when a read fails or the file
// has grown past what a help file can index.
bool readHelpLines(int fd, const std::function<void(std::string_view)>& line, std::string& error);

// Writes the file path names, with what fill writes to the descriptor it is
// given (false with errno set when that fails): into a fresh file beside
// it, renamed over it, so a failed write leaves no half file. A symbolic
// link there is written through (its target replaced, the link kept) when
// the running user or root owns it, and refused otherwise, as is such a
// link among the directories on the way; so are a link to a further link,
// anything but a regular file, and the source itself. False with the
// reason in error.
bool writeHelpOutput(const char* path, const std::function<bool(int fd)>& fill,
                     const struct stat& source, std::string& error);
