// Text from a file, a link or the command line, made safe to echo in a
// message or a proposed command: a control byte in it must not reach the
// terminal.
#pragma once

#include <string>
#include <string_view>

// The text with every byte outside printable ASCII written as \xHH.
std::string printableText(std::string_view text);
// The text in double quotes, bytes outside printable ASCII as \xHH: for a
// message that echoes a value from the command line or a file.
std::string said(std::string_view text);
// The text as one word a POSIX shell reads back as it stands, quoted where it
// must be, and never a control byte (those as \xHH): for a command that a
// message proposes.
std::string shellWord(std::string_view text);
