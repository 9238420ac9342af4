// A whole text typed into a picture without a form, by the form and by the
// shared picture rules: the same content as the real key reader leaves, or
// the position it refuses.
#include <cstring>
#include <string>

#include "fixture.h"

namespace {

class TypeTextTest : public FormTest {};

struct TextCase {
    const char* picture;
    char conversion;
    const char* text;
    int refused;  // 0 accepted, else the 1-based position
};

TEST_F(TypeTextTest, MatchesTypingThroughTheReader) {
    const TextCase cases[] = {
        {"UUU**", 0, "com3:", 0},     // upper case from the picture, the rest as typed
        {"***", 'U', "2e8", 0},       // upper case from the conversion
        {"MMMMMMMM", 0, "ab cd", 0},  // capital at each word's start
        {"#", 0, "7", 0},
        {"#", 0, "", 0},            // blanked, as Ctrl-U leaves it
        {"******", 0, "96", 0},     // padded with blanks
        {"X\"-\"XX", 0, "a1b", 0},  // literals are no positions
        {"#", 0, "a", 1},
        {"UUU**", 0, "c0m", 2},
        {"##", 0, "123", 3},     // one past the field's length: too long
        {"***", 0, "a\x1b", 2},  // a control byte is never typed
        {"***", 0, "\xe9", 1},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " \"" + c.text + "\"");
        std::string typedText = "unset";
        ASSERT_EQ(formTypeText(c.picture, c.conversion, c.text, typedText), c.refused);
        // The rules --set types by, for the pictures without literals.
        if (std::strchr(c.picture, '"') == nullptr) {
            std::string plain = "unset";
            EXPECT_EQ(typeIntoPicture(c.picture, c.conversion, c.text, plain), c.refused);
            EXPECT_EQ(plain, typedText);
        }
        if (c.refused != 0) {
            EXPECT_EQ(typedText, "unset");
            continue;
        }
        FormTest::ensureForm();
        char dest[32] = "old";
        ASSERT_EQ(formDefineField(1, 10, dest, c.picture, c.conversion, 1, nullptr, 0), 0);
        // As the pick-lists do: a text that fills the field needs no Ctrl-U,
        // and the last position of a form keeps the cursor on it.
        const bool fills = std::strlen(c.text) == typedText.size();
        headlessKeys(Keys{key::Home} + typed(c.text) + (fills ? Keys{} : Keys{key::CtrlU}) +
                     Keys{key::CtrlEnter});
        ASSERT_EQ(formRead(), 0);
        EXPECT_EQ(typedText, dest);
    }
}

TEST_F(TypeTextTest, InvalidPicture) {
    std::string typedText;
    EXPECT_EQ(formTypeText("\"open", 0, "x", typedText), -1);
    EXPECT_EQ(toolkitError, errBadPicture);
}

}  // namespace
