// The help compiler and the help file listing.
#include "tools/helpcompiler.h"

#include <charconv>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <set>

#include "help/helpformat.h"

namespace {

// Turns help source lines into the bytes of a help file, and lists the index of an existing one.
// Each pass feeds every line to a Compiler, which keeps the categories and their sizes and
// collects refusals; finish() then makes the checks that need the whole source.
// HelpCompilation::check must pass before write, because write first sends the index built from
// the checked sizes and then runs a second Compiler whose sink receives the texts. That second
// pass must measure the same categories, or the offsets already sent would be wrong. The listing
// shares only the name folding and the category range with the compiler.
std::string folded(std::string_view name) {
    std::string s(name);
    for (char& c : s) {
        // Only ASCII letters change, 'a' (97) to 'A' (65), so the result does not depend on the
        // locale and other bytes stay as they are.
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return s;
}

// Only the first two bytes count and either case matches: "*p", "*P" and "*Page" are all page
// breaks.
bool startsWithMarker(std::string_view line, char upper) {
    return line.size() >= 2 && line[0] == '*' &&
           (line[1] == upper || line[1] == static_cast<char>(upper + 32));
}

bool isControl(char c) {
    // Where char is signed, bytes from 0x80 up are negative and would pass the test for below
    // 0x20; the cast keeps accented letters out of the control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F;
}

constexpr std::string_view categoryEnd = "*E\r\n";

// The low byte goes first whatever the machine's own order: 0x0102 in 2 bytes becomes 02 01.
void putLittleEndian(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Fed by line() in source order and closed by one finish(). The source name and the error list are
// held by reference, so both must outlive the object. Refusals do not stop it: it goes on, so one
// pass can report many of them.
class Compiler {
  public:
    // With a sink, the categories' texts go to it as they are read, each
    // followed by its "*E"; without, they are only measured.
    Compiler(std::string_view sourceName, std::vector<std::string>& errors,
             const HelpSink* sink = nullptr)
        : sourceName_(sourceName), errors_(errors), sink_(sink) {}

    void line(std::string_view text, int number) {
        lineNumber_ = number;
        if (!text.empty() && text[0] == '@') {
            directive(text);
        } else if (categories_.empty()) {
            // comment lines before the first category
        } else if (startsWithMarker(text, 'P')) {
            // Whatever follows the marker on its line is dropped. The break is written before
            // newPage() clears the pending blank lines, so those at the end of the page vanish.
            put("*P\r\n");
            newPage();
        } else if (startsWithMarker(text, 'E')) {
            error(
                "a text line may not start with *E: the help window would end the category there");
        } else if (text.empty()) {
            ++blankLines_;  // kept only when text follows on the page
        } else {
            // Text has followed, so the held blank lines are written now. They go through
            // textLine() and thus count towards the page: 3 lines, 2 blank and 1 more make 6.
            while (blankLines_ > 0) {
                --blankLines_;
                textLine({});
            }
            textLine(text);
        }
    }

    // The checks that need the whole source; false when any line was refused.
    bool finish(int lastLine) {
        // Refusals about missing categories carry the last line's number, since no single line is
        // to blame.
        lineNumber_ = lastLine;
        // No further directive will close the last category, so its end marker is sent here.
        endCategory();
        for (int n = helpFirstFormCategory; n <= helpLastFormCategory; ++n) {
            if (!numbers_.count(n))
                error("category " + std::to_string(n) + " is missing: the form needs 2 to 14");
        }
        // A name can still be here although a later category defined it, so each is looked up
        // again now that all names are known. The map holds one entry for each folded name, so a
        // missing name is reported once, at its first use, however often it appears.
        for (const auto& [name, use] : forwardRefs_) {
            if (!names_.count(name)) {
                lineNumber_ = use.second;
                error("cross-reference ^" + use.first + "^ names no category");
            }
        }
        // The index holds signed 32-bit offsets: a text must start below 2 GiB.
        std::size_t size = 4 + (categories_.size() + 1) * helpEntrySize;
        // Summed in size_t, so that the total can pass the limit and be caught here before index()
        // works in 32 bits. With 36-byte entries, one category of 100 bytes gives 4 + 2 * 36 + 100
        // + 4 = 180.
        for (const Category& c : categories_) size += c.size + categoryEnd.size();
        if (size > INT32_MAX) {
            error("the help file would be " + std::to_string(size) +
                  " bytes, over the 2147483647 its index can reach");
        }
        return errors_.empty();
    }

    // The file's first part: "*I" and the index, from the texts' sizes.
    std::string index() const {
        // Call it only after finish() has returned true: the size limit checked there keeps the
        // 32-bit offsets from wrapping.
        std::string out = "*I\r\n";
        // The first text starts after the marker line, one entry for each category and the
        // terminator. This holds only while helpEntrySize equals the bytes written for an entry: 2
        // for the number, helpNameSize for the name and 4 for the offset.
        std::uint32_t offset =
            static_cast<std::uint32_t>(out.size() + (categories_.size() + 1) * helpEntrySize);
        for (const Category& c : categories_) {
            putLittleEndian(out, static_cast<std::uint16_t>(c.number), 2);
            std::string name = c.name;
            // Pads with NULs to the fixed width. directive() refuses names that would fill the
            // whole field, so at least one NUL ends the name.
            name.resize(helpNameSize, '\0');
            out += name;
            putLittleEndian(out, offset, 4);
            // The next text starts after this one and its end marker, which c.size leaves out.
            offset += static_cast<std::uint32_t>(c.size + categoryEnd.size());
        }
        // The terminator is an entry with zeros for number and name and an offset of -1.
        out.append(helpEntrySize - 4, '\0');
        putLittleEndian(out, 0xFFFFFFFFu, 4);
        return out;
    }

    // Whether another reading of the source gave the same categories.
    bool sameAs(const Compiler& other) const {
        // Number, name, size and order are all that index() is built from, so equal lists mean
        // that the index already sent fits the texts that followed it.
        if (categories_.size() != other.categories_.size()) return false;
        for (std::size_t i = 0; i < categories_.size(); ++i) {
            const Category &a = categories_[i], &b = other.categories_[i];
            if (a.number != b.number || a.name != b.name || a.size != b.size) return false;
        }
        return true;
    }

    bool sinkFailed() const { return sinkFailed_; }

  private:
    void error(const std::string& message) {
        errors_.push_back(std::string(sourceName_) + ":" + std::to_string(lineNumber_) + ": " +
                          message);
    }

    void directive(std::string_view text) {
        constexpr std::string_view keyword = "@category";
        // The keyword must stand alone or be followed by a space, so "@categoryX" is refused here,
        // while a bare "@category" goes on and is refused for its missing number.
        if (text.substr(0, keyword.size()) != keyword ||
            (text.size() > keyword.size() && text[keyword.size()] != ' ')) {
            error("unknown directive; a category starts with \"@category <number> <name>\"");
            return;
        }
        std::string_view rest = text.substr(keyword.size());
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        // "@category 3  Video card " gives the digits "3" and the name "Video card": spaces around
        // the name go, those inside it stay.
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
        endCategory();
        // endCategory() has to come before this line: it does nothing while the list is empty, so
        // no end marker precedes the first category's text.
        categories_.push_back({0, std::string(name), 0});
        newPage();
        // The end pointer must reach the end of the digits, so "12a" is refused although
        // from_chars reads 12 from it. The range is that of the 2-byte field in the index.
        if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size() ||
            number < INT16_MIN || number > INT16_MAX) {
            error("\"" + std::string(digits) + "\" is not a category number");
            return;
        }
        categories_.back().number = static_cast<std::int16_t>(number);
        // emplace leaves the first definition in place, so every later duplicate is reported
        // against that line.
        if (const auto [it, fresh] = numbers_.emplace(number, lineNumber_); !fresh) {
            error("category " + std::to_string(number) + " is already defined at line " +
                  std::to_string(it->second));
        }
        if (name.empty()) {
            error("category " + std::to_string(number) + " has no name");
            return;
        }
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
        // Testing for equality with 17 reports an overlong page once, not again for each further
        // line.
        if (++pageLines_ == helpPageLines + 1) {
            error("page over 16 lines: the help window shows 16; break it with *P");
        }
        // The reader takes a line in one piece of 79 bytes, its CR LF included.
        if (text.size() + 2 > static_cast<std::size_t>(helpLineMax)) {
            error("line of " + std::to_string(text.size()) + " bytes with its carets: at most " +
                  std::to_string(helpLineMax - 2));
        }
        // Counts the columns shown, not the bytes: "See ^Boot^ a^^b" has 15 bytes but shows 12
        // characters, since the carets around a name are hidden and a doubled caret shows as one.
        int shown = 0;
        bool control = false;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] != '^') {
                control = control || isControl(text[i]);
                ++shown;
                continue;
            }
            // Tested before the search for a closing caret, so a doubled caret is never taken for
            // a reference with an empty name.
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
            // Only a name not yet defined is kept for the end: the memory is
            // the index's, not the text's.
            if (!names_.count(folded(name)))
                forwardRefs_.emplace(folded(name), std::pair{std::string(name), lineNumber_});
            // Comes after the test above, so a control character inside a name counts against
            // later references on the line, not against its own.
            for (char c : name) control = control || isControl(c);
            shown += static_cast<int>(name.size());
            // Leaves i on the closing caret; the loop's own step moves past it.
            i = close;
        }
        if (shown > helpLineColumns) {
            error("line of " + std::to_string(shown) + " characters: the help window shows 61");
        }
        put(text);
        put("\r\n");
    }

    // Needs a started category; line() sees to that by ignoring text before the first one. The
    // size grows even without a sink or after it failed, so both passes measure alike.
    void put(std::string_view bytes) {
        categories_.back().size += bytes.size();
        if (sink_ != nullptr && !sinkFailed_ && !(*sink_)(bytes)) sinkFailed_ = true;
    }

    void endCategory() {
        if (categories_.empty() || sink_ == nullptr || sinkFailed_) return;
        if (!(*sink_)(categoryEnd)) sinkFailed_ = true;
    }

    struct Category {
        std::int16_t number;
        std::string name;
        std::size_t size;  // of its text: its lines, CR LF each, without "*E"
    };

    std::string_view sourceName_;
    std::vector<std::string>& errors_;
    const HelpSink* sink_;
    bool sinkFailed_ = false;
    std::vector<Category> categories_;
    std::map<int, int> numbers_;        // number -> line
    std::map<std::string, int> names_;  // folded name -> line
    // Folded name -> the name as first written and its line, for names
    // used before any category had them.
    std::map<std::string, std::pair<std::string, int>> forwardRefs_;
    int lineNumber_ = 0;
    int pageLines_ = 0;
    int pageRefs_ = 0;
    int blankLines_ = 0;
};

