// What each setting is: its name, width, picture, case and allowed values.
// The form's layout, the pick-lists and the command line all read these.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"

enum class SettingId {
    ModemInit,
    Port,
    PortAddress,
    Irq,
    Rate,
    Autobaud,
    AnswerText,
    Password,
    RingMethod,
    RingCount,
    Callback,
    Dialing,
    Program,
    Program2,
    TrueRing,
};

struct Setting {
    SettingId id;
    const char* name;  // on the command line
    char* (*member)(HostConfig&);
    std::size_t storage;  // the member's bytes
    // Input pictures of one character per position, so that the width is
    // the picture's length.
    const char* picture;
    char conversion;            // 'U' turns typed letters to upper case, 0 as typed
    const ChoiceList* choices;  // the pick-list's values, or null
    bool secret;                // never shown unless asked for
    // The host cuts the value at its first blank, so a blank inside loses
    // the rest.
    bool cutAtBlank;

    std::size_t width() const;
    const char* value(const HostConfig& config) const {
        return member(const_cast<HostConfig&>(config));
    }
};

// Every setting, in the order of the file and of --show.
std::span<const Setting> settings();
const Setting& setting(SettingId id);
// Null for a name that is not a setting's.
const Setting* findSetting(std::string_view name);
// The setting names, separated by ", ", for messages.
std::string settingNames();

// The text without its trailing white space (blank, tab, LF, VT, FF, CR).
std::string_view trimmedRight(std::string_view text);
// Equal but for the case of ASCII letters.
bool sameIgnoringCase(std::string_view a, std::string_view b);

// As the form shows it: the member, trailing blanks removed.
std::string shownValue(const Setting& s, const HostConfig& config);
// The member padded with blanks or cut to its width, as defining its field
// leaves it.
void padToWidth(const Setting& s, HostConfig& config);
// The choice that text names, ignoring case and trailing blanks (the port's
// colon may be left out); -1 when none does.
int findChoice(const Setting& s, std::string_view text);
// The choices, trailing blanks removed and separated by ", ", for messages.
std::string choiceNames(const ChoiceList& choices);

// ---- soundness ----

// The rule: a file is sound when the host's reader gets every setting as
// the file states it (no line cut short, no value read as another, a port it
// can open) and the writer, writing what was read, gives the same lines.
// Sound besides the pick-lists: a rate a PC serial port takes up to 115200
// (38400, 57600, 115200), and in the text lines (modem string, answer text,
// callback number, program lines) every byte of the host's code page but
// NUL, CR, LF and Ctrl-Z, which the host sends as it stands. What changes no
// setting (LF or mixed line ends, a Ctrl-Z ending the text) is a note, and
// every save writes CR LF without the Ctrl-Z. A setting the file does not
// hold (an address under COM1) is not checked.
struct ConfigProblem {
    int line;  // 1-based; 0 for the file as a whole
    std::string text;
    // The host reads the line as the writer would write it; only its bytes
    // differ (padding, trailing blanks), and any write mends them.
    bool mendedByWriting = false;
    // Not a problem: the file is sound, and --check says what it noticed.
    bool note = false;
};
// Every problem of a "qlconfig" text that the host would misread: the line
// count, bytes, lengths, and values outside their rules, each text saying
// what is allowed; and the notes of a sound file.
std::vector<ConfigProblem> checkConfigText(std::string_view text);
// Whether the list holds a problem, not only notes.
bool hasProblem(const std::vector<ConfigProblem>& found);
// The most --check reads of a file: more is refused, not cut.
constexpr std::size_t checkedTextLimit = 64 * 1024;
// Rates the host's port opens at that the pick-list does not offer.
bool isRateBeyondList(std::string_view rate);

// What is wrong with a value for a setting that has no choice list, as the
// host would read it back (a blank it cuts at, a byte it cannot take, too
// long); empty when nothing is.
std::string valueProblem(const Setting& s, std::string_view value);

// The message for a character of a setting's value that its field refuses,
// naming the setting and the character (as \xHH outside printable ASCII).
std::string refusedCharacterText(const Setting& s, char c, int position);
