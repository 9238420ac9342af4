/*
 * Gathers characters into a word and lets endWord() move each finished word to the current line,
 * so runs of blanks collapse to one.
 */
#include "base/wrap.h"

std::vector<std::string> wrapWords(std::string_view text, std::size_t width) {
    std::vector<std::string> lines;
    if (width == 0) width = 1;
    std::string line, word;
    const auto endWord = [&] {
        // At width 4, abcdefghij gives abcd and efgh; ij stays to start the next line.
        while (word.size() > width) {  // a word longer than a line
            if (!line.empty()) lines.push_back(std::move(line));
            lines.push_back(word.substr(0, width));
            line.clear();
            word.erase(0, width);
        }
        if (word.empty()) return;
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            lines.push_back(std::move(line));
            line.clear();
        }
        line += (line.empty() ? "" : " ") + word;
        word.clear();
    };
    for (const char c : text) {
        if (c != ' ' && c != '\n') {
            word += c;
            continue;
        }
        endWord();
        if (c == '\n') {
            // Pushed even when empty, so two feeds in a row keep a blank line.
            lines.push_back(std::move(line));
            line.clear();
        }
    }
    endWord();
    if (!line.empty()) lines.push_back(std::move(line));
    return lines;
}
