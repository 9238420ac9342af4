// The command line and the form against each other, on random files of the
// reader's whole range (old hosts' rates and code page, LF and mixed line
// ends, a Ctrl-Z, lines cut, long or missing) and random assignments:
// --set NAME=VALUE writes the bytes R, the same change on the form, F10, Y
// writes, or both refuse; and --check passes exactly the files that R, F10,
// Y writes back unchanged.
#include <dlfcn.h>

#include <random>
#include <span>

#include "base/printable.h"
#include "config/lines.h"
#include "config/rule.h"
#include "editor/cli.h"
#include "editor/options.h"
#include "session.h"

// The writer's flushes make a save outlast a power cut; they change no byte.
// Thousands of saves would wait on a busy disk for them, so these tests skip
// them while they run.
bool flushesSkipped = false;

extern "C" int fsync(int fd) noexcept {
    if (flushesSkipped) return 0;
    static const auto next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    return next(fd);
}

namespace {

using Texts = std::vector<std::string>;
struct LineTexts {
    Texts sound, odd;
};

std::string bytes(const char* text, std::size_t size) {
    return std::string(text, size);
}

// Texts for each line alone; lines 6 and 7 hang on line 9.
const std::vector<LineTexts>& lineTexts() {
    static const std::vector<LineTexts> lines = {
        {{"ATZ", "ATM0Q0E0V1H0S2=255S10=30S0=0", "atz", "", "AT&F\x9b", "ATZ\x01"},
         {"AT Z", "ATZ ", bytes("ATM0\0Q0E0", 9), "AT\rZ", std::string(65, 'A')}},
        {{"COM1:2400", "COM2:300", "com3:,3E8,41200", "COM4:,2E8,519200", "COM1:38400",
          "COM2:115200", "COM3:,3E8,457600"},
         {"COM3:,   , 1200", "COM1:", "COM1:2400 ", "COM3:1200", "COM1:28800", "COM3:,3E8,9600",
          "COM4:,2E8, 1200",
          "COM3:,3\x01"
          "E,41200",
          "COM5:2400", ""}},
        {{"Autobaud  ", "Lock Port ", "LOCK PORT "}, {"lock port ", "Lock Port", "Fast      ", ""}},
        {{"Welcome", "", " * * * Quenlor 6.0 At Your Service * * *",
          "Bienvenue \x85 Montr\x82"
          "al",
          "\x1b[1;33mHi\x1b[0m"},
         {"Hi ", "Hi\rthere", bytes("Hi\0there", 8), std::string(66, 'x')}},
        {{"SECRET", "OPEN", ""}, {"TWO WORDS", std::string(21, 'P'), "SE\x85RET", "SECRET "}},
        {{"R", "L3", "B2", "T0"}, {"T", "R2", "X", "L", "Lx"}},
        {{"N", "Y"}, {"Q", ""}},
        {{"T", "P"}, {"t", ""}},
        {{"", "5551234", "NONE", "None"},
         {"555 1234 ", std::string(23, '9'),
          bytes("5\0"
                "55",
                4)}},
        {{"", "DOOR.BAT /S", "DOOR\x84.BAT"}, {std::string(65, 'X')}},
        {{"", "NODE 1"}, {"NODE 1 "}},
        {{"No   ", "Yes  ", "NO   "}, {"yes  ", "Yes", "No", "Maybe", ""}},
    };
    return lines;
}

// A random file as old hosts and editors leave them.
std::string randomFile(std::mt19937& random) {
    const auto roll = [&](unsigned n) { return random() % n; };
    std::vector<std::string> lines;
    for (const LineTexts& texts : lineTexts()) {
        const Texts& from = roll(24) == 0 ? texts.odd : texts.sound;
        lines.push_back(from[roll(static_cast<unsigned>(from.size()))]);
    }
    // The callback flag mostly as line 9 bears it out.
    if (roll(8) != 0) {
        const std::string number(trimmedRight(lines[8]));
        lines[6] = !number.empty() && number[0] != 'N' ? "Y" : "N";
    }
    // Cut short anywhere, a port line among the lines lost.
    if (roll(30) == 0) lines.resize(lines.size() - 1 - roll(static_cast<unsigned>(lines.size())));
    if (roll(30) == 0) lines.push_back("left by an editor");
    const unsigned ends = roll(20);
    const std::size_t mixed = roll(static_cast<unsigned>(lines.size() + 1));
    std::string file;
    for (std::size_t i = 0; i < lines.size(); ++i)
        file += lines[i] + (ends == 0 || (ends == 1 && i == mixed) ? "\n" : "\r\n");
    if (ends == 2 && !file.empty()) file.resize(file.size() - 2);
    if (ends == 3) file += "\x1A";
    if (ends == 4)
        file +=
            "\x1A"
            "and a tail\r\n";
    return file;
}

struct Change {
    const Setting* setting;
    std::string value;                        // for --set
    std::vector<std::function<void()>> keys;  // on the form, from its start
};

// Every setting the form's fields take but the address and IRQ.
const SettingId anyField[] = {SettingId::ModemInit,  SettingId::Port,       SettingId::Rate,
                              SettingId::Autobaud,   SettingId::AnswerText, SettingId::Password,
                              SettingId::RingMethod, SettingId::RingCount,  SettingId::Callback,
                              SettingId::Dialing,    SettingId::Program,    SettingId::Program2,
                              SettingId::TrueRing};
// Two changes in a row: fields whose change leaves no pick-list up after it
// (the ring method moves on to the count, the dialing to a program line).
const SettingId pairField[] = {SettingId::AnswerText, SettingId::Password, SettingId::RingMethod,
                               SettingId::RingCount,  SettingId::Callback, SettingId::Dialing,
                               SettingId::Program};

// A change the form can make: a choice from a pick-list (the port COM1 or
// COM2: COM3 and COM4 open the dialog), a text typed from the field's first
// position, a digit for the ring count.
Change randomChange(std::mt19937& random, std::span<const SettingId> ids) {
    const auto roll = [&](unsigned n) { return random() % n; };
    const Setting& s = setting(ids[roll(static_cast<unsigned>(ids.size()))]);
    const FieldPlace at = fieldOnScreen(s.id);
    Change c{&s, {}, {}};
    c.keys.push_back([at] { headlessMouse(MouseAction::Left, at.row, at.column); });
    if (s.choices != nullptr) {
        const int item = static_cast<int>(roll(s.id == SettingId::Port ? 2 : s.choices->count));
        c.value = std::string(trimmedRight(s.choices->items[static_cast<std::size_t>(item)]));
        c.keys.push_back([item] {
            std::vector<KeyCode> k = {key::Home};
            for (int i = 0; i < item; ++i) k.push_back(key::Down);
            k.push_back(key::Enter);
            headlessKeys(k);
        });
        return c;
    }
    if (s.id == SettingId::RingCount) {
        c.value = std::string(1, static_cast<char>('0' + roll(10)));
        const std::string v = c.value;
        c.keys.push_back([v] { headlessType(v); });
        return c;
    }
    static const std::string alphabet = "ABCXYZabcxyz0123456789 .,/=&";
    const std::size_t width = s.width();
    std::size_t length =
        roll(3) == 0 && ids.size() > 10 ? roll(static_cast<unsigned>(width + 1)) : roll(9);
    for (std::size_t i = 0; i < length; ++i) c.value += alphabet[roll(alphabet.size())];
    const std::string v = c.value;
    c.keys.push_back([v, width] {
        headlessType(v);
        // A full field moves on by itself; Ctrl-U there would blank the next.
        if (v.size() < width) headlessKeys({key::CtrlU});
    });
    return c;
}

// How a run of the form ended.
struct FormRun {
    bool confirmed = false;  // the question came, and Y answered it
    std::string message;     // or the message over the form
    int status = -1;
    std::string file;  // qlconfig afterwards
};

class RuleDifferential : public EditorSession {
  protected:
    void SetUp() override {
        EditorSession::SetUp();
        flushesSkipped = true;
    }
    void TearDown() override { flushesSkipped = false; }

