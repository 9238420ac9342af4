// The "qlconfig" file: exact bytes written, what the reader makes of any
// file, and the old file surviving a failed write.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

#include "base/scratchdir.h"
#include "config/config.h"
#include "config/settings.h"

using namespace std::string_literals;

namespace {

struct Member {
    const char* name;
    char* (*text)(HostConfig&);
    std::size_t storage;
};
// clang-format off
#define MEMBER(m) Member{#m, [](HostConfig& c) -> char* { return c.m; }, sizeof(HostConfig::m)}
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

void set(const char* name, const std::string& value) {
    for (const Member& m : members) {
        if (std::string(m.name) == name) {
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
    HostConfig expected = hostConfig;
    resetHostConfig();
    std::swap(expected, hostConfig);
    for (const Member& m : members) {
        SCOPED_TRACE(m.name);
        const char* got = m.text(hostConfig);
        ASSERT_LT(strnlen(got, m.storage), m.storage) << "no terminator within storage";
        const auto it = changed.find(m.name);
        EXPECT_EQ(std::string(got), it != changed.end() ? it->second : m.text(expected));
    }
}

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void putFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string golden(const std::string& name) {
    const std::string bytes = fileBytes(TEST_SOURCE_DIR "/config/golden/" + name + ".txt");
    EXPECT_FALSE(bytes.empty()) << "golden file " << name;
    return bytes;
}

std::string dosLines(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(bytes.substr(start, end - start));
    EXPECT_EQ(start, bytes.size()) << "text after the last CR LF";
    return lines;
}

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
    void SetUp() override {
        resetHostConfig();
        ASSERT_TRUE(dir_.ok());
    }
    void TearDown() override { resetHostConfig(); }

  private:
    ScratchDirectory dir_{"qlconfig-test"};
};

// ---- the exact bytes of written files, and reading them back ----

struct GoldenCase {
    const char* name;
    Values edits;  // applied to the start state with the default modem string
    Values readBack;
};

const std::string answer = " * * * Quenlor 6.0 At Your Service * * *";
const std::string modem = "ATM0Q0E0V1H0S2=255S10=30S0=0";
const std::string callback22 = "9,1-800-555-0199,,,123";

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
        resetHostConfig();
        setDefaultModemInit();
        for (const auto& [name, value] : c.edits) set(name.c_str(), value);
        padToWidths();
        // A longer old file must not leave its tail behind.
        putFile("qlconfig", std::string(400, 'x'));

        ASSERT_EQ(writeConfigFile(), 0) << configFileError();
        EXPECT_EQ(fileBytes("qlconfig"), golden(c.name));
        EXPECT_EQ(fileBytes("qlconfig.bak"), std::string(400, 'x'));
        EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"qlconfig", "qlconfig.bak"}));

        resetHostConfig();
        ASSERT_EQ(readConfigFile(), 0) << configFileError();
        expectRecord(c.readBack);
    }
}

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
        ASSERT_EQ(lines.size(), 12u);
        EXPECT_EQ(lines[5], c.code);
        EXPECT_EQ(lines[6], c.flag);
    }
}

// ---- reading whatever the file holds ----

