/*
 * Checks the conversions of code page 437 bytes to UTF-8, Unicode, plain ASCII and line arms.
 * Tables pin chosen codes to expected results, while two loops run through all 256 codes for
 * properties that must hold everywhere. A small decoder written here turns the UTF-8 back into a
 * number, so the UTF-8 and Unicode conversions are checked against each other.
 */
#include "toolkit/cp437.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

std::string hex(int ch) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", ch);
    return text;
}

// Decodes one UTF-8 character; -1 when the text is not exactly one.
long decodeUtf8(const std::string& s) {
    if (s.empty()) return -1;
    const auto b0 = static_cast<unsigned char>(s[0]);
    // The first byte alone gives the length; 0x80 to 0xBF can only continue a character, so it
    // gets 0 and is refused below.
    std::size_t length = b0 < 0x80 ? 1 : b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC0 ? 2 : 0;
    if (length == 0 || s.size() != length) return -1;
    // The mask drops the length bits: 0x1F, 0x0F or 0x07 for two, three or four bytes. For C3 87,
    // 0xC3 leaves 3, and the loop makes (3 << 6) | 7 = 0xC7.
    long value = length == 1 ? b0 : b0 & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(s[i]);
        if ((b & 0xC0) != 0x80) return -1;
        value = (value << 6) | (b & 0x3F);
    }
    return value;
}

TEST(Cp437, KnownGlyphs) {
    struct Case {
        int ch;
        const char* utf8;
    } const cases[] = {
        {0x00, " "}, {0x01, "☺"}, {0x03, "♥"}, {0x10, "►"}, {0x1A, "→"},
        {0x1F, "▼"}, {'A', "A"},  {'~', "~"},  {0x7F, "⌂"}, {0x80, "Ç"},
        {0x9E, "₧"}, {0xB0, "░"}, {0xB3, "│"}, {0xBA, "║"}, {0xC4, "─"},
        {0xC9, "╔"}, {0xCD, "═"}, {0xD8, "╪"}, {0xDA, "┌"}, {0xDB, "█"},
        {0xDF, "▀"}, {0xE0, "α"}, {0xE1, "ß"}, {0xFE, "■"}, {0xFF, "\u00A0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437ToUtf8(static_cast<std::uint8_t>(c.ch)), c.utf8) << hex(c.ch);
    }
}

TEST(Cp437, Utf8EncodesTheUnicodeOfEveryCode) {
    // The counter is an int because a std::uint8_t would wrap at 255 and the loop would not end.
    for (int ch = 0; ch < 256; ++ch) {
        const auto code = static_cast<std::uint8_t>(ch);
        EXPECT_EQ(decodeUtf8(cp437ToUtf8(code)), static_cast<long>(cp437ToUnicode(code)))
            << hex(ch);
    }
}

// Accented letters fall back to their base letter, and codes with no likeness to '?', 0x7F and
// 0x0D among them.
TEST(Cp437, AsciiFallback) {
    struct Case {
        int ch;
        char ascii;
    } const cases[] = {
        {'a', 'a'},  {' ', ' '},  {0x00, ' '}, {0xFF, ' '},  // blanks stay blank
        {0xC4, '-'}, {0xCD, '-'}, {0xB3, '|'}, {0xBA, '|'},  // lines
        {0xDA, '+'}, {0xBB, '+'}, {0xC5, '+'}, {0xCA, '+'}, {0xB5, '+'},
        {0xB0, '#'}, {0xDB, '#'}, {0xDC, '#'},  // blocks
        {0x80, 'C'}, {0x82, 'e'}, {0x8E, 'A'}, {0x9A, 'U'}, {0xA4, 'n'},
        {0xA5, 'N'}, {0x1B, '<'}, {0x7F, '?'}, {0xE3, '?'}, {0x0D, '?'},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437ToAscii(static_cast<std::uint8_t>(c.ch)), c.ascii) << hex(c.ch);
    }
}

// Cell text must never reach the terminal as a control character.
TEST(Cp437, NoCodeGivesAControlByte) {
    for (int ch = 0; ch < 256; ++ch) {
        const auto code = static_cast<std::uint8_t>(ch);
        for (char byte : cp437ToUtf8(code)) {
            // Where char is signed, bytes from 0x80 up would be negative and fail the comparison
            // without this cast.
            const auto b = static_cast<unsigned char>(byte);
            EXPECT_TRUE(b >= 0x20 && b != 0x7F) << hex(ch) << " gives byte " << hex(b);
        }
        const auto a = static_cast<unsigned char>(cp437ToAscii(code));
        EXPECT_TRUE(a >= 0x20 && a < 0x7F) << hex(ch) << " gives " << hex(a);
        // Nor as a C1 control (U+0080 to U+009F).
        EXPECT_FALSE(cp437ToUnicode(code) >= 0x80 && cp437ToUnicode(code) <= 0x9F) << hex(ch);
    }
}

TEST(Cp437, LineArms) {
    EXPECT_EQ(cp437LineArms(0xDA), lineDown | lineRight);             // ┌
    EXPECT_EQ(cp437LineArms(0xBC), lineUp | lineLeft);                // ╝
    EXPECT_EQ(cp437LineArms(0xCB), lineDown | lineLeft | lineRight);  // ╦
    EXPECT_EQ(cp437LineArms(0xB2), 0);                                // ▓ is no line
    EXPECT_EQ(cp437LineArms(0xDB), 0);
    EXPECT_EQ(cp437LineArms('-'), 0);
}

}  // namespace