    static void finish(FormRun& r, int tries) {
        headlessCheck([&r, tries] {
            if (answer(r)) return;
            headlessKeys({key::F10});
            if (tries > 1) finish(r, tries - 1);
        });
    }
    // Y to the question, or the message taken down and the form left; false
    // while the form is still up.
    static bool answer(FormRun& r) {
        if (screenText(4, 46, 29) == " Is this information correct?") {
            r.confirmed = true;
            headlessKeys({keyForChar('Y')});
            return true;
        }
        const std::string text = screenText(11, 6, 69) + screenText(12, 6, 69);
        if (messageRowWith("Press a key to").empty()) return false;
        r.message = text;
        headlessKeys({key::Enter, key::Esc});
        return true;
    }
    static int set(const std::vector<std::string>& assignments, std::string& err) {
        std::vector<const char*> args = {"quenlor-config", "--set"};
        for (const std::string& a : assignments) args.push_back(a.c_str());
        std::string out;
        return runCommandLine(parseCommandLine(args), out, err);
    }
    static int check() {
        const std::vector<const char*> args = {"quenlor-config", "--check"};
        std::string out, err;
        return runCommandLine(parseCommandLine(args), out, err);
    }
    static void fresh(const std::string& file) {
        std::filesystem::remove("qlconfig.bak");
        writeFile("qlconfig", file);
    }

