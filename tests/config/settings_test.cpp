// The setting rules: names, choices as the command line matches them, and
// the soundness check of a qlconfig text.
#include "config/settings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../support/goldenfiles.h"
#include "config/apply.h"
#include "config/config.h"

namespace {

// The list is compared as one string, so a setting that is added, renamed or moved fails here. The
// same list, in the same order, stands in the command line's error messages and is the order in
// which --show prints.
TEST(Settings, NamesInFileOrderEachOnce) {
    EXPECT_EQ(settingNames(),
              "modem-init, port, port-address, irq, rate, autobaud, answer-text, password, "
              "ring-method, ring-count, callback, dialing, program, program-2, true-ring");
    for (const Setting& s : settings()) {
        SCOPED_TRACE(s.name);
        // Both lookups must hand back the table's own entry, which is why addresses are compared
        // and not names. This also proves each name and id unique: if two entries shared one, the
        // lookup would return the same entry for both, and the comparison would fail for the
        // other.
        EXPECT_EQ(findSetting(s.name), &s);
        EXPECT_EQ(&setting(s.id), &s);
    }
    EXPECT_EQ(findSetting("Port"), nullptr);  // names are exact
    EXPECT_EQ(findSetting(""), nullptr);
}

// A choice is its position in the setting's list, counted from 0: "9600" is 4 in 300, 1200, 2400,
// 4800, 9600, 19200. No match gives -1.
TEST(Settings, ChoicesMatchIgnoringCaseAndTrailingBlanks) {
    struct Case {
        SettingId id;
        const char* text;
        int choice;
    };
    // A prefix is no match: "960" and "long" are refused. Only a port's colon may be left out, so
    // "com3" finds COM3: while "com3::" has one too many.
    const Case cases[] = {
        {SettingId::Rate, "9600", 4},
        {SettingId::Rate, "300  ", 0},
        {SettingId::Rate, "960", -1},
        {SettingId::Rate, "38400", -1},
        {SettingId::Port, "com3", 2},
        {SettingId::Port, "COM3:", 2},
        {SettingId::Port, "com3::", -1},
        {SettingId::Port, "com5", -1},
        {SettingId::RingMethod, "long ring", 1},
        {SettingId::RingMethod, "long", -1},
        {SettingId::Autobaud, "LOCK PORT", 1},
        {SettingId::Dialing, "pulse", 1},
        {SettingId::TrueRing, "yes", 0},
        {SettingId::TrueRing, "", -1},
        {SettingId::ModemInit, "ATZ", -1},  // no choice list
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(findChoice(setting(c.id), c.text), c.choice);
    }
    // A NUL is no trailing blank.
    EXPECT_EQ(findChoice(setting(SettingId::Rate), std::string_view("9600\0", 5)), -1);
}

// Problems as "LINE: text", notes as "LINE: note: text".
std::string problemsOf(std::string_view text) {
    std::string all;
    for (const ConfigProblem& p : checkConfigText(text))
        all += std::to_string(p.line) + (p.note ? ": note: " : ": ") + p.text + "\n";
    return all;
}

bool soundText(std::string_view text) {
    return !hasProblem(checkConfigText(text));
}

TEST(ConfigCheck, WhatTheWriterMakesIsSound) {
    for (const char* name : {"callback", "com1_2400", "com1_300_lock", "com4_19200"}) {
        SCOPED_TRACE(name);
        const std::string text = golden(name);
        // An empty text would be reported as having 0 lines, so this tells a golden without
        // content from a check that rejects good bytes.
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(problemsOf(text), "");
    }
}

// The lines of a sound file, one replaced per case.
TEST(ConfigCheck, EachProblemNamedOnItsLine) {
    struct Case {
        int line;  // 1-based line replaced
        std::string text;
        std::string problem;  // as listed, with its line number
    };
    const Case cases[] = {
        {1, std::string(66, 'A'), "1: modem-init is 66 characters, at most 65"},
        {1, "AT Z", "1: modem-init has a blank inside, where the host cuts it; no blanks allowed"},
        {2, "COM5:1200", "2: port \"COM5:\" is not one of COM1:, COM2:, COM3:, COM4:"},
        {2, "COM3:1200", "2: port COM3: needs its address and IRQ"},
        {2, "COM3 1200", "2: port \"COM3\" is not one of"},
        {2, "com3:,3E8,41200 ", "2: \"com3:,3E8,41200 \" is written back as \"com3:,3E8,41200\""},
        {2, "COM3:,   ,41200", "2: port-address is blank; COM3: needs one"},
        {2, "COM4:,2E8,X1200", "2: irq \"X\" is not a digit 0 to 9"},
        {2, "COM4:,2E8, 1200", "2: irq is blank; COM4: needs one"},
        {2, "COM3:,3E8,9600", "2: irq is missing: the rate follows the address at once"},
        {2, "COM1:28800", "2: rate \"28800\" is not one of 300, 1200, 2400, 4800, 9600, 19200"},
        {2, "COM1:38400", "2: note: rate 38400 is not offered by the pick-list; kept"},
        {2, "COM3:,3E8,4115200", "2: note: rate 115200 is not offered by the pick-list; kept"},
        {2, "COM1:", "2: rate \"\" is not one of"},
        {3, "Fast      ", "3: autobaud \"Fast\" is not one of Autobaud, Lock Port"},
        // The host goes by the first letter: L for Lock Port, Y for Yes.
        {3, "lock port ", "3: autobaud \"lock port\" is read by the host as Autobaud"},
        {3, "Lock Port", "3: \"Lock Port\" is written back as \"Lock Port \""},
        {12, "yes  ", "12: true-ring \"yes\" is read by the host as No"},
        {7, "Y", "7: callback flag \"Y\" disagrees with line 9, which holds none: N"},
        {6, "T2", "6: ring code \"T2\": T (Triggered Callback) needs the callback number"},
        {2, "COM1:2400 ", "2: \"COM1:2400 \" is written back as \"COM1:2400\""},
        // The host sends its code page as it stands, but for what ends a line or the text.
        {4, "Hi\rthere", "4: answer-text has byte 0x0D at position 3; any byte of the host's"},
        {1, std::string("ATM0\0Q0E0", 9),
         "1: modem-init has a NUL (byte 0x00) at position 5: the host reads only what stands "
         "before it"},
        {5, "TWO WORDS", "5: password has a blank inside"},
        {5, std::string(21, 'P'), "5: password is 21 characters, at most 20"},
        // Not even one byte of the password: --check may run in a logged task.
        {5,
         "SE\x85"
         "CRET",
         "5: password has a byte that is not printable ASCII; only"},
        {5, "SECRET ", "5: the password's line is written back otherwise by the editor and --set"},
        {6, "X",
         "6: ring code \"X\" does not start with R (Regular), L (Long Ring), B (Ring Back)"},
        {6, "Lx", "6: ring-count \"x\" is not a digit 0 to 9 after L"},
        {6, "B", "6: ring-count \"\" is not a digit"},
        {6, "R2", "6: ring code \"R2\": R (Regular) takes no ring count"},
        {7, "Q", "7: callback flag \"Q\" is not Y or N"},
        {8, "", "8: dialing code \"\" is not T or P"},
        {9,
         std::string("555\0"
                     "1234",
                     8),
         "9: callback has a NUL (byte 0x00) at position 4"},
        {5, std::string("SE\0CRET", 7), "5: password has a NUL (byte 0x00): the host reads"},
        {10, std::string(65, 'X'), "10: program is 65 characters, at most 64"},
        {12, "Maybe", "12: true-ring \"Maybe\" is not one of Yes, No"},
        {12, "No    ", "12: true-ring is 6 characters, at most 5"},
        {8, "\x01", "8: byte 0x01 at position 1 is not printable ASCII (0x20 to 0x7E)"},
    };
    std::vector<std::string> lines;
    std::istringstream in(golden("com1_2400"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line.substr(0, line.size() - 1));
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(fileLineCount()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        std::vector<std::string> changed = lines;
        changed[static_cast<std::size_t>(c.line - 1)] = c.text;
        std::string text;
        for (const std::string& line : changed) text += line + "\r\n";
        const std::string found = problemsOf(text);
        EXPECT_EQ(found.rfind(c.problem, 0), 0u) << found;
        EXPECT_EQ(std::count(found.begin(), found.end(), '\n'), 1) << found;
    }
}

// What changes no setting is a note: the host reads LF as CR LF, and never
// what a Ctrl-Z ends.
TEST(ConfigCheck, LinesAndLineEnds) {
    const std::string sound = golden("com1_2400");
    std::string lineFeeds = sound;
    for (std::size_t at; (at = lineFeeds.find("\r\n")) != std::string::npos;)
        lineFeeds.erase(at, 1);
    struct Case {
        std::string text;
        std::string problems;
    };
    const int n = fileLineCount();
    const std::string last = std::to_string(n), past = std::to_string(n + 1);
    const Case cases[] = {
        {"", "0: has 0 lines; " + hostReads() + "\n"},
        {firstLines(sound, n - 1),
         "0: has " + std::to_string(n - 1) + " lines; " + hostReads() + "\n"},
        {sound + "extra\r\n",
         past + ": more than " + last + " lines (" + past + "); " + hostReads() + "\n"},
        {lineFeeds, "0: note: line ends are LF; a save writes CR LF\n"},
        {sound.substr(0, sound.size() - 2),
         last + ": note: no line end after the last line; a save writes CR LF\n"},
        {sound.substr(0, sound.size() - 2) + "\n",
         "0: note: line ends are mixed, 1 of LF alone (line " + last +
             " the first); a save writes CR LF\n"},
        {"ATZ\n" + sound.substr(sound.find("COM1")),
         "0: note: line ends are mixed, 1 of LF alone (line 1 the first); a save writes CR LF\n"},
        // A CR alone ends no line.
        {sound.substr(0, sound.size() - 2) + "\r\r\n",
         last + ": byte 0x0D at position " + std::to_string(lineOf(sound, n).size() + 1) +
             " is not printable ASCII (0x20 to 0x7E)\n"},
        // Ctrl-Z ends the text: after the last line it is sound, earlier
        // it cuts the file short.
        {sound + "\x1A", "0: note: a Ctrl-Z ends the text; a save drops it\n"},
        {lineFeeds + "\x1A" + "left by an editor\r\n",
         "0: note: line ends are LF; a save writes CR LF\n"
         "0: note: a Ctrl-Z ends the text; a save drops it and the 19 bytes after it, which the "
         "host never reads\n"},
        {std::string(sound).insert(sound.find("SECRET") + 3, "\x1A"),
         "5: byte 0x1A (Ctrl-Z) at position 4 ends the text for the host; nothing after it is "
         "read\n"
         "0: has 5 lines; " +
             hostReads() +
             "\n"
             "5: note: no line end after the last line; a save writes CR LF\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problems);
        EXPECT_EQ(problemsOf(c.text), c.problems);
    }
}

// Files of old hosts the form never wrote: a rate beyond the list, a banner
// in the host's code page or with colour sequences, control bytes in the
// program lines. Sound, and written back byte for byte.
TEST(ConfigCheck, WhatTheHostReadsAsItStandsIsSoundAndKept) {
    const std::string sound = golden("com1_2400");
    const auto with = [&](int number, const std::string& line) {
        std::vector<std::string> lines;
        std::istringstream in(sound);
        for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.size() - 1));
        lines[static_cast<std::size_t>(number - 1)] = line;
        std::string text;
        for (const std::string& l : lines) text += l + "\r\n";
        return text;
    };
    const std::string files[] = {
        with(2, "COM1:38400"),
        with(2, "COM2:57600"),
        with(2, "COM4:,2E8,5115200"),
        with(4,
             "Bienvenue \x85 Montr\x82"
             "al"),
        with(4, "\x1b[1;33mWelcome\x1b[0m \x01\x7f\xff"),
        with(1, "ATZ\x9b"),
        with(9, "NONE\t(\x9c)"),
        with(10, "DOOR\x84.BAT"),
        with(11, "\x1b\x07"),
    };
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(soundText(file)) << problemsOf(file);
        HostConfig read = defaultHostConfig();
        parseConfigText(file, read);
        for (const Setting& s : settings()) padToWidth(s, read);
        EXPECT_EQ(configFileText(read), file);
    }
}

