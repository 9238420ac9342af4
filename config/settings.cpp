// The rules of each setting, once.
#include "config/settings.h"

#include <array>
#include <cstring>
#include <utility>

namespace {

// Text of N copies of c. The array has one element more, zeroed by the braces, so data() is a C
// string of length N: repeated<3>('*') holds "***" and a NUL.
template <std::size_t N>
constexpr std::array<char, N + 1> repeated(char c) {
    std::array<char, N + 1> text{};
    for (std::size_t i = 0; i < N; ++i) text[i] = c;
    return text;
}
// One static array per N, so the pointer that any<N> hands out stays valid for the whole run and
// can stand in the constant table.
template <std::size_t N>
constexpr auto anyText = repeated<N>('*');
// A picture of N positions that each take printable ASCII.
template <std::size_t N>
constexpr const char* any = anyText<N>.data();

// Each member pointer gets its own function, so rows can hold one plain function pointer type
// although the members differ in size.
template <auto M>
char* memberOf(HostConfig& config) {
    return config.*M;
}
// Through the reference the member keeps its array type, so this is the size of the whole array,
// not of a pointer; sizeof evaluates nothing, so no object is needed.
template <auto M>
constexpr std::size_t storageOf = sizeof(std::declval<HostConfig&>().*M);

using H = HostConfig;

constexpr std::array table = {
#define QUENLOR_ROW(id_, member_, width_, default_, ...) \
    Setting{.id = SettingId::id_,                        \
            .member = memberOf<&H::member_>,             \
            .storage = storageOf<&H::member_>,           \
            __VA_ARGS__},
    QUENLOR_SETTINGS(QUENLOR_ROW)
#undef QUENLOR_ROW
};

// Evaluated by the static_assert below, so a bad row stops the build. setting() indexes by id
// without a check and relies on row i having id i.
constexpr bool tableIsSound() {
    for (std::size_t i = 0; i < table.size(); ++i) {
        const Setting& s = table[i];
        if (static_cast<std::size_t>(s.id) != i) return false;
        const std::size_t width = std::char_traits<char>::length(s.picture);
        // The reader leaves a line feed in the member before cutting it.
        if (width == 0 || width + 2 != s.storage) return false;
        // A number's field takes digits, enough for its range.
        if (s.isNumber()) {
            // Ends as 10 to the power of width: "###" gives 1000, so a high of 999 passes and 1000
            // is refused.
            int most = 1;
            for (std::size_t k = 0; k < width; ++k) {
                if (s.picture[k] != '#') return false;
                most *= 10;
            }
            if (s.low < 0 || s.low > s.high || s.high >= most) return false;
        }
        // The first setting of a line says how much of it the reader takes.
        const bool first = i == 0 || table[i - 1].line != s.line;
        // Only the row before is compared, so the settings of one line must stand together; a
        // later one of the same line may leave its limit 0.
        if (s.line < 1 || (first && s.limit == 0)) return false;
        // A label is missing exactly when the place is Continues or Dialog; either one without the
        // other fails.
        if ((s.label == nullptr) !=
            (s.place == FormPlace::Continues || s.place == FormPlace::Dialog))
            return false;
    }
    return true;
}
static_assert(tableIsSound(),
              "settings out of order, a picture other than its width, a number's range beyond "
              "its digits, a line without its reader's limit or a field without its label");

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

// The result points into the caller's text and must not outlive it; text of blanks alone gives an
// empty view.
std::string_view trimmedRight(std::string_view text) {
    const auto white = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    };
    while (!text.empty() && white(text.back())) text.remove_suffix(1);
    return text;
}

// Bytes outside the ASCII letters must match exactly, whatever the locale.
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

const Setting& setting(SettingId id) {
    return table[static_cast<std::size_t>(id)];
}

// Case counts here, unlike in findChoice().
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

void padToWidth(const Setting& s, HostConfig& config) {
    char* member = s.member(config);
    const std::size_t width = s.width();
    // A member longer than the width gives length == width: the memset then writes nothing and the
    // NUL cuts the rest. With width 5, "ab" becomes "ab" and three blanks.
    const std::size_t length = strnlen(member, width);
    std::memset(member + length, ' ', width - length);
    member[width] = '\0';
}

// The first match wins; a setting without a pick-list gives -1 as well.
int findChoice(const Setting& s, std::string_view text) {
    if (s.choices == nullptr) return -1;
    text = trimmedRight(text);
    for (int i = 0; i < s.choices->count; ++i) {
        const std::string_view choice = trimmedRight(s.choices->items[static_cast<std::size_t>(i)]);
        if (sameIgnoringCase(text, choice)) return i;
        // "com3" for "COM3:"
        if (choice.back() == ':' && sameIgnoringCase(text, choice.substr(0, choice.size() - 1)))
            return i;
    }
    return -1;
}

std::string choiceNames(const ChoiceList& choices) {
    std::string names;
    for (int i = 0; i < choices.count; ++i) {
        if (!names.empty()) names += ", ";
        names += trimmedRight(choices.items[static_cast<std::size_t>(i)]);
    }
    return names;
}
