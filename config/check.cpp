// Is a "qlconfig" text sound: would the host read back what it says, and
// would the editor write it back as it stands?
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/picture.h"
#include "base/printable.h"
#include "config/lines.h"
#include "config/settings.h"

namespace {

std::string hexByte(unsigned char u) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", u);
    return hex;
}

// The first byte that is not printable ASCII, as "byte 0x1B at position 3".
std::string unprintable(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x20 || u > 0x7E)
            return "byte " + hexByte(u) + " at position " + std::to_string(i + 1);
    }
    return {};
}

// What is wrong with the bytes of a value, with what is allowed; empty when
// nothing is. Of a secret, neither a byte nor where it stands is told.
std::string byteProblem(const Setting& s, std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto u = static_cast<unsigned char>(value[i]);
        const std::string where = s.secret ? "" : " at position " + std::to_string(i + 1);
        if (u == 0)
            return "has a NUL (byte 0x00)" + where + ": the host reads only what stands before it";
        if (!takesCodePage(s.id)) {
            if (u >= 0x20 && u <= 0x7E) continue;
            return "has " +
                   (s.secret ? std::string("a byte that is not printable ASCII")
                             : "byte " + hexByte(u) + where) +
                   "; only printable ASCII (0x20 to 0x7E) is allowed";
        }
        if (u == '\r' || u == '\n' || u == 0x1A)
            return "has byte " + hexByte(u) + where +
                   "; any byte of the host's code page is allowed but NUL, CR, LF and Ctrl-Z";
    }
    return {};
}

// The choice the text names, letter case aside; -1 when none does.
int choiceNamed(const ChoiceList& choices, std::string_view text) {
    for (int i = 0; i < choices.count; ++i)
        if (sameIgnoringCase(trimmedRight(text),
                             trimmedRight(choices.items[static_cast<std::size_t>(i)])))
            return i;
    return -1;
}

// The choice the host takes the text for: autobaud and true ring go by their
// first letter, the port by its name in any case (a DOS device name), the
// rate by its digits.
int hostReads(SettingId id, std::string_view text, int named) {
    const char first = text.empty() ? '\0' : text[0];
    switch (id) {
        case SettingId::Autobaud:
            return first == 'L' ? 1 : 0;
        case SettingId::TrueRing:
            return first == 'Y' ? 0 : 1;
        default:
            return named;
    }
}

}  // namespace

void LineCheck::value(SettingId id, std::string_view text) {
    const Setting& s = setting(id);
    if (std::string problem = valueProblem(s, text); !problem.empty())
        add(std::string(s.name) + " " + problem);
}

bool LineCheck::choice(SettingId id, std::string_view text) {
    const Setting& s = setting(id);
    if (text.size() > s.width()) {
        add(std::string(s.name) + " is " + std::to_string(text.size()) + " characters, at most " +
            std::to_string(s.width()));
        return false;
    }
    const int named = choiceNamed(*s.choices, text);
    if (named < 0) {
        add(std::string(s.name) + " " + said(trimmedRight(text)) + " is not one of " +
            choiceNames(*s.choices));
        return false;
    }
    const int read = hostReads(id, text, named);
    const auto choiceText = [&](int i) {
        return std::string(trimmedRight(s.choices->items[static_cast<std::size_t>(i)]));
    };
    if (read == named) return true;
    add(std::string(s.name) + " " + said(trimmedRight(text)) + " is read by the host as " +
        choiceText(read) + ": it goes by the first letter, " +
        said(choiceText(named).substr(0, 1)) + " for " + choiceText(named));
    return false;
}

std::string_view LineCheck::lineText(int number) const {
    return number >= 1 && static_cast<std::size_t>(number) <= lines_.size()
               ? lines_[static_cast<std::size_t>(number - 1)]
               : std::string_view();
}

void LineCheck::note(std::string text) {
    problems_.push_back({line, std::move(text), false, true});
}

bool hasProblem(const std::vector<ConfigProblem>& found) {
    return std::any_of(found.begin(), found.end(), [](const ConfigProblem& p) { return !p.note; });
}

bool takesCodePage(SettingId id) {
    return id == SettingId::ModemInit || id == SettingId::AnswerText || id == SettingId::Callback ||
           id == SettingId::Program || id == SettingId::Program2;
}

bool isRateBeyondList(std::string_view rate) {
    return rate == "38400" || rate == "57600" || rate == "115200";
}

std::string numberProblem(const Setting& s, std::string_view text) {
    int value = 0;
    bool digits = !text.empty() && text.size() <= s.width();
    for (const char c : text) {
        digits = digits && pictureAccepts(c, '#') > 0;
        if (digits) value = value * 10 + (c - '0');
    }
    if (digits && value >= s.low && value <= s.high) return {};
    return "is not a number " + std::to_string(s.low) + " to " + std::to_string(s.high);
}

std::string valueProblem(const Setting& s, std::string_view value) {
    if (std::string problem = byteProblem(s, value); !problem.empty()) return problem;
    if (value.size() > s.width())
        return "is " + std::to_string(value.size()) + " characters, at most " +
               std::to_string(s.width());
    if (s.cutAtBlank && trimmedRight(value).find(' ') != std::string_view::npos)
        return "has a blank inside, where the host cuts it; no blanks allowed";
    return {};
}