// Random files from a few texts for each line, sound and near misses: the
// check and the editor must agree. A file the check accepts comes back byte
// for byte from reading it, the form's padding and writing it with no edit;
// a record the editor lets through (what it writes on F10, Y) is accepted.
TEST(ConfigCheck, AgreesWithTheEditorOnRandomFiles) {
    using Texts = std::vector<std::string>;
    struct LineTexts {
        Texts sound, misses;  // as a line alone; lines 6 and 7 hang on line 9
    };
    const std::vector<LineTexts> lines = {
        {{"ATZ", "ATM0Q0E0V1H0S2=255S10=30S0=0", "atz", ""},
         {"AT Z", "ATZ ", "AT\x01Z", std::string(66, 'A')}},
        {{"COM1:2400", "COM2:300", "com3:,3E8,41200", "COM4:,2E8,519200", "Com2:9600",
          "COM4:,2e8,59600"},
         {"COM3:,   , 1200", "COM1:", "COM5:1200", "COM1:2400 ", "COM3:1200", "COM1:28800",
          "COM3:,3E8,x1200", "COM1:38400", "COM3:,3E8,457600"}},
        {{"Autobaud  ", "Lock Port ", "autobaud  ", "LOCK PORT "},
         {"lock port ", "Lock Port", "Autobaud", "Fast      ", ""}},
        {{"Welcome", "", " * * * Quenlor 6.0 At Your Service * * *"},
         {"Bienvenue \x85 Montr\x82"
          "al",
          "\x1b[1;33mHi", "Hi ", "Hi\rthere", std::string("Hi\0there", 8), std::string(66, 'x')}},
        {{"SECRET", "secret", ""}, {"TWO WORDS", std::string(21, 'P')}},
        {{"R", "L3", "B2", "T0"}, {"T", "R2", "X", "L", "Lx"}},
        {{"N", "Y"}, {"Q", ""}},
        {{"T", "P"}, {"t", ""}},
        {{"", "5551234", "NONE", "None"},
         {"CAF\xc9", "555 1234 ", std::string(23, '9'),
          std::string("5\0"
                      "55",
                      4)}},
        {{"", "DOOR.BAT /S", "door.bat"}, {std::string(65, 'X')}},
        {{"", "NODE 1"}, {"NODE 1 "}},
        {{"No   ", "Yes  ", "NO   "}, {"yes  ", "Yes", "No", "Maybe", ""}},
    };
    std::mt19937 random(20);
    const auto pick = [&](const LineTexts& texts) -> const std::string& {
        const Texts& from = random() % 12 == 0 ? texts.misses : texts.sound;
        return from[random() % from.size()];
    };
    int accepted = 0, refused = 0, written = 0;
    for (int n = 0; n < 3000; ++n) {
        std::string file;
        for (const LineTexts& texts : lines) file += pick(texts) + "\r\n";
        SCOPED_TRACE(file);
        resetHostConfig();
        parseConfigText(file, hostConfig);
        for (const Setting& s : settings()) padToWidth(s, hostConfig);
        // The editor's completion with nothing changed.
        const Applied applied = applyAssignments(hostConfig, {});
        const std::string problem = applied.refusals.empty() ? "" : applied.refusals.front().text;
        const std::string again = configFileText(hostConfig);
        if (soundText(file)) {
            ++accepted;
            EXPECT_EQ(problem, "");
            EXPECT_EQ(again, file);
        } else {
            ++refused;
        }
        if (problem.empty()) {
            ++written;
            EXPECT_TRUE(soundText(again)) << problemsOf(again);
        }
    }
    // Both sides of each property are reached.
    EXPECT_GT(accepted, 20);
    EXPECT_GT(refused, 1000);
    EXPECT_GT(written, accepted);
    resetHostConfig();
}

}  // namespace

