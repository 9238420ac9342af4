// Help files made by the tests: a fresh directory to run in, and the bytes of
// a help file built entry by entry.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/scratchdir.h"

// Makes a fresh directory and works in it until destroyed.
class TempDirectory : public ScratchDirectory {
  public:
    TempDirectory() : ScratchDirectory("helptest") {
        if (!ok()) throw std::runtime_error("no scratch directory");
    }

    static void write(const std::string& name, std::string_view bytes) {
        std::FILE* f = std::fopen(name.c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
};

// One 36-byte index entry: number, 30-byte name field, offset.
inline std::string helpEntry(std::int16_t number, std::string_view name, std::int32_t offset,
                             bool withNul = true) {
    std::string e;
    e += static_cast<char>(number & 0xFF);
    e += static_cast<char>((number >> 8) & 0xFF);
    std::string field(name.substr(0, 30));
    field.resize(30, withNul ? '\0' : 'X');
    e += field;
    const auto u = static_cast<std::uint32_t>(offset);
    for (int i = 0; i < 4; ++i) e += static_cast<char>((u >> (8 * i)) & 0xFF);
    return e;
}
inline std::string helpTerminator() {
    return helpEntry(0, "", -1);
}

struct FixtureCategory {
    std::int16_t number;
    std::string name;
    std::string text;  // lines as stored, markers included
};

// Header, one entry per category with its true offset, terminator, texts.
inline std::string helpFile(const std::vector<FixtureCategory>& categories,
                            std::string_view header = "*I\r\n") {
    std::string index;
    std::string texts;
    const std::size_t textStart = header.size() + (categories.size() + 1) * 36;
    for (const FixtureCategory& c : categories) {
        index += helpEntry(c.number, c.name, static_cast<std::int32_t>(textStart + texts.size()));
        texts += c.text;
    }
    return std::string(header) + index + helpTerminator() + texts;
}
