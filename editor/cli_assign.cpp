// --set's assignments: from the command line, and one a line from the file
// of --set-from, so that a password need not stand on the command line.
#include <string>

#include "base/printable.h"
#include "config/lines.h"
#include "editor/cli.h"
#include "editor/cli_shared.h"

namespace cli {

namespace {

// More than any list of settings holds.
constexpr std::size_t maxSetFromBytes = 64 * 1024;

// One NAME=VALUE a line; blank lines and lines beginning with # are skipped,
// a CR before the line feed is dropped. A line is never echoed: it may be
// the password given without its name.
int takeSetFrom(Output& o, const std::string& name, std::vector<std::string>& operands) {
    const std::string shownName = name == "-" ? "standard input" : printableText(name);
    std::string text;
    // Standard input is the caller's to give; a named FIFO or device would
    // block or act at its open.
    if (const ReadResult read = readGivenFile(name, name != "-", maxSetFromBytes, text);
        read.status != ReadStatus::Read)
        return o.usage("cannot read " + shownName + ": " + read.error);
    // About the file's own lines, FILE:LINE: as every such message.
    const auto refuse = [&o](const std::string& message) {
        o.err += message + "\n";
        return 2;
    };
    if (text.size() > maxSetFromBytes)
        return refuse(shownName + ": is over 64 KiB; it holds one NAME=VALUE a line");
    std::size_t start = 0;
    for (int line = 1; start < text.size(); ++line) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view entry(text.data() + start, end - start);
        start = end + 1;
        if (!entry.empty() && entry.back() == '\r') entry.remove_suffix(1);
        if (entry.find_first_not_of(" \t") == std::string_view::npos || entry[0] == '#') continue;
        if (entry.find('=') == std::string_view::npos)
            return refuse(shownName + ":" + std::to_string(line) +
                          ": no \"=\"; --set-from takes one NAME=VALUE a line");
        operands.emplace_back(entry);
    }
    return -1;
}

}  // namespace

int takeAssignments(Output& o, const Command& c, std::vector<Assignment>& assignments) {
    std::vector<std::string> operands = c.operands;
    if (!c.setFrom.empty()) {
        if (const int status = takeSetFrom(o, c.setFrom, operands); status >= 0) return status;
    }
    if (operands.empty())
        return o.usage("--set needs NAME=VALUE; the settings are " + settingNames());
    for (std::size_t i = 0; i < operands.size(); ++i) {
        const std::string_view operand = operands[i];
        const std::size_t equals = operand.find('=');
        // A word without "=" may be a password typed without its name: only
        // a bare setting name is echoed.
        if (equals == std::string_view::npos)
            return o.usage((findSetting(operand) != nullptr
                                ? said(operand)
                                : "word " + std::to_string(i + 1) + " after --set") +
                           " has no \"=\"; --set takes NAME=VALUE");
        const std::string_view name = operand.substr(0, equals);
        const Setting* s = findSetting(name);
        if (s == nullptr) return o.usage(unknownSettingMessage(name));
        for (const Assignment& a : assignments)
            if (a.setting == s) {
                o.err += problemLine({lineOfSetting(*s),
                                      std::string(name) + " is given twice; give it once"},
                                     shownFile()) +
                         "\n";
                return 2;
            }
        assignments.push_back({s, std::string(operand.substr(equals + 1))});
    }
    return -1;
}

}  // namespace cli
