// The "qlconfig" file: exact bytes written, what the reader makes of any
// file, and the old file surviving a failed write.
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "../support/goldenfiles.h"
#include "base/scratchdir.h"
#include "config/config.h"
#include "config/settings.h"

using namespace std::string_literals;

// Faults injected into the writer's steps: while armed, these stand in for
// the C library's functions of the same names, which they call otherwise.
struct Faults {
    int failRename = 0;  // which renameat fails with EIO, counted from 1
    int renames = 0;
    bool refuseLinks = false;       // linkat fails with EPERM
    bool refuseAttributes = false;  // fsetxattr fails with EPERM
    // The process is killed right after this call returns, counted from 1.
    const char* killAfter = nullptr;
    int killAt = 0;
    int calls = 0;
};
Faults faults;

// A kill at a step: SIGKILL, which nothing can catch or clean up after.
void killedAfter(const char* call) {
    if (faults.killAfter != nullptr && std::strcmp(faults.killAfter, call) == 0 &&
        ++faults.calls == faults.killAt) {
        raise(SIGKILL);
    }
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    if (faults.failRename != 0 && ++faults.renames == faults.failRename) {
        errno = EIO;
        return -1;
    }
    static const auto next = real<int (*)(int, const char*, int, const char*)>("renameat");
    const int rc = next(fromDir, from, toDir, to);
    killedAfter("renameat");
    return rc;
}

extern "C" int fsync(int fd) noexcept {
    static const auto next = real<int (*)(int)>("fsync");
    const int rc = next(fd);
    killedAfter("fsync");
    return rc;
}

extern "C" int fchmod(int fd, mode_t mode) noexcept {
    static const auto next = real<int (*)(int, mode_t)>("fchmod");
    const int rc = next(fd, mode);
    killedAfter("fchmod");
    return rc;
}

extern "C" int linkat(int fromDir, const char* from, int toDir, const char* to,
                      int flags) noexcept {
    if (faults.refuseLinks) {
        errno = EPERM;
        return -1;
    }
    static const auto next = real<int (*)(int, const char*, int, const char*, int)>("linkat");
    const int rc = next(fromDir, from, toDir, to, flags);
    killedAfter("linkat");
    return rc;
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size,
                         int flags) noexcept {
    if (faults.refuseAttributes) {
        errno = EPERM;
        return -1;
    }
    static const auto next = real<int (*)(int, const char*, const void*, size_t, int)>("fsetxattr");
    return next(fd, name, value, size, flags);
}

namespace {

// Ties a member's name, as the tests spell it, to its text in a given record. The size travels
// separately because the char pointer that text returns no longer knows the array's length.
struct Member {
    const char* name;
    char* (*text)(HostConfig&);
    std::size_t storage;
};
// clang-format off
#define MEMBER(m) Member{#m, [](HostConfig& c) -> char* { return c.m; }, sizeof(HostConfig::m)}
// The helpers and the bounds test see the record only through this table. A member of HostConfig
// that is not listed cannot be set by name, and a wrong value in it goes unnoticed by
// expectRecord.
const Member members[] = {
    MEMBER(modemInit),      MEMBER(commPort),        MEMBER(portAddress),
    MEMBER(irq),            MEMBER(baudRate),        MEMBER(autobaudMode),
    MEMBER(answerText),     MEMBER(systemPassword),  MEMBER(ringMethod),
    MEMBER(ringCount),      MEMBER(callbackNumber),  MEMBER(dialMode),
    MEMBER(programLine1),   MEMBER(programLine2),    MEMBER(trueRingDetect),
};
#undef MEMBER
// clang-format on

using Values = std::map<std::string, std::string>;

// Writes into the global record without any padding. The ASSERT and FAIL macros return from this
// function only, so after a wrong name or an overlong value the calling test is marked failed but
// runs on.
void set(const char* name, const std::string& value) {
    for (const Member& m : members) {
        if (std::string(m.name) == name) {
            // Strictly less, because strcpy also writes the NUL: storage of 6 takes at most 5
            // characters.
            ASSERT_LT(value.size(), m.storage) << name;
            std::strcpy(m.text(hostConfig), value.c_str());
            return;
        }
    }
    FAIL() << "no member " << name;
}

// Every member padded with blanks or cut to its width, as the form leaves it.
void padToWidths() {
    for (const Setting& s : settings()) padToWidth(s, hostConfig);
}

// The whole record must be the start state with these members changed.
void expectRecord(const Values& changed) {
    // resetHostConfig works on the global record alone, hence the detour. The record under test is
    // put aside, the global one is reset, and the swap then leaves the start state in expected and
    // the tested record back in hostConfig.
    HostConfig expected = hostConfig;
    resetHostConfig();
    std::swap(expected, hostConfig);
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        const char* got = m.text(hostConfig);
        // Checked before the text is used as a string, since without a NUL in its storage the
        // comparison below would read beyond the member. The ASSERT leaves the function at the
        // first such member.
        ASSERT_LT(strnlen(got, m.storage), m.storage) << "no terminator within storage";
        const auto it = changed.find(m.name);
        // A member that the caller did not list must still hold its start value, so a reader that
        // sets too much fails here just as one that sets too little.
        EXPECT_EQ(std::string(got), it != changed.end() ? it->second : m.text(expected));
    }
}

// A file that cannot be opened gives an empty string, the same as an empty file. Where that
// matters, the tests also compare the directory listing.
std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed and the
// file closed before the caller goes on. An existing file is truncated in place and keeps its
// inode, mode and owner.
void putFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Splits at CR LF pairs alone; a lone LF stays inside its line. When no further pair is found,
// start must stand at the end of the bytes: "A\r\nB" gives the one line "A" and a failure for the
// "B" left over.
std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << "text after the last CR LF";
    return lines;
}

// Names in the current directory, without descending into others. They are sorted because a
// directory is listed in no fixed order. Comparing the whole list is how the tests notice a
// temporary file left behind.
std::vector<std::string> directoryEntries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Each test runs in a fresh directory of its own, with a fresh record.
class ConfigFile : public testing::Test {
  protected:
    // The scratch directory is a member, so it has been constructed by the time this runs. If it
    // is not ok, the failed ASSERT makes the framework skip the test body, and no test writes its
    // files elsewhere.
    void SetUp() override {
        resetHostConfig();
        faults = {};
        ASSERT_TRUE(dir_.ok());
    }
    // Runs before the fixture's members are destroyed, so the faults are disarmed by the time the
    // scratch directory goes.
    void TearDown() override {
        faults = {};
        resetHostConfig();
    }

  private:
    ScratchDirectory dir_{"qlconfig-test"};
};

// ---- the exact bytes of written files, and reading them back ----

struct GoldenCase {
    // Also the name under which golden() finds the expected bytes.
    const char* name;
    Values edits;  // applied to the start state with the default modem string
    // Lists what must differ from the start state after reading. It need not equal the edits,
    // since writing trims and cuts: "OPEN SESAME" goes in and "OPEN" comes back.
    Values readBack;
};

// The start state's own answer text. No test sets it, yet it is expected in the record after a
// reset and a write.
const std::string answer = " * * * Quenlor 6.0 At Your Service * * *";
const std::string modem = "ATM0Q0E0V1H0S2=255S10=30S0=0";
// 22 characters long, one fewer than the 23 that the huge-line test finds this member to take from
// a file.
const std::string callback22 = "9,1-800-555-0199,,,123";

// Shared by the golden case and by the reader cases built from the same file. The rate comes back
// without its padding, while autobaudMode and trueRingDetect keep their trailing blanks.
const Values callbackReadBack = {
    {"modemInit", modem},
    {"commPort", "COM3:"},
    {"portAddress", "3E8"},
    {"irq", "4"},
    {"baudRate", "9600"},
    {"autobaudMode", "Autobaud  "},
    {"systemPassword", "SECRET"},
    {"ringMethod", "Triggered Callback"},
    {"ringCount", "2"},  // kept, though the host does not use it after T
    {"dialMode", "Tone"},
    {"callbackNumber", callback22},
    {"programLine1", "DOOR.BAT /S"},
    {"programLine2", "NODE 1"},
    {"trueRingDetect", "No  "},
};

