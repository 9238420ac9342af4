// Where a path leads through symbolic links, each part looked up once, for
// the programs that write files where others may write the directories.
#pragma once

#include <string>

#include "base/fdio.h"

// The directory a path's last part is in, open, and that part's name there.
struct WalkedPath {
    Descriptor dir;
    std::string name;
    // The path as the texts of the last part's links give it, for messages:
    // the path itself when it was no link.
    std::string shown;
    std::string linkText;     // of the last link followed, as it stands
    int linksFollowed = 0;    // of the last part
    bool lastIsLink = false;  // it still is one: lastLinks were followed
};

// A failure of walkPath: the system's reason, or a link the owner rule
// refused: then part names it ("" for the path itself) and reason is "is a
// symbolic link owned by another user (uid 4242); not followed".
struct WalkFailure {
    bool refused = false;
    std::string part;
    std::string reason;
};

// Walks path from the directory from (a descriptor; a path that begins with
// "/" starts at the root). Each part is opened once with O_PATH | O_NOFOLLOW
// and what is checked is what is walked through. A link among the
// directories, or as the last part, is followed only when the running user
// or root owns it: whoever can write a directory on the way could otherwise
// point it anywhere. The last part's links are followed at most lastLinks
// times; the directories' at most 40. The last part itself may be missing
// or anything; only its links are followed. shownFrom is the directory the
// path's parts are named after in a refusal. False with failure.
bool walkPath(int from, const std::string& shownFrom, const std::string& path, int lastLinks,
              WalkedPath& walked, WalkFailure& failure);

// "dir/name", "name" when dir is ".", "/name" under "/".
std::string directoryOf(const std::string& path);
