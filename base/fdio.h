// Plain descriptor I/O shared by layers that share nothing else.
#pragma once

#include <string_view>

// Writes every byte, going on after a signal and after a short write; false
// with errno set when write() fails or writes nothing.
bool writeAll(int fd, std::string_view bytes);
