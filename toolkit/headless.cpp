// The headless backend: a key script in place of the keyboard, the cells kept for tests.
#include "toolkit/headless.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <memory>
#include <utility>

#include "toolkit/cp437.h"
#include "toolkit/decoder.h"
#include "toolkit/error.h"
#include "toolkit/helpcategory.h"
#include "toolkit/internal.h"
#include "toolkit/screen.h"
#include "toolkit/video.h"

namespace {

// Stands in for the terminal so that tests can drive the toolkit without one. Tests queue keys,
// mouse clicks, pastes and checks in one script, and waitKey hands them out in that order, running
// each check it meets on the way to the next key. Output calls only bump counters or gather reader
// hints; the cells themselves are read back through screenCell. The state is shared at file level,
// outside the backend object, and headlessStart clears it, so a script has to be queued after that
// call.
struct ScriptStep {
    KeyCode code = key::None;
    std::function<void()> check;  // set for a check, empty for a key
    std::source_location where;
    MouseEvent mouse;   // for key::Mouse
    std::string paste;  // for key::Paste
};

std::deque<ScriptStep> script;
std::deque<KeyCode> typedAhead;
unsigned delayed = 0;
int shows = 0;
int cellWrites = 0;
int redraws = 0;
ReaderHints readerHints;

class HeadlessBackend final : public Backend {
  public:
    explicit HeadlessBackend(bool monochrome) : monochrome_(monochrome) {}

    int start(const StartupChoices&) override { return 0; }
    void stop() override {}
    bool monochrome() const override { return monochrome_; }
    void show(const CellBuffer&, const WindowInside*) override { ++shows; }
    void showCell(int, int, Cell, const WindowInside*) override { ++cellWrites; }
    void placeCursor(int, int, CursorShape) override {}
    // Hints gather until headlessTakeReaderHints: the newest focus replaces the old one, while
    // uncovered cells are appended.
    void hintReader(const ReaderHints& hints) override {
        readerHints.focus = hints.focus;
        readerHints.uncovered.insert(readerHints.uncovered.end(), hints.uncovered.begin(),
                                     hints.uncovered.end());
    }
    void redraw() override { ++redraws; }

    KeyEvent waitKey() override {
        // Keys typed ahead go before the script, as they would already be waiting when the program
        // asks.
        if (!typedAhead.empty()) {
            const KeyCode code = typedAhead.front();
            typedAhead.pop_front();
            return KeyEvent{code, {}, {}};
        }
        while (!script.empty()) {
            // The step leaves the queue before its check runs, so a check may itself add to the
            // script or drop it, and one that throws is not run again.
            ScriptStep step = std::move(script.front());
            script.pop_front();
            if (!step.check) return KeyEvent{step.code, step.mouse, std::move(step.paste)};
            step.check();
        }
        // No further key can come once the script is empty, so throwing ends a wait that would
        // otherwise never return.
        throw KeyScriptExhausted();
    }

    // Drops only the keys typed ahead; the script stands for keys pressed later and survives.
    void discardInput() override { typedAhead.clear(); }
    // Adds up the time without sleeping: delays of 200 and 50 leave 250.
    void delay(unsigned milliseconds) override { delayed += milliseconds; }

  private:
    bool monochrome_;
};

[[noreturn]] void throwOnExit(int code) {
    throw ProgramExit{code};
}

void abortOnUnreached(const std::vector<std::string>& where) {
    std::fprintf(stderr, "headless script ended with checks never run:");
    for (const std::string& w : where) std::fprintf(stderr, " %s", w.c_str());
    std::fprintf(stderr, "\n");
    std::abort();
}

UnreachedHandler unreachedHandler = abortOnUnreached;

}  // namespace

void headlessStart(bool monochrome) {
    // Comes first so that checks left from the previous script are reported before anything is
    // reset.
    headlessEndScript();
    typedAhead.clear();
    delayed = 0;
    shows = 0;
    cellWrites = 0;
    redraws = 0;
    readerHints = ReaderHints{};
    videoReset();
    screenReset();
    windowsReset();
    menusReset();
    keysReset();
    currentHelpCategory = 0;
    setToolkitError(errOk);
    // Has to come before videoInit, which would otherwise take the terminal backend.
    installBackend(std::make_unique<HeadlessBackend>(monochrome));
    videoInit();
    setExitHandler(throwOnExit);
}

