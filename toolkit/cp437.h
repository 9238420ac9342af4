// Code page 437: what each of the 256 cell characters looks like.
#pragma once

#include <cstdint>
#include <string>

// The Unicode character of a CP437 code, the glyphs of 0x00-0x1F and 0x7F included.
char32_t cp437ToUnicode(std::uint8_t ch);
// The same, encoded as UTF-8.
std::string cp437ToUtf8(std::uint8_t ch);
// Nearest printable ASCII, for terminals without UTF-8 (never a control byte).
char cp437ToAscii(std::uint8_t ch);

// The line arms of a box-drawing character (single and double alike), 0 for
// any other character: for terminals that draw lines with their own set.
inline constexpr std::uint8_t lineUp = 1, lineDown = 2, lineLeft = 4, lineRight = 8;
std::uint8_t cp437LineArms(std::uint8_t ch);
