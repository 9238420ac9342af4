// What the files behind "qlconfig" share below config.h: the names the
// writer gives, the error line, the target its links lead to, and the safe
// read of it.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <string>
#include <utility>

#include "base/fdio.h"
#include "config/changes.h"
#include "config/config.h"

namespace configfile {

constexpr const char* fileName = "qlconfig";
// A settings file is a few hundred bytes; more than this is not read whole,
// and is not copied into a backup.
constexpr std::size_t sizeLimit = 1 << 20;
// The writer's temporary files: the file's name, one of these, and six
// letters. The new file is made first and renamed over the file; the old
// one's link (or copy) beside it, of the same letters, is renamed over the
// backup after that: an old file's link without its new file is the file a
// killed save replaced.
constexpr const char* newInfix = ".new-";
constexpr const char* oldInfix = ".old-";
// What an earlier version of the writer named both.
constexpr const char* temporaryInfix = ".tmp";
// Beside the file; whoever can open it for writing can hold the lock.
constexpr const char* lockSuffix = ".lock";

// The line configFileError() gives: "cannot ACTION qlconfig: REASON".
void setError(const char* action, int error);
void setError(const char* action, const std::string& reason);
void clearError();
// That line, without keeping it.
std::string errorLine(const char* action, const std::string& reason);

std::string inDir(const std::string& dir, const std::string& name);

// The file "qlconfig" stands for: itself, or where its links lead. Every
// later step works through dir, so that no name is looked up twice.
struct Target {
    Descriptor dir;
    std::string path;  // as shown to the operator
    std::string shownDir;
    std::string name;  // in dir
    bool linked = false;
};

// Follows the links of "qlconfig", each opened once: its owner is read from
// that descriptor and its text through it. Refuses a link owned by anyone
// but the running user and root. False with reason.
bool findTarget(Target& target, std::string& reason);
std::string missingTargetReason(const Target& target);

// The target's bytes (at most sizeLimit + 1), and the file, open.
struct OldFile {
    Descriptor fd;
    struct stat info {};
    std::string bytes;
};
// Reads the target without ever blocking: anything but a regular file is
// refused before a byte is read.
ReadStatus readTarget(const Target& target, OldFile& file, std::string& reason);

// The target of the ConfigFileLock that lives, if one does: the read, the
// compare and the write of a save work from its lookup.
const Target* lockedTarget();

// Whether killed saves left files beside the target.
bool hasInterrupted(const Target& target);
// Finishes the saves killed between their steps beside the target, each
// said in a note: the old file's link of one that got past its replace
// becomes the backup, a new file that replaced nothing is removed. With
// leftBecause, finishes nothing and notes what is left, and why. Only under
// the lock.
void finishInterrupted(const Target& target, const char* leftBecause);
// A fresh name of a temporary file: prefix and six letters.
std::string temporaryName(const std::string& prefix);

// A line for takeConfigFileNotes(): before, the name of a file beside the
// target (given after the operator's directory), after.
void addNote(std::string before, std::string path, std::string after);

// Every extended attribute of from (POSIX ACLs included) set on to as well.
// False with reason naming the one that cannot be set.
bool copyAttributes(int from, int to, std::string& reason);

// Writes the text as writeConfigFile() does.
int writeText(const std::string& text);

// What the session now starts from: the bytes read or written.
void rememberSessionStart(const std::string& bytes);

// The last successful write, for the operator's summary.
struct WriteRecord {
    std::string shownName;
    std::string path;    // the file written, for the host's log
    std::string backup;  // empty: nothing was replaced
    // Through a link, the backup's full path, from the directory written in.
    std::string fullBackup;
    bool unchanged = false;
    bool backupKept = false;
    std::vector<SettingChange> changes;
};
void recordWrite(const WriteRecord& record);
void forgetWrite();
const WriteRecord& lastWriteRecord();

}  // namespace configfile
