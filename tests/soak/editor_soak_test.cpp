// The whole editor on the headless screen under a long, seeded random key
// stream. Before every key the window stack, the key bindings, the help
// category and stack and the settings' widths are checked; every file the
// editor writes must read back to the settings it was written from.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/scratchdir.h"
#include "config/config.h"
#include "config/settings.h"
#include "editor/editor.h"
#include "form/form.h"
#include "help/help.h"
#include "toolkit/headless.h"
#include "toolkit/helpcategory.h"
#include "toolkit/internal.h"
#include "toolkit/keys.h"
#include "toolkit/screen.h"
#include "toolkit/window.h"

namespace {

constexpr unsigned baseSeed = 1989;
constexpr int defaultSessions = 30;
constexpr int randomKeys = 2000;  // per session, then the run is brought to its end
// Enough to reach the confirmation from anywhere, mending every field on the
// way when the editor refuses to write what the keys left.
constexpr int finishingKeys = 400;
constexpr int mendings = 3;  // refusals before the run is abandoned instead

enum class Where { Notice, Form, PickList, Dialog, Confirm, Help, Message, Replace, Unknown };

const char* whereName(Where w) {
    switch (w) {
        case Where::Notice:
            return "notice";
        case Where::Form:
            return "form";
        case Where::PickList:
            return "pick-list";
        case Where::Dialog:
            return "port dialog";
        case Where::Confirm:
            return "confirmation";
        case Where::Help:
            return "help";
        case Where::Message:
            return "message";
        case Where::Replace:
            return "replace question";
        case Where::Unknown:
            break;
    }
    return "unknown window";
}

// Which window is active, told by the screen position of its inside.
Where where() {
    WindowInside in;
    if (!activeWindowInside(in)) return Where::Unknown;
    struct Known {
        int top, left;
        Where where;
    };
    static constexpr Known known[] = {
        {8, 16, Where::Notice},    {2, 4, Where::Form},       {5, 35, Where::Dialog},
        {4, 46, Where::Confirm},   {4, 9, Where::Help},       {7, 28, Where::PickList},
        {8, 52, Where::PickList},  {9, 47, Where::PickList},  {13, 35, Where::PickList},
        {17, 41, Where::PickList}, {21, 34, Where::PickList}, {8, 6, Where::Message},
        {4, 36, Where::Replace},
    };
    for (const Known& k : known) {
        if (k.top == in.top && k.left == in.left) return k.where;
    }
    return Where::Unknown;
}

std::vector<KeyBinding> bindingsNow() {
    KeyBindings set = keyBindingsSetAside();
    std::vector<KeyBinding> list = set.list;
    keyBindingsReinstate(std::move(set));
    return list;
}

bool boundTo(const std::vector<KeyBinding>& list, KeyCode code, HookFunction function,
             KeyCode passKey) {
    for (const KeyBinding& b : list) {
        if (b.code == code) return b.function == function && b.passKey == passKey;
    }
    return false;
}

bool isBound(const std::vector<KeyBinding>& list, KeyCode code) {
    for (const KeyBinding& b : list) {
        if (b.code == code) return true;
    }
    return false;
}

struct SoakFailure {};

// One run of the editor. Each check chooses the next key from what is on
// screen, so the stream is the same for the same seed, and at the end it
// steers to the confirmation and answers Y.
class SoakRun {
  public:
    explicit SoakRun(unsigned seed) : seed_(seed), rng_(seed) {}

    void start() {
        headlessCheck([this] { step(); });
    }
    bool answeredYes() const { return answeredYes_; }