// Every line of the source, to compile, and their count.
int compileLines(const HelpLines& lines, Compiler& compiler, bool& read) {
    int number = 0;
    read = lines([&](std::string_view text) {
        // A CR before the LF is removed, so sources with either line ending compile to the same
        // bytes.
        if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
        compiler.line(text, ++number);
    });
    return number;
}

}  // namespace

// What the check learnt: the categories and their sizes, for the index.
struct HelpCompilation::Checked {
    std::string sourceName;
    std::vector<std::string> errors;
    std::unique_ptr<Compiler> compiler;
};

// Defined here, where Checked is complete, because the unique_ptr needs the full type to delete
// it.
HelpCompilation::HelpCompilation() = default;
HelpCompilation::~HelpCompilation() = default;

bool HelpCompilation::check(const HelpLines& lines, std::string_view sourceName,
                            std::vector<std::string>& errors) {
    errors.clear();
    checked_ = std::make_unique<Checked>();
    // The name is copied before the compiler is made, because the compiler keeps only a view of it
    // and write() uses it after the caller's own may be gone.
    checked_->sourceName = sourceName;
    checked_->compiler = std::make_unique<Compiler>(checked_->sourceName, checked_->errors);
    bool read = false;
    const int last = compileLines(lines, *checked_->compiler, read);
    // finish() is skipped after a failed read, since a source cut short would bring false reports
    // of missing categories.
    const bool ok = read && checked_->compiler->finish(last);
    errors = std::move(checked_->errors);
    if (!read) errors.push_back(std::string(sourceName) + ": cannot be read");
    // Without a checked state, write() returns false at once, so a refused source cannot reach the
    // sink.
    if (!ok) checked_.reset();
    return ok;
}

