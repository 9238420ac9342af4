// The help compiler and the help file listing.
#include "tools/helpcompiler.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <map>
#include <set>

#include "help/helpformat.h"

namespace {

// Turns help source into an index followed by the category texts, and lists the index of a
// finished help file. helpCompile feeds the source line by line to a Compiler, which gathers
// categories, cross-references and errors; finish then makes the checks that need the whole source
// and writes output only when no error was recorded. helpList goes the other way, reading the
// entries first and then reporting on each. Both compare names through folded, which raises ASCII
// a to z and leaves other bytes alone.
std::string folded(std::string_view name) {
    std::string s(name);
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return s;
}

// Only the first two bytes count, so "*Page" is a marker too. The caller must pass an upper-case
// letter, since adding 32 makes the lower-case form.
bool startsWithMarker(std::string_view line, char upper) {
    return line.size() >= 2 && line[0] == '*' &&
           (line[1] == upper || line[1] == static_cast<char>(upper + 32));
}

bool isControl(char c) {
    // Where char is signed, a byte such as 0x82 is negative and would pass for a control character
    // without this cast.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

// Kept until finish, because a reference may name a category defined further down.
struct CrossRefUse {
    std::string name;
    int line;
};

struct Category {
    std::int16_t number;
    std::string name;
    std::string text;  // its lines, CR LF each, "*E" not yet added
};

class Compiler {
  public:
    // The name is held as a view and the errors by reference, so both must outlive the Compiler.
    Compiler(std::string_view sourceName, std::vector<std::string>& errors)
        : sourceName_(sourceName), errors_(errors) {}

    void line(std::string_view text, int number) {
        lineNumber_ = number;
        if (!text.empty() && text[0] == '@') {
            directive(text);
        } else if (categories_.empty()) {
            // comment lines before the first category
        } else if (startsWithMarker(text, 'P')) {
            // Whatever follows the marker on its line is dropped, and newPage discards blank lines
            // still waiting, so a page does not end in blanks.
            categories_.back().text += "*P\r\n";
            newPage();
        } else if (startsWithMarker(text, 'E')) {
            error(
                "a text line may not start with *E: the help window would end the category there");
        } else if (text.empty()) {
            ++blankLines_;  // kept only when text follows on the page
        } else {
            // Each held blank goes through textLine and counts towards the page length. An error
            // it causes carries the number of the text line that follows.
            while (blankLines_ > 0) {
                --blankLines_;
                textLine({});
            }
            textLine(text);
        }
    }

    bool finish(int lastLine, std::string& out) {
        lineNumber_ = lastLine;
        for (int n = helpFirstFormCategory; n <= helpLastFormCategory; ++n) {
            if (!numbers_.count(n))
                error("category " + std::to_string(n) + " is missing: the form needs 2 to 14");
        }
        // Runs after the last line, when names_ is complete. lineNumber_ is moved back so that the
        // message points at the reference itself.
        for (const CrossRefUse& use : crossRefs_) {
            if (!names_.count(folded(use.name))) {
                lineNumber_ = use.line;
                error("cross-reference ^" + use.name + "^ names no category");
            }
        }
        // The index holds signed 32-bit offsets: a text must start below 2 GiB.
        std::size_t size = 4 + (categories_.size() + 1) * helpEntrySize;
        // The 4 is the "*E\r\n" that write puts after each text. This sum must match what write
        // lays out: header, one entry per category plus the terminator, then the texts.
        for (const Category& c : categories_) size += c.text.size() + 4;
        if (size > INT32_MAX) {
            error("the help file would be " + std::to_string(size) +
                  " bytes, over the 2147483647 its index can reach");
        }
        if (!errors_.empty()) return false;
        write(out);
        return true;
    }

  private:
    // Recording an error does not stop the compiler, so one run can report several. A nonempty
    // list is what makes finish refuse.
    void error(const std::string& message) {
        errors_.push_back(std::string(sourceName_) + ":" + std::to_string(lineNumber_) + ": " +
                          message);
    }

    void directive(std::string_view text) {
        constexpr std::string_view keyword = "@category";
        // The character after the keyword must be a space, so "@categoryX" is unknown. A bare
        // "@category" passes here and is refused below for its missing number.
        if (text.substr(0, keyword.size()) != keyword ||
            (text.size() > keyword.size() && text[keyword.size()] != ' ')) {
            error("unknown directive; a category starts with \"@category <number> <name>\"");
            return;
        }
        std::string_view rest = text.substr(keyword.size());
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        const std::size_t space = rest.find(' ');
        const std::string_view digits = rest.substr(0, space);
        std::string_view name =
            space == std::string_view::npos ? std::string_view{} : rest.substr(space);
        while (!name.empty() && name.front() == ' ') name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ') name.remove_suffix(1);

        int number = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), number);
        // Start a category even when refused, so its text is still checked.
        categories_.push_back({0, std::string(name), {}});
        newPage();
        // from_chars stops at the first character it cannot use, so "12x" is caught by comparing
        // end; 40000 parses but does not fit the index's 16 bits. A refused category is not
        // entered in numbers_ or names_.
        if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() ||
            number < INT16_MIN || number > INT16_MAX) {
            error("\"" + std::string(digits) + "\" is not a category number");
            return;
        }
        categories_.back().number = static_cast<std::int16_t>(number);
        // emplace leaves an existing entry alone, so later duplicates are all reported against the
        // first definition.
        if (const auto [it, fresh] = numbers_.emplace(number, lineNumber_); !fresh) {
            error("category " + std::to_string(number) + " is already defined at line " +
                  std::to_string(it->second));
        }
        if (name.empty()) {
            error("category " + std::to_string(number) + " has no name");
            return;
        }
        // One byte of the name field is kept for the NUL. There is no return here, so the name is
        // still registered and references to it do not fail as well.
        if (name.size() > helpNameSize - 1) {
            error("category name \"" + std::string(name) + "\" is over 29 characters");
        }
        for (char c : name) {
            if (isControl(c) || static_cast<unsigned char>(c) > 0x7E) {
                error("category name \"" + std::string(name) + "\" is not plain ASCII");
                break;
            }
        }
        if (const auto [it, fresh] = names_.emplace(folded(name), lineNumber_); !fresh) {
            error("category name \"" + std::string(name) + "\" is already used at line " +
                  std::to_string(it->second));
        }
    }

    void newPage() {
        pageLines_ = 0;
        pageRefs_ = 0;
        blankLines_ = 0;
    }

    void textLine(std::string_view text) {
        // Testing for equality reports the page once, at its first line too many, rather than at
        // each further line.
        if (++pageLines_ == helpPageLines + 1) {
            error("page over 16 lines: the help window shows 16; break it with *P");
        }
        // The reader takes a line in one piece of 79 bytes, its CR LF included.
        if (text.size() + 2 > static_cast<std::size_t>(helpLineMax)) {
            error("line of " + std::to_string(text.size()) + " bytes with its carets: at most " +
                  std::to_string(helpLineMax - 2));
        }
        // Counts the characters left once the carets are gone: "See ^Memory^ now" is 16 bytes but
        // shows 4 + 6 + 4 = 14.
        int shown = 0;
        bool control = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '^') {
                control = control || isControl(text[i]);
                ++shown;
                continue;
            }
            // Must come before the search for a closing caret. "2^^3" shows three characters, and
            // a cross-reference name can never be empty.
            if (i + 1 < text.size() && text[i + 1] == '^') {
                ++shown;
                ++i;
                continue;
            }
            const std::size_t close = text.find('^', i + 1);
            if (close == std::string_view::npos) {
                error("caret without its pair; write ^^ to show a caret");
                break;
            }
            const std::string_view name = text.substr(i + 1, close - i - 1);
            if (control) {
                error("control character before the cross-reference ^" + std::string(name) +
                      "^: it would stand in the wrong place");
            }
            if (++pageRefs_ == helpMaxCrossRefs + 1) {
                error("more than 30 cross-references on one page");
            }
            crossRefs_.push_back({std::string(name), lineNumber_});
            // Control characters inside a name matter only to later references on the same line,
            // so they are noted after this one's own check.
            for (char c : name) control = control || isControl(c);
            shown += static_cast<int>(name.size());
            // Leaves i on the closing caret; the loop's own step then moves past it.
            i = close;
        }
        if (shown > helpLineColumns) {
            error("line of " + std::to_string(shown) + " characters: the help window shows 61");
        }
        // Carets are stored as written. The line is added even after an error, since finish will
        // not write the file then.
        categories_.back().text.append(text);
        categories_.back().text += "\r\n";
    }

    // Shifting gives the same bytes on any host: -2 as a 16-bit number goes out as FE FF.
    static void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
    }

    void write(std::string& out) const {
        const std::string header = "*I\r\n";
        // The first text starts after the header and all entries, terminator included. An entry
        // written below is 2 + helpNameSize + 4 bytes, and helpEntrySize must equal that or every
        // offset is wrong.
        std::uint32_t offset =
            static_cast<std::uint32_t>(header.size() + (categories_.size() + 1) * helpEntrySize);
        out = header;
        for (const Category& c : categories_) {
            putLittleEndian(out, static_cast<std::uint16_t>(c.number), 2);
            std::string name = c.name;
            // Names have passed the length check, so the padding leaves at least one NUL.
            name.resize(helpNameSize, '\0');
            out += name;
            putLittleEndian(out, offset, 4);
            offset += static_cast<std::uint32_t>(c.text.size() + 4);
        }
        // The terminator is an entry of zeros whose offset, all bits set, reads as -1.
        out.append(helpEntrySize - 4, '\0');
        putLittleEndian(out, 0xFFFFFFFFu, 4);
        // The texts must follow in the order of the index, because the offsets were added up in
        // that order.
        for (const Category& c : categories_) {
            out += c.text;
            out += "*E\r\n";
        }
    }

    std::string_view sourceName_;
    std::vector<std::string>& errors_;
    std::vector<Category> categories_;
    std::map<int, int> numbers_;        // number -> line
    std::map<std::string, int> names_;  // folded name -> line
    std::vector<CrossRefUse> crossRefs_;
    // The line that error reports; finish changes it for its own messages.
    int lineNumber_ = 0;
    int pageLines_ = 0;
    int pageRefs_ = 0;
    int blankLines_ = 0;
};

}  // namespace

