// The picture grammar: shapes, refused pictures, the accepted characters.
#include <gtest/gtest.h>

#include <string>

#include "form/internal.h"

namespace {

// Checks the two picture functions on their own, with no window, form or key script. Parsing
// reduces a whole picture to three numbers, and the acceptance test judges one character against
// one picture character. The tests share no state: each loops over a local table, and the trace
// names the row that failed.
struct ShapeCase {
    std::string picture;
    // Length counts the positions that take input; width adds a column for the point and for each
    // literal character, but none for a blank. The decimal position is one more than the positions
    // before the point, or length + 1 without one: "###.##" gives 5, 6 and 4.
    int length, width, decimalPos;
};

TEST(ParsePicture, GivesLengthWidthAndDecimalPosition) {
    const ShapeCase cases[] = {
        {"UUU**", 5, 5, 6},
        {"#", 1, 1, 2},
        {std::string(65, '*'), 65, 65, 66},
        {"'('###')'###'-'####", 10, 13, 11},
        {"###.##", 5, 6, 4},
        {"<ab>[xy]\"lit\" X", 3, 6, 4},
        {"<<>", 1, 1, 2},  // the set closes at the first '>'
        {".##", 2, 3, 1},
        {"'\"'##", 2, 3, 3},  // a double quote inside apostrophes is text
    };
    for (const ShapeCase& c : cases) {
        SCOPED_TRACE(c.picture);
        const PictureShape s = parsePicture(c.picture.c_str());
        EXPECT_EQ(s.length, c.length);
        EXPECT_EQ(s.width, c.width);
        EXPECT_EQ(s.decimalPos, c.decimalPos);
    }
}

TEST(ParsePicture, RefusesInvalidPictures) {
    const std::string refused[] = {
        "##.#.#",
        "<ab#",
        "[ab#",
        "'abc",
        "\"abc",
        "#Q#",
        "",
        "'lit'",
        ".",
        "   ",
        "#a",
        "#\x80",
        std::string(255, '*'),  // more positions than a field records
    };
    for (const std::string& picture : refused) {
        SCOPED_TRACE(picture);
        const PictureShape s = parsePicture(picture.c_str());
        EXPECT_EQ(s.length, 0);
        EXPECT_EQ(s.width, 0);
        EXPECT_EQ(s.decimalPos, 0);
    }
}

TEST(PictureAccepts, FollowsTheTable) {
    struct Case {
        char c, picture;
        // 1 accepts, 0 refuses, and -1 says the second character is no picture position, as with
        // 'Q' and '.'.
        int expected;
    };
    const Case cases[] = {
        {'5', '#', 1},    {' ', '#', 0}, {' ', '%', 1},  {'~', '*', 1},    {'\x7F', '*', 0},
        {'.', '9', 1},    {'-', '9', 1}, {'a', '9', 0},  {'\x01', '?', 1}, {'z', 'A', 1},
        {'\x80', 'A', 0}, {'5', 'A', 0}, {'/', 'D', 1},  {'*', 'F', 0},    {'a', 'F', 1},
        {'*', 'W', 1},    {';', 'W', 0}, {'f', 'H', 1},  {'g', 'H', 0},    {'5', 'P', 1},
        {'(', 'T', 1},    {'a', 'T', 0}, {'5', 'X', 1},  {'-', 'X', 0},    {'n', 'Y', 1},
        {'x', 'Y', 0},    {'5', 'U', 0}, {'a', 'Q', -1}, {'a', '.', -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("char ") + std::to_string(static_cast<unsigned char>(c.c)) +
                     " picture " + c.picture);
        EXPECT_EQ(pictureAccepts(c.c, c.picture), c.expected);
    }
}

}  // namespace
