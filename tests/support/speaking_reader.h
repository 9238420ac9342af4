// What a screen reader that speaks what it sees written says of a frame:
// each run of text written without the cursor moving in between is one
// utterance, where it stood. It reads the bytes the screen writer sends an
// xterm (xterm_caps.h): cup, cuf, CR, LF and a clear move the cursor; rep
// repeats; attributes, modes and el say nothing and move nothing.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

struct Utterance {
    int row = 0;
    int column = 0;   // of its first character, 0-based
    int columns = 0;  // how many cells it covers
    std::string text;
    // The text without the blanks around it; empty for one of blanks only,
    // which a reader does not say.
    std::string said() const {
        const std::size_t first = text.find_first_not_of(' ');
        if (first == std::string::npos) return "";
        return text.substr(first, text.find_last_not_of(' ') - first + 1);
    }
};

inline std::vector<Utterance> spokenOf(std::string_view bytes) {
    std::vector<Utterance> said;
    Utterance now;
    int row = 0, column = 0;
    std::string last;  // the last character, for rep
    const auto end = [&] {
        if (!now.text.empty()) said.push_back(now);
        now = Utterance{};
    };
    const auto put = [&](const std::string& ch) {
        if (now.text.empty()) {
            now.row = row;
            now.column = column;
        }
        now.text += ch;
        ++now.columns;
        ++column;
        last = ch;
    };
    for (std::size_t i = 0; i < bytes.size();) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < bytes.size() && (bytes[j] < 0x40 || bytes[j] > 0x7e)) ++j;
            const std::string params(bytes.substr(i + 2, j - i - 2));
            const char final = j < bytes.size() ? bytes[j] : 0;
            const bool plain =
                params.empty() || std::isdigit(static_cast<unsigned char>(params[0]));
            const int n = plain && !params.empty() ? std::stoi(params) : 1;
            i = j + 1;
            if (!plain) continue;  // modes, cursor style
            if (final == 'H') {
                end();
                const std::size_t semi = params.find(';');
                row = params.empty() ? 0 : std::stoi(params) - 1;
                column = semi == std::string::npos ? 0 : std::stoi(params.substr(semi + 1)) - 1;
            } else if (final == 'C') {
                end();
                column += n;
            } else if (final == 'J') {
                end();
            } else if (final == 'b') {
                for (int k = 0; k < n; ++k) put(last);
            }
            continue;
        }
        if (byte == 0x1b) {  // a character set: ESC ( B
            i += 3;
            continue;
        }
        if (byte == '\r' || byte == '\n') {
            end();
            if (byte == '\r') column = 0;
            if (byte == '\n') ++row;
            ++i;
            continue;
        }
        if (byte < 0x20) {
            ++i;
            continue;
        }
        // One character, its UTF-8 continuation bytes with it.
        std::size_t j = i + 1;
        while (j < bytes.size() && (static_cast<unsigned char>(bytes[j]) & 0xC0) == 0x80) ++j;
        put(std::string(bytes.substr(i, j - i)));
        i = j;
    }
    end();
    return said;
}

// The utterances that say something, in order.
inline std::vector<std::string> saidOf(std::string_view bytes) {
    std::vector<std::string> out;
    for (const Utterance& u : spokenOf(bytes))
        if (!u.said().empty()) out.push_back(u.said());
    return out;
}