std::vector<ConfigProblem> checkConfigText(std::string_view text) {
    std::vector<ConfigProblem> problems;
    const std::span<const FileLine> rows = fileLines();
    const int fileLineCount = static_cast<int>(rows.size());
    // The lines every file holds: those of settings added later may be missing.
    int requiredCount = fileLineCount;
    while (requiredCount > 0 && rows[static_cast<std::size_t>(requiredCount - 1)].mayBeMissing)
        --requiredCount;
    // The host's text-mode read ends at Ctrl-Z, as a DOS editor may leave it
    // after the last line: what follows is never read.
    const std::size_t ctrlZ = text.find('\x1A');
    const std::size_t afterCtrlZ = ctrlZ == std::string_view::npos ? 0 : text.size() - ctrlZ - 1;
    text = text.substr(0, ctrlZ);

    // The host reads LF alone as it reads CR LF, and the last line without
    // one: any save writes CR LF.
    std::vector<std::string_view> lines;
    int lineFeedsAlone = 0, firstAlone = 0, crLineFeeds = 0;
    bool lastUnended = false;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t lineFeed = text.find('\n', start);
        std::string_view line = text.substr(start, lineFeed - start);
        start = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
        if (lineFeed == std::string_view::npos) {
            lastUnended = true;
        } else if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
            ++crLineFeeds;
        } else if (lineFeedsAlone++ == 0) {
            firstAlone = static_cast<int>(lines.size()) + 1;
        }
        lines.push_back(line);
    }

    LineCheck check(problems, lines);
    for (std::size_t i = 0; i < lines.size() && static_cast<int>(i) < fileLineCount; ++i) {
        check.line = static_cast<int>(i) + 1;
        const FileLine& row = rows[i];
        // Fixed-format lines report their bytes here; free text through its setting.
        if (!row.freeText) {
            if (std::string where = unprintable(lines[i]); !where.empty()) {
                check.add(where + " is not printable ASCII (0x20 to 0x7E)");
                continue;
            }
        }
        row.check(row.id, check, lines[i]);
    }

    const int count = static_cast<int>(lines.size());
    if (count < requiredCount) {
        if (ctrlZ != std::string_view::npos) {
            const std::size_t lineStart = text.rfind('\n') + 1;  // 0 when none
            check.line = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
            check.add("byte 0x1A (Ctrl-Z) at position " + std::to_string(ctrlZ - lineStart + 1) +
                      " ends the text for the host; nothing after it is read");
        }
        check.line = 0;
        check.add("has " + std::to_string(count) + " lines; the host reads " +
                  std::to_string(fileLineCount));
    } else if (count > fileLineCount) {
        check.line = fileLineCount + 1;
        check.add("more than " + std::to_string(fileLineCount) + " lines (" +
                  std::to_string(count) + "); the host reads " + std::to_string(fileLineCount));
    }

    check.line = 0;
    if (count >= requiredCount && count < fileLineCount)
        check.note("has " + std::to_string(count) + " lines; the host reads " +
                   std::to_string(fileLineCount) +
                   " and keeps the defaults of the settings after; a save writes them");
    if (lineFeedsAlone > 0 && crLineFeeds == 0)
        check.note("line ends are LF; a save writes CR LF");
    else if (lineFeedsAlone > 0)
        check.note("line ends are mixed, " + std::to_string(lineFeedsAlone) +
                   " of LF alone (line " + std::to_string(firstAlone) +
                   " the first); a save writes CR LF");
    if (lastUnended) {
        check.line = count;
        check.note("no line end after the last line; a save writes CR LF");
        check.line = 0;
    }
    if (ctrlZ != std::string_view::npos && count >= fileLineCount)
        check.note(afterCtrlZ == 0 ? std::string("a Ctrl-Z ends the text; a save drops it")
                                   : "a Ctrl-Z ends the text; a save drops it and the " +
                                         std::to_string(afterCtrlZ) +
                                         " bytes after it, which the host never reads");
    if (hasProblem(problems)) return problems;

    // Sound for the host, and written back as it stands by the editor (its
    // fields padded to their widths) and by --set.
    HostConfig read = defaultHostConfig();
    parseConfigText(text, read);
    for (const Setting& s : settings()) padToWidth(s, read);
    const std::string written = fileText(read);
    std::size_t start = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::size_t lineEndAt = written.find("\r\n", start);
        const std::string_view again = std::string_view(written).substr(start, lineEndAt - start);
        start = lineEndAt + 2;
        if (again == lines[i]) continue;
        const int line = static_cast<int>(i) + 1;
        bool secret = false;
        for (const Setting& s : settings())
            secret = secret || (s.secret && lineOfSetting(s) == line);
        // The password's line is never echoed, not even by --check.
        problems.push_back({line,
                            secret ? std::string("the password's line is written back otherwise by "
                                                 "the editor and --set (not shown: it holds the "
                                                 "password)")
                                   : said(lines[i]) + " is written back as " + said(again) +
                                         " by the editor and --set",
                            true});
    }
    return problems;
}

std::string refusedCharacterText(const Setting& s, char c, int position) {
    // Of a secret, not even one byte is shown.
    if (s.secret) return std::string(s.name) + " holds a byte that its field refuses";
    return std::string(s.name) + " holds " + printableText(std::string_view(&c, 1)) +
           " at position " + std::to_string(position) + ", which its field refuses";
}