bool helpCompile(std::string_view source, std::string_view sourceName, std::string& out,
                 std::vector<std::string>& errors) {
    errors.clear();
    Compiler compiler(sourceName, errors);
    int number = 0;
    while (!source.empty()) {
        const std::size_t end = source.find('\n');
        std::string_view text = source.substr(0, end);
        source.remove_prefix(end == std::string_view::npos ? source.size() : end + 1);
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        compiler.line(text, ++number);
    }
    return compiler.finish(number, out);
}

int helpList(std::FILE* file, std::string_view fileName, std::string& report) {
    report.clear();
    if (!helpReadHeader(file)) {
        report = std::string(fileName) +
                 ": the first line does not start with *I; the help window finds no category\n";
        return 1;
    }
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    // Finding the size moved the file position to the end, so the header is read again before the
    // index.
    helpReadHeader(file);

    struct Row {
        HelpIndexEntry entry;
        long next;  // file position after the entry
    };
    std::vector<Row> rows;
    // As the window reads it, so a file of zeros is not listed entry by entry.
    const HelpEntryRead read = helpReadIndex(file, [&](const HelpIndexEntry& entry) {
        rows.push_back({entry, std::ftell(file)});
        return true;
    });

    report += std::string(fileName) + ": " + std::to_string(rows.size()) + " categories\n";
    report += "number  name                           offset  pages\n";
    std::set<int> numbers;
    std::set<std::string> names;
    for (const Row& row : rows) {
        const HelpIndexEntry& e = row.entry;
        char line[96];
        std::string pages = "-";
        // An offset outside the file keeps "-" for its pages. One equal to the size is allowed.
        if (e.offset >= 0 && e.offset <= size) {
            pages = std::to_string(helpPositionToPage(file, e.offset, INT_MAX) + 1);
        }
        std::snprintf(line, sizeof line, "%6d  %-29s  %6ld  %5s\n", e.number, e.name,
                      static_cast<long>(e.offset), pages.c_str());
        report += line;
        if (e.offset < 0) report += "        note: negative offset; the window cannot show it\n";
        if (e.offset > size)
            report += "        note: offset past the end of the file; it shows empty\n";
        if (!e.named)
            report += "        note: name without its NUL; no cross-reference reaches it\n";
        if (!numbers.insert(e.number).second)
            report += "        note: number used before; F1 never shows this one\n";
        // An unnamed entry is not put into the set, so it cannot make a later name look like a
        // repeat.
        if (e.named && !names.insert(folded(e.name)).second) {
            report += "        note: name used before; cross-references never reach this one\n";
        }
    }
    // Notes do not alter the result: once the header is accepted, the listing returns 0.
    if (read != HelpEntryRead::Terminator)
        report += "note: the index has no terminator (offset -1)\n";
    for (int n = helpFirstFormCategory; n <= helpLastFormCategory; ++n) {
        if (!numbers.count(n))
            report += "note: no category " + std::to_string(n) + " for the form\n";
    }
    return 0;
}
