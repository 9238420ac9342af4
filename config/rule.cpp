// A change of settings by the rule the file is judged by.
#include "config/rule.h"

#include <algorithm>

#include "base/printable.h"
#include "config/lines.h"

namespace {

bool assignedAny(std::span<const SettingId> assigned, int line) {
    return std::any_of(assigned.begin(), assigned.end(),
                       [line](SettingId id) { return lineOfSetting(setting(id)) == line; });
}

// The record the host, and --get, read from the text.
HostConfig readBack(std::string_view text) {
    HostConfig config = defaultHostConfig();
    parseConfigText(text, config);
    for (const Setting& s : settings()) padToWidth(s, config);
    return config;
}

// "line 9", "lines 9 and 10", "lines 8 to 12", "lines 7, 9 and 10".
std::string lineList(const std::vector<int>& lines) {
    const std::size_t n = lines.size();
    if (n == 1) return "line " + std::to_string(lines[0]);
    if (lines.back() - lines.front() == static_cast<int>(n) - 1 && n > 2)
        return "lines " + std::to_string(lines.front()) + " to " + std::to_string(lines.back());
    std::string text = "lines ";
    for (std::size_t i = 0; i < n; ++i)
        text += (i == 0 ? "" : i + 1 == n ? " and " : ", ") + std::to_string(lines[i]);
    return text;
}

}  // namespace

std::vector<ConfigProblem> standingProblems(std::string_view oldText,
                                            std::span<const SettingId> assigned, ChangeFrom from) {
    std::vector<ConfigProblem> standing;
    const int lineCount = static_cast<int>(fileLines().size());
    for (ConfigProblem& p : checkConfigText(oldText)) {
        if (p.note || p.mendedByWriting || lineIsDerived(p.line)) continue;
        // The line count is the file's as a whole: any save writes every line
        // as the form shows it, and none after.
        if (p.line < 1 || p.line > lineCount || assignedAny(assigned, p.line)) continue;
        p.text += from == ChangeFrom::Form
                      ? "; type that field anew to mend it"
                      : "; mend it first (--set of that setting, or the editor)";
        standing.push_back(std::move(p));
    }
    return standing;
}

std::vector<std::string_view> hostLines(std::string_view text) {
    text = text.substr(0, text.find('\x1A'));
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

int hostLineCount(std::string_view text) {
    return static_cast<int>(hostLines(text).size());
}

std::vector<ConfigProblem> writeMends(std::string_view oldText, std::string_view newText) {
    std::vector<ConfigProblem> mends;
    // The host reads LF alone, and a last line without an end, as CR LF.
    const std::string_view read = oldText.substr(0, oldText.find('\x1A'));
    bool otherEnds = !read.empty() && read.back() != '\n';
    for (std::size_t at = read.find('\n'); at != std::string_view::npos && !otherEnds;
         at = read.find('\n', at + 1))
        otherEnds = at == 0 || read[at - 1] != '\r';
    if (otherEnds) mends.push_back({0, "line ends mended to CR LF"});
    if (const std::size_t z = oldText.find('\x1A'); z != std::string_view::npos) {
        const std::size_t after = oldText.size() - z - 1;
        mends.push_back({0, after == 0 ? std::string("the Ctrl-Z that ended the text dropped")
                                       : "the Ctrl-Z that ended the text dropped, and the " +
                                             std::to_string(after) + " bytes after it"});
    }
    const std::vector<std::string_view> was = hostLines(oldText), now = hostLines(newText);
    // What the writer makes of the old settings: a line it gives as the new
    // file has it was mended, not changed.
    const std::string unchanged = configFileText(readBack(oldText));
    const std::vector<std::string_view> again = hostLines(unchanged);
    std::vector<int> added;
    for (std::size_t i = 0; i < now.size(); ++i) {
        const int line = static_cast<int>(i) + 1;
        if (i < was.size() && was[i] == now[i]) continue;
        // A flag line follows from the others whatever they hold: written
        // where it was missing, it was added, not changed.
        const bool derived = lineIsDerived(line);
        if (!derived && (i >= again.size() || again[i] != now[i])) continue;
        if (i >= was.size()) {
            added.push_back(line);
            continue;
        }
        if (again[i] != now[i]) continue;
        bool secret = false;
        for (const Setting& s : settings())
            secret = secret || (s.secret && lineOfSetting(s) == line);
        if (derived)
            mends.push_back({line, "callback flag mended to " + std::string(now[i]) +
                                       (now[i] == "Y" ? ": line 9 holds a callback number"
                                                      : ": line 9 holds none")});
        else
            mends.push_back(
                {line, secret ? std::string("the password's line written as the writer writes it")
                              : said(was[i]) + " written as " + said(now[i])});
    }
    if (!added.empty())
        mends.push_back({0, lineList(added) + (added.size() == 1 ? " was" : " were") +
                                " missing; written as the form shows " +
                                (added.size() == 1 ? "it" : "them")});
    if (was.size() > now.size()) {
        const std::size_t dropped = was.size() - now.size();
        mends.push_back(
            {0, (dropped == 1 ? std::string("the line") : std::to_string(dropped) + " lines") +
                    " after line " + std::to_string(now.size()) + " dropped: the host reads " +
                    std::to_string(now.size())});
    }
    return mends;
}