// Edits are given as a user would type them and are padded before the write. In com1_300_lock,
// "Lock Port" therefore comes back with one blank added, and the 20-letter password, having no
// blank in it, comes back whole.
const GoldenCase goldenCases[] = {
    {"com1_2400",
     {{"baudRate", "2400 "}, {"systemPassword", "SECRET"}},
     {{"modemInit", modem},
      {"baudRate", "2400"},
      {"autobaudMode", "Autobaud  "},
      {"systemPassword", "SECRET"},
      {"dialMode", "Tone"}}},
    {"com4_19200",
     {{"modemInit", "ATZ"},
      {"commPort", "COM4:"},
      {"portAddress", "2E8"},
      {"irq", "5"},
      {"baudRate", "19200"},
      {"systemPassword", "OPEN SESAME"},
      {"ringMethod", "Long Ring"},
      {"ringCount", "4"},
      {"dialMode", "Pulse"}},
     {{"modemInit", "ATZ"},
      {"commPort", "COM4:"},
      {"portAddress", "2E8"},
      {"irq", "5"},
      {"baudRate", "19200"},
      {"autobaudMode", "Autobaud  "},
      {"systemPassword", "OPEN"},
      {"ringMethod", "Long Ring"},
      {"ringCount", "4"},
      {"dialMode", "Pulse"}}},
    {"com1_300_lock",
     {{"baudRate", "300  "},
      {"autobaudMode", "Lock Port"},
      {"answerText", "Welcome"},
      {"systemPassword", "ABCDEFGHIJKLMNOPQRST"},
      {"ringMethod", "Ring Back"},
      {"ringCount", "2"},
      {"trueRingDetect", "Yes"}},
     {{"modemInit", modem},
      {"baudRate", "300"},
      {"autobaudMode", "Lock Port "},
      {"answerText", "Welcome"},
      {"systemPassword", "ABCDEFGHIJKLMNOPQRST"},
      {"ringMethod", "Ring Back"},
      {"ringCount", "2"},
      {"dialMode", "Tone"},
      {"trueRingDetect", "Yes "}}},
    {"callback",
     {{"commPort", "COM3:"},
      {"portAddress", "3E8"},
      {"irq", "4"},
      {"baudRate", "9600 "},
      {"systemPassword", "SECRET"},
      {"ringMethod", "Triggered Callback"},
      {"ringCount", "2"},
      {"callbackNumber", callback22},
      {"programLine1", "DOOR.BAT /S"},
      {"programLine2", "NODE 1"}},
     callbackReadBack},
};

TEST_F(ConfigFile, WritesExactBytesAndReadsThemBack) {
    for (const GoldenCase& c : goldenCases) {
        SCOPED_TRACE(c.name);
        // All cases share one directory and one global record, so each must begin from the start
        // state or it would inherit the edits of the case before.
        resetHostConfig();
        setDefaultModemInit();
        for (const auto& [name, value] : c.edits) set(name.c_str(), value);
        padToWidths();
        // A longer old file must not leave its tail behind.
        putFile("qlconfig", std::string(400, 'x'));

        ASSERT_EQ(writeConfigFile(), 0) << configFileError();
        EXPECT_EQ(fileBytes("qlconfig"), golden(c.name));
        // The 400 x's were put in place of the previous case's output, so finding them here shows
        // that the backup holds the file just replaced and not an older one.
        EXPECT_EQ(fileBytes("qlconfig.bak"), std::string(400, 'x'));
        EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"qlconfig", "qlconfig.bak"}));

        // Without this reset the values just written would still be in the record, and a reader
        // that did nothing would pass.
        resetHostConfig();
        ASSERT_EQ(readConfigFile().status, ReadStatus::Read);
        expectRecord(c.readBack);
    }
}

// Writing changes the global record as well as the file. The password is cut at its first blank,
// "OPEN SESAME" to "OPEN", and a callback number of blanks alone becomes empty, while members
// written at a fixed width keep their padding.
TEST_F(ConfigFile, WriterTrimsAndCutsInPlaceButKeepsFixedWidthMembers) {
    setDefaultModemInit();
    set("systemPassword", "OPEN SESAME");
    set("callbackNumber", "  ");
    padToWidths();
    ASSERT_EQ(writeConfigFile(), 0);
    EXPECT_STREQ(hostConfig.modemInit, modem.c_str());
    EXPECT_STREQ(hostConfig.answerText, answer.c_str());
    EXPECT_STREQ(hostConfig.systemPassword, "OPEN");
    EXPECT_STREQ(hostConfig.callbackNumber, "");
    EXPECT_STREQ(hostConfig.programLine1, "");
    EXPECT_STREQ(hostConfig.programLine2, "");
    // Only the port line is trimmed, not the members it is made of.
    EXPECT_STREQ(hostConfig.baudRate, "1200  ");
    EXPECT_STREQ(hostConfig.autobaudMode, "Autobaud  ");
    // Five characters here, as the form pads it, whereas reading the file back gives four, "No  ".
    // That is why the read-back tables above expect the shorter text.
    EXPECT_STREQ(hostConfig.trueRingDetect, "No   ");
}

TEST_F(ConfigFile, RingCodeAndCallbackFlag) {
    struct Case {
        const char* method;
        const char* count;
        const char* callback;
        const char* code;  // line 6
        const char* flag;  // line 7
    };
    const Case cases[] = {
        {"Regular", "3", "", "R", "N"},
        {"Regular", "3", "5551234", "R", "Y"},
        {"Long Ring", "4", "", "L4", "N"},
        {"Ring Back", "2", "", "B2", "N"},
        {"Triggered Callback", "2", "5551234", "T2", "Y"},
        // Triggered callback without a number falls back to regular answering.
        {"Triggered Callback", "2", "NONE", "R", "N"},
        {"Triggered Callback", "2", "", "R", "N"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " / " + c.count + " / " + c.callback);
        resetHostConfig();
        set("ringMethod", c.method);
        set("ringCount", c.count);
        set("callbackNumber", c.callback);
        padToWidths();
        ASSERT_EQ(writeConfigFile(), 0);
        const std::vector<std::string> lines = splitLines(fileBytes("qlconfig"));
        ASSERT_EQ(lines.size(), static_cast<std::size_t>(fileLineCount()));
        EXPECT_EQ(lines[5], c.code);
        EXPECT_EQ(lines[6], c.flag);
    }
}

// ---- reading whatever the file holds ----

std::string lfOnly(std::string text) {
    // Erases the CR of the first pair found and searches again from the front until no pair is
    // left, so "A\r\nB\r\n" becomes "A\nB\n". A CR that no LF follows stays.
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
}

