// The text of a "qlconfig" file into the settings, as the host reads it.
#include <string_view>

#include "config/config.h"
#include "config/lines.h"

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

}  // namespace

void parseConfigText(std::string_view text, HostConfig& config) {
    DosTextReader in(text);
    char line[67];
    for (const FileLine& row : fileLines()) {
        line[0] = '\0';
        const bool read = in.readLine(line, row.limit);
        if (row.read != nullptr && (read || row.missingReadsEmpty)) row.read(row.id, config, line);
    }
}
