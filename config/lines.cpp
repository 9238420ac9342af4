// The lines of "qlconfig" from the settings' descriptions: each line's
// reading, writing and check.
#include "config/lines.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "base/picture.h"
#include "base/printable.h"

namespace {

using S = SettingId;

constexpr unsigned bit(S id) {
    return 1u << static_cast<unsigned>(id);
}

// Copies at most maxChars characters of text, and never more than the
// member holds.
void copyText(S id, HostConfig& config, const char* text,
              std::size_t maxChars = static_cast<std::size_t>(-1)) {
    const Setting& s = setting(id);
    char* dest = s.member(config);
    const std::size_t length = strnlen(text, std::min(maxChars, s.storage - 1));
    std::memcpy(dest, text, length);
    dest[length] = '\0';
}

// The text from a position on; empty past the end.
const char* textFrom(const char* text, std::size_t position) {
    return strnlen(text, position) < position ? "" : text + position;
}

// Whether the setting's field takes the text as it stands, by the picture
// rules the form types by.
bool fieldTakes(S id, std::string_view text) {
    const std::string_view picture = setting(id).picture;
    if (text.size() > picture.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (pictureAccepts(text[i], picture[i]) <= 0) return false;
    return true;
}

// What the setting's field takes at its first position, for messages.
std::string fieldWants(S id) {
    return std::string(pictureWants(setting(id).picture[0]));
}

bool hasCallback(const char* trimmedNumber) {
    return trimmedNumber[0] != '\0' && trimmedNumber[0] != 'N';
}

// ---- free text: modem string, answer text, password, callback, program ----

// The host cuts the modem string and the password at their first blank.
void readText(S id, HostConfig& config, char* line) {
    if (setting(id).cutAtBlank) cutAtBlank(line);
    copyText(id, config, cutAtNewline(line));
}

// The password is cut at its first blank, the others lose their trailing
// white space.
std::string writeText(S id, HostConfig& config) {
    char* member = setting(id).member(config);
    return id == S::Password ? cutAtBlank(member) : trimRight(member);
}

void checkText(S id, LineCheck& check, std::string_view line) {
    check.value(id, line);
}

// ---- choices held as they stand: autobaud, true ring ----

void readChoice(S id, HostConfig& config, char* line) {
    copyText(id, config, cutAtNewline(line));
}

std::string writeChoice(S id, HostConfig& config) {
    return setting(id).value(config);
}

void checkChoice(S id, LineCheck& check, std::string_view line) {
    check.choice(id, line);
}

// ---- line 2: "COMn:", for COM3 and COM4 ",aaa,i", then the rate ----

// The line arrives with its line feed, not yet cut at its first blank.
void readPort(S, HostConfig& config, char* line) {
    cutAtNewline(line);
    if (!needsAddressAndIrq(line)) {
        cutAtBlank(line);
        copyText(S::Port, config, line, 5);
        copyText(S::Rate, config, textFrom(line, 5));
        return;
    }
    // The address and IRQ stand at fixed positions and may be blank, as the
    // dialog leaves them on a new configuration: the cut at the first blank
    // applies to the port and to the rate, not across them.
    const char* rate = textFrom(line, 11);
    copyText(S::Port, config, line, std::min<std::size_t>(5, std::strcspn(line, " ")));
    copyText(S::PortAddress, config, textFrom(line, 6), 3);
    copyText(S::Irq, config, textFrom(line, 10), 1);
    copyText(S::Rate, config, rate, std::strcspn(rate, " "));
}

std::string writePort(S, HostConfig& config) {
    std::string line = config.commPort;
    // The host finds the address and IRQ at fixed positions after "COMn:".
    if (needsAddressAndIrq(config.commPort)) {
        line += ',';
        line += config.portAddress;
        line += ',';
        line += config.irq;
    }
    line += config.baudRate;
    line.resize(trimmedRight(line).size());
    return line;
}

// A rate the host opens its port at: one of the list, or beyond it.
bool namesRate(std::string_view text) {
    return findChoice(setting(S::Rate), text) >= 0 || isRateBeyondList(text);
}

void checkRate(LineCheck& check, std::string_view rate) {
    if (isRateBeyondList(rate))
        check.note("rate " + std::string(rate) + " is not offered by the pick-list; kept");
    else
        check.choice(S::Rate, rate);
}

void checkPort(S, LineCheck& check, std::string_view text) {
    const std::string_view name = text.substr(0, 5);
    if (!check.choice(S::Port, name)) return;
    std::string_view rate = text.substr(5);
    if (needsAddressAndIrq(name)) {
        const std::string example = std::string(name) + ",3E8,41200";
        if (text.size() < 11 || text[5] != ',' || text[9] != ',') {
            check.add("port " + std::string(name) +
                      " needs its address and IRQ: COMn:,ADDRESS,IRQ then the rate, as " + example);
            return;
        }
        if (trimmedRight(text.substr(6, 3)).empty())
            check.add("port-address is blank; " + std::string(name) + " needs one");
        else
            check.value(S::PortAddress, text.substr(6, 3));
        rate = text.substr(11);
        if (text[10] == ' ') {
            check.add("irq is blank; " + std::string(name) + " needs one");
        } else if (!fieldTakes(S::Irq, text.substr(10, 1))) {
            check.add("irq " + said(text.substr(10, 1)) + " is not " + fieldWants(S::Irq));
        } else if (!namesRate(rate) && namesRate(text.substr(10))) {
            // The digit read as the IRQ is the rate's first.
            check.add(
                "irq is missing: the rate follows the address at once; the IRQ digit "
                "comes between, as " +
                example);
            return;
        }
    }
    checkRate(check, rate);
}

// Lines 6 and 7 are compared with the callback number only when line 9's
// own check, which names its problem, passes.
bool callbackNumberSound(const LineCheck& check) {
    return valueProblem(setting(S::Callback), check.lineText(setting(S::Callback).line)).empty();
}

bool callbackNumberGiven(const LineCheck& check) {
    return hasCallback(
        std::string(trimmedRight(check.lineText(setting(S::Callback).line))).c_str());
}

// ---- line 6: the ring code, "R" alone or L, B or T and the ring count ----

void readRing(S, HostConfig& config, char* line) {
    const char letter = line[0];
    const char* method = letter == 'R'   ? "Regular"
                         : letter == 'L' ? "Long Ring"
                         : letter == 'B' ? "Ring Back"
                                         : "Triggered Callback";
    copyText(S::RingMethod, config, method);
    if (letter == 'L' || letter == 'B') copyText(S::RingCount, config, cutAtNewline(line + 1), 1);
    // The count after T means nothing to the host; it is kept all the same,
    // so that the file comes back as it was.
    if (letter == 'T' && line[1] != '\0' && fieldTakes(S::RingCount, std::string_view(line + 1, 1)))
        copyText(S::RingCount, config, line + 1, 1);
}

std::string writeRing(S, HostConfig& config) {
    const char* method = config.ringMethod;
    char letter = std::strlen(method) > 5 && method[5] == 'B' ? 'B' : method[0];
    if (letter == 'T' && !hasCallback(trimRight(config.callbackNumber))) letter = 'R';
    // Built as a C string: an empty method or count adds nothing.
    const char code[3] = {letter, letter == 'R' ? '\0' : config.ringCount[0], '\0'};
    return code;
}

void checkRing(S, LineCheck& check, std::string_view text) {
    const char letter = text.empty() ? '\0' : text[0];
    if (letter != 'R' && letter != 'L' && letter != 'B' && letter != 'T') {
        check.add("ring code " + said(text) +
                  " does not start with R (Regular), L (Long Ring), B (Ring Back) or T "
                  "(Triggered Callback)");
        return;
    }
    if (letter == 'R') {
        if (text.size() > 1)
            check.add("ring code " + said(text) + ": R (Regular) takes no ring count");
        return;
    }
    if (text.size() != 2 || !fieldTakes(S::RingCount, text.substr(1))) {
        check.add("ring-count " + said(text.substr(1)) + " is not " + fieldWants(S::RingCount) +
                  " after " + std::string(1, letter));
        return;
    }
    if (letter == 'T' && callbackNumberSound(check) && !callbackNumberGiven(check))
        check.add("ring code " + said(text) +
                  ": T (Triggered Callback) needs the callback number of line " +
                  std::to_string(setting(S::Callback).line) + "; without one the editor writes R");
}

// ---- line 7: the callback flag, made from the callback number ----

std::string writeFlag(S, HostConfig& config) {
    return hasCallback(trimRight(config.callbackNumber)) ? "Y" : "N";
}

void checkFlag(S, LineCheck& check, std::string_view text) {
    if (text != "Y" && text != "N") {
        check.add("callback flag " + said(text) + " is not Y or N");
        return;
    }
    if (!callbackNumberSound(check)) return;
    const bool callback = callbackNumberGiven(check);
    if ((text == "Y") != callback)
        check.add(std::string("callback flag ") + said(text) + " disagrees with line " +
                  std::to_string(setting(S::Callback).line) + ", " +
                  (callback ? "which holds a callback number: Y" : "which holds none: N"));
}

// ---- line 8: the dial letter ----

void readDial(S, HostConfig& config, char* line) {
    copyText(S::Dialing, config, line[0] == 'T' ? "Tone" : "Pulse");
}

std::string writeDial(S, HostConfig& config) {
    return config.dialMode[0] == 'T' ? "T" : "P";
}

void checkDial(S, LineCheck& check, std::string_view text) {
    if (text != "T" && text != "P") check.add("dialing code " + said(text) + " is not T or P");
}

// ---- a number within its range ----

void readNumber(S id, HostConfig& config, char* line) {
    copyText(id, config, cutAtBlank(cutAtNewline(line)));
}

std::string writeNumber(S id, HostConfig& config) {
    return trimRight(setting(id).member(config));
}

void checkNumber(S id, LineCheck& check, std::string_view text) {
    const Setting& s = setting(id);
    if (const std::string problem = numberProblem(s, text); !problem.empty())
        check.add(std::string(s.name) + " " + said(text) + " " + problem);
}

// The row of the line a setting's description gives it.
FileLine rowOf(const Setting& s) {
    const auto row = [&s](bool missingReadsEmpty, bool freeText, auto read, auto write,
                          auto check) -> FileLine {
        return {s.limit, missingReadsEmpty, s.mayBeMissing, freeText, false, 0, s.id, read, write,
                check};
    };
    switch (s.format) {
        case LineFormat::Text:
            return row(false, true, readText, writeText, checkText);
        case LineFormat::Choice:
            return row(false, false, readChoice, writeChoice, checkChoice);
        case LineFormat::Number:
            return row(false, false, readNumber, writeNumber, checkNumber);
        case LineFormat::Port:
            return row(true, false, readPort, writePort, checkPort);
        case LineFormat::Ring:
            return row(false, false, readRing, writeRing, checkRing);
        case LineFormat::Dial:
            return row(true, false, readDial, writeDial, checkDial);
    }
    return {};
}

// Line n at index n - 1: the row of its first setting, holding every
// setting of that line, and the flag lines that follow from a setting.
std::vector<FileLine> makeLines() {
    std::vector<FileLine> lines;
    const auto lineAt = [&lines](int number) -> FileLine& {
        if (lines.size() < static_cast<std::size_t>(number))
            lines.resize(static_cast<std::size_t>(number));
        return lines[static_cast<std::size_t>(number - 1)];
    };
    for (const Setting& s : settings()) {
        FileLine& line = lineAt(s.line);
        if (line.write == nullptr) line = rowOf(s);
        line.holds |= bit(s.id);
        if (s.flagLine != 0)
            lineAt(s.flagLine) = {2, false, false,   false,     true,
                                  0, s.id,  nullptr, writeFlag, checkFlag};
    }
    return lines;
}

const std::vector<FileLine>& table() {
    static const std::vector<FileLine> lines = makeLines();
    return lines;
}

}  // namespace

std::span<const FileLine> fileLines() {
    return table();
}

int lineOfSetting(const Setting& s) {
    return s.line;
}

bool lineIsDerived(int number) {
    return number >= 1 && number <= static_cast<int>(table().size()) &&
           table()[static_cast<std::size_t>(number - 1)].derived;
}

std::string fileText(HostConfig& config) {
    std::string text;
    for (const FileLine& line : table()) text += line.write(line.id, config) + "\r\n";
    return text;
}

std::string configFileText(const HostConfig& config) {
    HostConfig copy = config;
    return fileText(copy);
}