TEST_F(ConfigFile, ReaderCases) {
    struct Case {
        const char* name;
        std::string bytes;
        Values changed;
    };
    const std::string full = golden("callback");
    const std::string firstSeven = full.substr(0, full.find("Y\r\n") + 3);
    Values untilCtrlZ = {{"dialMode", "Pulse"}};
    for (const char* name : {"modemInit", "commPort", "portAddress", "irq", "baudRate",
                             "autobaudMode", "systemPassword", "ringMethod", "ringCount"})
        untilCtrlZ[name] = callbackReadBack.at(name);

    const std::string atz = fileWith({{"modem-init", "ATZ"}});
    const Case cases[] = {
        {"CR LF", full, callbackReadBack},
        {"LF only", lfOnly(full), callbackReadBack},
        {"Ctrl-Z after the last line", full + "\x1A", callbackReadBack},
        {"Ctrl-Z ends the file", firstSeven + "\x1A" + full.substr(firstSeven.size()), untilCtrlZ},
        // modemInit keeps its empty start; the port and dial lines parse empty text.
        {"empty file", "", {{"commPort", ""}, {"baudRate", ""}, {"dialMode", "Pulse"}}},
        {"ends after line 3",
         firstLines(fileWith({{"modem-init", "ATZ"},
                              {"port", "COM2:"},
                              {"rate", "2400"},
                              {"autobaud", "Lock Port"}}),
                    3),
         {{"modemInit", "ATZ"},
          {"commPort", "COM2:"},
          {"baudRate", "2400"},
          {"autobaudMode", "Lock Port "},
          {"dialMode", "Pulse"}}},
        {"modem string with an inner blank",
         firstLines(fileWith({{"modem-init", "AT Z"}}), 2),
         {{"modemInit", "AT"}, {"baudRate", "1200"}, {"dialMode", "Pulse"}}},
        // Only COM3 and COM4 have the long form; the rate is cut to what it holds.
        {"COM5 read as it stands",
         firstLines(withLine(atz, 2, "COM5:,2E8,52400"), 2),
         {{"modemInit", "ATZ"},
          {"commPort", "COM5:"},
          {"baudRate", ",2E8,52"},
          {"dialMode", "Pulse"}}},
        {"COM3 line cut short",
         firstLines(withLine(atz, 2, "COM3:,3E"), 2),
         {{"modemInit", "ATZ"},
          {"commPort", "COM3:"},
          {"portAddress", "3E"},
          {"baudRate", ""},
          {"dialMode", "Pulse"}}},
        // A new configuration's dialog leaves the address and IRQ blank; the
        // rate after them still comes back.
        {"COM3 with a blank address and IRQ",
         firstLines(withLine(atz, 2, "COM3:,   , 1200"), 2),
         {{"modemInit", "ATZ"},
          {"commPort", "COM3:"},
          {"portAddress", "   "},
          {"irq", " "},
          {"baudRate", "1200"},
          {"dialMode", "Pulse"}}},
        // Line 3 holds 11 characters; the rest becomes line 4, and so on.
        {"overlong line shifts the rest",
         firstLines(withLine(withLine(atz, 3, "Lock Port  extra"), 4, "HELLO THERE"), 4),
         {{"modemInit", "ATZ"},
          {"baudRate", "1200"},
          {"autobaudMode", "Lock Port  "},
          {"answerText", "extra"},
          {"systemPassword", "HELLO"},
          {"dialMode", "Pulse"}}},
        {"NUL ends the text, not the line",
         "AB\0CD\r\nCOM2:1200\r\n"s,
         {{"modemInit", "AB"}, {"commPort", "COM2:"}, {"baudRate", "1200"}, {"dialMode", "Pulse"}}},
        {"long ring without a count",
         firstLines(
             withLine(fileWith({{"modem-init", "ATZ"}, {"answer-text", "Hi"}, {"password", "PW"}}),
                      6, "L"),
             8),
         {{"modemInit", "ATZ"},
          {"baudRate", "1200"},
          {"autobaudMode", "Autobaud  "},
          {"answerText", "Hi"},
          {"systemPassword", "PW"},
          {"ringMethod", "Long Ring"},
          {"ringCount", ""},
          {"dialMode", "Tone"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putFile("qlconfig", c.bytes);
        resetHostConfig();
        ASSERT_EQ(readConfigFile().status, ReadStatus::Read);
        expectRecord(c.changed);
    }
}

TEST_F(ConfigFile, HugeLineFillsEachMemberOnlyAsFarAsItHolds) {
    // 3 MiB with no line end at all, so every line the reader asks for is cut from the same run of
    // X's, and each member is offered more than it can take.
    putFile("qlconfig", std::string(3 << 20, 'X'));
    ASSERT_EQ(readConfigFile().status, ReadStatus::Read);
    const auto xs = [](std::size_t n) { return std::string(n, 'X'); };
    // The port line is shared out, 5 characters to commPort and 7 to baudRate. ringMethod and
    // dialMode are words chosen by a code letter, so they show what an X selects and not X's.
    expectRecord({{"modemInit", xs(66)},
                  {"commPort", xs(5)},
                  {"baudRate", xs(7)},
                  {"autobaudMode", xs(11)},
                  {"answerText", xs(66)},
                  {"systemPassword", xs(21)},
                  {"ringMethod", "Triggered Callback"},
                  {"dialMode", "Pulse"},
                  {"callbackNumber", xs(23)},
                  {"programLine1", xs(64 + 1)},
                  {"programLine2", xs(64 + 1)},
                  {"trueRingDetect", xs(4)}});
}

TEST_F(ConfigFile, GarbageStaysInBounds) {
    // The shortest files: a lone line end, a lone Ctrl-Z, a lone NUL, a port without a rate. The s
    // suffix is needed for the NUL, as a plain literal would convert to an empty string.
    std::vector<std::string> files = {"\n", "\r", "\x1A", "\0"s, "X", "COM4", "\r\r\r\r\n"};
    // A fixed seed, and a generator whose sequence the C++ standard lays down, so every run makes
    // the same files and a failing file number can be reproduced.
    std::mt19937 random(1234);
    for (std::size_t size : {2u, 17u, 90u, 300u, 5000u, 70000u}) {
        for (int round = 0; round < 4; ++round) {
            std::string bytes(size, '\0');
            for (char& b : bytes) {
                // Plenty of line ends, so that every line gets its turn.
                const unsigned v = random() % 300;
                // v runs from 0 to 299. The 44 values from 256 up become line ends, 256 a CR and
                // 257 an LF, which is about one byte in seven; the rest are taken as the byte
                // itself, so NUL and Ctrl-Z occur too.
                b = v >= 256 ? (v % 2 ? '\n' : '\r') : static_cast<char>(v);
            }
            files.push_back(bytes);
        }
    }
    // The trace names a file by its index: 0 to 6 are the fixed ones above, then come four for
    // each of the six sizes, 31 in all. Index 7 is the first random file of 2 bytes.
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i) + ", " + std::to_string(files[i].size()) +
                     " bytes");
        putFile("qlconfig", files[i]);
        resetHostConfig();
        ASSERT_EQ(readConfigFile().status, ReadStatus::Read);
        // What the members hold is left open for garbage; the one demand is a terminator within
        // each member's storage.
        for (const Member& m : members)
            EXPECT_LT(strnlen(m.text(hostConfig), m.storage), m.storage) << m.name;
    }
}

TEST_F(ConfigFile, UnreadableFileChangesNothing) {
    struct Case {
        const char* name;
        void (*make)();
        const char* message;
        ReadStatus status;
    };
    const Case cases[] = {
        {"missing", [] {}, "cannot read qlconfig: No such file or directory", ReadStatus::Missing},
        // Only a file that is not there is missing.
        {"a directory", [] { ASSERT_EQ(mkdir("qlconfig", 0755), 0); },
         "cannot read qlconfig: Is a directory", ReadStatus::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        set("commPort", "COM3:");
        // The port was changed first so that the record differs from the start state. A reader
        // that reset the record before it found the file unreadable would then be caught.
        const HostConfig before = hostConfig;
        const ReadResult read = readConfigFile();
        EXPECT_EQ(read.status, c.status);
        EXPECT_EQ(read.error, c.message);
        // Compares the raw bytes of the whole record, so what lies behind a member's terminator
        // must be untouched too.
        EXPECT_EQ(std::memcmp(&hostConfig, &before, sizeof before), 0);
        // remove_all copes with both cases: it deletes the directory and does not fail when
        // nothing is there.
        std::filesystem::remove_all("qlconfig");
    }
}

// ---- replacing the file ----

const std::string oldFile = "OLD SETTINGS\r\n";

TEST_F(ConfigFile, RenameFailureLeavesNoTemporaryFile) {
    // A non-empty directory cannot be renamed over.
    ASSERT_EQ(mkdir("qlconfig", 0755), 0);
    putFile("qlconfig/keep", oldFile);
    EXPECT_NE(writeConfigFile(), 0);
    // rfind with position 0 can match only at the very start, so this checks the prefix and leaves
    // the reason behind it open.
    EXPECT_EQ(configFileError().rfind("cannot write qlconfig: ", 0), 0u) << configFileError();
    EXPECT_EQ(fileBytes("qlconfig/keep"), oldFile);
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"qlconfig"});
}

// Runs the writer in a child prepared by `setUp` (so the test process keeps
// its limits and identity); gives the writer's result and its message.
struct ChildWrite {
    // 0 or 1 from the writer, or whatever code setUp exits with. -1 means that the pipe, the fork
    // or the wait failed, or that a signal ended the child.
    int rc;
    std::string message;
};
template <typename SetUp>
ChildWrite writeInChild(SetUp setUp) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {-1, "pipe failed"};
    const pid_t child = fork();
    if (child < 0) return {-1, "fork failed"};
    if (child == 0) {
        setUp();
        const int rc = writeConfigFile();
        const std::string& message = configFileError();
        (void)!write(pipeFds[1], message.data(), message.size());
        // _exit runs no destructors and no exit handlers. The child is a copy of the whole test
        // process, and a normal exit would repeat clean-up and output that belong to the parent.
        _exit(rc == 0 ? 0 : 1);
    }
    // The parent must close its copy of the write end first: while one is open anywhere, the read
    // loop below never sees the end. The loop also runs before waitpid, so a child with a long
    // message cannot block on a full pipe.
    close(pipeFds[1]);
    std::string message;
    char chunk[256];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) message.append(chunk, n);
    close(pipeFds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return {-1, message};
    return {WEXITSTATUS(status), message};
}

TEST_F(ConfigFile, ShortWriteKeepsTheOldFile) {
    // A file-size limit fails the write for anyone, root included.
    putFile("qlconfig", oldFile);
    // Going over the size limit normally kills the process with SIGXFSZ. With the signal ignored,
    // the write fails with EFBIG, which the writer can report. The limit of 20 bytes is sure to be
    // hit, as the CR LF pairs of twelve lines alone take 24, while the pipe that carries the
    // message is not subject to it.
    const ChildWrite result = writeInChild([] {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit = {20, 20};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(result.rc, 1) << "a write cut short was reported as success";
    EXPECT_EQ(result.message, "cannot write qlconfig: File too large");
    EXPECT_EQ(fileBytes("qlconfig"), oldFile);
    // Nothing is renamed before both files are whole: no backup either.
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"qlconfig"});
}

TEST_F(ConfigFile, UnwritableDirectoryKeepsTheOldFile) {
    putFile("qlconfig", oldFile);
    // Set explicitly so that the umask cannot make the file unreadable to the unprivileged user.
    // The failure then comes from the directory and not from the file.
    ASSERT_EQ(chmod("qlconfig", 0644), 0);
    ASSERT_EQ(chmod(".", 0555), 0);
    // Root writes through directory permissions: then the writer runs as an
    // unprivileged user, who may read the directory but not write it.
    const ChildWrite result = writeInChild([] {
        // The group must go first: once the user is no longer root, the process may not change its
        // group. Exit code 2 sets a failed preparation apart from the writer's own 0 and 1.
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    });
    ASSERT_NE(result.rc, 2) << "could not drop privileges";
    EXPECT_EQ(result.rc, 1);
    EXPECT_EQ(result.message, "cannot write qlconfig: Permission denied");
    EXPECT_EQ(fileBytes("qlconfig"), oldFile);
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"qlconfig"});
}