  private:
    void step() {
        const Where w = where();
        check(w);
        // Back in the form after a Y: the write was not made (N to the
        // replace question, a refusal), so the run has not written yet.
        if (w == Where::Form) answeredYes_ = false;
        if (keysSent_ >= randomKeys + finishingKeys) fail(w, "the run did not end");
        if (keysSent_ < randomKeys && w != Where::Notice && roll(1000) < 60) {
            mouseOrPaste(w);
            return;
        }
        const KeyCode k = keysSent_ < randomKeys ? randomKey(w) : finishingKey(w);
        lastKey_ = {w, k};
        if (w == Where::Confirm &&
            (k == keyForChar('Y') || k == keyForChar('y') || k == key::Enter))
            answeredYes_ = true;
        ++keysSent_;
        trail_.push_back(std::string(whereName(w)) + ":" + keyName(k));
        if (trail_.size() > 24) trail_.pop_front();
        headlessKeys({k});
        headlessCheck([this] { step(); });
    }

    // A click or wheel step anywhere, or a paste of text with line breaks,
    // control bytes and key sequences in it: a paste must never answer the
    // confirmation, and only a click on its Y may.
    void mouseOrPaste(Where w) {
        ++keysSent_;
        if (roll(2) == 0) {
            const int row = roll(25), column = roll(80), a = roll(10);
            const MouseAction action = a < 7    ? MouseAction::Left
                                       : a == 7 ? MouseAction::WheelUp
                                       : a == 8 ? MouseAction::WheelDown
                                                : MouseAction::Right;
            if (w == Where::Confirm && action == MouseAction::Left && row == 4 && column == 76)
                answeredYes_ = true;
            trail_.push_back(std::string(whereName(w)) + ":mouse" + std::to_string(a) + "@" +
                             std::to_string(row) + "," + std::to_string(column));
            headlessMouse(action, row, column);
        } else {
            static const char chars[] = "YyNnq1 AZ.\r\n\t\x1b[~OP\x7f\x03";
            std::string text;
            for (int n = roll(80); n > 0; --n) text += chars[roll(sizeof chars - 1)];
            trail_.push_back(std::string(whereName(w)) + ":paste" + std::to_string(text.size()));
            headlessPaste(text);
        }
        if (trail_.size() > 24) trail_.pop_front();
        headlessCheck([this] { step(); });
    }

    [[noreturn]] void fail(Where w, const std::string& what) {
        std::string trail;
        for (const std::string& t : trail_) trail += " " + t;
        ADD_FAILURE() << "seed " << seed_ << ", before key " << keysSent_ << ", in the "
                      << whereName(w) << ": " << what << "\nlast keys:" << trail;
        throw SoakFailure{};
    }
    void expect(bool condition, Where w, const char* what) {
        if (!condition) fail(w, what);
    }

