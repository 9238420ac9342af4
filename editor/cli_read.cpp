// --show, --get and --check: the settings read, as the editor reads them.
#include <string>

#include "base/printable.h"
#include "editor/cli_shared.h"

namespace cli {

namespace {

// What is shown of an unsound file is what the editor would read from it,
// defaults for lines it lacks included: a script must not take it for sound.
void noteUnsound(Output& o, ReadStatus loaded, std::string_view text) {
    if (loaded != ReadStatus::Read) return;
    const std::size_t problems = checkConfigText(text).size();
    if (problems == 0) return;
    o.err += programMessage(shownFile() + " is not sound (" + std::to_string(problems) +
                            (problems == 1 ? " problem" : " problems") +
                            "; --check lists them); shown as the editor reads it");
}

}  // namespace

int show(Output& o, const Command& c) {
    std::string fileText;
    const ReadStatus loaded =
        load(o, "these are the built-in defaults of a new configuration", &fileText);
    if (loaded == ReadStatus::Failed) return 1;
    noteUnsound(o, loaded, fileText);
    if (c.json) {
        std::string text = "{";
        for (const Setting& s : settings()) {
            if (text.size() > 1) text += ", ";
            text += jsonString(s.name) + ": " + jsonString(shown(s, hostConfig, c.reveal));
        }
        o.out += text + "}\n";
        return 0;
    }
    for (const Setting& s : settings())
        o.out += std::string(s.name) + " = " + shown(s, hostConfig, c.reveal) + "\n";
    return 0;
}

int get(Output& o, const Command& c) {
    std::string text;
    const ReadStatus loaded = load(o, "this is the built-in default of a new configuration", &text);
    if (loaded == ReadStatus::Failed) return 1;
    noteUnsound(o, loaded, text);
    o.out += shown(*findSetting(c.operands[0]), hostConfig, true) + "\n";
    return 0;
}

// qlconfig, or the file named (as a validating copy is, of any name).
int check(Output& o, const Command& c) {
    std::string text;
    const bool named = !c.operands.empty();
    const std::string file = named ? printableText(c.operands[0]) : shownFile();
    if (named) {
        // As much as the reader of qlconfig takes.
        constexpr std::size_t readerTakes = 64 * 1024;
        if (const ReadResult read = readGivenFile(c.operands[0], true, readerTakes, text);
            read.status != ReadStatus::Read) {
            if (read.status == ReadStatus::Missing) return o.fail(1, file + ": does not exist");
            return o.fail(1, "cannot read " + file + ": " + read.error);
        }
        if (text.size() > readerTakes) text.resize(readerTakes);
    } else if (const ReadResult read = readConfigText(text); read.status != ReadStatus::Read) {
        if (read.status == ReadStatus::Missing) {
            o.err += file + ": does not exist; the editor or --set creates it\n";
            return 1;
        }
        return o.fail(1, fileError(read.error));
    }
    const std::vector<ConfigProblem> problems = checkConfigText(text);
    for (const ConfigProblem& p : problems) o.err += problemLine(p, file) + "\n";
    return problems.empty() ? 0 : 1;
}

}  // namespace cli
