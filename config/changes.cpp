// What a write changes, and the line the host's log gets for it.
#include "config/changes.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/fdio.h"
#include "base/path.h"
#include "base/printable.h"
#include "config/fileparts.h"

std::vector<SettingChange> settingChanges(const HostConfig& before, const HostConfig& after) {
    std::vector<SettingChange> changes;
    for (const Setting& s : settings()) {
        std::string old = shownValue(s, before), now = shownValue(s, after);
        if (old != now) changes.push_back({&s, std::move(old), std::move(now)});
    }
    return changes;
}

std::vector<SettingChange> textChanges(std::string_view before, std::string_view after) {
    HostConfig old = defaultHostConfig();
    HostConfig now = old;
    parseConfigText(before, old);
    parseConfigText(after, now);
    return settingChanges(old, now);
}

std::string changeText(const SettingChange& change, std::string (*show)(std::string_view)) {
    if (change.setting->secret) return "changed";
    const auto value = [show](const std::string& v) { return v.empty() ? "\"\"" : show(v); };
    return value(change.before) + " -> " + value(change.after);
}

std::string changeSummary(const std::vector<SettingChange>& changes) {
    std::string text;
    for (const SettingChange& c : changes) {
        text += (text.empty() ? "" : "; ") + std::string(c.setting->name) + " " +
                changeText(c, [](std::string_view v) { return printableText(v); });
    }
    return text.empty() ? "no setting changed" : text;
}

namespace {

// "uid 0 (root), SUDO_USER alice": the real user, whose name the system
// gives; SUDO_USER is only what the environment claims, so it is named as
// such and never trusted for more than the log.
std::string who() {
    const uid_t uid = getuid();
    std::string text = "uid " + std::to_string(uid);
    if (const passwd* pw = getpwuid(uid); pw != nullptr && pw->pw_name != nullptr)
        text += " (" + printableText(pw->pw_name) + ")";
    if (const char* sudo = std::getenv("SUDO_USER"); sudo != nullptr && *sudo != '\0') {
        const std::string_view login(sudo, strnlen(sudo, 64));
        const bool plain = login.find_first_not_of(
                               "abcdefghijklmnopqrstuvwxyz"
                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") == std::string_view::npos;
        text += ", SUDO_USER " + (plain ? std::string(login) : said(login));
    }
    return text;
}

// The file as the log must name it: from the root, wherever the run was.
std::string fileInLog(const std::string& path) {
    if (!path.empty() && path[0] == '/') return printableText(path);
    char* here = getcwd(nullptr, 0);
    const std::string dir = here != nullptr ? here : "";
    std::free(here);
    return printableText(pathIn(dir, path));
}

void send(int priority, const std::string& line) {
#ifdef QUENLOR_TEST_LOG_SOCKET
    // Test builds only: a test's socket in place of the system's, sent the
    // message as syslog(3) would send it.
    if (const char* path = std::getenv("QUENLOR_TEST_LOG_SOCKET")) {
        const Descriptor fd(socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0));
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
        const std::string message = "<" + std::to_string(LOG_AUTHPRIV | priority) + ">" +
                                    program_invocation_short_name + "[" + std::to_string(getpid()) +
                                    "]: " + line;
        if (fd.ok())
            sendto(fd.get(), message.data(), message.size(), 0,
                   reinterpret_cast<const sockaddr*>(&address), sizeof address);
        return;
    }
#endif
    openlog(nullptr, LOG_PID, LOG_AUTHPRIV);
    syslog(priority, "%s", line.c_str());
    closelog();
}

}  // namespace

void logConfigWrite(std::string_view how) {
    const configfile::WriteRecord& w = configfile::lastWriteRecord();
    if (w.unchanged) return;  // the same bytes: nothing changed to log
    send(LOG_NOTICE, fileInLog(w.path) + " written by " + who() + " with " + std::string(how) +
                         ": " + (w.backup.empty() ? "a new file" : changeSummary(w.changes)));
}

void logConfigWriteFailure(std::string_view how) {
    send(LOG_WARNING, fileInLog(configfile::fileName) + " not written by " + who() + " with " +
                          std::string(how) + ": " + configFileError());
}
