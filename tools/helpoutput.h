// The help compiler's files: the source read only when it is a regular file
// the help format can index, and the output replaced in one step.
#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

// Reads the whole source. False with the reason in error when it cannot be
// read, is not a regular file (a FIFO would block, /dev/zero never ends), or
// is larger than a help file's 32-bit offsets reach; source gets its status.
bool readHelpSource(const char* path, std::string& text, struct stat& source, std::string& error);

// Writes bytes as the file path names: into a fresh file beside it, renamed
// over it, so a failed write leaves no half file. A symbolic link there is
// written through (its target replaced, the link kept) when the running user
// or root owns it, and refused otherwise, as is such a link among the
// directories on the way; so are a link to a further link, anything but a
// regular file, and the source itself. False with the reason in error.
bool writeHelpOutput(const char* path, std::string_view bytes, const struct stat& source,
                     std::string& error);