    void check(Where w) {
        expect(w != Where::Unknown, w, "the active window is none of the editor's");
        for (const Setting& s : settings()) {
            if (std::strlen(s.value(hostConfig)) > s.width())
                fail(w, std::string(s.name) + " is longer than its width");
        }
        const std::vector<KeyBinding> bindings = bindingsNow();
        const HelpDefinition& h = helpDefinition;
        const bool editorBindings = boundTo(bindings, key::F1, helpShow, key::None) &&
                                    boundTo(bindings, key::F10, onSaveKey, key::Esc);
        const bool onlyGeneralHelp = h.stackTop == 0 && h.stack[0] == 2;
        switch (w) {
            case Where::Notice:
                expect(windowCount() == 1 && windowFormSlot() == nullptr, w,
                       "windows under the notice");
                break;
            case Where::Form: {
                expect(windowCount() == 1, w, "a pop-up is still open");
                const InputForm* form = windowFormSlot();
                expect(form != nullptr && form->current != nullptr, w, "no form is running");
                expect(currentHelpCategory == form->current->helpCategory, w,
                       "the help category is not the current field's");
                expect(onlyGeneralHelp, w, "the help stack is not back to category 2 alone");
                expect(editorBindings && bindings.size() == 2, w, "bindings other than F1 and F10");
                expect(saveRequested == 0, w, "F10 is pending while the form reads keys");
                expectFormCursor(w, *form);
                break;
            }
            case Where::PickList: {
                expect(windowCount() == 2, w, "window stack");
                // The hardware cursor stays on the field below which the list opened.
                WindowInside in;
                activeWindowInside(in);
                const CursorState cursor = headlessCursor();
                expect(cursor.row == in.top - 2 && cursor.column == in.left + 1, w,
                       "the cursor is not on the pick-list's field");
                expect(currentHelpCategory == 0, w, "a pick-list item's category is 0");
                expect(h.stackTop == 2, w,
                       "the help stack holds the field's category twice over 2");
                expect(editorBindings && boundTo(bindings, key::Tab, ignoreKey, key::Esc) &&
                           bindings.size() == 3,
                       w, "bindings in a pick-list");
                break;
            }
            case Where::Dialog:
                expect(windowCount() == 2 && windowFormSlot() != nullptr, w, "window stack");
                expect(currentHelpCategory == 4, w, "the dialog's fields have category 4");
                expectFormCursor(w, *windowFormSlot());
                expect(onlyGeneralHelp, w, "help stack");
                // The port pick-list's Tab binding lasts until the field is left.
                expect(editorBindings && boundTo(bindings, key::Tab, ignoreKey, key::Esc), w,
                       "bindings in the dialog");
                break;
            case Where::Confirm:
                expect(windowCount() == 2, w, "window stack");
                expect(onlyGeneralHelp, w, "help stack");
                expect(editorBindings && bindings.size() == 2, w, "bindings at the confirmation");
                break;
            case Where::Message:
            case Where::Replace:
                expect(windowCount() == 2, w, "window stack");
                break;
            case Where::Help:
                expect(windowCount() == 2 || windowCount() == 3, w, "window stack");
                expect(screenText(3, 36, 8) == "[ Help ]", w, "the help window's title");
                expect(!isBound(bindings, key::F1) && !isBound(bindings, key::F10), w,
                       "the editor's bindings are not set aside");
                break;
            case Where::Unknown:
                break;
        }

        // Help gives back the category, the screen and the bindings it found.
        if (w == Where::Help && previous_ != Where::Help) {
            categoryBeforeHelp_ = categoryBefore_;
            screenBeforeHelp_ = screenBefore_;
            whereBeforeHelp_ = previous_;
        }
        if (w != Where::Help && previous_ == Where::Help) {
            expect(w == whereBeforeHelp_, w, "help closed into another window");
            expect(currentHelpCategory == categoryBeforeHelp_, w, "help changed the category");
            expect(screenCells() == screenBeforeHelp_, w, "help did not restore the screen");
        }
        if (w != Where::Help) {
            categoryBefore_ = currentHelpCategory;
            screenBefore_ = screenCells();
        }
        previous_ = w;
    }

    // The screen cursor stands on the form's cursor, a block in insert mode.
    void expectFormCursor(Where w, const InputForm& form) {
        WindowInside in;
        activeWindowInside(in);
        const CursorState cursor = headlessCursor();
        expect(
            cursor.row == in.top + form.cursorRow && cursor.column == in.left + form.cursorColumn,
            w, "the screen cursor is not where the form's cursor is");
        expect(cursor.shape == (form.insertMode ? CursorShape::Block : CursorShape::Normal), w,
               "the cursor's shape does not follow insert mode");
    }

    int roll(int n) { return static_cast<int>(rng_() % static_cast<unsigned>(n)); }
    KeyCode oneOf(std::initializer_list<KeyCode> keys) {
        return *(keys.begin() + roll(static_cast<int>(keys.size())));
    }
    KeyCode typed(const char* chars) {
        return keyForChar(chars[roll(static_cast<int>(std::strlen(chars)))]);
    }