std::string lfOnly(std::string text) {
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

    const Case cases[] = {
        {"CR LF", full, callbackReadBack},
        {"LF only", lfOnly(full), callbackReadBack},
        {"Ctrl-Z after the last line", full + "\x1A", callbackReadBack},
        {"Ctrl-Z ends the file", firstSeven + "\x1A" + full.substr(firstSeven.size()), untilCtrlZ},
        // modemInit keeps its empty start; the port and dial lines parse empty text.
        {"empty file", "", {{"commPort", ""}, {"baudRate", ""}, {"dialMode", "Pulse"}}},
        {"ends after line 3",
         dosLines({"ATZ", "COM2:2400", "Lock Port "}),
         {{"modemInit", "ATZ"},
          {"commPort", "COM2:"},
          {"baudRate", "2400"},
          {"autobaudMode", "Lock Port "},
          {"dialMode", "Pulse"}}},
        {"modem string with an inner blank",
         dosLines({"AT Z", "COM1:1200"}),
         {{"modemInit", "AT"}, {"baudRate", "1200"}, {"dialMode", "Pulse"}}},
        // Only COM3 and COM4 have the long form; the rate is cut to what it holds.
        {"COM5 read as it stands",
         dosLines({"ATZ", "COM5:,2E8,52400"}),
         {{"modemInit", "ATZ"},
          {"commPort", "COM5:"},
          {"baudRate", ",2E8,52"},
          {"dialMode", "Pulse"}}},
        {"COM3 line cut short",
         dosLines({"ATZ", "COM3:,3E"}),
         {{"modemInit", "ATZ"},
          {"commPort", "COM3:"},
          {"portAddress", "3E"},
          {"baudRate", ""},
          {"dialMode", "Pulse"}}},
        // A new configuration's dialog leaves the address and IRQ blank; the
        // rate after them still comes back.
        {"COM3 with a blank address and IRQ",
         dosLines({"ATZ", "COM3:,   , 1200"}),
         {{"modemInit", "ATZ"},
          {"commPort", "COM3:"},
          {"portAddress", "   "},
          {"irq", " "},
          {"baudRate", "1200"},
          {"dialMode", "Pulse"}}},
        // Line 3 holds 11 characters; the rest becomes line 4, and so on.
        {"overlong line shifts the rest",
         dosLines({"ATZ", "COM1:1200", "Lock Port  extra", "HELLO THERE"}),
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
         dosLines({"ATZ", "COM1:1200", "Autobaud  ", "Hi", "PW", "L", "N", "T"}),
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
        ASSERT_EQ(readConfigFile(), 0) << configFileError();
        expectRecord(c.changed);
    }
}

TEST_F(ConfigFile, HugeLineFillsEachMemberOnlyAsFarAsItHolds) {
    putFile("qlconfig", std::string(3 << 20, 'X'));
    ASSERT_EQ(readConfigFile(), 0);
    const auto xs = [](std::size_t n) { return std::string(n, 'X'); };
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
    std::vector<std::string> files = {"\n", "\r", "\x1A", "\0"s, "X", "COM4", "\r\r\r\r\n"};
    std::mt19937 random(1234);
    for (std::size_t size : {2u, 17u, 90u, 300u, 5000u, 70000u}) {
        for (int round = 0; round < 4; ++round) {
            std::string bytes(size, '\0');
            for (char& b : bytes) {
                // Plenty of line ends, so that every line gets its turn.
                const unsigned v = random() % 300;
                b = v >= 256 ? (v % 2 ? '\n' : '\r') : static_cast<char>(v);
            }
            files.push_back(bytes);
        }
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE("file " + std::to_string(i) + ", " + std::to_string(files[i].size()) +
                     " bytes");
        putFile("qlconfig", files[i]);
        resetHostConfig();
        ASSERT_EQ(readConfigFile(), 0);
        for (const Member& m : members)
            EXPECT_LT(strnlen(m.text(hostConfig), m.storage), m.storage) << m.name;
    }
}

TEST_F(ConfigFile, UnreadableFileChangesNothing) {
    struct Case {
        const char* name;
        void (*make)();
        const char* message;
        int code;
    };
    const Case cases[] = {
        {"missing", [] {}, "cannot read qlconfig: No such file or directory", 1},
        // Only a file that is not there is missing.
        {"a directory", [] { ASSERT_EQ(mkdir("qlconfig", 0755), 0); },
         "cannot read qlconfig: Is a directory", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        set("commPort", "COM3:");
        const HostConfig before = hostConfig;
        EXPECT_EQ(readConfigFile(), c.code);
        EXPECT_EQ(configFileError(), c.message);
        EXPECT_EQ(std::memcmp(&hostConfig, &before, sizeof before), 0);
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
    EXPECT_EQ(configFileError().rfind("cannot write qlconfig: ", 0), 0u) << configFileError();
    EXPECT_EQ(fileBytes("qlconfig/keep"), oldFile);
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"qlconfig"});
}

// Runs the writer in a child prepared by `setUp` (so the test process keeps
// its limits and identity); gives the writer's result and its message.
struct ChildWrite {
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
        _exit(rc == 0 ? 0 : 1);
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

TEST_F(ConfigFile, ShortWriteKeepsTheOldFile) {
    // A file-size limit fails the write for anyone, root included.
    putFile("qlconfig", oldFile);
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
    ASSERT_EQ(chmod("qlconfig", 0644), 0);
    ASSERT_EQ(chmod(".", 0555), 0);
    // Root writes through directory permissions: then the writer runs as an
    // unprivileged user, who may read the directory but not write it.
    const ChildWrite result = writeInChild([] {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    });
    ASSERT_NE(result.rc, 2) << "could not drop privileges";
    EXPECT_EQ(result.rc, 1);
    EXPECT_EQ(result.message, "cannot write qlconfig: Permission denied");
    EXPECT_EQ(fileBytes("qlconfig"), oldFile);
    EXPECT_EQ(directoryEntries(), std::vector<std::string>{"qlconfig"});
}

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
    const Case cases[] = {{-1, 022, 0600}, {-1, 077, 0600}, {0640, 022, 0640}, {0604, 077, 0604}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << "old " << c.oldMode << " umask " << c.mask);
        std::filesystem::remove("qlconfig");
        if (c.oldMode >= 0) {
            putFile("qlconfig", oldFile);
            ASSERT_EQ(chmod("qlconfig", static_cast<mode_t>(c.oldMode)), 0);
        }
        const mode_t saved = umask(c.mask);
        const int rc = writeConfigFile();
        umask(saved);
        ASSERT_EQ(rc, 0) << configFileError();
        EXPECT_EQ(modeOf("qlconfig") & 07777, c.expected);
    }
}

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
    EXPECT_EQ(splitLines(fileBytes("qlconfig")).size(), 12u);
    EXPECT_EQ(fileBytes("qlconfig.bak"), oldFile);
    for (const char* name : {"qlconfig", "qlconfig.bak"}) {
        SCOPED_TRACE(name);
        struct stat after {};
        ASSERT_EQ(stat(name, &after), 0);
        EXPECT_EQ(after.st_uid, before.st_uid);
        EXPECT_EQ(after.st_gid, before.st_gid);
        EXPECT_EQ(after.st_mode & 07777, 0640u);
    }
    EXPECT_EQ(configWriteSummary(), "wrote qlconfig, 9 settings changed; previous in qlconfig.bak");

    // A second save changes nothing in the lines: the backup is the first
    // save's file.
    const std::string first = fileBytes("qlconfig");
    ASSERT_EQ(writeConfigFile(), 0) << configFileError();
    EXPECT_EQ(fileBytes("qlconfig.bak"), first);
    EXPECT_EQ(configWriteSummary(), "wrote qlconfig, 0 settings changed; previous in qlconfig.bak");
    // Settings, not lines: the port line holds four.
    set("commPort", "COM3:");
    set("portAddress", "3E8");
    set("irq", "4");
    set("baudRate", "9600 ");
    ASSERT_EQ(writeConfigFile(), 0) << configFileError();
    EXPECT_EQ(configWriteSummary(), "wrote qlconfig, 4 settings changed; previous in qlconfig.bak");
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"qlconfig", "qlconfig.bak"}));
}

