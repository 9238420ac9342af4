// Field definition, drawing and numeric formatting.
#include <cstring>
#include <string>

#include "fixture.h"

namespace {

// Sets up fields with formDefineField and checks what that leaves in three places: the caller's
// destination string, the buffer kept in the form from windowFormSlot(), and the headless screen.
// No test here types a key, and formRead is called only where it must fail, so nothing is copied
// back after the definition. DefineTest cases begin with a window and an empty form in place; the
// plain TEST cases call headlessStart and open and close their own window.
class DefineTest : public FormTest {};

// The destination and the screen right after formDefineField.
TEST_F(DefineTest, DestinationAndScreenAfterDefinition) {
    struct Case {
        const char* picture;
        char conversion;
        int mode;
        const char* dest;
        const char* destAfter;
        const char* screen;
    };
    // The destination is padded or cut to the positions that take input, while the screen also
    // shows the literals. "12" under 999.99 becomes five characters, as the point is not stored,
    // yet it is drawn as " 12.00": the formatting shows on the screen and not in the destination.
    // Mode 0 drops the old text, so "123" turns into five blanks. A P position hides just its own
    // character, giving "1 3" with "123" still stored.
    const Case cases[] = {
        {"#####", 0, 0, "123", "     ", "     "},
        {"******", 0, 1, "1200", "1200  ", "1200  "},
        {"UUU**", 0, 1, "COM1:xyz", "COM1:", "COM1:"},
        {"UUU**", 0, 7, "COM1:xyz", "COM1:", "COM1:"},  // other modes act as 1
        {"999.99", '9', 1, "12", "12   ", " 12.00"},
        {"999.99", '9', 1, "", "     ", "  0.00"},
        {"'('###')'###'-'####", 0, 1, "5551234567", "5551234567", "(555)123-4567"},
        {"***", 'P', 1, "abc", "abc", "   "},
        {"#P#", 0, 1, "123", "123", "1 3"},
    };
    // The fields pile up in one form, so each case takes a row of its own and is not drawn over
    // another.
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        char dest[32];
        std::strcpy(dest, c.dest);
        ASSERT_EQ(formDefineField(row, 2, dest, c.picture, c.conversion, c.mode, nullptr, 0), 0);
        EXPECT_STREQ(dest, c.destAfter);
        EXPECT_EQ(shown(row, 2, static_cast<int>(std::strlen(c.screen))), c.screen);
        EXPECT_EQ(attrAt(row, 2), 0x1B);
        ++row;
    }
}

TEST_F(DefineTest, MaskedFieldIsDrawnAsBlanks) {
    char dest[8] = "secret";
    ASSERT_EQ(formDefineField(0, 0, dest, "******", 0, 1, nullptr, 0), 0);
    EXPECT_EQ(shown(0, 0, 6), "secret");
    // There is no field argument: the call acts on the field just defined and redraws it at once.
    ASSERT_EQ(formSetFieldMasked(), 0);
    EXPECT_EQ(shown(0, 0, 6), "      ");
    EXPECT_EQ(windowFormSlot()->fields->buffer, std::string("secret"));
}

TEST_F(DefineTest, FailuresLeaveTheFormUnchanged) {
    char dest[16] = "abc";
    EXPECT_EQ(formSetFieldHooks(nullptr, nullptr), errNoFields);
    EXPECT_EQ(formSetFieldMasked(), errNoFields);
    EXPECT_EQ(formRead(), errNoFields);
    EXPECT_EQ(toolkitError, errNoFields);

    // The position is checked first: a field outside the window does not
    // even pad its destination.
    EXPECT_EQ(formDefineField(17, 0, dest, "#####", 0, 1, nullptr, 0), errOutside);
    // Row 17 and column 68 are each tried with the other coordinate at 0, so both limits are
    // tested separately.
    EXPECT_EQ(formDefineField(0, 68, dest, "#####", 0, 1, nullptr, 0), errOutside);
    EXPECT_STREQ(dest, "abc");
    // An unknown letter, a second decimal point, an empty picture, and literals alone, which leave
    // no position to type in.
    for (const char* picture : {"#Q#", "##.#.#", "", "'lit'"}) {
        SCOPED_TRACE(picture);
        EXPECT_EQ(formDefineField(0, 0, dest, picture, 0, 1, nullptr, 0), errBadPicture);
        EXPECT_EQ(toolkitError, errBadPicture);
    }
    EXPECT_EQ(windowFormSlot()->fields, nullptr);
    EXPECT_STREQ(dest, "abc");
}

