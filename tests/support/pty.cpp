/*
 * Forks a child onto its own pseudo-terminal, collects its output until the child's side closes or
 * the callback says stop, then closes the master and reaps the child.
 */
#include "tests/support/pty.h"

#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

PtyRun runOnPty(const std::function<void()>& child,
                const std::function<bool(int master, const std::string& output)>& onOutput) {
    PtyRun run;
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return run;
    if (pid == 0) {
        child();
        _exit(0);
    }
    bool reading = !onOutput || onOutput(master, run.output);
    char chunk[4096];
    while (reading) {
        const ssize_t n = read(master, chunk, sizeof chunk);
        if (n > 0) {
            run.output.append(chunk, static_cast<std::size_t>(n));
            reading = !onOutput || onOutput(master, run.output);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Linux reports EIO on the master once the child's side is closed, so an error is an
            // ordinary end of the output.
            break;
        }
    }
    // Comes before the wait: a child still running after an early stop gets a hangup.
    close(master);
    int status = 0;
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
    return run;
}
