// The exact bytes of "qlconfig" the tests compare with: the golden files in
// tests/config/golden, and files built from the settings and line tables, so
// that a fixture names only the settings and lines it is about.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "config/config.h"
#include "config/lines.h"
#include "config/settings.h"

// tests/config/golden/<name>.txt; a missing or empty one fails the test.
inline std::string golden(const std::string& name) {
    std::ifstream in(TEST_SOURCE_DIR "/config/golden/" + name + ".txt", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    EXPECT_FALSE(s.str().empty()) << "golden file " << name;
    return s.str();
}

// The number of lines the host reads.
inline int fileLineCount() {
    return static_cast<int>(fileLines().size());
}

// The host's words for its line count, as the check's messages give them.
inline std::string hostReads() {
    return "the host reads " + std::to_string(fileLineCount());
}

// The line of the file that holds the setting of that command-line name.
inline int lineOfName(std::string_view name) {
    const Setting* s = findSetting(name);
    EXPECT_NE(s, nullptr) << name;
    return s == nullptr ? 0 : lineOfSetting(*s);
}

// A setting by its command-line name and its value as the record holds it.
struct Stored {
    std::string_view name;
    std::string_view value;
};

// The file the form writes for the built-in defaults with these settings
// stored as given (each field padded to its width, as the form leaves it).
// A value is never typed or checked: an odd one makes an odd file. A name no
// setting has, or a value wider than its field, fails the test.
inline std::string fileWith(std::initializer_list<Stored> values) {
    HostConfig config = defaultHostConfig();
    for (const Stored& v : values) {
        const Setting* s = findSetting(v.name);
        if (s == nullptr || v.value.size() > s->width()) {
            ADD_FAILURE() << "fileWith: no setting " << v.name << " with room for " << v.value;
            continue;
        }
        char* member = s->member(config);
        std::memcpy(member, v.value.data(), v.value.size());
        member[v.value.size()] = '\0';
    }
    for (const Setting& s : settings()) padToWidth(s, config);
    return fileText(config);
}

// Line n of a file, without its CR LF; empty past the end.
inline std::string lineOf(const std::string& file, int n) {
    std::size_t start = 0;
    for (int i = 1; i < n && start < file.size(); ++i) {
        const std::size_t end = file.find("\r\n", start);
        start = end == std::string::npos ? file.size() : end + 2;
    }
    return file.substr(start, file.find("\r\n", start) - start);
}

// The file with line n replaced by text, ended with CR LF as the others are;
// n one past the last adds a line.
inline std::string withLine(const std::string& file, int n, std::string_view text) {
    std::size_t start = 0;
    for (int i = 1; i < n; ++i) {
        const std::size_t end = file.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "withLine: no line " << n;
        if (end == std::string::npos) return file;
        start = end + 2;
    }
    const std::size_t end = file.find("\r\n", start);
    std::string out = file.substr(0, start) + std::string(text) + "\r\n";
    if (end != std::string::npos) out += file.substr(end + 2);
    return out;
}

// The first n lines of a file, their line ends kept.
inline std::string firstLines(const std::string& file, int n) {
    std::size_t end = 0;
    for (int i = 0; i < n && end < file.size(); ++i) {
        const std::size_t next = file.find("\r\n", end);
        end = next == std::string::npos ? file.size() : next + 2;
    }
    return file.substr(0, end);
}
