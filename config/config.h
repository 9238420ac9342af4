// The host's settings, their allowed values, and the "qlconfig" file.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/fdio.h"
#include "config/descriptions.h"

// One member per row of the descriptions, each a NUL-terminated 8-bit text.
// Storage is the member's width, plus room for the line feed the reader
// leaves before cutting, plus the NUL.
struct HostConfig {
#define QUENLOR_MEMBER(id, member, width, ...) char member[(width) + 2];
    QUENLOR_SETTINGS(QUENLOR_MEMBER)
#undef QUENLOR_MEMBER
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
// first. The replaced file is kept as "qlconfig.bak" (unless the bytes are the
// same); both keep the old file's owner, group, mode and extended attributes
// (a new file is 0600 under the umask). A symlinked "qlconfig" is written
// through: its target is replaced in the target's directory. Returns 0, or
// nonzero with "qlconfig" and "qlconfig.bak" as they were and
// configFileError() saying why. Needs no screen.
int writeConfigFile();
// The save itself, of a given text: what writeConfigFile() does with the
// lines it makes. Programs call both while a ConfigFileLock lives, and the
// write works from its lookup.
int writeConfigText(const std::string& text);
// How a read of "qlconfig" went. Only a file that is not there at all is
// Missing; one that exists but cannot be read is Failed, and error names the
// file and the reason (also for Missing).
enum class ReadStatus { Read, Missing, Failed };
struct ReadResult {
    ReadStatus status = ReadStatus::Read;
    std::string error;
};
// Overwrites the members from "qlconfig"; nothing changes unless it is Read.
// What was read becomes the state the next save compares with.
ReadResult readConfigFile();
// The bytes of "qlconfig", whole up to 1 MiB and one byte more, so that a
// larger file is told; the text changes only on Read.
ReadResult readConfigText(std::string& text);
// The bytes of "qlconfig.bak" beside "qlconfig" or its link target, found
// through the same lookup as the file; shownName says how messages name it
// (relative names as they stand, "qlconfig" when its links are refused).
// The error is the reason alone.
ReadResult readConfigBackupText(std::string& text, std::string& shownName);
// One line saying why the last write, or the last try for the lock, failed.
const std::string& configFileError();

// The rule --check, the form's completion, --set and --set-from follow: a
// file is sound when the host's reader gets every setting as the file
// states it (no line cut short, no value read as another, a port it can
// open) and the writer, writing what was read, gives the same lines.
// Besides its pick-list the rate may hold 38400, 57600 or 115200, which a PC
// serial port takes; the text lines (modem string, answer text, callback
// number, program lines) take every byte of the host's code page but NUL,
// CR, LF and Ctrl-Z, sent to callers as they stand. A setting the file does
// not hold (an address under COM1) is not checked. What changes no setting
// (LF or mixed line ends, a Ctrl-Z ending the text) is noted and accepted;
// every save writes CR LF without the Ctrl-Z, the callback flag from line
// 9, the lines a file cut short after its port lacks as the form shows them
// and none after the last, and says what it mended. The form checks only what the operator
// typed by its pictures, and refuses what --set would refuse for the same
// change (a problem on a line left alone, a value the file would drop).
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
// The bytes this session started from (read, or last written); null when it
// started from no file.
const std::string* configTextStartedFrom();
// Takes what the last comparison found on disk as what the session started
// from: the operator agreed to replace that file, and only that one.
void acceptSeenConfigFile();
// Forgets what was read: the session starts from no file (tests).
void resetConfigFileState();

// What the saves' upkeep did besides writing (an interrupted save finished,
// a lock file mended), one line each, since the last call. Names are given
// after directory, as configWriteSummary() gives them.
std::vector<std::string> takeConfigFileNotes(std::string_view directory = {});

// One line for the operator after a successful write: which file was
// written, how many of its settings read differently, and where the previous
// version is kept. Relative names are given after directory, as the
// operator named it (DIR/qlconfig after -C DIR); empty: as they stand.
std::string configWriteSummary(std::string_view directory = {});
// Where the last write kept the file it replaced, as the write found it:
// empty when it replaced none, the full path through a link, else the
// name after directory.
std::string configWriteBackup(std::string_view directory = {});

// How a wait for the lock goes: started is called once when the lock is
// found held, and pause between tries (a pause that ends the program on a
// terminal signal ends the wait with it). Null: nothing shown, a plain sleep.
struct ConfigLockWait {
    void (*started)() = nullptr;
    void (*pause)(unsigned milliseconds) = nullptr;
};

// Finishes the saves that a kill cut short beside "qlconfig" (or its link
// target), under the lock: the file one replaced becomes "qlconfig.bak", a
// new file that replaced nothing is removed, and each is told in
// takeConfigFileNotes(). Takes the lock only when there is something to
// finish; one it cannot take leaves them as they are, told with its reason.
// With leftBecause, finishes nothing and tells what is left, and why.
void finishInterruptedConfigSaves(const char* leftBecause = nullptr,
                                  const ConfigLockWait& wait = {});

namespace configfile {
struct Target;
}

// While it lives, no other program holding one reads, changes or writes
// "qlconfig": a second waits for the first, so that neither change is lost.
// It is an fcntl write lock on "qlconfig.lock" beside the file (or its link
// target), opened for writing: made 0600 for the file's owner and never
// removed, so that only those who can write the file can hold it. A lock
// file that is not a regular file, or that another user owns, is refused;
// one that others could open is replaced when it is the running user's and
// refused otherwise. The file is looked up once: the read, the comparison
// and the write made while it lives work from that lookup. Taking it
// finishes the saves a kill cut short.
class ConfigFileLock {
  public:
    // lookupAction: the word a failed lookup of "qlconfig" is told with.
    explicit ConfigFileLock(const ConfigLockWait& wait = {}, const char* lookupAction = "read");
    ~ConfigFileLock();
    ConfigFileLock(const ConfigFileLock&) = delete;
    ConfigFileLock& operator=(const ConfigFileLock&) = delete;
    // False when the file could not be looked up, the lock could not be
    // taken, or another program held it for the whole wait of 10 s;
    // configFileError() then says why.
    bool ok() const { return ok_; }

  private:
    std::unique_ptr<configfile::Target> target_;
    Descriptor fd_;
    bool ok_ = true;
};

// The port texts the host knows: "COM1:" to "COM4:".
bool isKnownPort(const char* port);
// Whether the port carries an I/O address and an IRQ on line 2: COM3 and
// COM4 do, COM1 and COM2 (and a port the host does not know) do not.
bool needsAddressAndIrq(std::string_view port);
