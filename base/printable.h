// Text from a file, a link or the command line, made safe to echo in a
// message: a control byte in it must not reach the terminal.
#pragma once

#include <string>
#include <string_view>

// The text with every byte outside printable ASCII written as \xHH.
std::string printableText(std::string_view text);
