// A change of settings over an old file by the rule the file is judged by:
// which of the old file's problems stand, and what the write mends. The
// command line and the form's completion ask the same questions here (and
// applyAssignments), so that one change gives the same bytes, or the same
// refusal, from either.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/apply.h"
#include "config/config.h"
#include "config/settings.h"

// The problems of the old file that stand although the given settings are
// assigned (on the form: typed into or chosen): those whose line no assigned
// setting rewrites. A line the writer makes again, or mends, never stands;
// nor the line count, as any save writes every line the form shows and no
// other. Each text ends with what would mend it.
std::vector<ConfigProblem> standingProblems(std::string_view oldText,
                                            std::span<const SettingId> assigned, ChangeFrom from);

// What writing newText over oldText mends beyond the settings, one line each:
// the line ends ("line ends mended to CR LF"), a Ctrl-Z ending the text, a
// line the writer makes otherwise although it reads the same (the callback
// flag, a value's padding), the lines missing that it wrote as the form
// shows them, and those after the last it dropped. Empty when nothing is
// mended.
std::vector<ConfigProblem> writeMends(std::string_view oldText, std::string_view newText);

// The lines of a text as the host reads them: up to a Ctrl-Z, CR LF or LF
// ending each, the last one taken without its line end.
std::vector<std::string_view> hostLines(std::string_view text);
// How many: the lines the host reads of a text.
int hostLineCount(std::string_view text);