TEST_F(ConfigFile, NewFileSummarySaysThereWasNoPreviousVersion) {
    ASSERT_EQ(writeConfigFile(), 0) << configFileError();
    EXPECT_EQ(configWriteSummary(), "wrote qlconfig, a new file; no previous version");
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
    EXPECT_EQ(splitLines(fileBytes("shared/host1")).size(), 12u);
    EXPECT_EQ(modeOf("shared/host1") & 07777, 0604u);
    EXPECT_EQ(fileBytes("shared/host1.bak"), oldFile);
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"qlconfig", "shared"}));
    EXPECT_EQ(configWriteSummary(),
              "wrote qlconfig (linked to shared/host1), 9 settings changed; previous in "
              "shared/host1.bak");
    resetHostConfig();
    EXPECT_EQ(readConfigFile(), 0) << configFileError();
}

// The summary line goes to the terminal: a link target's control bytes are
// shown as \xHH.
TEST_F(ConfigFile, SummaryShowsALinkTargetsControlBytesAsText) {
    putFile("host\x1b]0;x\x07", oldFile);
    ASSERT_EQ(symlink("host\x1b]0;x\x07", "qlconfig"), 0);
    ASSERT_EQ(writeConfigFile(), 0) << configFileError();
    EXPECT_EQ(configWriteSummary(),
              "wrote qlconfig (linked to host\\x1B]0;x\\x07), 9 settings changed; previous in "
              "host\\x1B]0;x\\x07.bak");
}