// Uses lstat, so for a symbolic link it describes the link and not its target. The file type bits
// are included: callers mask with 07777 for the permissions or test the type with S_ISLNK.
mode_t modeOf(const char* path) {
    struct stat st {};
    EXPECT_EQ(lstat(path, &st), 0);
    return st.st_mode;
}

TEST_F(ConfigFile, NewFileTakesTheOldModeOrIsOwnerOnly) {
    struct Case {
        int oldMode;  // -1: no old file
        mode_t mask;
        mode_t expected;
    };
    // With no old file the mode is 0600 under either mask. An old mode is kept even where the mask
    // would take bits away: 0604 under umask 077 would be 0600 if the mask applied, and 0604 is
    // expected.
    const Case cases[] = {{-1, 022, 0600}, {-1, 077, 0600}, {0640, 022, 0640}, {0604, 077, 0604}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "old " << c.oldMode << " umask " << c.mask);
        // Without this, the file from the case before would hand on its mode, and a case meant to
        // have no old file would have one.
        std::filesystem::remove("qlconfig");
        if (c.oldMode >= 0) {
            putFile("qlconfig", oldFile);
            ASSERT_EQ(chmod("qlconfig", static_cast<mode_t>(c.oldMode)), 0);
        }
        // The umask belongs to the whole process. It is put back before the ASSERT, so that a
        // failure cannot leave it changed for the tests that follow.
        const mode_t saved = umask(c.mask);
        const int rc = writeConfigFile();
        umask(saved);
        ASSERT_EQ(rc, 0) << configFileError();
        EXPECT_EQ(modeOf("qlconfig") & 07777, c.expected);
    }
}

// Tells whether a name still stands for the same file, which equal contents cannot show. As lstat
// does not follow links, a link gives its own number.
ino_t inodeOf(const char* path) {
    struct stat st {};
    EXPECT_EQ(lstat(path, &st), 0) << path;
    return st.st_ino;
}

TEST_F(ConfigFile, BackupKeepsTheReplacedFileAndBothKeepOwnerGroupAndMode) {
    putFile("qlconfig", oldFile);
    putFile("qlconfig.bak", "AN EARLIER BACKUP\r\n");
    ASSERT_EQ(chmod("qlconfig", 0640), 0);
    // As root the file belongs to the host's user, as a host directory's does.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown("qlconfig", 65534, 65534), 0);
    }
    struct stat before {};
    ASSERT_EQ(stat("qlconfig", &before), 0);

    ASSERT_EQ(writeConfigFile(), 0) << configFileError();
    EXPECT_EQ(splitLines(fileBytes("qlconfig")).size(), static_cast<std::size_t>(fileLineCount()));
    EXPECT_EQ(fileBytes("qlconfig.bak"), oldFile);
    for (const char* name : {"qlconfig", "qlconfig.bak"}) {
        SCOPED_TRACE(name);
        struct stat after {};
        ASSERT_EQ(stat(name, &after), 0);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
    }
    // What changed, as --set says it.
    EXPECT_EQ(configWriteSummary(),
              "wrote qlconfig: modem-init OLD -> \"\"; port \"\" -> COM1:; rate \"\" -> 1200; "
              "dialing Pulse -> Tone; previous in qlconfig.bak");

    // The same bytes again: the file is replaced still (the host may watch
    // its time), the backup of the version before is kept.
    const ino_t first = inodeOf("qlconfig");
    ASSERT_EQ(writeConfigFile(), 0) << configFileError();
    EXPECT_NE(inodeOf("qlconfig"), first);
    EXPECT_EQ(fileBytes("qlconfig.bak"), oldFile);
    EXPECT_EQ(configWriteSummary(), "wrote qlconfig, unchanged; qlconfig.bak kept");
    // A line that reads the same but is written otherwise is a change.
    const std::string written = fileBytes("qlconfig");
    putFile("qlconfig", written.substr(0, written.size() - 2) + "\n");
    ASSERT_EQ(writeConfigFile(), 0) << configFileError();
    EXPECT_EQ(fileBytes("qlconfig.bak"), written.substr(0, written.size() - 2) + "\n");
    EXPECT_EQ(configWriteSummary(), "wrote qlconfig: no setting changed; previous in qlconfig.bak");
    // Settings, not lines: the port line holds four.
    set("commPort", "COM3:");
    set("portAddress", "3E8");
    set("irq", "4");
    set("baudRate", "9600 ");
    ASSERT_EQ(writeConfigFile(), 0) << configFileError();
    EXPECT_EQ(configWriteSummary(),
              "wrote qlconfig: port COM1: -> COM3:; port-address \"\" -> 3E8; irq \"\" -> 4; rate "
              "1200 -> 9600; previous in qlconfig.bak");
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"qlconfig", "qlconfig.bak"}));
}

TEST_F(ConfigFile, NewFileSummarySaysThereWasNoPreviousVersion) {
    ASSERT_EQ(writeConfigFile(), 0) << configFileError();
    EXPECT_EQ(configWriteSummary(), "wrote qlconfig, a new file; no previous version");
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"qlconfig"});
    // Written again the same: no backup is made, and none is claimed.
    ASSERT_EQ(writeConfigFile(), 0) << configFileError();
    EXPECT_EQ(configWriteSummary(), "wrote qlconfig, unchanged");
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"qlconfig"});
}

TEST_F(ConfigFile, SymlinkIsWrittenThroughAndStays) {
    ASSERT_EQ(mkdir("shared", 0755), 0);
    putFile("shared/host1", oldFile);
    ASSERT_EQ(chmod("shared/host1", 0604), 0);
    // Two links, the second relative to the first's directory.
    ASSERT_EQ(symlink("host1", "shared/current"), 0);
    ASSERT_EQ(symlink("shared/current", "qlconfig"), 0);
    const ino_t linkInode = inodeOf("qlconfig");

    ASSERT_EQ(writeConfigFile(), 0) << configFileError();
    EXPECT_TRUE(S_ISLNK(modeOf("qlconfig")));
    EXPECT_EQ(inodeOf("qlconfig"), linkInode);
    EXPECT_TRUE(S_ISLNK(modeOf("shared/current")));
    EXPECT_EQ(splitLines(fileBytes("shared/host1")).size(),
              static_cast<std::size_t>(fileLineCount()));
    EXPECT_EQ(modeOf("shared/host1") & 07777, 0604u);
    EXPECT_EQ(fileBytes("shared/host1.bak"), oldFile);
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"qlconfig", "shared"}));
    EXPECT_EQ(configWriteSummary(),
              "wrote qlconfig (linked to shared/host1): modem-init OLD -> \"\"; port \"\" -> "
              "COM1:; rate \"\" -> 1200; dialing Pulse -> Tone; previous in shared/host1.bak");
    resetHostConfig();
    const ReadResult read = readConfigFile();
    EXPECT_EQ(read.status, ReadStatus::Read) << read.error;
}

// The summary line goes to the terminal: a link target's control bytes are
// shown as \xHH.
TEST_F(ConfigFile, SummaryShowsALinkTargetsControlBytesAsText) {
    putFile("host\x1b]0;x\x07", oldFile);
    ASSERT_EQ(symlink("host\x1b]0;x\x07", "qlconfig"), 0);
    ASSERT_EQ(writeConfigFile(), 0) << configFileError();
    EXPECT_EQ(configWriteSummary(),
              "wrote qlconfig (linked to host\\x1B]0;x\\x07): modem-init OLD -> \"\"; port \"\" "
              "-> COM1:; rate \"\" -> 1200; dialing Pulse -> Tone; previous in "
              "host\\x1B]0;x\\x07.bak");
}

TEST_F(ConfigFile, LinkOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    putFile("target", oldFile);
    ASSERT_EQ(symlink("target", "qlconfig"), 0);
    // lchown changes the owner of the link itself, where chown would follow it and give away the
    // target.
    ASSERT_EQ(lchown("qlconfig", 65534, 65534), 0);
    const std::string refusal =
        "it is a symbolic link owned by another user (uid 65534); not followed";
    const ReadResult read = readConfigFile();
    EXPECT_EQ(read.status, ReadStatus::Failed);
    EXPECT_EQ(read.error, "cannot read qlconfig: " + refusal);
    EXPECT_NE(writeConfigFile(), 0);
    EXPECT_EQ(configFileError(), "cannot write qlconfig: " + refusal);
    // The refusal must come before anything is done through the link, so the target keeps its
    // bytes and, as the listing below shows, gains no backup beside it.
    EXPECT_EQ(fileBytes("target"), oldFile);
    EXPECT_TRUE(S_ISLNK(modeOf("qlconfig")));
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"qlconfig", "target"}));
}