namespace {

// applyAssignments() of --set and of the form's completion: each value typed into its
// field or refused with what would be taken, and the file refused as a whole.
TEST(Apply, TypesValuesOrRefusesThemTogether) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> assignments;
        const char* refusal;  // the first, empty when none
        int line;             // the refusal's line
        bool ofTheFile;       // refused for the file it would make
        const char* line2;    // line 2 of the file made, when taken
    };
    const Case cases[] = {
        {{{"rate", "9600"}}, "", 0, false, "COM1:9600"},
        {{{"port", "com3"}, {"port-address", "3e8"}, {"irq", "4"}},
         "",
         0,
         false,
         "COM3:,3E8,41200"},
        {{{"rate", "12345"}},
         "rate: \"12345\" is not one of 300, 1200, 2400, 4800, 9600, 19200",
         2,
         false,
         nullptr},
        {{{"ring-method", " "}},
         "ring-method is blank; choose one of Regular, Long Ring",
         6,
         false,
         nullptr},
        {{{"irq", "4"}}, "irq applies only to COM3 and COM4 (port is COM1)", 2, false, nullptr},
        {{{"irq", "x"}, {"port", "COM3"}},
         "irq: \"x\": character 1 is not a digit 0 to 9",
         2,
         false,
         nullptr},
        {{{"password", "two words"}}, "password: the value has a blank inside", 5, false, nullptr},
        // No value is dropped in silence.
        {{{"ring-count", "5"}},
         "ring-count applies to Long Ring and Ring Back; the ring method is Regular",
         6,
         false,
         nullptr},
        {{{"ring-method", "Triggered Callback"}, {"callback", "None"}},
         "Triggered Callback needs a callback number: give callback= in the same call",
         6,
         false,
         nullptr},
        {{{"ring-method", "Triggered Callback"}, {"callback", "5551212"}},
         "",
         0,
         false,
         "COM1:1200"},
        // Taken one by one, but the file would name COM3 without its address.
        {{{"port", "COM3"}}, "port-address is blank; COM3: needs one", 2, true, nullptr},
    };
    HostConfig record = defaultHostConfig();
    for (const Setting& s : settings()) padToWidth(s, record);
    for (const Case& c : cases) {
        std::vector<Assignment> assignments;
        for (const auto& [name, value] : c.assignments)
            assignments.push_back({findSetting(name), value});
        SCOPED_TRACE(c.assignments.front().first);
        const Applied applied = applyAssignments(record, assignments);
        if (c.refusal[0] == '\0') {
            ASSERT_TRUE(applied.refusals.empty()) << applied.refusals.front().text;
            EXPECT_EQ(lineOf(configFileText(applied.record), 2), c.line2);
            continue;
        }
        ASSERT_FALSE(applied.refusals.empty());
        EXPECT_EQ(applied.refusals.front().text.rfind(c.refusal, 0), 0u)
            << applied.refusals.front().text;
        EXPECT_EQ(applied.refusals.front().line, c.line);
        EXPECT_EQ(applied.refusals.front().setting == nullptr, c.ofTheFile);
    }
    // The form's advice names its field.
    HostConfig form = record;
    std::strcpy(form.ringMethod, "Triggered Callback ");
    const Applied applied =
        applyAssignments(record, assignmentsBetween(record, form), ChangeFrom::Form);
    ASSERT_EQ(applied.refusals.size(), 1u);
    EXPECT_EQ(applied.refusals.front().text,
              "Triggered Callback needs a callback number: type one in the callback field");
}

}  // namespace

