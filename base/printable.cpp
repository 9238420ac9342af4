/*
 * Escapes first and quotes afterwards, so the quoting in said() and shellWord() works on printable
 * ASCII alone.
 */
#include "base/printable.h"

#include <cctype>
#include <cstring>

std::string printableText(std::string_view text) {
    constexpr char hex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u <= 0x7E) {
            shown += c;
        } else {
            // Byte 0x1B splits into 1 and 11, giving \x1B.
            shown += {'\\', 'x', hex[u >> 4], hex[u & 15]};
        }
    }
    return shown;
}

std::string said(std::string_view text) {
    return "\"" + printableText(text) + "\"";
}

std::string shellWord(std::string_view text) {
    const std::string printable = printableText(text);
    // Empty text counts as not plain, so it becomes '' and stays a word.
    bool plain = !printable.empty();
    for (const char c : printable)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) != 0 ||
                          std::strchr("/._-+,:@%=", c) != nullptr);
    if (plain) return printable;
    std::string quoted = "'";
    // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
    for (const char c : printable) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}
