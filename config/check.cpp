// Is a "qlconfig" text sound: would the host read back what it says?
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/printable.h"
#include "config/settings.h"

namespace {

constexpr int fileLines = 12;

std::string quoted(std::string_view text) {
    return "\"" + std::string(text) + "\"";
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

// Exactly one of the choices, as the editor writes them (case kept).
bool isChoice(const ChoiceList& choices, std::string_view text) {
    for (int i = 0; i < choices.count; ++i)
        if (trimmed(text) == trimmed(choices.items[static_cast<std::size_t>(i)])) return true;
    return false;
}

std::string notChoice(const Setting& s, std::string_view text) {
    return std::string(s.name) + " " + quoted(trimmed(text)) + " is not one of " +
           choiceNames(*s.choices);
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

struct Checker {
    std::vector<ConfigProblem> problems;
    int line = 0;

    void add(std::string text) { problems.push_back({line, std::move(text)}); }
    void value(SettingId id, std::string_view text) {
        const Setting& s = setting(id);
        if (std::string problem = valueProblem(s, text); !problem.empty())
            add(std::string(s.name) + " " + problem);
    }
    void choice(SettingId id, std::string_view text) {
        const Setting& s = setting(id);
        if (text.size() > s.width())
            add(std::string(s.name) + " is " + std::to_string(text.size()) +
                " characters, at most " + std::to_string(s.width()));
        else if (!isChoice(*s.choices, text))
            add(notChoice(s, text));
    }

    void portLine(std::string_view text);
    void ringCode(std::string_view text);
    void letters(std::string_view text, const char* what, const char* allowed);
};

// Fixed positions: "COMn:", for COM3 and COM4 ",aaa,i", then the rate.
void Checker::portLine(std::string_view text) {
    const Setting& port = setting(SettingId::Port);
    const std::string_view name = text.substr(0, 5);
    if (!isChoice(*port.choices, name)) {
        add(notChoice(port, name));
        return;
    }
    std::string_view rate = text.substr(5);
    if (name[3] >= '3') {
        if (text.size() < 11 || text[5] != ',' || text[9] != ',') {
            add("port " + std::string(name) +
                " needs its address and IRQ: COMn:,ADDRESS,IRQ then the rate, as COM3:,3E8,41200");
            return;
        }
        if (trimmed(text.substr(6, 3)).empty())
            add("port-address is blank; " + std::string(name) + " needs one");
        else
            value(SettingId::PortAddress, text.substr(6, 3));
        if (!isDigit(text[10])) add("irq " + quoted(text.substr(10, 1)) + " is not a digit 0 to 9");
        rate = text.substr(11);
    }
    choice(SettingId::Rate, rate);
}

// "R" alone, or L, B or T and the ring count digit.
void Checker::ringCode(std::string_view text) {
    const char letter = text.empty() ? '\0' : text[0];
    if (letter != 'R' && letter != 'L' && letter != 'B' && letter != 'T') {
        add("ring code " + quoted(text) +
            " does not start with R (Regular), L (Long Ring), B (Ring Back) or T (Triggered "
            "Callback)");
        return;
    }
    if (letter == 'R') {
        if (text.size() > 1) add("ring code " + quoted(text) + ": R (Regular) takes no ring count");
        return;
    }
    if (text.size() != 2 || !isDigit(text[1]))
        add("ring-count " + quoted(text.substr(1)) + " is not a digit 0 to 9 after " +
            std::string(1, letter));
}

void Checker::letters(std::string_view text, const char* what, const char* allowed) {
    if (text.size() != 1 || std::string_view(allowed).find(text[0]) == std::string_view::npos)
        add(std::string(what) + " " + quoted(text) + " is not " + allowed[0] + " or " + allowed[1]);
}

// The first byte that is not printable ASCII, as "byte 0x1B at position 3".
std::string unprintable(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 0x20 || u > 0x7E) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X", u);
            return std::string("byte ") + hex + " at position " + std::to_string(i + 1);
        }
    }
    return {};
}

}  // namespace