    KeyCode randomKey(Where w) {
        const int r = roll(1000);
        switch (w) {
            case Where::Notice:
                return r < 500 ? key::Enter : typed("xq ");
            case Where::Form:
                if (r < 450)
                    return typed(
                        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789 .,-/_=*#!");
                if (r < 800) {
                    return oneOf(
                        {key::Home,        key::End,       key::Left,          key::Right,
                         key::Up,          key::Down,      key::Tab,           key::ShiftTab,
                         key::Enter,       key::Backspace, key::CtrlBackspace, key::Del,
                         key::Ins,         key::CtrlR,     key::CtrlT,         key::CtrlU,
                         key::CtrlLeft,    key::CtrlRight, key::CtrlHome,      key::CtrlEnd,
                         key::KeypadPeriod});
                }
                if (r < 860) return key::F1;
                if (r < 900) return key::F10;
                if (r < 910) return key::CtrlEnter;
                // Ctrl-Y in the first field blanks the port too, which the
                // form then refuses until a port is chosen: kept rare.
                if (r < 912 && roll(40) == 0) return key::CtrlY;
                if (r < 913 && roll(4) == 0) return key::Esc;  // abandons the run
                return oneOf({key::PgUp, key::PgDn, key::F2, 0x2000, keyCtrl('C')});
            case Where::PickList:
                if (r < 400) return oneOf({key::Up, key::Down, key::Home, key::End});
                if (r < 600) return key::Enter;
                if (r < 800) return typed("C1234569ALRTPYNcalrtpynx");
                if (r < 850) return key::Esc;
                if (r < 900) return key::Tab;
                if (r < 950) return key::F1;
                if (r < 980) return key::F10;
                return oneOf({key::Left, key::Right, key::PgUp, key::PgDn});
            case Where::Dialog:
                if (r < 500) return typed("0123456789ABCDEFabcdef ,x");
                if (r < 700) return key::Enter;
                if (r < 750) return key::Esc;
                if (r < 800) return key::Tab;
                if (r < 850) return key::F1;
                if (r < 880) return key::F10;
                return oneOf({key::Home, key::End, key::Left, key::Right, key::Backspace, key::Del,
                              key::Ins, key::CtrlY, key::Up, key::Down, key::ShiftTab});
            case Where::Confirm:
                // Y and Enter end the run: they are kept for its end.
                if (r < 400) return typed("Nn");
                if (r < 650) return key::Esc;
                if (r < 750) return key::F10;
                if (r < 850) return key::F1;
                return typed("xq1 ");
            case Where::Message:
                return typed("xq ");
            case Where::Replace:
                return r < 500 ? typed("Nn") : key::Esc;
            case Where::Help:
                if (r < 200) return key::PgDn;
                if (r < 350) return key::PgUp;
                if (r < 550)
                    return oneOf({key::Left, key::Right, key::Up, key::Down, key::Home, key::End});
                if (r < 700) return key::Enter;
                if (r < 800) return typed("ACDIKMNPRST");
                if (r < 850) return oneOf({key::F1, key::F10, key::Tab});
                return key::Esc;
            case Where::Unknown:
                break;
        }
        return key::Esc;
    }

    // Out of help, then F10 until the confirmation, then Y.
    KeyCode finishingKey(Where w) {
        switch (w) {
            case Where::Notice:
                return key::Enter;
            case Where::Help:
                return key::Esc;
            case Where::Confirm:
                return oneOf({keyForChar('Y'), keyForChar('y'), key::Enter});
            case Where::Message:
                // A record the host could not read is never written, nor one
                // without a port (Ctrl-Y blanked it where its check did not
                // run): each field is mended in turn, or the run abandoned.
                ++refusals_;
                return key::Enter;
            case Where::Replace:
                return keyForChar('Y');
            case Where::Form:
                // F10 that left the form as it was: a field's check refused
                // in silence (a port the list does not hold), so mend too.
                if (lastKey_ == std::pair{Where::Form, key::F10}) ++refusals_;
                if (refusals_ >= mendings) return key::Esc;
                return refusals_ > 0 ? mendingKey(*windowFormSlot()) : key::F10;
            case Where::PickList:
                return refusals_ > 0 ? key::Enter : key::F10;
            case Where::Dialog:
                return refusals_ > 0 ? mendingKey(*windowFormSlot()) : key::F10;
            default:
                return key::F10;
        }
    }

    // From the first field to the last, each left sound: free text emptied,
    // a digit typed where there is none, the port typed, the dialog's
    // address and IRQ typed, a pick-list entered again to take its item.
    static KeyCode mendingKey(const InputForm& form) {
        const InputField& f = *form.current;
        const std::string text(f.buffer, static_cast<std::size_t>(f.length));
        const auto at = static_cast<std::size_t>(form.bufferPos - f.buffer);
        const std::string_view picture = f.picture;
        const auto typing = [&](const std::string& wanted) {
            if (text == wanted) return key::Enter;
            if (text.compare(0, at, wanted, 0, at) != 0) return key::Home;
            return keyForChar(wanted[at]);
        };
        if (picture == "UUU**") return isKnownPort(text.c_str()) ? key::Enter : typing("COM1:");
        if (f.before != nullptr) return key::ShiftTab;  // its pick-list was left unchosen
        if (picture == "***") return typing("3E8");
        if (picture == "#") return text[0] >= '0' && text[0] <= '9' ? key::Enter : typing("0");
        if (text.find_first_not_of(' ') == std::string::npos) return key::Enter;
        return at == 0 ? key::CtrlU : key::Home;
    }

    unsigned seed_;
    std::mt19937 rng_;
    int keysSent_ = 0;
    bool answeredYes_ = false;
    int refusals_ = 0;
    std::pair<Where, KeyCode> lastKey_{Where::Unknown, key::None};  // where it was sent
    std::deque<std::string> trail_;
    Where previous_ = Where::Unknown;
    Where whereBeforeHelp_ = Where::Unknown;
    std::int16_t categoryBefore_ = 0;
    std::int16_t categoryBeforeHelp_ = 0;
    CellBuffer screenBefore_{};
    CellBuffer screenBeforeHelp_{};
};

std::string fileBytes(const char* name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string trimmed(const char* text) {
    std::string s = text;
    trimRight(s.data());
    return s.c_str();
}

// What the file keeps of the settings it was written from: members with their
// trailing blanks trimmed, the modem string up to a blank, the dial and ring
// settings as their one-letter codes, the true-ring setting's first four
// characters.
void expectReadBack(const HostConfig& written, unsigned seed) {
    SCOPED_TRACE("file written in the run of seed " + std::to_string(seed));
    resetHostConfig();
    ASSERT_EQ(readConfigFile().status, ReadStatus::Read);
    const HostConfig& read = hostConfig;

    const std::string modem = written.modemInit;
    EXPECT_EQ(read.modemInit, modem.substr(0, modem.find(' ')));

    // The reader cuts the port line at its first blank, so a blank in it (a
    // port address left blank) loses the rest of the line, and a port address
    // cut short that way is written back short if the dialog does not run
    // again. Both are known limits of the format; such lines are not compared.
    const bool extended = written.commPort[3] == '3' || written.commPort[3] == '4';
    const std::string rate = trimmed(written.baudRate);
    const std::string portLine =
        std::string(written.commPort) +
        (extended ? std::string(",") + written.portAddress + "," + written.irq : "") + rate;
    const bool fixedPositions =
        !extended || (std::strlen(written.portAddress) == 3 && std::strlen(written.irq) == 1);
    if (fixedPositions && portLine.find(' ') == std::string::npos) {
        EXPECT_STREQ(read.commPort, written.commPort);
        EXPECT_EQ(read.baudRate, rate);
        if (extended) {
            EXPECT_STREQ(read.portAddress, written.portAddress);
            EXPECT_STREQ(read.irq, written.irq);
        }
    }

    EXPECT_STREQ(read.autobaudMode, written.autobaudMode);
    EXPECT_STREQ(read.answerText, written.answerText);
    EXPECT_STREQ(read.systemPassword, written.systemPassword);
    EXPECT_STREQ(read.callbackNumber, written.callbackNumber);
    EXPECT_STREQ(read.programLine1, written.programLine1);
    EXPECT_STREQ(read.programLine2, written.programLine2);
    EXPECT_STREQ(read.dialMode, written.dialMode[0] == 'T' ? "Tone" : "Pulse");
    EXPECT_EQ(read.trueRingDetect, std::string(written.trueRingDetect).substr(0, 4));

    // The ring code's letter names the method; a triggered callback without a
    // number is written as regular answering.
    const bool callback = written.callbackNumber[0] != '\0' && written.callbackNumber[0] != 'N';
    char letter = written.ringMethod[5] == 'B' ? 'B' : written.ringMethod[0];
    if (letter == 'T' && !callback) letter = 'R';
    const char* method = letter == 'R'   ? "Regular"
                         : letter == 'L' ? "Long Ring"
                         : letter == 'B' ? "Ring Back"
                                         : "Triggered Callback";
    EXPECT_STREQ(read.ringMethod, method);
    if (letter == 'L' || letter == 'B') {
        EXPECT_EQ(read.ringCount[0], written.ringCount[0]);
    }
}

class Soak : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.ok());
        std::filesystem::copy_file(HELP_FILE, "CONFIG.HLP");
    }
    ScratchDirectory dir_{"quenlor-soak"};
};

