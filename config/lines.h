// The twelve lines of "qlconfig", one row each: what the line holds, and how
// the host's reader, the writer and the check treat it. The parser, the
// check, the writer's text and --set all work from these rows.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "config/settings.h"

// What a line's check reports to, with the rules the lines share.
class LineCheck {
  public:
    LineCheck(std::vector<ConfigProblem>& problems, std::span<const std::string_view> lines)
        : problems_(problems), lines_(lines) {}
    int line = 0;  // 1-based, of the line being checked

    void add(std::string text) { problems_.push_back({line, std::move(text)}); }
    // What the check noticed in a sound line.
    void note(std::string text);
    // Free text through its setting's rules.
    void value(SettingId id, std::string_view text);
    // One of the setting's choices, as the host reads it; false when not.
    bool choice(SettingId id, std::string_view text);
    // Another line of the file as stored, CR LF removed; empty when missing.
    std::string_view lineText(int number) const;

  private:
    std::vector<ConfigProblem>& problems_;
    std::span<const std::string_view> lines_;
};

struct FileLine {
    // Characters the host's reader takes, the line feed included; the rest
    // of a longer line is left for the next read.
    std::size_t limit;
    // A missing line is read as empty text, not skipped.
    bool missingReadsEmpty;
    // A file may end before it: the setting's default stands.
    bool mayBeMissing;
    // Its bytes are checked through its setting (free text), not here.
    bool freeText;
    // Read and ignored: the writer makes it again from other lines.
    bool derived;
    // The settings it holds, as bits 1 << SettingId.
    unsigned holds;
    // The setting whose rules the functions below apply (a derived line:
    // the one it follows from); each is given it.
    SettingId id;
    // The line as the reader left it, its line feed kept, into the record;
    // null for a derived line.
    void (*read)(SettingId id, HostConfig& config, char* line);
    // The line the writer makes, without its CR LF; it trims or cuts the
    // members in place first, as the writer does.
    std::string (*write)(SettingId id, HostConfig& config);
    // The line as stored, CR LF removed.
    void (*check)(SettingId id, LineCheck& check, std::string_view line);
};

// Line n at index n - 1.
std::span<const FileLine> fileLines();
// The number of the line that holds the setting.
int lineOfSetting(const Setting& s);
// Whether the line is made again by every write, whatever is set: a derived
// line (the callback flag) is never read.
bool lineIsDerived(int number);
// The file's text from the record, trimming and cutting it in place as the
// writer does.
std::string fileText(HostConfig& config);
