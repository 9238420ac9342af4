// The exact bytes of "qlconfig" the tests compare with: the golden files in
// tests/config/golden, and lines ended as the writer ends them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

// tests/config/golden/<name>.txt; a missing or empty one fails the test.
inline std::string golden(const std::string& name) {
    std::ifstream in(TEST_SOURCE_DIR "/config/golden/" + name + ".txt", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    EXPECT_FALSE(s.str().empty()) << "golden file " << name;
    return s.str();
}

// The lines of a file as the writer emits them, each ended with CR LF.
inline std::string dosLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}
