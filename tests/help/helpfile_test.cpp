// The help file reader: header, index lookups, line pieces and page positions.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "../support/helpfixture.h"
#include "help/helpformat.h"

namespace {

// Builds small help files byte by byte and runs the reader's functions over them. openBytes writes
// the bytes as CONFIG.HLP and opens that file, a lookup or a page search places the stream, and
// nextLine shows where it was left by reading from there. The stream's position is therefore part
// of what is tested, not just the return values. The index cases cover short, unended and
// misleading indexes; the page cases cover marks, end lines and texts that simply stop. Each test
// has its own fixture object and with it its own TempDirectory.
struct Closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// Rewrites CONFIG.HLP on every call, so a table of cases can use one name. Binary mode keeps the
// \r\n pairs and the byte offsets as written.
File openBytes(const std::string& bytes) {
    TempDirectory::write("CONFIG.HLP", bytes);
    return File(std::fopen("CONFIG.HLP", "rb"));
}

// Drops the byte count, so a stream at the end of the file gives an empty string; the "offset past
// the end" case expects just that.
std::string nextLine(std::FILE* f) {
    HelpLine line;
    helpReadLine(f, line);
    return std::string(line.view());
}

// Number 3 stands here twice: a lookup by number stops at the first entry, "modem text", while the
// name "Second three" still leads to the other one.
const std::vector<FixtureCategory> threeCategories = {
    {3, "Modem string", "modem text\r\n*E\r\n"},
    {5, "Initial rate", "rate text\r\n*E\r\n"},
    {3, "Second three", "shadowed text\r\n*E\r\n"},
};

class HelpFileTest : public ::testing::Test {
  protected:
    TempDirectory dir;
};

TEST_F(HelpFileTest, LookupByNumber) {
    const std::string good = helpFile(threeCategories);
    // After the terminator: an entry the reader must never reach.
    const std::string afterTerminator =
        "*I\r\n" + helpTerminator() + helpEntry(9, "Ring", 4) + "text\n";
    // An index that runs out in the middle of an entry.
    const std::string noTerminator =
        "*I\n" + helpEntry(2, "General", 200) + helpEntry(9, "R", 0).substr(0, 20);
    struct Case {
        const char* what;
        std::string bytes;
        std::int16_t number;
        bool found;
        std::string firstLine;
    };
    // A negative offset makes the lookup fail, but an offset past the end counts as found and
    // reads as empty text. The header's letter may be in either case and more text may follow it,
    // as in "*i whatever", but "*" and "I" must come in that order.
    const Case cases[] = {
        {"second entry", good, 5, true, "rate text\r\n"},
        {"first of two with one number", good, 3, true, "modem text\r\n"},
        {"not in the index", good, 11, false, ""},
        {"lower-case header", helpFile(threeCategories, "*i whatever\n"), 5, true, "rate text\r\n"},
        {"header not *I", helpFile(threeCategories, "*X\r\n"), 5, false, ""},
        {"header I*", helpFile(threeCategories, "I*\r\n"), 5, false, ""},
        {"entry after the terminator", afterTerminator, 9, false, ""},
        {"no terminator", noTerminator, 9, false, ""},
        {"negative offset", "*I\n" + helpEntry(4, "Port", -7) + helpTerminator(), 4, false, ""},
        {"offset past the end", "*I\n" + helpEntry(4, "Port", 9999) + helpTerminator(), 4, true,
         ""},
        {"one byte", "*", 2, false, ""},
        {"empty file", "", 2, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        File f = openBytes(c.bytes);
        long start = -1;
        ASSERT_EQ(helpLookupNumber(f.get(), c.number, start), c.found);
        if (c.found) {
            // Nothing seeks between the lookup and this read, so a successful lookup must itself
            // leave the stream at the first byte of the category's text.
            EXPECT_EQ(nextLine(f.get()), c.firstLine);
        }
    }
}

TEST_F(HelpFileTest, LookupByNameFoldsCaseAndComparesWholeNames) {
    const std::string bytes = helpFile(threeCategories);
    struct Case {
        const char* name;
        bool found;
        std::string firstLine;
    };
    // Part of a name is no match, so "Initial" does not find "Initial rate", and a blank at the
    // end of the wanted name counts as a character.
    const Case cases[] = {
        {"Initial rate", true, "rate text\r\n"},
        {"iNITIAL RATE", true, "rate text\r\n"},
        {"Initial", false, ""},
        {"Initial rate ", false, ""},
        {"Second three", true, "shadowed text\r\n"},
        {"", false, ""},
    };
    // One stream serves all the cases. The reads in between leave it inside some text, so
    // helpLookupName has to go back to the index by itself.
    File f = openBytes(bytes);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        long start = -1;
        ASSERT_EQ(helpLookupName(f.get(), c.name, start), c.found);
        if (c.found) {
            EXPECT_EQ(nextLine(f.get()), c.firstLine);
        }
    }
}

TEST_F(HelpFileTest, NameWithoutItsNulMatchesNoNameButItsNumberStillDoes) {
    const std::string index = helpEntry(7, std::string(30, 'A'), 0, false) + helpTerminator();
    File f = openBytes("*I\n" + index);
    long start = -1;
    // The 30 letters would match if the name field were compared to its full width, and the 29
    // below would match if its last byte were taken for the end of the name. Both must fail.
    EXPECT_FALSE(helpLookupName(f.get(), std::string(30, 'A'), start));
    EXPECT_FALSE(helpLookupName(f.get(), std::string(29, 'A'), start));
    EXPECT_TRUE(helpLookupNumber(f.get(), 7, start));
    // Offset 0 lies inside the index, yet the entry that carries it is still found and its offset
    // handed back.
    EXPECT_EQ(start, 0);
}

TEST_F(HelpFileTest, LinesAreReadInPiecesOfAtMost79Bytes) {
    const std::string longLine(100, 'x');
    File f = openBytes(longLine + "\nshort\r\nlast");
    // The 100 letters come as 79 and then 21, and the second piece takes the line end with it. A
    // line end stays in the piece as it stood in the file, \n or \r\n.
    EXPECT_EQ(nextLine(f.get()), std::string(79, 'x'));
    EXPECT_EQ(nextLine(f.get()), std::string(21, 'x') + "\n");
    EXPECT_EQ(nextLine(f.get()), "short\r\n");
    EXPECT_EQ(nextLine(f.get()), "last");
    HelpLine line;
    EXPECT_EQ(helpReadLine(f.get(), line), 0);
}

TEST_F(HelpFileTest, PositionToPageFollowsPageMarksInEitherCase) {
    const std::string text = "a\n*P\nb\n*p rest not shown\nc\n*e\nafter the end\n*P\nnever\n";
    const std::string noEnd = "a\n*P\nb\n";
    struct Case {
        const std::string* text;
        int n;
        int reached;
        std::string firstLine;
    };
    // Asking for page 5 of the first text stops at page 2, since *e ends the text before the later
    // *P. The second text has no end line, so the end of the file stops the search at page 1.
    const Case cases[] = {
        {&text, -1, 0, "a\n"}, {&text, 0, 0, "a\n"}, {&text, 1, 1, "b\n"},
        {&text, 2, 2, "c\n"},  {&text, 5, 2, "c\n"}, {&noEnd, 3, 1, "b\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        // Four bytes stand before the text, so the start position 4 is an offset in the file and
        // not zero.
        File f = openBytes("0123" + *c.text);
        EXPECT_EQ(helpPositionToPage(f.get(), 4, c.n), c.reached);
        // After a search that ran on to the end line or the end of the file, the stream must be
        // back at the start of the last page reached, so that its first line can be read.
        EXPECT_EQ(nextLine(f.get()), c.firstLine);
    }
}

// A terabyte that is one hole after a few bytes, as a damaged or hostile
// file may be: nothing is read to its end.
TEST_F(HelpFileTest, HugeSparseFileIsReadOnlyAsFarAsTheFormatGoes) {
    const std::string modem = "*I\r\n" + helpEntry(3, "Modem", 76) + helpTerminator() + "text\n";
    struct Case {
        const char* what;
        std::string head;
        std::int16_t number;
        bool found;
    };
    const Case cases[] = {
        // Entries of zeros point at offset 0, inside the index: it ends there.
        {"header, then the hole", "*I\r\n", 3, false},
        {"text without an end running into the hole", modem, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDirectory::write("CONFIG.HLP", c.head);
        // Growing the file by truncate leaves a hole that reads as NUL bytes, without a line end
        // or a page mark to stop a reader. The shift is done in off_t because 1 << 40 does not fit
        // an int. A file system that refuses the size skips the whole test.
        if (truncate("CONFIG.HLP", off_t{1} << 40) != 0)
            GTEST_SKIP() << "no sparse file of 1 TB here";
        File f(std::fopen("CONFIG.HLP", "rb"));
        long start = 0;
        ASSERT_EQ(helpLookupNumber(f.get(), c.number, start), c.found);
        if (!c.found) continue;
        // The text has no page mark: page 0 is the last, reached within a page's bytes.
        EXPECT_EQ(helpPositionToPage(f.get(), start, 3), 0);
        EXPECT_LE(std::ftell(f.get()), start + helpPageMaxBytes);
    }
}

TEST_F(HelpFileTest, AnEntryPointingIntoTheIndexEndsIt) {
    // The texts follow the index: the second entry lies past the first text.
    File f = openBytes("*I\n" + helpEntry(3, "A", 3) + helpEntry(4, "B", 200) + helpTerminator());
    long start = 0;
    EXPECT_FALSE(helpLookupNumber(f.get(), 4, start));
    // "*I\n" is 3 bytes long, so offset 3 is where the index itself starts. The entry is compared
    // before its offset ends the index, which is why number 3 is found and number 4, one entry
    // further on, is not.
    EXPECT_TRUE(helpLookupNumber(f.get(), 3, start));
}

TEST_F(HelpFileTest, OnlyARegularFileIsOpened) {
    // Starts as true so that the missing file shows the flag being cleared; a missing file and a
    // FIFO both give nullptr and differ in this flag alone.
    bool notRegular = true;
    EXPECT_EQ(helpOpenFile("CONFIG.HLP", notRegular), nullptr);  // missing
    EXPECT_FALSE(notRegular);
    ASSERT_EQ(mkfifo("CONFIG.HLP", 0600), 0);  // opening it for reading would block
    EXPECT_EQ(helpOpenFile("CONFIG.HLP", notRegular), nullptr);
    EXPECT_TRUE(notRegular);
    // The FIFO must go before the next write: opening a FIFO for writing waits until somebody
    // reads from it.
    std::remove("CONFIG.HLP");
    TempDirectory::write("CONFIG.HLP", "*I\n");
    File f(helpOpenFile("CONFIG.HLP", notRegular));
    EXPECT_NE(f, nullptr);
    EXPECT_FALSE(notRegular);
}

}  // namespace