void headlessKeys(std::initializer_list<KeyCode> keys) {
    for (KeyCode code : keys) script.push_back(ScriptStep{code, {}, {}, {}, {}});
}

void headlessKeys(const std::vector<KeyCode>& keys) {
    for (KeyCode code : keys) script.push_back(ScriptStep{code, {}, {}, {}, {}});
}

void headlessType(std::string_view text) {
    for (char c : text) script.push_back(ScriptStep{keyForChar(c), {}, {}, {}, {}});
}

void headlessMouse(MouseAction action, int row, int column) {
    ScriptStep step;
    step.code = key::Mouse;
    step.mouse = MouseEvent{action, row, column};
    script.push_back(std::move(step));
}

void headlessPaste(std::string_view text) {
    // Through the real decoder, so that tests see what a terminal's paste gives.
    KeyDecoder decoder;
    // All bytes carry time 0, so no timeout can cut the paste short. The text "ab", a line break
    // and "cd" becomes one key::Paste step holding "abcd"; text with nothing printable adds no
    // step.
    decoder.feed("\x1b[200~", 0);
    decoder.feed(text, 0);
    decoder.feed("\x1b[201~", 0);
    while (decoder.hasKey()) {
        ScriptStep step;
        step.code = decoder.takeKey();
        // Read after takeKey, which is what moves the text of that paste into place.
        if (step.code == key::Paste) step.paste = decoder.paste();
        script.push_back(std::move(step));
    }
}

void headlessCheck(std::function<void()> check, std::source_location where) {
    script.push_back(ScriptStep{key::None, std::move(check), where, {}, {}});
}

void headlessTypeAhead(std::initializer_list<KeyCode> keys) {
    for (KeyCode code : keys) typedAhead.push_back(code);
}

// Counts a click or a paste as one key, and leaves out checks and keys typed ahead.
std::size_t headlessKeysLeft() {
    std::size_t keys = 0;
    for (const ScriptStep& step : script) {
        if (!step.check) ++keys;
    }
    return keys;
}

std::vector<std::string> headlessChecksLeft() {
    std::vector<std::string> where;
    for (const ScriptStep& step : script) {
        if (!step.check) continue;
        std::string file = step.where.file_name();
        if (const std::size_t slash = file.rfind('/'); slash != std::string::npos)
            file.erase(0, slash + 1);
        where.push_back(file + ":" + std::to_string(step.where.line()));
    }
    return where;
}

void headlessEndScript() {
    const std::vector<std::string> where = headlessChecksLeft();
    // Emptied before the handler is called, so a handler that throws leaves no old steps behind.
    script.clear();
    if (!where.empty()) unreachedHandler(where);
}

// Unlike headlessEndScript, forgets checks that never ran without reporting them.
void headlessDropScript() {
    script.clear();
}

void setUnreachedHandler(UnreachedHandler handler) {
    // Null brings back the aborting default. headlessStart leaves the chosen handler in place.
    unreachedHandler = handler != nullptr ? handler : abortOnUnreached;
}

std::string screenRow(int row) {
    return screenText(row, 0, screenColumns);
}

std::string screenText(int row, int column, int length) {
    std::string text;
    // Each cell gives one UTF-8 character, so the result can hold more bytes than length.
    for (int i = 0; i < length; ++i) text += cp437ToUtf8(screenCell(row, column + i).ch);
    return text;
}

std::uint8_t cellChar(int row, int column) {
    return screenCell(row, column).ch;
}
std::uint8_t cellAttr(int row, int column) {
    return screenCell(row, column).attr;
}

CursorState headlessCursor() {
    const ScreenCursor cursor = cursorGet();
    return CursorState{cursor.row, cursor.column, cursor.shape};
}

unsigned headlessDelayed() {
    return delayed;
}
int headlessShows() {
    return shows;
}
int headlessCellWrites() {
    return cellWrites;
}
int headlessRedraws() {
    return redraws;
}

ReaderHints headlessTakeReaderHints() {
    ReaderHints taken = readerHints;
    // Only the uncovered cells are used up; the focus stays and is returned again until a new hint
    // replaces it.
    readerHints.uncovered.clear();
    return taken;
}
