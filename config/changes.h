// What a write changes, as the operator and the host's log are told it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"
#include "config/settings.h"

// One setting that reads differently, its values as the form shows them.
struct SettingChange {
    const Setting* setting;
    std::string before, after;
};

// The settings that read differently in the two records, in the file's order.
std::vector<SettingChange> settingChanges(const HostConfig& before, const HostConfig& after);
// The same for two texts of "qlconfig", each read as the host reads it over
// the built-in defaults: a line the host does not take is no change.
std::vector<SettingChange> textChanges(std::string_view before, std::string_view after);

// "2400 -> 9600" (an empty value as ""), with the values as show gives them;
// "changed" for the password, whose values are never shown.
std::string changeText(const SettingChange& change, std::string (*show)(std::string_view));
// "rate 2400 -> 9600; password changed", bytes outside printable ASCII as
// \xHH: for the line after a write and the host's log.
std::string changeSummary(const std::vector<SettingChange>& changes);

// The host's log (syslog, LOG_AUTHPRIV, as other tools that change a host's
// settings log): one line for the last write, saying who made it (the user,
// and SUDO_USER when set), which file, how (the editor, --set...) and what
// changed, never the password's value; nothing when the bytes were the
// same. The failure's line gives configFileError() as the reason.
void logConfigWrite(std::string_view how);
void logConfigWriteFailure(std::string_view how);
