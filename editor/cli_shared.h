// What the command line's commands share: their output, the file's name in
// messages, the values as shown, and the reading of the files they are given.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "config/apply.h"
#include "config/changes.h"
#include "config/config.h"
#include "config/settings.h"
#include "editor/options.h"

namespace cli {

struct Output {
    std::string& out;
    std::string& err;
    int fail(int status, std::string_view message) {
        err += programMessage(message);
        return status;
    }
    int usage(std::string_view message) { return fail(2, message); }
};

// "qlconfig" as messages name it: DIR/qlconfig after -C DIR, so that a loop
// over host directories can tell their lines apart.
std::string shownFile();
// The reader's or writer's reason (the writer's by default), with the file
// named as shownFile() does.
std::string fileError(std::string text = configFileError());

// "FILE:LINE: text", or "FILE: text" for the file as a whole.
std::string problemLine(const ConfigProblem& p, const std::string& file);
// Why a qlconfig text that ends before its port line cannot be taken up;
// empty when the text has that line. The editor and --set refuse such a
// file alike: it names no port to keep.
std::vector<ConfigProblem> missingPort(std::string_view text);
// Why a record whose port the host does not know (COM5:, a blank) cannot be
// taken up, with the command that sets one; empty for COM1 to COM4. The
// editor refuses such a file, so --set gives this line too unless it is
// given the port.
std::vector<ConfigProblem> unknownPort(const HostConfig& config);

// As the form shows the value, the secret masked unless revealed, and never
// a raw control byte: bytes outside printable ASCII as their screen glyphs.
std::string shown(const Setting& s, const HostConfig& config, bool reveal);
std::string glyphs(std::string_view value);
// The changes as --set, --diff and --restore print them: "name: old -> new"
// a line ("password: changed"), or the members of a JSON object.
// With reveal the password's values too, for a caller reading a pipe. With a
// file, each line begins FILE:LINE: as every message about a line does.
std::string changeLines(const std::vector<SettingChange>& changes, bool reveal = false,
                        const std::string& file = {});
std::string changesJson(const std::vector<SettingChange>& changes, bool reveal = false);
// A file of qlconfig's directory (qlconfig.bak) as messages name it: from
// the typed directories, as shownFile() does.
std::string shownBeside(const std::string& name);
std::string jsonString(std::string_view text);
// Every member as defining its field leaves it, so that values compare as
// the form would show them.
void padAll(HostConfig& config);

// qlconfig into hostConfig (its bytes into fileText), or the defaults of a
// new configuration when there is none, with whenMissing on err; a failure
// is told on err.
ReadStatus load(Output& o, std::string_view whenMissing, std::string* fileText = nullptr);

// A file named on the command line ("-" standard input), up to limit + 1
// bytes; the error is the reason alone. With regularOnly anything but a
// regular file is refused before it is opened.
ReadResult readGivenFile(const std::string& name, bool regularOnly, std::size_t limit,
                         std::string& text);

// A file named on the command line, read as --check reads one; -1 when read,
// or the status after the message. Its name in messages goes in shownName.
int readNamedFile(Output& o, const std::string& name, std::string& text, std::string& shownName);
// "FILE: is larger than ...": what is read whole or not at all.
std::string tooLargeText(const std::string& shownName);
// A text read as the editor reads qlconfig, over the built-in defaults.
HostConfig settingsOf(std::string_view text);
// On err when the text is not sound: what is shown (or compared, as done
// says) is what the editor reads from it.
void noteUnsound(Output& o, const std::string& shownName, std::string_view text,
                 std::string_view done = "shown");

int show(Output& o, const Command& c);
int get(Output& o, const Command& c);
int check(Output& o, const Command& c);

// --set's assignments and those --set-from reads; -1 when all are good.
int takeAssignments(Output& o, const Command& c, std::vector<Assignment>& assignments);
int set(Output& o, const std::vector<Assignment>& assignments, const Command& c);

int diff(Output& o, const Command& c);
int restore(Output& o);

}  // namespace cli
