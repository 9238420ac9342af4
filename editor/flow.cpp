// Program entry and the form loop: notice or file, help, the form window,
// the form, the confirmation and the writing of "qlconfig".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/printable.h"
#include "base/wrap.h"
#include "config/apply.h"
#include "config/changes.h"
#include "config/config.h"
#include "config/rule.h"
#include "config/settings.h"
#include "editor/cli.h"
#include "editor/cli_shared.h"
#include "editor/editor.h"
#include "editor/options.h"
#include "editor/palette.h"
#include "form/form.h"
#include "help/help.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"
#include "toolkit/window.h"

namespace {

// For a qlconfig whose port the host does not know: the line, the value and
// a repair that the command line accepts.
std::string unknownPortMessage() {
    std::vector<ConfigProblem> problems;
    if (std::string text; readConfigText(text).status == ReadStatus::Read)
        problems = cli::missingPort(text);
    if (problems.empty()) problems = cli::unknownPort(hostConfig);
    return cli::problemLine(problems.front(), cli::shownFile());
}

bool firstCharIs(int argc, const char* const* argv, int index, char c) {
    return argc > index && argv[index] != nullptr && argv[index][0] == c;
}

// A window the flow cannot do without: no message, exit code 1.
void openOrExit(int top, int left, int bottom, int right, BorderType border,
                std::uint8_t borderAttr, std::uint8_t windowAttr) {
    if (windowOpen(top, left, bottom, right, border, borderAttr, windowAttr) == 0) toolkitExit(1);
}

void showMissingFileNotice() {
    openOrExit(7, 15, 15, 65, BorderType::Double, palette::notice, palette::noticeKey);
    windowCenter(1, palette::notice, "Cannot find the file QLCONFIG.");
    windowCenter(3, palette::notice, "Will create from your input.");
    windowCenter(6, palette::noticeKey, "Press a key to continue ...");
    windowFocusRow(1);
    readKeyPress();
    windowClose();
    setDefaultModemInit();
}

// A window over the form that waits for a key; keys typed ahead and pastes
// do not dismiss it.
void showMessage(const char* first, const std::string& second, const char* third) {
    openOrExit(7, 5, 15, 75, BorderType::Double, palette::notice, palette::noticeKey);
    windowCenter(1, palette::notice, first);
    // Rows of 67, broken between words: two under a blank row, a longer
    // text in the blank rows about them too, so that its end, which says
    // what mends it, is not lost.
    const std::vector<std::string> lines = wrapWords(second, 67);
    const std::size_t shown = std::min<std::size_t>(lines.size(), 4);
    const int top = shown == 4 ? 2 : 3;
    for (std::size_t i = 0; i < shown; ++i)
        windowCenter(top + static_cast<int>(i), palette::notice, lines[i]);
    windowCenter(6, palette::noticeKey, third);
    windowFocusRow(1);
    discardTypeahead();
    readKeyPress();
    windowClose();
}

// On completion, a character the field refuses (a byte the file brought): the
// field and the character, and the form goes on with the cursor on it.
void noteRefusedCharacter(const InputField& field, int position) {
    for (const Setting& s : settings()) {
        if (s.member(hostConfig) != field.dest) continue;
        showMessage("QLCONFIG is not written: a field holds a character it refuses.",
                    refusedCharacterText(s, field.buffer[position - 1], position),
                    "Press a key to return to the form (Esc there quits).");
        return;
    }
}

// The settings whose fields the operator typed into this session, also
// where the text came out as it was: their lines are the operator's to write.
std::vector<SettingId> typedInto;

void noteTypedInto(const InputField& field) {
    for (const Setting& s : settings()) {
        if (s.member(hostConfig) != field.dest) continue;
        if (std::find(typedInto.begin(), typedInto.end(), s.id) == typedInto.end())
            typedInto.push_back(s.id);
        return;
    }
}

// Why the form's values must not be written over the file the session began
// with, as --set would refuse the same change: a problem of that file on a
// line the operator left alone (a NUL the field cannot show cut what followed
// it), a value the file would not hold, a file the host would misread.
std::string completionProblem(const std::string* startText, const HostConfig& started) {
    std::vector<Assignment> changes = assignmentsBetween(started, hostConfig);
    std::vector<SettingId> given = typedInto;
    for (const Assignment& a : changes) given.push_back(a.setting->id);
    // A choice made again, or the count typed again, is given as --set gives
    // it: the ring method and count must hold beside the others.
    for (const SettingId id : typedInto) {
        const Setting& s = setting(id);
        const bool listed = std::any_of(changes.begin(), changes.end(),
                                        [&s](const Assignment& a) { return a.setting == &s; });
        if (!listed && fileHolds(s, hostConfig) &&
            (s.choices != nullptr || id == SettingId::RingCount))
            changes.push_back({&s, s.value(hostConfig)});
    }
    if (startText != nullptr) {
        const std::vector<ConfigProblem> standing =
            standingProblems(*startText, given, ChangeFrom::Form);
        if (!standing.empty()) return cli::problemLine(standing.front(), cli::shownFile());
    }
    const Applied applied = applyAssignments(started, changes, ChangeFrom::Form);
    return applied.refusals.empty() ? std::string() : applied.refusals.front().text;
}

// A question's proposed answer: ESC 'A' and the attribute switch to the
// answer's colour; the backspace leaves the cursor on it.
std::string proposed(char answer) {
    return std::string("\033A") + static_cast<char>(palette::answer) + answer + "\b";
}

// True when the file on disk is the one the session started from, or the
// operator answers Y to replacing it anyway; Enter, N and Esc say no.
bool replaceConfirmed() {
    const char* first = nullptr;
    const char* second = nullptr;
    switch (configFileChangedSinceRead()) {
        case ConfigFileChange::None:
            return true;
        case ConfigFileChange::Changed:
            first = " QLCONFIG was changed by another\n";
            second = " program since it was read. Replace it? ";
            break;
        case ConfigFileChange::Appeared:
            first = " QLCONFIG exists and was not read.\n";
            second = " Replace it? ";
            break;
        case ConfigFileChange::Vanished:
            first = " QLCONFIG was removed since it was read.\n";
            second = " Write it again? ";
            break;
    }
    openOrExit(3, 35, 6, 78, BorderType::Single, palette::question, palette::question);
    windowShadow(palette::shadow);
    windowPuts(first);
    windowPuts(second);
    // The proposed answer is N: replacing another program's file is the
    // exception.
    windowPuts(proposed('N').c_str());
    discardTypeahead();
    const char answer = windowGetChoice("YyNn", 'N');
    windowClose();
    return answer == 'Y';
}

constexpr const char* lockWaitText = "Waiting for another program to finish with QLCONFIG...";

void clearMessageRow() {
    windowPrint(19, 16, palette::formText, std::string(std::strlen(lockWaitText), ' '));
}

void showLockWait() {
    windowPrint(19, 16, palette::writing, lockWaitText);
    screenFlush();
}

// The toolkit's pause ends the program on a terminal signal, the terminal
// restored, and so the wait with it.
const ConfigLockWait lockWait{showLockWait, delayMilliseconds};
// Before the screen is taken, the same words on stderr.
const ConfigLockWait startWait{[] { std::fputs(programMessage(lockWaitText).c_str(), stderr); },
                               nullptr};

// True when the operator answers Y (or Enter); N, Esc and F10 say no.
bool confirmed() {
    openOrExit(3, 45, 5, 78, BorderType::Single, palette::question, palette::question);
    windowShadow(palette::shadow);
    windowPuts((" Is this information correct? " + proposed('Y')).c_str());
    discardTypeahead();
    char answer = windowGetChoice("YyNn", 'Y');
    windowClose();
    return answer == 'Y';
}

// What finishing a killed save or taking the lock did, on stderr: before the
// screen is taken, or after it is given back.
void tellConfigFileNotes() {
    for (const std::string& note : takeConfigFileNotes(typedDirectories()))
        std::fputs(programMessage(note).c_str(), stderr);
}

}  // namespace