TEST(FormNoWindow, EveryOperationSaysSo) {
    headlessStart();
    char dest[4] = "ab";
    EXPECT_EQ(formBegin(0x1B, 0x71), errNoWindow);
    EXPECT_EQ(formDefineField(0, 0, dest, "**", 0, 1, nullptr, 0), errNoWindow);
    EXPECT_EQ(formSetFieldHooks(nullptr, nullptr), errNoWindow);
    EXPECT_EQ(formSetFieldMasked(), errNoWindow);
    EXPECT_EQ(formRead(), errNoWindow);

    // windowOpen reports failure with 0, whereas the form calls report success with 0. The same
    // calls now give errNoForm, so a missing window is told apart from a missing form.
    ASSERT_NE(windowOpen(0, 0, 5, 20, BorderType::Single, 0x17, 0x17), 0);
    EXPECT_EQ(formDefineField(0, 0, dest, "**", 0, 1, nullptr, 0), errNoForm);
    EXPECT_EQ(formSetFieldHooks(nullptr, nullptr), errNoForm);
    EXPECT_EQ(formSetFieldMasked(), errNoForm);
    EXPECT_EQ(formRead(), errNoForm);
    windowClose();
}

TEST(FormMonochrome, FieldsShowInTheReverseOfTheEditAttribute) {
    headlessStart(true);
    ASSERT_NE(windowOpen(2, 5, 20, 74, BorderType::Single, 0x17, 0x17), 0);
    ASSERT_EQ(formBegin(0x1B, 0x71), 0);
    // The edit attribute 0x71 becomes 0x70, and the field attribute is that with its halves
    // swapped, 0x07, not the 0x1B passed in.
    EXPECT_EQ(windowFormSlot()->editAttr, 0x70);
    EXPECT_EQ(windowFormSlot()->fieldAttr, 0x07);
    freeForm();
    windowClose();
}

TEST_F(DefineTest, FormsOfOneWindowStackAndUnstack) {
    InputForm* first = windowFormSlot();
    char a[4] = "abc";
    ASSERT_EQ(formDefineField(0, 0, a, "***", 0, 1, nullptr, 0), 0);
    ASSERT_EQ(formBegin(0x1B, 0x71), 0);
    InputForm* second = windowFormSlot();
    EXPECT_EQ(second->previousForm, first);
    EXPECT_EQ(first->nextForm, second);
    EXPECT_EQ(second->fields, nullptr);  // the new form hides the old one's fields
    EXPECT_EQ(formSetFieldHooks(nullptr, nullptr), errNoFields);
    // Freeing takes away the newest form and puts the one beneath back in the slot, with nextForm
    // cleared so that it does not point at the freed form.
    freeForm();
    EXPECT_EQ(windowFormSlot(), first);
    EXPECT_EQ(first->nextForm, nullptr);
    freeForm();
    EXPECT_EQ(windowFormSlot(), nullptr);
}

// Windows left with stacked forms, fields in both (the sanitizer build sees
// a leak), and a window holding no form at all.
TEST_F(DefineTest, CloseAllWindowsFreesEveryForm) {
    char a[4] = "abc", b[4] = "def";
    ASSERT_EQ(formDefineField(0, 0, a, "***", 0, 1, nullptr, 0), 0);
    ASSERT_NE(windowOpen(5, 10, 9, 30, BorderType::Single, 0x17, 0x17), 0);
    ASSERT_NE(windowOpen(6, 11, 8, 29, BorderType::Single, 0x17, 0x17), 0);
    ASSERT_EQ(formBegin(0x1B, 0x71), 0);
    ASSERT_EQ(formDefineField(0, 0, b, "***", 0, 1, nullptr, 0), 0);
    ASSERT_EQ(formBegin(0x1B, 0x71), 0);
    // A stale error is planted so that errOk below proves the call resets it.
    toolkitError = errNoForm;
    formCloseAllWindows();
    EXPECT_EQ(windowCount(), 0);
    EXPECT_EQ(windowFormSlot(), nullptr);
    EXPECT_EQ(toolkitError, errOk);
    EXPECT_STREQ(a, "abc");  // nothing read, nothing copied back
}

// formatNumber(from) on a '9' field, buffer in, buffer out.
TEST_F(DefineTest, NumericFormatting) {
    // The buffer holds five digits without the point, and from counts its positions from 1: text
    // from there on is dropped, and 6 keeps everything. "12345" from 2 keeps "1", right-justified
    // to "    1". In 999.99 the integer part closes up to the right and the fraction to the left,
    // filled with zeros: "12  5" gives " 12" and "50". Leading zeros go, but the last integer
    // digit stays, so "00 0 " gives "  000".
    struct Case {
        const char* picture;
        const char* buffer;
        int from;
        const char* expected;
    };
    const Case cases[] = {
        {"99999", "0012 ", 6, "   12"},  {"99999", "00000", 6, "    0"},
        {"99999", "1 2  ", 6, "   12"},  {"99999", "12345", 2, "    1"},
        {"999.99", "12  5", 6, " 1250"}, {"999.99", "00 0 ", 6, "  000"},
        {"999.99", "12 75", 4, " 1200"},  // from the first fraction position
        {"999.99", "1 2 5", 3, "  100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " \"" + c.buffer + "\" from " +
                     std::to_string(c.from));
        char dest[8] = "";
        ASSERT_EQ(formDefineField(0, 0, dest, c.picture, '9', 0, nullptr, 0), 0);
        InputForm& form = *windowFormSlot();
        std::strcpy(form.current->buffer, c.buffer);
        formatNumber(form, c.from);
        EXPECT_STREQ(form.current->buffer, c.expected);
    }
}

}  // namespace