// A directory on the way of root's link, swapped by another user for a link
// of their own, leads nowhere: nothing is read, locked or written there.
TEST_F(ConfigFile, DirectoryLinkOfAnotherUserOnTheLinksWayIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    ASSERT_EQ(mkdir("elsewhere", 0755), 0);
    putFile("elsewhere/qlconfig", oldFile);
    // The link may be made before real exists, since its text is not checked at creation. The way
    // is qlconfig to real/qlconfig to elsewhere/qlconfig, with real the one link on it that
    // another user owns.
    ASSERT_EQ(symlink("real/qlconfig", "qlconfig"), 0);
    ASSERT_EQ(symlink("elsewhere", "real"), 0);
    ASSERT_EQ(lchown("real", 65534, 65534), 0);
    const std::string refusal =
        "real is a symbolic link owned by another user (uid 65534); not followed";
    const ReadResult read = readConfigFile();
    EXPECT_EQ(read.status, ReadStatus::Failed);
    EXPECT_EQ(read.error, "cannot read qlconfig: " + refusal);
    EXPECT_NE(writeConfigFile(), 0);
    EXPECT_EQ(configFileError(), "cannot write qlconfig: " + refusal);
    { const ConfigFileLock lock; }
    EXPECT_EQ(fileBytes("elsewhere/qlconfig"), oldFile);
    // directoryEntries lists the current directory alone, so this one is read by hand. Names that
    // begin with a dot are passed over, "." and ".." among them. A lock file, temporary file or
    // backup made through the link would show up here.
    DIR* listing = opendir("elsewhere");
    ASSERT_NE(listing, nullptr);
    std::vector<std::string> there;
    while (const dirent* entry = readdir(listing))
        if (entry->d_name[0] != '.') there.push_back(entry->d_name);
    closedir(listing);
    EXPECT_EQ(there, std::vector<std::string>{"qlconfig"});

    // The same way through links of the user's own is followed, an absolute
    // one included.
    ASSERT_EQ(lchown("real", 0, 0), 0);
    // With a null buffer, getcwd allocates one of the right size, which must be released with
    // free.
    char* here = getcwd(nullptr, 0);
    ASSERT_NE(here, nullptr);
    ASSERT_EQ(unlink("qlconfig"), 0);
    // The absolute path still passes through real, now a link of root's own, and the "/./" in it
    // must be stepped over.
    ASSERT_EQ(symlink((std::string(here) + "/real/./qlconfig").c_str(), "qlconfig"), 0);
    std::free(here);
    resetHostConfig();
    EXPECT_EQ(readConfigFile().status, ReadStatus::Read);
    ASSERT_EQ(writeConfigFile(), 0) << configFileError();
    EXPECT_EQ(fileBytes("elsewhere/qlconfig.bak"), oldFile);
}

TEST_F(ConfigFile, AFileThatIsNotRegularIsRefusedAtOnce) {
    struct Case {
        const char* name;
        void (*make)();
        const char* reason;
    };
    const Case cases[] = {
        {"a FIFO", [] { ASSERT_EQ(mkfifo("qlconfig", 0600), 0); }, "not a regular file"},
        {"a link to a terminal", [] { ASSERT_EQ(symlink("/dev/tty", "qlconfig"), 0); },
         "not a regular file"},
        {"a link to /dev/zero", [] { ASSERT_EQ(symlink("/dev/zero", "qlconfig"), 0); },
         "not a regular file"},
        {"a dangling link", [] { ASSERT_EQ(symlink("gone", "qlconfig"), 0); },
         "it links to gone, which does not exist"},
        // The link's text is echoed, never its control bytes.
        {"a dangling link with an escape", [] { ASSERT_EQ(symlink("\x1b[2J", "qlconfig"), 0); },
         "it links to \\x1B[2J, which does not exist"},
    };
    // That each call returns at all is part of the test: an ordinary open of a FIFO without a
    // writer would block, and reading /dev/zero would never reach an end.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const ReadResult read = readConfigFile();
        EXPECT_EQ(read.status, ReadStatus::Failed);
        EXPECT_EQ(read.error, std::string("cannot read qlconfig: ") + c.reason);
        // The dangling links are tried with the reader only; the writer is asked to refuse the
        // other three.
        if (std::string(c.name).find("dangling") == std::string::npos) {
            EXPECT_NE(writeConfigFile(), 0);
            EXPECT_EQ(configFileError(), std::string("cannot write qlconfig: ") + c.reason);
        }
        // Removes the link itself and not what it points to, which matters here with links to
        // devices.
        std::filesystem::remove("qlconfig");
    }
}

TEST_F(ConfigFile, ChangeSinceReadIsSeen) {
    struct Case {
        const char* name;
        bool read;                 // the session read a file first
        const char* onDiskAtSave;  // nullptr: no file
        ConfigFileChange expected;
    };
    // In the "same bytes" case the file has been deleted and made again, so the contents decide
    // and not the file's identity. "Other bytes" differs by a single blank before the CR LF.
    const Case cases[] = {
        {"nothing read, none there", false, nullptr, ConfigFileChange::None},
        {"nothing read, one appeared", false, "OTHER\r\n", ConfigFileChange::Appeared},
        {"read, same bytes", true, "OLD SETTINGS\r\n", ConfigFileChange::None},
        {"read, other bytes", true, "OLD SETTINGS \r\n", ConfigFileChange::Changed},
        {"read, removed", true, nullptr, ConfigFileChange::Vanished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // What was read last is remembered outside the fixture, so without this a case that reads
        // nothing would compare with the previous case's file.
        resetConfigFileState();
        std::filesystem::remove("qlconfig");
        if (c.read) {
            putFile("qlconfig", oldFile);
            ASSERT_EQ(readConfigFile().status, ReadStatus::Read);
            // Taken away after the read, so that onDiskAtSave alone settles what the comparison
            // meets.
            std::filesystem::remove("qlconfig");
        }
        if (c.onDiskAtSave != nullptr) putFile("qlconfig", c.onDiskAtSave);
        EXPECT_EQ(configFileChangedSinceRead(), c.expected);
    }
    // What a save wrote is what the next one compares with.
    ASSERT_EQ(writeConfigFile(), 0);
    EXPECT_EQ(configFileChangedSinceRead(), ConfigFileChange::None);
    // What the operator agreed to replace is what the next comparison takes,
    // an unreadable file too (the write then says why); nothing later is.
    putFile("qlconfig", "THIRD\r\n");
    EXPECT_EQ(configFileChangedSinceRead(), ConfigFileChange::Changed);
    // Comparing does not by itself move the remembered version; accepting does. Hence the order
    // each time: compare and see Changed, accept, compare again and see None. The fourth text is
    // then Changed once more, because only the third was accepted.
    acceptSeenConfigFile();
    EXPECT_EQ(configFileChangedSinceRead(), ConfigFileChange::None);
    putFile("qlconfig", "FOURTH\r\n");
    EXPECT_EQ(configFileChangedSinceRead(), ConfigFileChange::Changed);
    std::filesystem::remove("qlconfig");
    ASSERT_EQ(mkdir("qlconfig", 0755), 0);
    EXPECT_EQ(configFileChangedSinceRead(), ConfigFileChange::Changed);
    acceptSeenConfigFile();
    EXPECT_EQ(configFileChangedSinceRead(), ConfigFileChange::None);
    // TearDown does not make this call, so it is made here to keep the accepted directory from
    // being what the next test compares with.
    resetConfigFileState();
}

// A second program's turn comes after the first one's write: it reads what
// the first wrote, never the file from before.
TEST_F(ConfigFile, LockMakesASecondProgramWaitForTheFirstOnesWrite) {
    putFile("qlconfig", oldFile);
    int ready[2];
    // The pipe is the starting signal: the child reads one byte before it tries the lock, and the
    // parent sends that byte once it holds it. Without it the child could win the lock and rightly
    // read the old file.
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // If the child kept its own copy of the write end, a parent that died before signalling
        // would leave it waiting forever. As it is, the read returns 0 and the child exits with 2.
        close(ready[1]);
        char byte = 0;
        if (read(ready[0], &byte, 1) != 1) _exit(2);
        const ConfigFileLock lock;
        std::string text;
        // Exit code 0 needs all three: the lock was taken, the file could be read, and it held
        // what the parent wrote under its lock.
        _exit(lock.ok() && readConfigText(text).status == ReadStatus::Read && text == "NEW\r\n"
                  ? 0
                  : 1);
    }
    close(ready[0]);
    {
        // Held until the end of this block, which comes after the new text is written. EXPECT is
        // used inside and not ASSERT, so that the parent still sends the byte and collects the
        // child when a check fails.
        const ConfigFileLock lock;
        EXPECT_TRUE(lock.ok());
        EXPECT_EQ(write(ready[1], "x", 1), 1);
        // Time enough for the other to read the old file, were it not waiting.
        usleep(200 * 1000);
        putFile("qlconfig", "NEW\r\n");
    }
    close(ready[1]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// ---- the order of the steps, and what the files keep ----

const std::string earlierBackup = "AN EARLIER BACKUP\r\n";

// Sets a user attribute; false where the file system has none.
bool setUserAttribute(const char* path, const char* name, const std::string& value) {
    // Creates the attribute or replaces it. Like getxattr below, it follows symbolic links. The
    // access list is set through it too, under its system name.
    return setxattr(path, name, value.data(), value.size(), 0) == 0;
}

// An attribute that is missing, or that does not fit into 256 bytes, gives "(none)". The string is
// built from the size returned, since a value such as the access list contains NUL bytes.
std::string attribute(const char* path, const char* name) {
    char value[256];
    const ssize_t size = getxattr(path, name, value, sizeof value);
    return size < 0 ? "(none)" : std::string(value, static_cast<std::size_t>(size));
}

TEST_F(ConfigFile, EveryFailedStepLeavesTheFileAndTheBackupAsTheyWere) {
    struct Case {
        const char* name;
        Faults faults;
        bool needsAttributes;
        const char* message;
    };
    // The numbers fill Faults in order: the rename to fail, the count so far, links refused,
    // attributes refused. They also fix the order of the writer's steps: rename 1 puts the new
    // file in place, rename 2 the backup. With 2 failing, the new file is already there and has to
    // be taken back.
    const Case cases[] = {
        {"the new file's rename",
         {1, 0, false, false},
         false,
         "cannot write qlconfig: Input/output error"},
        {"the backup's rename",
         {2, 0, false, false},
         false,
         "cannot write qlconfig: cannot keep qlconfig.bak: Input/output error"},
        {"a copied backup, the new file's rename",
         {1, 0, true, false},
         false,
         "cannot write qlconfig: Input/output error"},
        {"a copied backup, its rename",
         {2, 0, true, false},
         false,
         "cannot write qlconfig: cannot keep qlconfig.bak: Input/output error"},
        {"an attribute that cannot be kept",
         {0, 0, false, true},
         true,
         "cannot write qlconfig: cannot keep its extended attribute user.origin: Operation not "
         "permitted"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        putFile("qlconfig", oldFile);
        putFile("qlconfig.bak", earlierBackup);
        if (c.needsAttributes && !setUserAttribute("qlconfig", "user.origin", "host")) {
            std::printf("(no extended attributes here: %s not tried)\n", c.name);
            // Skips this one case where the file system has no user attributes; the others have
            // already been checked.
            continue;
        }
        const ino_t before = inodeOf("qlconfig");
        // Armed just around the write, after the files are prepared, and disarmed before the
        // checks, so that a fault can strike the writer alone.
        faults = c.faults;
        EXPECT_NE(writeConfigFile(), 0);
        faults = {};
        EXPECT_EQ(configFileError(), c.message);
        EXPECT_EQ(fileBytes("qlconfig"), oldFile);
        // A copied backup that cannot be renamed goes back as the file.
        if (!c.faults.refuseLinks) {
            EXPECT_EQ(inodeOf("qlconfig"), before);
        }
        EXPECT_EQ(fileBytes("qlconfig.bak"), earlierBackup);
        EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"qlconfig", "qlconfig.bak"}));
    }
}

