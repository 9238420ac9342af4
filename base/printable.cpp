#include "base/printable.h"

std::string printableText(std::string_view text) {
    constexpr char hex[] = "0123456789ABCDEF";
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u <= 0x7E) {
            shown += c;
        } else {
            shown += {'\\', 'x', hex[u >> 4], hex[u & 15]};
        }
    }
    return shown;
}
