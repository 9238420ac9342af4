// A child process on a pseudo-terminal of its own, as a terminal emulator
// would run it: for tests of the real terminal backend.
#pragma once

#include <functional>
#include <string>

struct PtyRun {
    std::string output;  // every byte the child wrote, until it closed its side
    int status = -1;     // its exit status; -1 when it did not exit normally
};

// Runs child() on a new 80 x 25 pseudo-terminal; the child should end with
// _exit (it is given _exit(0) if it returns). When given, onOutput(master,
// output) is called before the first read and after every read, and may
// type on master; it returns false to stop reading.
PtyRun runOnPty(const std::function<void()>& child,
                const std::function<bool(int master, const std::string& output)>& onOutput = {});
