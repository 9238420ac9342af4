// What each setting is: its name, width, picture, case and allowed values.
// The form's layout, the pick-lists and the command line all read these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/config.h"

enum class SettingId {
#define QUENLOR_ID(id, ...) id,
    QUENLOR_SETTINGS(QUENLOR_ID)
#undef QUENLOR_ID
};

// How the setting's line of "qlconfig" is read, written and checked.
enum class LineFormat {
    Text,    // free text as it stands, trailing blanks trimmed
    Choice,  // one of the choices, as it stands
    Number,  // digits within the range
    Port,    // the port line: "COMn:", for COM3 and COM4 ",aaa,i", then the rate
    Ring,    // the ring code: R alone, or L, B or T and the ring count
    Dial,    // the dial letter, T or P
};

// Where the setting's field stands on the form, in the order of the rows.
enum class FormPlace {
    Inline,     // on its label's row, right after the label
    Below,      // its label on a row of its own, the field at the start of the next
    Continues,  // at the start of the row after the field above, without a label
    Dialog,     // not on the form: in the dialog of the port's check
};

// One row of the descriptions (config/descriptions.h).
struct Setting {
    SettingId id;
    char* (*member)(HostConfig&);
    std::size_t storage;  // the member's bytes
    const char* name;     // on the command line
    // Input pictures of one character per position, so that the width is
    // the picture's length.
    const char* picture;
    char conversion = 0;                  // 'U' turns typed letters to upper case, 0 as typed
    const ChoiceList* choices = nullptr;  // the pick-list's values, or null
    int low = 0, high = 0;                // a number's range; high 0 for other settings
    bool secret = false;                  // never shown unless asked for
    // The host cuts the value at its first blank, so a blank inside loses
    // the rest.
    bool cutAtBlank = false;
    int line;  // in "qlconfig"
    // Characters the host's reader takes of the line, its line feed
    // included; given by the line's first setting.
    std::size_t limit = 0;
    // A line the writer makes from this setting alone and the reader skips
    // (the callback flag); 0 for none.
    int flagLine = 0;
    // Files made before the setting was added end before its line: the host
    // keeps the default, and a save writes the line.
    bool mayBeMissing = false;
    LineFormat format;
    std::int16_t help;            // the help category of its field
    const char* label = nullptr;  // before its field on the form
    FormPlace place;

    std::size_t width() const;
    constexpr bool isNumber() const { return high > 0; }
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

// By the rule written down in config.h.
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
// The lines the host sends as they stand, in its code page: any byte but
// NUL, CR, LF and Ctrl-Z, where the other lines hold printable ASCII alone.
bool takesCodePage(SettingId id);

// What is wrong with a number's text: "is not a number 1 to 255"; empty when
// it is one within the range.
std::string numberProblem(const Setting& s, std::string_view text);

// What is wrong with a value for a setting that has no choice list, as the
// host would read it back (a blank it cuts at, a byte it cannot take, too
// long); empty when nothing is.
std::string valueProblem(const Setting& s, std::string_view value);

// The message for a character of a setting's value that its field refuses,
// naming the setting and the character (as \xHH outside printable ASCII).
std::string refusedCharacterText(const Setting& s, char c, int position);