std::string valueProblem(const Setting& s, std::string_view value) {
    if (std::string where = unprintable(value); !where.empty())
        return "has " + where + "; only printable ASCII (0x20 to 0x7E) is allowed";
    if (value.size() > s.width())
        return "is " + std::to_string(value.size()) + " characters, at most " +
               std::to_string(s.width());
    if (s.cutAtBlank && trimmed(value).find(' ') != std::string_view::npos)
        return "has a blank inside, where the host cuts it; no blanks allowed";
    return {};
}

std::vector<ConfigProblem> checkConfigText(std::string_view text) {
    Checker check;
    // The host's text-mode read ends at Ctrl-Z, as a DOS editor may leave it
    // after the last line: what follows is never read.
    const std::size_t ctrlZ = text.find('\x1A');
    text = text.substr(0, ctrlZ);
    std::size_t start = 0;
    while (start < text.size()) {
        ++check.line;
        const std::size_t lineFeed = text.find('\n', start);
        std::string_view line = text.substr(start, lineFeed - start);
        start = lineFeed == std::string_view::npos ? text.size() : lineFeed + 1;
        if (lineFeed != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        else
            check.add("not ended by CR LF");
        if (check.line > fileLines) continue;

        // Fixed-format lines report their bytes here; free text through its setting.
        using S = SettingId;
        const bool freeText = check.line == 1 || check.line == 4 || check.line == 5 ||
                              (check.line >= 9 && check.line <= 11);
        if (!freeText) {
            if (std::string where = unprintable(line); !where.empty()) {
                check.add(where + " is not printable ASCII (0x20 to 0x7E)");
                continue;
            }
        }
        switch (check.line) {
            case 1:
                check.value(S::ModemInit, line);
                break;
            case 2:
                check.portLine(line);
                break;
            case 3:
                check.choice(S::Autobaud, line);
                break;
            case 4:
                check.value(S::AnswerText, line);
                break;
            case 5:
                check.value(S::Password, line);
                break;
            case 6:
                check.ringCode(line);
                break;
            case 7:
                check.letters(line, "callback flag", "YN");
                break;
            case 8:
                check.letters(line, "dialing code", "TP");
                break;
            case 9:
                check.value(S::Callback, line);
                break;
            case 10:
                check.value(S::Program, line);
                break;
            case 11:
                check.value(S::Program2, line);
                break;
            case 12:
                check.choice(S::TrueRing, line);
                break;
            default:
                break;
        }
    }
    const int count = check.line;
    if (count < fileLines) {
        if (ctrlZ != std::string_view::npos) {
            const std::size_t lineStart = text.rfind('\n') + 1;  // 0 when none
            check.line = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
            check.add("byte 0x1A (Ctrl-Z) at position " + std::to_string(ctrlZ - lineStart + 1) +
                      " ends the text for the host; nothing after it is read");
        }
        check.line = 0;
        check.add("has " + std::to_string(count) + " lines; the host reads 12");
    } else if (count > fileLines) {
        check.line = fileLines + 1;
        check.add("more than 12 lines (" + std::to_string(count) + "); the host reads 12");
    }
    return check.problems;
}

std::string refusedCharacterText(const Setting& s, char c, int position) {
    return std::string(s.name) + " holds " + printableText(std::string_view(&c, 1)) +
           " at position " + std::to_string(position) + ", which its field refuses";
}

std::string recordProblem(const HostConfig& config) {
    for (const Setting& s : settings()) {
        const std::string value = shownValue(s, config);
        if (s.choices != nullptr && value.empty())
            return std::string(s.name) + " is blank; choose one of " + choiceNames(*s.choices);
        for (std::size_t i = 0; i < value.size(); ++i) {
            const auto u = static_cast<unsigned char>(value[i]);
            if (u < 0x20 || u > 0x7E)
                return refusedCharacterText(s, value[i], static_cast<int>(i) + 1);
        }
    }
    const std::vector<ConfigProblem> problems = checkConfigText(configFileText(config));
    return problems.empty() ? std::string() : problems.front().text;
}