void onSaveKey() {
    saveRequested = 1;
}

int runEditor(int argc, const char* const* argv, const StartupChoices& choices) {
    const bool reEdit = firstCharIs(argc, argv, 1, 'R');
    resetConfigFileState();

    // Before the screen is taken: what keeps the form from opening is said
    // on stderr, and nothing is written.
    bool missing = !reEdit;
    finishInterruptedConfigSaves(nullptr, startWait);
    tellConfigFileNotes();
    if (reEdit) {
        const ReadResult read = readConfigFile();
        if (read.status == ReadStatus::Failed) {
            std::fputs(programMessage(fileErrorFromDirectory(read.error)).c_str(), stderr);
            return 1;
        }
        missing = read.status == ReadStatus::Missing;
        if (!missing && !isKnownPort(hostConfig.commPort)) {
            std::fputs((unknownPortMessage() + "\n").c_str(), stderr);
            resetHostConfig();  // the file is not taken up
            return 1;
        }
    }

    if (videoInit(choices) != 0) return 1;
    if (firstCharIs(argc, argv, 2, 'S')) useBiosOutput = true;
    hideCursor();

    if (missing) showMissingFileNotice();

    helpDefine("CONFIG.HLP", key::F1, palette::helpWindow, palette::helpText,
               palette::helpReference, palette::helpBar, nullptr);
    helpDefinition.installedFile = installedHelpFile();
    helpPushCategory(2);  // general help, the stack's bottom for the whole run

    openFormWindow();
    refusalNotice = noteRefusedCharacter;
    editNotice = noteTypedInto;
    typedInto.clear();

    // What the fields begin with: the form's changes are applied to it, over
    // the file they came from.
    HostConfig started = hostConfig;
    for (const Setting& s : settings()) padToWidth(s, started);
    const std::optional<std::string> startText =
        configTextStartedFrom() != nullptr ? std::optional(*configTextStartedFrom()) : std::nullopt;
    bool writeFailed = false;
    std::string written;
    for (;;) {
        saveRequested = 0;
        setKeyHook(key::F10, onSaveKey, key::Esc);
        formBegin(palette::field, palette::editing);
        defineConfigForm();
        const bool abandoned = formRead() != 0;
        if (abandoned && saveRequested == 0) {
            windowClose();
            videoEnd();
            tellConfigFileNotes();
            return writeFailed ? 1 : 0;
        }
        // Ctrl-Y in an earlier field can blank the port unchecked.
        if (!isKnownPort(hostConfig.commPort)) {
            showMessage("The comm port must be COM1 to COM4.", "Choose one in the comm port field.",
                        "Press a key to continue ...");
            continue;
        }
        // Nor does the form see what Ctrl-Y blanked, or a byte the file
        // brought to a field never entered: its changes are applied as --set
        // applies its assignments, and nothing the host would misread is
        // written.
        if (const std::string problem =
                completionProblem(startText ? &*startText : nullptr, started);
            !problem.empty()) {
            showMessage("QLCONFIG is not written: the host would not read it as shown.", problem,
                        "Press a key to return to the form (Esc there quits).");
            continue;
        }
        if (!abandoned && !confirmed()) continue;
        // Held from the comparison to the rename, so that a --set meanwhile
        // is either seen here or waits; not while the operator answers. The
        // answer holds for the file it was asked about: one changed again
        // meanwhile is asked about again.
        std::optional<ConfigFileLock> lock(std::in_place, lockWait);
        bool declined = false;
        while (lock->ok() && configFileChangedSinceRead() != ConfigFileChange::None) {
            lock.reset();
            clearMessageRow();
            if (!replaceConfirmed()) {
                declined = true;
                break;
            }
            acceptSeenConfigFile();
            lock.emplace(lockWait);
        }
        if (declined) continue;

        if (lock->ok()) {
            clearMessageRow();
            windowPrint(19, 16, palette::writing, "Writing QLCONFIG configuration file...");
            windowFocusAt(19, 16);
            written = configFileText(hostConfig);
            if (writeConfigFile() == 0) {
                logConfigWrite("the editor");
                break;
            }
        }
        logConfigWriteFailure("the editor");
        writeFailed = true;
        showMessage("QLCONFIG was not written; the old file is kept.", configFileError(),
                    "Press a key to return to the form (F10 saves, Esc quits).");
        clearMessageRow();
    }

    if (reEdit) {
        screenFlush();  // the message must be on screen during the pause
        delayMilliseconds(1000);
    }
    windowClose();
    videoEnd();
    tellConfigFileNotes();
    std::fputs(programMessage(configWriteSummary(typedDirectories())).c_str(), stdout);
    // What the write mended beside the settings, as --set says it.
    if (startText)
        for (const ConfigProblem& m : writeMends(*startText, written))
            std::fputs((cli::problemLine(m, cli::shownFile()) + "\n").c_str(), stdout);
    return 0;
}