    // R, the keys, F10, and Y if the question comes; after a message, Esc.
    FormRun form(const std::string& file, const std::vector<std::function<void()>>& keys) {
        startAgain();
        fresh(file);
        FormRun r;
        for (const auto& k : keys) k();
        // F10 until the question or a message comes: the last field's choice
        // completes the form by itself, a COM3 or COM4 port's dialog and the
        // rate pick-list after it take one each.
        finish(r, 4);
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        try {
            r.status = run({"R"});
        } catch (const KeyScriptExhausted&) {
            // The keys ended with the editor still waiting for one.
            formCloseAllWindows();
            r.status = -2;
        }
        testing::internal::GetCapturedStdout();
        testing::internal::GetCapturedStderr();
        headlessDropScript();
        r.file = readFile("qlconfig");
        return r;
    }
};

// A message's reason: each quoted value as "" (the form quotes what its
// field holds, --set what was given), each run of blanks and line ends as
// one blank, none at the ends, as the form wraps and centres it.
std::string reason(std::string_view text) {
    std::string out;
    bool quoted = false;
    for (const char c : text) {
        if (c == '"') {
            quoted = !quoted;
            out += c;
        } else if (quoted) {
        } else if (c != ' ' && c != '\n') {
            out += c;
        } else if (!out.empty() && out.back() != ' ') {
            out += ' ';
        }
    }
    if (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// The file's lines as the host reads them, each ended by CR LF.
std::string asWritten(const std::string& file) {
    std::string text;
    for (const std::string_view line : hostLines(file)) text += std::string(line) + "\r\n";
    return text;
}

constexpr int cases = 1500;

TEST_F(RuleDifferential, SetAndTheFormWriteTheSameBytesOrBothRefuse) {
    std::mt19937 random(26);
    int written = 0, refused = 0;
    for (int n = 0; n < cases; ++n) {
        const std::string file = randomFile(random);
        HostConfig read = defaultHostConfig();
        parseConfigText(file, read);
        std::vector<Change> changes;
        if (random() % 3 == 0) {
            changes.push_back(randomChange(random, pairField));
            do {
                changes.push_back(randomChange(random, pairField));
            } while (changes[1].setting == changes[0].setting && (changes.pop_back(), true));
        } else {
            changes.push_back(randomChange(random, anyField));
        }
        std::vector<std::string> assignments;
        std::vector<std::function<void()>> keys;
        for (const Change& c : changes) {
            assignments.push_back(std::string(c.setting->name) + "=" + c.value);
            keys.insert(keys.end(), c.keys.begin(), c.keys.end());
        }
        SCOPED_TRACE(testing::Message() << "case " << n << ": " << assignments.front() << " "
                                        << assignments.back() << " on\n"
                                        << printableText(file));
        fresh(file);
        std::string err;
        const int status = set(assignments, err);
        const std::string bySet = readFile("qlconfig");
        // A port the host does not know ends the editor before the form;
        // --set writes only what puts that port right.
        if (!isKnownPort(read.commPort)) {
            if (changes.front().setting->id != SettingId::Port &&
                changes.back().setting->id != SettingId::Port) {
                EXPECT_EQ(status, 1) << err;
                EXPECT_EQ(bySet, file);
                ++refused;
            }
            continue;
        }
        const FormRun byForm = form(file, keys);
        ASSERT_EQ(byForm.status, 0) << byForm.message;
        if (status == 0) {
            ++written;
            EXPECT_TRUE(byForm.confirmed) << "--set wrote, the form said: " << byForm.message;
            EXPECT_EQ(printableText(byForm.file), printableText(bySet));
        } else {
            ++refused;
            EXPECT_EQ(status, 1) << err;
            EXPECT_FALSE(byForm.confirmed) << "--set said: " << err;
            EXPECT_EQ(byForm.file, file);
            // For the same reason: the form's message begins as one of --set's.
            const std::string why = reason(byForm.message).substr(0, 40);
            EXPECT_NE(reason(err).find(why), std::string::npos) << why << "\n" << err;
        }
    }
    // Each side of the property is reached.
    EXPECT_GT(written, cases / 3);
    EXPECT_GT(refused, cases / 20);
}

TEST_F(RuleDifferential, CheckPassesWhatTheEditorWritesBackUnchanged) {
    std::mt19937 random(28);
    int sound = 0, unsound = 0;
    for (int n = 0; n < cases; ++n) {
        const std::string file = randomFile(random);
        HostConfig read = defaultHostConfig();
        parseConfigText(file, read);
        if (!isKnownPort(read.commPort)) continue;
        SCOPED_TRACE(testing::Message() << "case " << n << ":\n" << printableText(file));
        fresh(file);
        const int checked = check();
        const FormRun byForm = form(file, {});
        const bool unchanged = byForm.confirmed && byForm.file == asWritten(file);
        EXPECT_EQ(checked == 0, unchanged) << byForm.message << printableText(byForm.file);
        // What changes no setting is all a sound file's save changes.
        if (checked == 0 && file.find('\x1A') == std::string::npos && asWritten(file) == file) {
            EXPECT_EQ(byForm.file, file);
        }
        ++(checked == 0 ? sound : unsound);
    }
    EXPECT_GT(sound, cases / 5);
    EXPECT_GT(unsound, cases / 5);
}

}  // namespace