// The backup is the old file itself where it can be linked, else a copy
// with its mode and attributes.
TEST_F(ConfigFile, BackupIsTheOldFileOrACopyOfAllOfIt) {
    for (const bool refuseLinks : {false, true}) {
        SCOPED_TRACE(refuseLinks ? "links refused" : "linked");
        std::filesystem::remove("qlconfig.bak");
        putFile("qlconfig", oldFile);
        ASSERT_EQ(chmod("qlconfig", 0604), 0);
        const bool attributes = setUserAttribute("qlconfig", "user.origin", "host");
        const ino_t old = inodeOf("qlconfig");
        faults.refuseLinks = refuseLinks;
        ASSERT_EQ(writeConfigFile(), 0) << configFileError();
        faults = {};
        EXPECT_EQ(fileBytes("qlconfig.bak"), oldFile);
        // Checks both directions: with links allowed the backup must have the old file's inode,
        // and with links refused it must have another, being a copy.
        EXPECT_EQ(inodeOf("qlconfig.bak") == old, !refuseLinks);
        EXPECT_EQ(modeOf("qlconfig.bak") & 07777, 0604u);
        // Whether the attribute could be set was noted above; where the file system has none, the
        // mode and the contents are still checked.
        if (attributes) {
            EXPECT_EQ(attribute("qlconfig.bak", "user.origin"), "host");
        }
        EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"qlconfig", "qlconfig.bak"}));
    }
}

// ---- a save cut short ----

std::vector<std::string> sorted(std::vector<std::string> lines) {
    std::sort(lines.begin(), lines.end());
    return lines;
}

// What killed saves leave is finished by its role, each told in a line: the
// old file's link alone (past the replace) becomes the backup, a new file
// that replaced nothing goes, with the old file's link beside it. Files of
// other names, kinds or owners stay.
TEST_F(ConfigFile, TemporariesOfKilledSavesAreFinishedByTheirRole) {
    putFile("qlconfig", "NEW\r\n");
    putFile("qlconfig.bak", earlierBackup);
    putFile("qlconfig.old-Ab12Cd", oldFile);
    putFile("qlconfig.new-Xy34Zw", "NEWER\r\n");
    putFile("qlconfig.new-Pq56Rs", "NEWER\r\n");
    putFile("qlconfig.old-Pq56Rs", "NEW\r\n");
    // An earlier version's temporary file, and a lock file's replacement cut
    // short: neither holds anything, and both go unsaid.
    putFile("qlconfig.tmpAb12Cd", "SESAME\r\n");
    putFile("qlconfig.lock.new-Ab12Cd", "");
    const std::vector<std::string> kept = {
        "qlconfig.backup",     "qlconfig.new-Ab12C",   "qlconfig.old-Ab12Cde",
        "qlconfig.old-Ab-2Cd", "xqlconfig.old-Ab12Cd", "qlconfig.new-DIR123",
        "qlconfig.old-LINK12", "qlconfig.tmpAb12C",    "qlconfig.tmpAb12Cde",
        "qlconfig.tmpAb-2Cd",  "xqlconfig.tmpAb12Cd",  "qlconfig.tmpDIR123",
        "qlconfig.tmpLINK12",  "qlconfig.tmpHELD12"};
    for (const std::string& name : kept) {
        if (name.find("DIR123") != std::string::npos) {
            ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
        } else if (name.find("LINK12") != std::string::npos) {
            ASSERT_EQ(symlink("qlconfig", name.c_str()), 0);
        } else {
            putFile(name, "keep");
        }
    }
    // An earlier version's save in progress holds its file locked.
    const int held = open("qlconfig.tmpHELD12", O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    // A dry run tells what is left, and changes nothing.
    const std::vector<std::string> before = directoryEntries();
    finishInterruptedConfigSaves("--dry-run writes nothing");
    const std::string left = "an interrupted save is not finished (--dry-run writes nothing): ";
    EXPECT_EQ(sorted(takeConfigFileNotes("host")),
              (std::vector<std::string>{
                  left + "host/qlconfig.new-Pq56Rs is a new file that replaced nothing",
                  left + "host/qlconfig.new-Xy34Zw is a new file that replaced nothing",
                  left + "host/qlconfig.old-Ab12Cd is the file it replaced"}));
    EXPECT_EQ(directoryEntries(), before);

    finishInterruptedConfigSaves();
    const std::string done = "finished an interrupted save: ";
    EXPECT_EQ(sorted(takeConfigFileNotes("host")),
              (std::vector<std::string>{
                  done + "host/qlconfig.bak is the file it replaced",
                  done + "removed host/qlconfig.new-Pq56Rs, a new file that replaced nothing",
                  done + "removed host/qlconfig.new-Xy34Zw, a new file that replaced nothing"}));
    EXPECT_EQ(fileBytes("qlconfig"), "NEW\r\n");
    EXPECT_EQ(fileBytes("qlconfig.bak"), oldFile);
    std::vector<std::string> expected = kept;
    for (const char* name : {"qlconfig", "qlconfig.bak", "qlconfig.lock"}) expected.push_back(name);
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directoryEntries(), expected);
    close(held);

    // With nothing to finish, no lock is taken and nothing is said.
    for (const std::string& name : expected)
        if (name != "qlconfig") std::filesystem::remove_all(name);
    finishInterruptedConfigSaves();
    EXPECT_TRUE(takeConfigFileNotes().empty());
    EXPECT_FALSE(std::filesystem::exists("qlconfig.lock"));
}

