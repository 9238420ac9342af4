// The rules of each setting, once.
#include "config/settings.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// Keeps one compile-time row per setting and answers questions about names, widths, record members
// and choices from it. Rows stand in SettingId order, so setting() can index without a search, and
// tableIsSound proves that order during the build. A row reaches its member through a function
// taking the record, so the same row serves hostConfig or a local copy. Choices are matched
// through trimmedRight and sameIgnoringCase, which makes padding and letter case irrelevant there.
template <std::size_t N>
constexpr std::array<char, N + 1> repeated(char c) {
    // The array starts zeroed and the loop stops at N, so the last element stays the terminator
    // and data() is a C string.
    std::array<char, N + 1> text{};
    for (std::size_t i = 0; i < N; ++i) text[i] = c;
    return text;
}
// The table keeps pointers into these arrays, so they must live as long as it does.
constexpr auto any64 = repeated<64>('*');
constexpr auto any65 = repeated<65>('*');

// Each member gets its own function, whose address fits Setting::member. The array decays to a
// pointer on return and loses its size, which is why storageOf records that separately.
template <auto M>
char* memberOf(HostConfig& config) {
    return config.*M;
}
template <auto M>
constexpr std::size_t storageOf = sizeof(std::declval<HostConfig&>().*M);

using S = SettingId;
using H = HostConfig;

// clang-format off
constexpr std::array table = {
    Setting{S::ModemInit,   "modem-init",   memberOf<&H::modemInit>,      storageOf<&H::modemInit>,
            any65.data(),             'U', nullptr,            false, true},
    Setting{S::Port,        "port",         memberOf<&H::commPort>,       storageOf<&H::commPort>,
            "UUU**",                  0,   &portChoices,       false, false},
    Setting{S::PortAddress, "port-address", memberOf<&H::portAddress>,    storageOf<&H::portAddress>,
            "***",                    'U', nullptr,            false, false},
    Setting{S::Irq,         "irq",          memberOf<&H::irq>,            storageOf<&H::irq>,
            "#",                      0,   nullptr,            false, false},
    Setting{S::Rate,        "rate",         memberOf<&H::baudRate>,       storageOf<&H::baudRate>,
            "******",                 0,   &rateChoices,       false, false},
    Setting{S::Autobaud,    "autobaud",     memberOf<&H::autobaudMode>,   storageOf<&H::autobaudMode>,
            "**********",             0,   &autobaudChoices,   false, false},
    Setting{S::AnswerText,  "answer-text",  memberOf<&H::answerText>,     storageOf<&H::answerText>,
            any65.data(),             0,   nullptr,            false, false},
    Setting{S::Password,    "password",     memberOf<&H::systemPassword>, storageOf<&H::systemPassword>,
            "********************",   'U', nullptr,            true,  true},
    Setting{S::RingMethod,  "ring-method",  memberOf<&H::ringMethod>,     storageOf<&H::ringMethod>,
            "*******************",    0,   &ringMethodChoices, false, false},
    Setting{S::RingCount,   "ring-count",   memberOf<&H::ringCount>,      storageOf<&H::ringCount>,
            "#",                      0,   nullptr,            false, false},
    Setting{S::Callback,    "callback",     memberOf<&H::callbackNumber>, storageOf<&H::callbackNumber>,
            "**********************", 'U', nullptr,            false, false},
    Setting{S::Dialing,     "dialing",      memberOf<&H::dialMode>,       storageOf<&H::dialMode>,
            "******",                 0,   &dialChoices,       false, false},
    Setting{S::Program,     "program",      memberOf<&H::programLine1>,   storageOf<&H::programLine1>,
            any64.data(),             'U', nullptr,            false, false},
    Setting{S::Program2,    "program-2",    memberOf<&H::programLine2>,   storageOf<&H::programLine2>,
            any64.data(),             'U', nullptr,            false, false},
    Setting{S::TrueRing,    "true-ring",    memberOf<&H::trueRingDetect>, storageOf<&H::trueRingDetect>,
            "*****",                  0,   &yesNoChoices,      false, false},
};
// clang-format on

constexpr bool tableIsSound() {
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Setting& s = table[i];
        // A row inserted or moved without the same change in the enum stops the build here;
        // otherwise setting() would return the wrong row.
        if (static_cast<std::size_t>(s.id) != i) return false;
        // The two extra bytes are for the line feed and the terminator: the port's picture "UUU**"
        // is 5 wide, so commPort needs at least 7 bytes.
        const std::size_t width = std::char_traits<char>::length(s.picture);
        // The reader leaves a line feed in the member before cutting it.
        if (width == 0 || width + 2 > s.storage) return false;
    }
    return true;
}
static_assert(tableIsSound(), "settings out of order, or a member too small for its picture");

// Plain comparisons keep this to ASCII whatever the locale; other bytes come back as they are.
char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

// Nothing is copied: the result points into the caller's characters and must not outlive them.
// Text that is all white space gives an empty view.
std::string_view trimmedRight(std::string_view text) {
    const auto white = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (!text.empty() && white(text.back())) text.remove_suffix(1);
    return text;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i])) return false;
    return true;
}

std::size_t Setting::width() const {
    return std::strlen(picture);
}

std::span<const Setting> settings() {
    return table;
}

// The id is used as an index without a check, so it must be one of the enumerators.
const Setting& setting(SettingId id) {
    return table[static_cast<std::size_t>(id)];
}

// Unlike the choices, names must match exactly, case included. The pointer leads into the static
// table and stays valid.
const Setting* findSetting(std::string_view name) {
    for (const Setting& s : table)
        if (name == s.name) return &s;
    return nullptr;
}

std::string settingNames() {
    std::string names;
    for (const Setting& s : table) {
        if (!names.empty()) names += ", ";
        names += s.name;
    }
    return names;
}

std::string shownValue(const Setting& s, const HostConfig& config) {
    return std::string(trimmedRight(s.value(config)));
}

// With width 6, "Tone" has length 4, so two blanks fill positions 4 and 5 and the terminator goes
// to 6. A longer value gives length 6: no blanks are written and the terminator cuts it. The
// storage check on the table keeps that last write inside the member.
void padToWidth(const Setting& s, HostConfig& config) {
    char* member = s.member(config);
    const std::size_t width = s.width();
    const std::size_t length = strnlen(member, width);
    std::memset(member + length, ' ', width - length);
    member[width] = '\0';
}

// The result indexes s.choices->items. A setting without a list gives -1, and so does empty text,
// since no choice is empty.
int findChoice(const Setting& s, std::string_view text) {
    if (s.choices == nullptr) return -1;
    text = trimmedRight(text);
    for (int i = 0; i < s.choices->count; ++i) {
        // Choices carry padding too, so "2400 " has to be trimmed before it can equal "2400". The
        // back() below needs a choice that is not empty after trimming.
        const std::string_view choice = trimmedRight(s.choices->items[static_cast<std::size_t>(i)]);
        if (sameIgnoringCase(text, choice)) return i;
        // "com3" for "COM3:"
        if (choice.back() == ':' && sameIgnoringCase(text, choice.substr(0, choice.size() - 1)))
            return i;
    }
    return -1;
}

// The autobaud list, for example, gives "Autobaud, Lock Port".
std::string choiceNames(const ChoiceList& choices) {
    std::string names;
    for (int i = 0; i < choices.count; ++i) {
        if (!names.empty()) names += ", ";
        names += trimmedRight(choices.items[static_cast<std::size_t>(i)]);
    }
    return names;
}