// QUENLOR_SOAK_SESSIONS runs more sessions by hand; the seeds follow on from
// QUENLOR_SOAK_FIRST_SEED. Each session re-edits what the one before wrote,
// so a seed's run is the same only from the same first seed.
int sessionCount() {
    const char* n = std::getenv("QUENLOR_SOAK_SESSIONS");
    return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : defaultSessions;
}
unsigned firstSeed() {
    const char* n = std::getenv("QUENLOR_SOAK_FIRST_SEED");
    return n != nullptr && *n != '\0' ? static_cast<unsigned>(std::strtoul(n, nullptr, 10))
                                      : baseSeed;
}

TEST_F(Soak, RandomKeysKeepTheEditorConsistent) {
    bool freshStart = true;
    const unsigned first = firstSeed();
    for (int session = 0; session < sessionCount(); ++session) {
        const unsigned seed = first + static_cast<unsigned>(session);
        // A new configuration now and then, otherwise re-edit the last file,
        // every third run with every cell written through.
        std::vector<const char*> args{"quenlor-config"};
        if (freshStart || session % 5 == 4) {
            args.push_back("N");
        } else {
            args.push_back("R");
            if (session % 3 == 2) args.push_back("S");
        }
        freshStart = false;
        const bool existed = std::filesystem::exists("qlconfig");
        const std::string before = fileBytes("qlconfig");

        headlessStart();
        resetHostConfig();
        helpReset();
        SoakRun run(seed);
        run.start();
        int code = 0;
        try {
            code = runEditor(static_cast<int>(args.size()), args.data());
        } catch (const ProgramExit& e) {
            code = e.code;
            formCloseAllWindows();
        } catch (const SoakFailure&) {
            formCloseAllWindows();
            headlessDropScript();
            return;  // reported with its seed and keys
        }
        // Each key is followed by the check that picks the next one; the
        // check after the last key never runs, since the editor has ended.
        headlessDropScript();
        EXPECT_EQ(windowCount(), 0) << "seed " << seed;

        if (code == 1) {
            // The one way out with 1: a re-edited port that is not COM1 to COM4
            // (a port blanked with Ctrl-Y) makes its pick-list fail.
            const char digit = hostConfig.commPort[3];
            EXPECT_TRUE(digit < '1' || digit > '4') << "seed " << seed << ": exit code 1";
            freshStart = true;
            continue;
        }
        ASSERT_EQ(code, 0) << "seed " << seed;
        if (run.answeredYes()) {
            for (const ConfigProblem& p : checkConfigText(fileBytes("qlconfig")))
                ADD_FAILURE() << "seed " << seed << ": written unsound, line " << p.line << ": "
                              << p.text;
            const HostConfig written = hostConfig;
            expectReadBack(written, seed);
        } else {
            EXPECT_EQ(std::filesystem::exists("qlconfig"), existed) << "seed " << seed;
            EXPECT_EQ(fileBytes("qlconfig"), before)
                << "seed " << seed << ": abandoned, yet written";
        }
    }
}

}  // namespace