bool HelpCompilation::write(const HelpLines& lines, const HelpSink& sink,
                            std::vector<std::string>& errors) {
    errors.clear();
    if (!checked_ || !sink(checked_->compiler->index())) return false;
    // Refusals from the second pass are gathered here and not passed on: the source passed before,
    // so any of them means it has changed, and that one reason is given.
    std::vector<std::string> again;
    Compiler compiler(checked_->sourceName, again, &sink);
    bool read = false;
    const int last = compileLines(lines, compiler, read);
    const bool same = read && compiler.finish(last) && compiler.sameAs(*checked_->compiler);
    // A failing sink does not disturb the measured sizes, so it needs its own test. Returning with
    // errors empty tells the caller that the sink failed and not the source.
    if (compiler.sinkFailed()) return false;
    if (!same) {
        // The sink has already taken bytes by now, so the caller must discard its output when this
        // returns false.
        errors.push_back(checked_->sourceName + ": changed while it was read; nothing written");
        return false;
    }
    return true;
}

bool helpCompile(std::string_view source, std::string_view sourceName, std::string& out,
                 std::vector<std::string>& errors) {
    const HelpLines lines = [source](const std::function<void(std::string_view)>& line) {
        // Starts again from the full view on each call, as both passes need. A final LF adds no
        // empty line, and a last line without one is still handed over.
        for (std::string_view rest = source; !rest.empty();) {
            const std::size_t end = rest.find('\n');
            line(rest.substr(0, end));
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
        return true;
    };
    HelpCompilation compilation;
    if (!compilation.check(lines, sourceName, errors)) return false;
    // Cleared only once the check has passed, so a refused source leaves the caller's old contents
    // alone.
    out.clear();
    return compilation.write(
        lines,
        [&out](std::string_view bytes) {
            out.append(bytes);
            return true;
        },
        errors);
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
    // Measuring the size moved the file position to the end, so the header is read again before
    // the index.
    helpReadHeader(file);

    struct Row {
        HelpIndexEntry entry;
        long next;  // file position after the entry
    };
    // Collected before anything is reported, since the heading gives their count and the page
    // counting below uses the same file.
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
        // Pages are counted only for an offset inside the file or exactly at its end; the others
        // keep the dash and get a note below.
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
        // The set keeps each number's first entry, so the note lands on the later ones. The same
        // set shows afterwards which form categories are absent.
        if (!numbers.insert(e.number).second)
            report += "        note: number used before; F1 never shows this one\n";
        // An entry without its NUL is never put into the set, so it cannot make a later, properly
        // ended name look like a duplicate.
        if (e.named && !names.insert(folded(e.name)).second) {
            report += "        note: name used before; cross-references never reach this one\n";
        }
    }
    if (read != HelpEntryRead::Terminator)
        report += "note: the index has no terminator (offset -1)\n";
    for (int n = helpFirstFormCategory; n <= helpLastFormCategory; ++n) {
        if (!numbers.count(n))
            report += "note: no category " + std::to_string(n) + " for the form\n";
    }
    return 0;
}
