// The host's settings, their allowed values, and the "qlconfig" file.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

// Every member is a NUL-terminated 8-bit text. Storage is the member's width,
// plus room for the line feed the reader leaves before cutting, plus the NUL.
struct HostConfig {
    char modemInit[65 + 2];
    char commPort[5 + 2];
    char portAddress[3 + 2];
    char irq[1 + 2];
    char baudRate[6 + 2];
    char autobaudMode[10 + 2];
    char answerText[65 + 2];
    char systemPassword[20 + 2];
    char ringMethod[19 + 2];
    char ringCount[1 + 2];
    char callbackNumber[22 + 2];
    char dialMode[6 + 2];
    char programLine1[64 + 2];
    char programLine2[64 + 2];
    char trueRingDetect[5 + 2];
};

extern HostConfig hostConfig;

// Back to the built-in defaults (modemInit empty, as at start).
void resetHostConfig();
// The built-in defaults, as resetHostConfig leaves them.
HostConfig defaultHostConfig();
// The default modem string, given when no file is read.
void setDefaultModemInit();

struct ChoiceList {
    std::array<const char*, 6> items;
    int count;
};
extern const ChoiceList portChoices;
extern const ChoiceList rateChoices;
extern const ChoiceList autobaudChoices;
extern const ChoiceList ringMethodChoices;
extern const ChoiceList dialChoices;
extern const ChoiceList yesNoChoices;

// Removes trailing blank, tab, LF, VT, FF and CR in place.
char* trimRight(char* text);
// Ends the text at its first line feed.
char* cutAtNewline(char* text);
// Ends the text at its first blank.
char* cutAtBlank(char* text);

// Writes the twelve lines to "qlconfig" in the current directory through a
// temporary file renamed over it. Trims modemInit, answerText, callbackNumber
// and the program lines and cuts systemPassword at its first blank, in place,
// first. The replaced file is kept as "qlconfig.bak"; both keep the old
// file's owner, group and mode (a new file is 0600 under the umask). A
// symlinked "qlconfig" is written through: its target is replaced in the
// target's directory. Returns 0, or nonzero with the old file untouched and
// configFileError() saying why. Needs no screen.
int writeConfigFile();
// Overwrites the members from "qlconfig". Returns 0, 1 when the file does not
// exist, or 2 when it exists but cannot be read (configFileError() names the
// file and the reason); nothing changes unless it returns 0. What was read
// becomes the state the next save compares with.
int readConfigFile();
// The bytes of "qlconfig" (its first 64 KiB), with the same results as
// readConfigFile; the text changes only on 0.
int readConfigText(std::string& text);
// One line saying why the last write or read failed.
const std::string& configFileError();

// Overwrites the members from the text of a "qlconfig" file as the host reads
// it: CR LF or LF ends a line, Ctrl-Z ends the text, each line is cut to its
// limit, and the members of missing lines keep their values.
void parseConfigText(std::string_view text, HostConfig& config);
// The twelve lines the writer makes of the settings (trimmed and cut as it
// does, on a copy).
std::string configFileText(const HostConfig& config);

// How "qlconfig" on disk differs from what this session started from: the
// file read, or no file when none was read.
enum class ConfigFileChange { None, Changed, Appeared, Vanished };
ConfigFileChange configFileChangedSinceRead();
// Forgets what was read: the session starts from no file (tests).
void resetConfigFileState();

// Removes the temporary files of killed saves beside "qlconfig" (or its link
// target): regular files named as the writer names them, owned by the running
// user or by the owner of the file they would have replaced, that no running
// save holds.
void removeStaleConfigTemporaries();

// One line for the operator after a successful write: which file was
// written, how many of its settings read differently, and where the previous
// version is kept.
std::string configWriteSummary();

// While it lives, no other program holding one reads, changes or writes
// "qlconfig": a second waits for the first, so that neither change is lost.
// It locks the directory of the file (or of its link target); where that
// cannot be locked at all, nothing is held and nothing waits.
class ConfigFileLock {
  public:
    ConfigFileLock();
    ~ConfigFileLock();
    ConfigFileLock(const ConfigFileLock&) = delete;
    ConfigFileLock& operator=(const ConfigFileLock&) = delete;
    // False when another program held it for the whole wait of 10 s;
    // configFileError() then says so.
    bool ok() const { return ok_; }

  private:
    int fd_ = -1;
    bool ok_ = true;
};

// The port texts the host knows: "COM1:" to "COM4:".
bool isKnownPort(const char* port);