// Killed at each step of a save, as SIGKILL kills (nothing cleaned up), the
// next run finishes it: qlconfig is the old file or the new one whole, the
// backup the file it replaced, no temporary is left, and what was done is
// told.
TEST_F(ConfigFile, ASaveKilledAtAnyStepIsFinishedByTheNextRun) {
    enum class Told { Nothing, NewFileRemoved, BackupMade };
    struct Case {
        const char* step;
        bool copied;       // links refused: the old file is copied
        const char* call;  // the kill comes right after it
        int at;
        bool newInPlace;
        Told told;
    };
    const Case cases[] = {
        {"the new file made", false, "fchmod", 1, false, Told::NewFileRemoved},
        {"the new file written", false, "fsync", 1, false, Told::NewFileRemoved},
        {"the old file linked", false, "linkat", 1, false, Told::NewFileRemoved},
        {"the old file's copy made", true, "fchmod", 2, false, Told::NewFileRemoved},
        {"the old file's copy written", true, "fsync", 2, false, Told::NewFileRemoved},
        {"the new file in place", false, "renameat", 1, true, Told::BackupMade},
        {"the new file in place, the old one copied", true, "renameat", 1, true, Told::BackupMade},
        {"the backup in place", false, "renameat", 2, true, Told::Nothing},
        {"the directory flushed", false, "fsync", 2, true, Told::Nothing},
    };
    const std::string newFile = "NEW SETTINGS\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        for (const std::string& name : directoryEntries()) std::filesystem::remove(name);
        putFile("qlconfig", oldFile);
        putFile("qlconfig.bak", earlierBackup);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // The steps counted are the save's, not the lock's.
            const ConfigFileLock lock;
            faults.refuseLinks = c.copied;
            faults.killAfter = c.call;
            faults.killAt = c.at;
            writeConfigText(newFile);
            _exit(lock.ok() ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "not killed: " << status;
        std::string newName;
        for (const std::string& name : directoryEntries())
            if (name.rfind("qlconfig.new-", 0) == 0) newName = name;

        finishInterruptedConfigSaves();
        const std::vector<std::string> notes = takeConfigFileNotes();
        switch (c.told) {
            case Told::Nothing:
                EXPECT_TRUE(notes.empty()) << notes[0];
                break;
            case Told::NewFileRemoved:
                EXPECT_EQ(notes,
                          std::vector<std::string>{"finished an interrupted save: removed " +
                                                   newName + ", a new file that replaced nothing"});
                break;
            case Told::BackupMade:
                EXPECT_EQ(notes, std::vector<std::string>{
                                     "finished an interrupted save: qlconfig.bak is the file it "
                                     "replaced"});
                break;
        }
        EXPECT_EQ(fileBytes("qlconfig"), c.newInPlace ? newFile : oldFile);
        EXPECT_EQ(fileBytes("qlconfig.bak"), c.newInPlace ? oldFile : earlierBackup);
        EXPECT_EQ(directoryEntries(),
                  (std::vector<std::string>{"qlconfig", "qlconfig.bak", "qlconfig.lock"}));
        // Finished once: the run after it has nothing to do.
        finishInterruptedConfigSaves();
        EXPECT_TRUE(takeConfigFileNotes().empty());
    }
}

// One who can read but not write the directory cannot lock: the run goes on,
// tells what is left and why, and touches nothing.
TEST_F(ConfigFile, ARunThatCannotLockLeavesAnInterruptedSaveAndSaysWhy) {
    putFile("qlconfig", "NEW\r\n");
    putFile("qlconfig.old-Ab12Cd", oldFile);
    ASSERT_EQ(chmod("qlconfig", 0644), 0);
    ASSERT_EQ(chmod("qlconfig.old-Ab12Cd", 0644), 0);
    const std::vector<std::string> before = directoryEntries();
    ASSERT_EQ(chmod(".", 0555), 0);
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
        finishInterruptedConfigSaves();
        std::string text;
        for (const std::string& note : takeConfigFileNotes()) text += note + "\n";
        (void)!write(pipeFds[1], text.data(), text.size());
        _exit(readConfigText(text).status == ReadStatus::Read && text == "NEW\r\n" ? 0 : 1);
    }
    close(pipeFds[1]);
    std::string told;
    char chunk[256];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) told.append(chunk, n);
    close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(chmod(".", 0755), 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(told,
              "an interrupted save is not finished (qlconfig.lock: Permission denied): "
              "qlconfig.old-Ab12Cd is the file it replaced\n");
    EXPECT_EQ(directoryEntries(), before);
}

// An access list in the binary form the kernel keeps: the owner rw, the
// user 65534 r, the group none, the mask r, others none.
std::string accessList() {
    std::string bytes;
    // Writes the low byte first whatever the machine's own order, so 2 becomes the bytes 02 00 00
    // 00.
    const auto u32 = [&](unsigned v) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    // The tag and the permissions share one word, the tag in its low half. The named user's entry,
    // tag 2 with permission 4, becomes 02 00 04 00, followed by the id 65534 as FE FF 00 00. With
    // the version in front, five entries make 44 bytes.
    const auto entry = [&](unsigned tag, unsigned perm, unsigned id) {
        u32(tag | (perm << 16));
        u32(id);
    };
    u32(2);  // the version
    // The id of all ones stands in the entries that name no particular user; only the entry for
    // 65534 has a real one.
    entry(0x01, 6, 0xFFFFFFFF);
    entry(0x02, 4, 65534);
    entry(0x04, 0, 0xFFFFFFFF);
    entry(0x10, 4, 0xFFFFFFFF);
    entry(0x20, 0, 0xFFFFFFFF);
    return bytes;
}

TEST_F(ConfigFile, ExtendedAttributesAndTheAccessListAreKept) {
    putFile("qlconfig", oldFile);
    ASSERT_EQ(chmod("qlconfig", 0600), 0);
    if (!setUserAttribute("qlconfig", "user.origin", "host")) {
        GTEST_SKIP() << "no extended attributes on this file system";
    }
    // A file system may take user attributes and still refuse access lists, so this result is kept
    // apart and guards its own checks.
    const bool acl = setUserAttribute("qlconfig", "system.posix_acl_access", accessList());
    // Read after the list is set, because that changes the mode: the file was 0600, and the mask r
    // now shows as its group bits, which makes it 0640.
    const mode_t mode = modeOf("qlconfig") & 07777;  // the group bits are the mask
    faults.refuseLinks = true;                       // the copy must keep them as the link does
    ASSERT_EQ(writeConfigFile(), 0) << configFileError();
    for (const char* name : {"qlconfig", "qlconfig.bak"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(attribute(name, "user.origin"), "host");
        if (acl) {
            EXPECT_EQ(attribute(name, "system.posix_acl_access"), accessList());
            EXPECT_EQ(modeOf(name) & 07777, mode);
        }
    }
}

// ---- the lock ----

// Runs body in a child, which gives its result and configFileError().
template <typename Body>
ChildWrite inChild(Body body) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) return {-1, "pipe failed"};
    const pid_t child = fork();
    if (child < 0) return {-1, "fork failed"};
    if (child == 0) {
        const int rc = body();
        const std::string& message = configFileError();
        (void)!write(pipeFds[1], message.data(), message.size());
        // Passes on the body's own value, where writeInChild reduces it to 0 or 1. Only the low
        // eight bits of an exit code survive, so a body must return 0 to 255; -1 is kept for a
        // child that could not be run or waited for.
        _exit(rc);
    }
    close(pipeFds[1]);
    std::string message;
    char chunk[256];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;) message.append(chunk, n);
    close(pipeFds[0]);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return {-1, message};
    return {WEXITSTATUS(status), message};
}

// Root passes every permission: the case runs as 65534, the owner of the
// directory and of what is in it.
bool becomeOwnerOfHere() {
    if (geteuid() != 0) return true;
    // Everything is given away while the process is still root, the directory last, and only then
    // are group and user dropped, in that order. The change cannot be undone, so this is called in
    // a child process.
    for (const std::string& name : directoryEntries()) {
        if (lchown(name.c_str(), 65534, 65534) != 0) return false;
    }
    return chown(".", 65534, 65534) == 0 && setgid(65534) == 0 && setuid(65534) == 0;
}

// Counters that the wait object below feeds. A forked child counts in its own copy, so there they
// must be checked before it exits.
int waitsStarted = 0;
int pauses = 0;
// The pause counts and does not sleep, so a test can go through the whole wait at once. The 1000
// pauses expected below stand for the 10 s in the message, 10 ms each.
const ConfigLockWait countingWait{[] { ++waitsStarted; }, [](unsigned) { ++pauses; }};

TEST_F(ConfigFile, LockIsAFileBesideTheTargetThatReadersCannotHold) {
    putFile("qlconfig", oldFile);
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chown("qlconfig", 65534, 65534), 0);
    }
    // What a reader of the directory and the file can take.
    const int dir = open(".", O_RDONLY | O_DIRECTORY);
    const int file = open("qlconfig", O_RDONLY);
    // These shared locks stay held while the writer's lock is taken. If that were placed on the
    // directory or on the file itself, it would have to wait, and waitsStarted would no longer be
    // 0.
    ASSERT_EQ(flock(dir, LOCK_SH), 0);
    ASSERT_EQ(flock(file, LOCK_SH), 0);
    waitsStarted = 0;
    {
        // With a umask of 0 nothing is masked away, so the 0600 found below is the mode that the
        // lock asked for.
        const mode_t saved = umask(0);
        const ConfigFileLock lock(countingWait);
        umask(saved);
        EXPECT_TRUE(lock.ok()) << configFileError();
        EXPECT_EQ(waitsStarted, 0);
    }
    close(file);
    close(dir);
    struct stat info {};
    ASSERT_EQ(lstat("qlconfig.lock", &info), 0) << "the lock file stays";
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    // When root runs the test, the lock file must belong to the owner of qlconfig and not to root,
    // so that this owner can open it later.
    EXPECT_EQ(info.st_uid, root ? 65534u : geteuid());
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"qlconfig", "qlconfig.lock"}));
}

