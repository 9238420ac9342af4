// The text of a "qlconfig" file into the settings, as the host reads it.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "config/config.h"

namespace {

constexpr char ctrlZ = 0x1A;
constexpr int end = -1;

// The text as a DOS text-mode read sees it: CR LF arrives as LF, and Ctrl-Z
// ends the file.
class DosTextReader {
  public:
    explicit DosTextReader(std::string_view text) : text_(text) {}

    int get() {
        if (next_ >= text_.size() || text_[next_] == ctrlZ) return end;
        const char c = text_[next_++];
        if (c == '\r' && next_ < text_.size() && text_[next_] == '\n') {
            ++next_;
            return '\n';
        }
        return static_cast<unsigned char>(c);
    }

    // As fgets with room for limit characters: stops after a line feed or
    // after limit characters, leaving the rest of the line for the next read.
    // False when the text had ended; then the buffer is untouched.
    template <std::size_t N>
    bool readLine(char (&buffer)[N], std::size_t limit) {
        static_assert(N >= 2);
        if (limit > N - 1) limit = N - 1;
        std::size_t count = 0;
        while (count < limit) {
            const int c = get();
            if (c == end) break;
            buffer[count++] = static_cast<char>(c);
            if (c == '\n') break;
        }
        if (count == 0) return false;
        buffer[count] = '\0';
        return true;
    }

  private:
    std::string_view text_;
    std::size_t next_ = 0;
};

// Copies at most maxChars characters of text, and never more than the
// destination holds.
template <std::size_t N>
void copyText(char (&dest)[N], const char* text, std::size_t maxChars = N - 1) {
    if (maxChars > N - 1) maxChars = N - 1;
    const std::size_t length = strnlen(text, maxChars);
    std::memcpy(dest, text, length);
    dest[length] = '\0';
}

// The text from a position on; empty past the end.
const char* textFrom(const char* text, std::size_t position) {
    return strnlen(text, position) < position ? "" : text + position;
}

// The line arrives cut at its line feed, not yet at its first blank.
void parsePortLine(HostConfig& config, char* line) {
    const std::size_t length = std::strlen(line);
    const char digit = length > 3 ? line[3] : '\0';
    if (digit != '3' && digit != '4') {
        cutAtBlank(line);
        copyText(config.commPort, line, 5);
        copyText(config.baudRate, textFrom(line, 5));
        return;
    }
    // The address and IRQ stand at fixed positions and may be blank, as the
    // dialog leaves them on a new configuration: the cut at the first blank
    // applies to the port and to the rate, not across them.
    const char* rate = textFrom(line, 11);
    copyText(config.commPort, line, std::min<std::size_t>(5, std::strcspn(line, " ")));
    copyText(config.portAddress, textFrom(line, 6), 3);
    copyText(config.irq, textFrom(line, 10), 1);
    copyText(config.baudRate, rate, std::strcspn(rate, " "));
}

void parseRingCode(HostConfig& config, char* line) {
    switch (line[0]) {
        case 'R':
            copyText(config.ringMethod, "Regular");
            break;
        case 'L':
        case 'B':
            copyText(config.ringMethod, line[0] == 'L' ? "Long Ring" : "Ring Back");
            copyText(config.ringCount, cutAtNewline(line + 1), 1);
            break;
        default:
            // The count written after 'T' is not read back.
            copyText(config.ringMethod, "Triggered Callback");
            break;
    }
}

}  // namespace

void parseConfigText(std::string_view text, HostConfig& config) {
    DosTextReader in(text);
    char line[67];

    if (in.readLine(line, 66)) {
        cutAtBlank(line);
        copyText(config.modemInit, cutAtNewline(line));
    }

    // A missing port line is parsed from empty text.
    line[0] = '\0';
    if (in.readLine(line, 18)) cutAtNewline(line);
    parsePortLine(config, line);

    if (in.readLine(line, 11)) copyText(config.autobaudMode, cutAtNewline(line));
    if (in.readLine(line, 66)) copyText(config.answerText, cutAtNewline(line));
    if (in.readLine(line, 22)) {
        cutAtBlank(line);
        copyText(config.systemPassword, cutAtNewline(line));
    }
    if (in.readLine(line, 3)) parseRingCode(config, line);
    in.readLine(line, 2);  // callback flag: derived again when writing

    // A missing dial line reads as empty text, which means pulse.
    line[0] = '\0';
    in.readLine(line, 2);
    copyText(config.dialMode, line[0] == 'T' ? "Tone" : "Pulse");

    if (in.readLine(line, 23)) copyText(config.callbackNumber, cutAtNewline(line));
    if (in.readLine(line, 65)) copyText(config.programLine1, cutAtNewline(line));
    if (in.readLine(line, 65)) copyText(config.programLine2, cutAtNewline(line));
    if (in.readLine(line, 4)) copyText(config.trueRingDetect, cutAtNewline(line));
}