TEST_F(ConfigFile, LinkOfAnotherUserIsRefused) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a link to another user";
    putFile("target", oldFile);
    ASSERT_EQ(symlink("target", "qlconfig"), 0);
    ASSERT_EQ(lchown("qlconfig", 65534, 65534), 0);
    const std::string refusal =
        "it is a symbolic link owned by another user (uid 65534); not followed";
    EXPECT_EQ(readConfigFile(), 2);
    EXPECT_EQ(configFileError(), "cannot read qlconfig: " + refusal);
    EXPECT_NE(writeConfigFile(), 0);
    EXPECT_EQ(configFileError(), "cannot write qlconfig: " + refusal);
    EXPECT_EQ(fileBytes("target"), oldFile);
    EXPECT_TRUE(S_ISLNK(modeOf("qlconfig")));
    EXPECT_EQ(directoryEntries(), (std::vector<std::string>{"qlconfig", "target"}));
}

TEST_F(ConfigFile, StaleTemporariesOfTheWriterOnlyAreRemoved) {
    putFile("qlconfig", oldFile);
    // Killed saves: the writer's naming, regular, the user's own.
    putFile("qlconfig.tmpAb12Cd", "SESAME\r\n");
    putFile("qlconfig.tmp000000", "");
    // Everything else stays.
    const std::vector<std::string> kept = {
        "qlconfig.backup",     "qlconfig.tmpAb12C",  "qlconfig.tmpAb12Cde", "qlconfig.tmpAb-2Cd",
        "xqlconfig.tmpAb12Cd", "qlconfig.tmpDIR123", "qlconfig.tmpLINK12",  "qlconfig.tmpHELD12"};
    for (const std::string& name : kept) {
        if (name == "qlconfig.tmpDIR123") {
            ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
        } else if (name == "qlconfig.tmpLINK12") {
            ASSERT_EQ(symlink("qlconfig", name.c_str()), 0);
        } else {
            putFile(name, "keep");
        }
    }
    // A save in progress in another editor holds its file locked.
    const int held = open("qlconfig.tmpHELD12", O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);

    removeStaleConfigTemporaries();  // as at start
    std::vector<std::string> expected = kept;
    expected.push_back("qlconfig");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directoryEntries(), expected);

    putFile("qlconfig.tmpZZ99zz", "SESAME\r\n");
    ASSERT_EQ(writeConfigFile(), 0) << configFileError();  // and at every save
    expected.push_back("qlconfig.bak");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(directoryEntries(), expected);
    close(held);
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        EXPECT_EQ(readConfigFile(), 2);
        EXPECT_EQ(configFileError(), std::string("cannot read qlconfig: ") + c.reason);
        if (std::string(c.name).find("dangling") == std::string::npos) {
            EXPECT_NE(writeConfigFile(), 0);
            EXPECT_EQ(configFileError(), std::string("cannot write qlconfig: ") + c.reason);
        }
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
    const Case cases[] = {
        {"nothing read, none there", false, nullptr, ConfigFileChange::None},
        {"nothing read, one appeared", false, "OTHER\r\n", ConfigFileChange::Appeared},
        {"read, same bytes", true, "OLD SETTINGS\r\n", ConfigFileChange::None},
        {"read, other bytes", true, "OLD SETTINGS \r\n", ConfigFileChange::Changed},
        {"read, removed", true, nullptr, ConfigFileChange::Vanished},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetConfigFileState();
        std::filesystem::remove("qlconfig");
        if (c.read) {
            putFile("qlconfig", oldFile);
            ASSERT_EQ(readConfigFile(), 0);
            std::filesystem::remove("qlconfig");
        }
        if (c.onDiskAtSave != nullptr) putFile("qlconfig", c.onDiskAtSave);
        EXPECT_EQ(configFileChangedSinceRead(), c.expected);
    }
    // What a save wrote is what the next one compares with.
    ASSERT_EQ(writeConfigFile(), 0);
    EXPECT_EQ(configFileChangedSinceRead(), ConfigFileChange::None);
    resetConfigFileState();
}

// A second program's turn comes after the first one's write: it reads what
// the first wrote, never the file from before.
TEST_F(ConfigFile, LockMakesASecondProgramWaitForTheFirstOnesWrite) {
    putFile("qlconfig", oldFile);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(ready[1]);
        char byte = 0;
        if (read(ready[0], &byte, 1) != 1) _exit(2);
        const ConfigFileLock lock;
        std::string text;
        _exit(lock.ok() && readConfigText(text) == 0 && text == "NEW\r\n" ? 0 : 1);
    }
    close(ready[0]);
    {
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

}  // namespace