TEST_F(ConfigFile, LockWaitsThroughTheCallersPauseEvenInADirectoryNoOneCanList) {
    putFile("qlconfig", oldFile);
    const ChildWrite result = inChild([] {
        // Mode 0300 lets the owner create and open files by name but not list the directory. The
        // codes 2, 3 and 4 tell a failed preparation, a failed first lock and a wrong outcome
        // apart.
        if (!becomeOwnerOfHere() || chmod(".", 0300) != 0) return 2;
        const ConfigFileLock first;
        if (!first.ok()) return 3;
        waitsStarted = 0;
        pauses = 0;
        // Meets the lock held by first in the same process, which works only because each lock
        // object opens the file for itself.
        const ConfigFileLock second(countingWait);
        return !second.ok() && waitsStarted == 1 && pauses == 1000 ? 0 : 4;
    });
    EXPECT_EQ(result.rc, 0) << result.message;
    EXPECT_EQ(result.message, "cannot write qlconfig: another program held it for 10 s; try again");
    // Makes the directory listable again. The child's locks went with its process, so the lock
    // file that it left behind must not hinder the next one.
    ASSERT_EQ(chmod(".", 0700), 0);
    const ConfigFileLock afterwards(countingWait);
    EXPECT_TRUE(afterwards.ok()) << configFileError();
}

TEST_F(ConfigFile, LockThatCannotBeTakenIsAnErrorWithItsReason) {
    struct Case {
        const char* name;
        void (*make)();
        const char* message;
    };
    const Case cases[] = {
        {"a directory", [] { ASSERT_EQ(mkdir("qlconfig.lock", 0700), 0); },
         "cannot lock qlconfig: qlconfig.lock is not a regular file"},
        {"a FIFO", [] { ASSERT_EQ(mkfifo("qlconfig.lock", 0600), 0); },
         "cannot lock qlconfig: qlconfig.lock is not a regular file"},
        {"a link", [] { ASSERT_EQ(symlink("elsewhere", "qlconfig.lock"), 0); },
         "cannot lock qlconfig: qlconfig.lock is not a regular file"},
        // The lock's own lookup of qlconfig: its failure is the lock's.
        {"qlconfig a link of another user",
         [] {
             ASSERT_EQ(unlink("qlconfig"), 0);
             ASSERT_EQ(symlink("gone", "qlconfig"), 0);
             ASSERT_EQ(lchown("qlconfig", 65534, 65534), 0);
         },
         "cannot read qlconfig: it is a symbolic link owned by another user (uid 65534); not "
         "followed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (geteuid() != 0 && std::strstr(c.name, "another user") != nullptr) continue;
        putFile("qlconfig", oldFile);
        c.make();
        const ConfigFileLock lock;
        EXPECT_FALSE(lock.ok());
        EXPECT_EQ(configFileError(), c.message);
        std::filesystem::remove_all("qlconfig.lock");
        EXPECT_EQ(directoryEntries(), std::vector<std::string>{"qlconfig"});
        std::filesystem::remove("qlconfig");
    }
    // Nowhere to make it.
    const ChildWrite unwritable = inChild([] {
        if (!becomeOwnerOfHere() || chmod(".", 0500) != 0) return 2;
        return ConfigFileLock().ok() ? 1 : 0;
    });
    EXPECT_EQ(unwritable.rc, 0);
    EXPECT_EQ(unwritable.message, "cannot lock qlconfig: qlconfig.lock: Permission denied");
}

TEST_F(ConfigFile, LockFilePlantedByAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    putFile("qlconfig", oldFile);
    putFile("qlconfig.lock", "");
    ASSERT_EQ(chmod("qlconfig.lock", 0600), 0);
    ASSERT_EQ(chown("qlconfig.lock", 65534, 65534), 0);
    const ConfigFileLock lock;
    EXPECT_FALSE(lock.ok());
    EXPECT_EQ(configFileError(),
              "cannot lock qlconfig: qlconfig.lock is owned by another user (uid 65534)");
    // The owner of the file may hold it.
    ASSERT_EQ(chown("qlconfig", 65534, 65534), 0);
    EXPECT_TRUE(ConfigFileLock().ok()) << configFileError();
}

// One who can open the lock file only to read it takes a read lock, which
// holds up a save as well as a write lock does, and may hold it open from
// before a change of mode: such a file is replaced when it is the running
// user's, and refused when it is not. Either is said, and neither waits.
TEST_F(ConfigFile, LockFileOthersCouldOpenIsReplacedOrRefused) {
    struct Case {
        mode_t mode;
        bool ours;
        const char* note;   // nullptr: none
        const char* error;  // nullptr: the lock is taken
    };
    const Case cases[] = {
        {0644, true,
         "qlconfig.lock could be opened by others (mode 0644): replaced it with one of mode 0600",
         nullptr},
        {0606, true,
         "qlconfig.lock could be opened by others (mode 0606): replaced it with one of mode 0600",
         nullptr},
        {0620, true,
         "qlconfig.lock could be opened by others (mode 0620): replaced it with one of mode 0600",
         nullptr},
        {0600, true, nullptr, nullptr},
        {0640, false, nullptr,
         "cannot lock qlconfig: qlconfig.lock could be opened by others (mode 0640), so a reader "
         "could hold up saves; its owner can make it 0600"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        if (!c.ours && geteuid() != 0) continue;
        putFile("qlconfig", oldFile);
        putFile("qlconfig.lock", "");
        ASSERT_EQ(chmod("qlconfig.lock", c.mode), 0);
        if (!c.ours) {
            ASSERT_EQ(chown("qlconfig", 65534, 65534), 0);
            ASSERT_EQ(chown("qlconfig.lock", 65534, 65534), 0);
        }
        // A reader who opened it while it could: a read lock of its own.
        const int reader = open("qlconfig.lock", O_RDONLY);
        struct flock shared {};
        shared.l_type = F_RDLCK;
        shared.l_whence = SEEK_SET;
        if (c.mode != 0600) {
            ASSERT_EQ(fcntl(reader, F_OFD_SETLK, &shared), 0);
        }
        pauses = 0;
        {
            const ConfigFileLock lock(countingWait);
            EXPECT_EQ(lock.ok(), c.error == nullptr) << configFileError();
            if (c.error != nullptr) {
                EXPECT_EQ(configFileError(), c.error);
            }
            EXPECT_EQ(pauses, 0);
        }
        close(reader);
        EXPECT_EQ(takeConfigFileNotes(), c.note != nullptr ? std::vector<std::string>{c.note}
                                                           : std::vector<std::string>{});
        EXPECT_EQ(modeOf("qlconfig.lock") & 07777, c.ours ? 0600u : c.mode);
        EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"qlconfig", "qlconfig.lock"}));
        std::filesystem::remove("qlconfig.lock");
    }
}

// The lock, the read, the comparison and the write of a save work from the
// lock's one lookup: a link swapped while it lives changes nothing.
TEST_F(ConfigFile, TheLockLooksTheFileUpOnceForTheWholeSave) {
    ASSERT_EQ(mkdir("real", 0755), 0);
    ASSERT_EQ(mkdir("other", 0755), 0);
    putFile("real/qlconfig", oldFile);
    putFile("other/qlconfig", "OTHER\r\n");
    ASSERT_EQ(symlink("real/qlconfig", "qlconfig"), 0);
    resetConfigFileState();
    ASSERT_EQ(readConfigFile().status, ReadStatus::Read);
    {
        const ConfigFileLock lock;
        ASSERT_TRUE(lock.ok()) << configFileError();
        ASSERT_EQ(unlink("qlconfig"), 0);
        ASSERT_EQ(symlink("other/qlconfig", "qlconfig"), 0);
        std::string text;
        EXPECT_EQ(readConfigText(text).status, ReadStatus::Read);
        EXPECT_EQ(text, oldFile);
        EXPECT_EQ(configFileChangedSinceRead(), ConfigFileChange::None);
        EXPECT_EQ(writeConfigText("NEW\r\n"), 0) << configFileError();
    }
    EXPECT_EQ(fileBytes("real/qlconfig"), "NEW\r\n");
    EXPECT_EQ(fileBytes("real/qlconfig.bak"), oldFile);
    EXPECT_EQ(fileBytes("other/qlconfig"), "OTHER\r\n");
    EXPECT_FALSE(std::filesystem::exists("other/qlconfig.lock"));
    // Without the lock the name is looked up again.
    std::string text;
    EXPECT_EQ(readConfigText(text).status, ReadStatus::Read);
    EXPECT_EQ(text, "OTHER\r\n");
    resetConfigFileState();
}

}  // namespace
