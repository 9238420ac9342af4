// --show, --get and --check: the settings read, as the editor reads them.
#include <string>

#include "base/printable.h"
#include "editor/cli_shared.h"

namespace cli {

int show(Output& o, const Command& c) {
    std::string fileText;
    if (!c.operands.empty()) {
        std::string name;
        if (const int status = readNamedFile(o, c.operands[0], fileText, name); status >= 0)
            return status;
        hostConfig = settingsOf(fileText);
        noteUnsound(o, name, fileText);
    } else {
        const ReadStatus loaded =
            load(o, "these are the built-in defaults of a new configuration", &fileText);
        if (loaded == ReadStatus::Failed) return 1;
        // What is shown of an unsound file is what the editor would read from
        // it, defaults for lines it lacks included: a script must not take it
        // for sound.
        if (loaded == ReadStatus::Read) noteUnsound(o, shownFile(), fileText);
    }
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
    if (loaded == ReadStatus::Read) noteUnsound(o, shownFile(), text);
    o.out += shown(*findSetting(c.operands[0]), hostConfig, true) + "\n";
    return 0;
}

// qlconfig, or the file named (as a validating copy is, of any name).
int check(Output& o, const Command& c) {
    std::string text;
    std::string file = shownFile();
    if (!c.operands.empty()) {
        if (const int status = readNamedFile(o, c.operands[0], text, file); status >= 0)
            return status;
    } else if (const ReadResult read = readConfigText(text); read.status != ReadStatus::Read) {
        if (read.status == ReadStatus::Missing) {
            o.err += file + ": does not exist; the editor or --set creates it\n";
            return 1;
        }
        return o.fail(1, fileError(read.error));
    } else if (text.size() > checkedTextLimit) {
        o.err += tooLargeText(file) + "\n";
        return 1;
    }
    const std::vector<ConfigProblem> problems = checkConfigText(text);
    for (const ConfigProblem& p : problems) o.err += problemLine(p, file) + "\n";
    return hasProblem(problems) ? 1 : 0;
}

}  // namespace cli
