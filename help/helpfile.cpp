// Reading the help file: header line, index entries and category texts.
#include <unistd.h>

#include <climits>
#include <cstring>

#include "base/fdio.h"
#include "help/helpformat.h"

std::FILE* helpOpenFile(const char* name, bool& notRegular) {
    const int fd = openRegularFile(name, true);
    notRegular = fd == -2;
    if (fd < 0) return nullptr;
    std::FILE* file = fdopen(fd, "rb");
    // A failed fdopen does not take over the descriptor, so it has to be closed here.
    if (file == nullptr) close(fd);
    return file;
}

int helpReadLine(std::FILE* file, HelpLine& line) {
    int n = 0;
    // A line longer than helpLineMax comes back in pieces, one per call, and the text needs one
    // more byte for the NUL. Length 0 means nothing was left to read.
    while (n < helpLineMax) {
        const int c = std::getc(file);
        if (c == EOF) break;
        line.text[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    line.text[n] = '\0';
    line.length = n;
    return n;
}

bool helpIsMarker(const HelpLine& line, char letter) {
    const auto lower = [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    };
    return line.length >= 2 && line.text[0] == '*' && lower(line.text[1]) == lower(letter);
}

bool helpReadHeader(std::FILE* file) {
    if (std::fseek(file, 0, SEEK_SET) != 0) return false;
    HelpLine line;
    helpReadLine(file, line);
    return helpIsMarker(line, 'I');
}

HelpEntryRead helpReadEntry(std::FILE* file, HelpIndexEntry& entry) {
    unsigned char raw[helpEntrySize];
    if (std::fread(raw, 1, sizeof raw, file) != sizeof raw) return HelpEntryRead::Short;
    // Assembled byte by byte, low byte first, so host byte order does not matter: FF FF FF FF
    // becomes -1, the terminator.
    const std::uint32_t offset =
        static_cast<std::uint32_t>(raw[32]) | static_cast<std::uint32_t>(raw[33]) << 8 |
        static_cast<std::uint32_t>(raw[34]) << 16 | static_cast<std::uint32_t>(raw[35]) << 24;
    entry.offset = static_cast<std::int32_t>(offset);
    entry.number = static_cast<std::int16_t>(raw[0] | raw[1] << 8);
    std::memcpy(entry.name, raw + 2, helpNameSize);
    entry.name[helpNameSize] = '\0';
    // Looks at the raw field, because the copy has just been given a NUL of its own.
    entry.named = std::memchr(raw + 2, 0, helpNameSize) != nullptr;
    return entry.offset == -1 ? HelpEntryRead::Terminator : HelpEntryRead::Entry;
}

namespace {

bool sameName(const HelpIndexEntry& entry, std::string_view name) {
    // A name field without its NUL is not a name of 29 characters or fewer.
    if (!entry.named || std::strlen(entry.name) != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char a = entry.name[i];
        char b = name[i];
        if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
        if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
        if (a != b) return false;
    }
    return true;
}

long fileSize(std::FILE* file) {
    struct stat info {};
    return fstat(fileno(file), &info) == 0 ? static_cast<long>(info.st_size) : LONG_MAX;
}

template <typename Match>
bool lookup(std::FILE* file, long& start, Match match) {
    if (!helpReadHeader(file)) return false;
    long found = -1;
    bool matched = false;
    helpReadIndex(file, [&](const HelpIndexEntry& entry) {
        matched = match(entry);
        found = entry.offset;
        // Returning false stops the walk, so the first of several matching entries wins.
        return !matched;
    });
    if (!matched || found < 0 || std::fseek(file, found, SEEK_SET) != 0) return false;
    start = found;
    return true;
}

}  // namespace

HelpEntryRead helpReadIndex(std::FILE* file,
                            const std::function<bool(const HelpIndexEntry&)>& visit) {
    long firstText = fileSize(file);
    HelpEntryRead read = HelpEntryRead::Short;
    HelpIndexEntry entry;
    while (std::ftell(file) < firstText &&
           (read = helpReadEntry(file, entry)) == HelpEntryRead::Entry) {
        // The index cannot run past the earliest text. In a 1000-byte file, an entry with offset
        // 400 lowers the limit to 400, and no entry is read from there on.
        if (entry.offset >= 0 && entry.offset < firstText) firstText = entry.offset;
        if (!visit(entry)) break;
    }
    return read;
}

bool helpLookupNumber(std::FILE* file, std::int16_t number, long& start) {
    return lookup(file, start, [number](const HelpIndexEntry& e) { return e.number == number; });
}

bool helpLookupName(std::FILE* file, std::string_view name, long& start) {
    return lookup(file, start, [name](const HelpIndexEntry& e) { return sameName(e, name); });
}

// Pages count from 0, so n = 0 stays at start. With fewer pages, the stream is left at the last
// one reached and its number is returned.
int helpPositionToPage(std::FILE* file, long start, int n) {
    std::fseek(file, start, SEEK_SET);
    int reached = 0;
    long pageStart = start;
    HelpLine line;
    while (reached < n) {
        const int length = helpReadLine(file, line);
        const long after = std::ftell(file);
        // Tested before the page marker, so a marker that ends beyond the page's byte limit does
        // not start a new page.
        if (length == 0 || helpIsMarker(line, 'E') || after - pageStart > helpPageMaxBytes) break;
        if (helpIsMarker(line, 'P')) {
            ++reached;
            pageStart = after;
        }
    }
    std::fseek(file, pageStart, SEEK_SET);
    return reached;
}