namespace {

// The lines come from the settings' descriptions: each setting on its line,
// every line made by the writer, the callback's flag derived.
TEST(Descriptions, GiveEveryLineItsSettings) {
    const std::span<const FileLine> lines = fileLines();
    for (const Setting& s : settings()) {
        SCOPED_TRACE(s.name);
        ASSERT_GE(s.line, 1);
        ASSERT_LE(s.line, static_cast<int>(lines.size()));
        EXPECT_NE(
            lines[static_cast<std::size_t>(s.line - 1)].holds & (1u << static_cast<int>(s.id)), 0u);
        if (s.flagLine != 0) {
            EXPECT_TRUE(lineIsDerived(s.flagLine));
        }
    }
    for (const FileLine& line : lines) {
        EXPECT_NE(line.write, nullptr);
        EXPECT_EQ(line.read == nullptr, line.derived);
        EXPECT_EQ(line.holds == 0, line.derived);
    }
}

TEST(Descriptions, ANumberIsItsDigitsWithinItsRange) {
    Setting number = setting(SettingId::RingCount);
    number.picture = "###";
    number.low = 1;
    number.high = 255;
    const std::pair<const char*, bool> cases[] = {
        {"1", true},    {"255", true}, {"30", true},  {"0", false},
        {"256", false}, {"", false},   {"1a", false}, {"1000", false},
    };
    for (const auto& [text, taken] : cases)
        EXPECT_EQ(numberProblem(number, text).empty(), taken) << text;
    EXPECT_EQ(numberProblem(number, "0"), "is not a number 1 to 255");
}

}  // namespace
