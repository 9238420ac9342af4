// The help file reader, shared by the help window and the help compiler's
// listing. Plain stdio, no screen: the file is read, never written.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>

inline constexpr int helpLineMax = 79;  // bytes in one piece of a line
inline constexpr int helpEntrySize = 36;
inline constexpr int helpNameSize = 30;  // name field, NUL included
inline constexpr int helpMaxCrossRefs = 30;
// Bytes one page may take. A page shows 17 rows of 62 columns; past this a
// text ends, so that a huge or sparse file is never scanned to its end.
inline constexpr long helpPageMaxBytes = 64 * 1024;

// Opens the help file for reading without blocking. Anything but a regular
// file is refused at once: nullptr with notRegular set.
std::FILE* helpOpenFile(const char* name, bool& notRegular);

// One piece of a line: up to and including its line feed, at most 79 bytes.
struct HelpLine {
    char text[helpLineMax + 1];
    int length;
    std::string_view view() const { return {text, static_cast<std::size_t>(length)}; }
};
// Reads the next piece; returns its length, 0 when nothing is left.
int helpReadLine(std::FILE* file, HelpLine& line);
// The line starts with '*' and the letter, in either case ("*P", "*e", "*I").
bool helpIsMarker(const HelpLine& line, char letter);

struct HelpIndexEntry {
    std::int16_t number;
    char name[helpNameSize + 1];  // always NUL-ended here
    bool named;                   // false: the file's name field had no NUL
    std::int32_t offset;
};
enum class HelpEntryRead { Entry, Terminator, Short };

// From the start of the file: reads the header line; false when it is not "*I".
bool helpReadHeader(std::FILE* file);
// The next 36-byte index entry.
HelpEntryRead helpReadEntry(std::FILE* file, HelpIndexEntry& entry);
// After the header: reads the index entries, each given to visit, which
// returns false to stop there. The texts follow the index, so reading stops
// too at the lowest text offset met and at the file's end. Returns how the
// last read ended (Short when none was read).
HelpEntryRead helpReadIndex(std::FILE* file,
                            const std::function<bool(const HelpIndexEntry&)>& visit);

// Lookups read the index from the start of the file. On success the file
// stands at the category's text and start holds its offset. An entry whose
// offset is negative leads nowhere: its lookup fails.
// The texts follow the index, so the search stops at the lowest text offset
// met and at the file's end.
bool helpLookupNumber(std::FILE* file, std::int16_t number, long& start);
// Names compare as whole strings, letters a to z folded to one case.
bool helpLookupName(std::FILE* file, std::string_view name, long& start);

// Moves to page n of the category starting at start (pages count from 0) and
// returns the page reached: the last one when the text has fewer. n = -1
// gives page 0. The file stands at the first line of that page.
int helpPositionToPage(std::FILE* file, long start, int n);
