// The picture characters and what each accepts. Pure: no window or screen.
#include "base/picture.h"

#include <cstring>

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
// strchr also finds the list's terminating zero, so without the first test a zero byte would count
// as listed.
bool isListed(char c, const char* list) {
    return c != '\0' && std::strchr(list, c) != nullptr;
}
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
bool startsWord(char c) {
    return c == ' ' || c == ',' || c == '-' || c == '.' || c == '/' || c == '_';
}

}  // namespace

// Judges one character alone, so '9' takes a sign or a point at any position. Letters pass in
// either case, since changing case is convertTyped's work. The -1 for an unknown picture character
// is true as a condition, so callers must test for > 0.
int pictureAccepts(char c, char pictureCharacter) {
    const auto u = static_cast<unsigned char>(c);
    switch (pictureCharacter) {
        case '#':
            return isDigit(c);
        case '%':
            return isDigit(c) || c == ' ';
        case '*':
            return u >= 0x20 && u <= 0x7E;
        case '9':
            return isDigit(c) || c == '+' || c == '-' || c == '.';
        case '?':
            return 1;
        case 'A':
        case 'L':
        case 'M':
        case 'U':
            return isLetter(c) || c == ' ';
        case 'D':
            return isDigit(c) || c == '-' || c == '/';
        case 'F':
            return !isListed(c, "*?;,=+<>|/[]\"");
        case 'H':
            return isDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
        case 'P':
        case 'X':
            return isLetter(c) || isDigit(c) || c == ' ';
        case 'T':
            return isDigit(c) || c == ' ' || c == '(' || c == ')' || c == '-';
        case 'W':
            // Unlike 'F', this lets the wildcards * and ? through.
            return !isListed(c, ";,=+<>|/[]\"");
        case 'Y':
            return c == 'Y' || c == 'N' || c == 'y' || c == 'n';
        default:
            return -1;
    }
}

// 'M' wins over 'U' and 'U' over 'L', whether the picture or the field asks for it. Under 'M',
// "new YORK" becomes "New York": N and Y follow a blank, the other letters follow a letter. A
// digit starts no word, so "2ND" becomes "2nd".
char convertTyped(char c, char pictureChar, char conversion, char previous) {
    if (pictureChar == 'M' || conversion == 'M') return startsWord(previous) ? upper(c) : lower(c);
    if (pictureChar == 'U' || conversion == 'U') return upper(c);
    if (pictureChar == 'L' || conversion == 'L') return lower(c);
    return c;
}

std::string_view pictureWants(char pictureChar) {
    switch (pictureChar) {
        case '#':
            return "a digit 0 to 9";
        case '%':
            return "a digit 0 to 9 or a blank";
        case 'A':
        case 'L':
        case 'M':
        case 'U':
            return "a letter or a blank";
        case 'H':
            return "a hexadecimal digit";
        case 'P':
        case 'X':
            return "a letter, a digit or a blank";
        default:
            return "printable ASCII";
    }
}

int typeIntoPicture(std::string_view picture, char conversion, std::string_view text,
                    std::string& typed) {
    // "123" typed into "##" returns 3, the first position past the picture.
    if (text.size() > picture.size()) return static_cast<int>(picture.size()) + 1;
    // Built apart from typed, so a refusal part way leaves the caller's text alone. "7" in "##"
    // ends as "7" and a blank.
    std::string result(picture.size(), ' ');
    for (std::size_t k = 0; k < text.size(); ++k) {
        const auto u = static_cast<unsigned char>(text[k]);
        // The key reader delivers no such character to a field.
        if (u < 0x20 || u > 0x7E) return static_cast<int>(k) + 1;
        // Converted before it is checked, so the picture judges the character that will be stored.
        // The first position acts as if a blank came before it, which lets 'M' capitalise it.
        const char c = convertTyped(text[k], picture[k], conversion, k == 0 ? ' ' : result[k - 1]);
        // A blank is typed anywhere, as the form's typing lets it.
        if (c != ' ' && pictureAccepts(c, picture[k]) <= 0) return static_cast<int>(k) + 1;
        result[k] = c;
    }
    typed = std::move(result);
    return 0;
}
