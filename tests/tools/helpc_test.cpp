// The help compiler: the exact bytes it writes, the project's own help texts
// read back through the help window's reader, each refusal with its line,
// and the listing of a help file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../support/helpfixture.h"
#include "help/helpformat.h"
#include "tools/helpcompiler.h"

namespace {

// Compiles help sources and compares the bytes, messages, exit codes and files that come out. The
// first tests call helpCompile and helpList directly; the later ones run the quenlor-helpc program
// through the shell, since its exit status and its handling of files can only be seen from
// outside. formCategories supplies the smallest source the compiler accepts, and a test appends
// its own lines to it. Most file names are relative, so a TempDirectory has to be alive while a
// test writes, runs and reads.
struct Closer {
    // A unique_ptr does not call this for a null pointer, so an fopen that failed never leads to
    // fclose.
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, Closer>;

// Reads in binary mode so that line ends compare as they were written. A file that cannot be
// opened gives an empty string, the same as an empty file.
std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Categories 2 to 14, one line each; extra goes after them.
std::string formCategories(const std::string& extra = "") {
    std::string s = "comment line, ^not^ read\n";
    for (int n = 2; n <= 14; ++n)
        s += "@category " + std::to_string(n) + " Cat" + std::to_string(n) + "\nText.\n";
    return s + extra;
}
constexpr int formLines = 27;  // the comment and two lines for each of 13 categories

// The blank line between the two page marks ends a page and is dropped, which leaves an empty page
// with *P directly after *P. The reference ^cat2^ finds Cat2 whatever the case and is written as
// the source spells it, and the doubled caret stays doubled.
TEST(HelpCompiler, WritesTheExactFormat) {
    const std::string source =
        formCategories("@category 30 Keys\nsee ^cat2^, 1^^2\n*p\n\n*P\nlast\n\n\n");
    std::string out;
    std::vector<std::string> errors;
    ASSERT_TRUE(helpCompile(source, "t.txt", out, errors)) << errors.front();

    std::vector<FixtureCategory> expected;
    for (std::int16_t n = 2; n <= 14; ++n) {
        expected.push_back({n, "Cat" + std::to_string(n), "Text.\r\n*E\r\n"});
    }
    // Blank lines at the end of a page are left out; a page mark is written as "*P".
    expected.push_back({30, "Keys", "see ^cat2^, 1^^2\r\n*P\r\n*P\r\nlast\r\n*E\r\n"});
    EXPECT_EQ(out, helpFile(expected, "*I\r\n"));
}

TEST(HelpCompiler, ProjectHelpTextsReadBackThroughTheReader) {
    const std::string source = readWhole(TEST_SOURCE_DIR "/../help/CONFIG.TXT");
    // Catches a missing source file too, since readWhole gives an empty string for it.
    ASSERT_FALSE(source.empty());
    std::string out;
    std::vector<std::string> errors;
    ASSERT_TRUE(helpCompile(source, "CONFIG.TXT", out, errors)) << errors.front();
    // The build makes the same file.
    EXPECT_EQ(readWhole(TEST_BINARY_DIR "/CONFIG.HLP"), out);

    TempDirectory dir;
    TempDirectory::write("CONFIG.HLP", out);
    File f(std::fopen("CONFIG.HLP", "rb"));
    // The header comes first; reading it leaves the file at the first index entry for the loop
    // below.
    ASSERT_TRUE(helpReadHeader(f.get()));
    std::vector<HelpIndexEntry> entries;
    HelpIndexEntry e;
    while (helpReadEntry(f.get(), e) == HelpEntryRead::Entry) entries.push_back(e);

    for (std::int16_t n = 2; n <= 14; ++n) {
        long start = 0;
        EXPECT_TRUE(helpLookupNumber(f.get(), n, start)) << n;
    }
    int multiPage = 0;
    for (const HelpIndexEntry& entry : entries) {
        SCOPED_TRACE(entry.name);
        long start = 0;
        // The test does not seek before it reads lines, so the lookup also has to leave the file
        // at the start of the text.
        ASSERT_TRUE(helpLookupName(f.get(), entry.name, start));
        ASSERT_EQ(start, entry.offset);
        // Walk the text as the window does: every line one piece, every page
        // fits, every cross-reference names a category.
        std::vector<std::string> refs;
        int pages = 1;
        int lines = 0;
        HelpLine line;
        while (helpReadLine(f.get(), line) > 0 && !helpIsMarker(line, 'E')) {
            // A line too long for the reader would come in pieces, and a piece without the line
            // end fails here.
            ASSERT_EQ(line.text[line.length - 1], '\n');
            if (helpIsMarker(line, 'P')) {
                ++pages;
                lines = 0;
                continue;
            }
            // Only text lines count towards the page; a page mark starts the count again.
            EXPECT_LE(++lines, 16);
            std::string_view rest = line.view();
            // Takes the names out of one line: "see ^cat2^, 1^^2" gives cat2, and the doubled
            // caret, which stands for a plain one, is stepped over. The compiler refuses a caret
            // without its pair, so a closing one is expected.
            for (std::size_t at; (at = rest.find('^')) != std::string_view::npos;) {
                if (rest[at + 1] == '^') {
                    rest.remove_prefix(at + 2);
                    continue;
                }
                const std::size_t close = rest.find('^', at + 1);
                refs.emplace_back(rest.substr(at + 1, close - at - 1));
                rest.remove_prefix(close + 1);
            }
        }
        // The loop also stops when the file ends, so this makes sure that it stopped at the end
        // mark.
        ASSERT_TRUE(helpIsMarker(line, 'E'));
        multiPage += pages > 1;
        // The lookups move the position in the file, so they wait until the whole text has been
        // read.
        for (const std::string& ref : refs) EXPECT_TRUE(helpLookupName(f.get(), ref, start)) << ref;
    }
    // Makes sure that the page branch above has really been taken by the project's own texts.
    EXPECT_GE(multiPage, 3);
}

TEST(HelpCompiler, RefusesABrokenSourceNamingTheLine) {
    const int next = formLines + 1;  // first line of extra
    // Counts 61 characters as shown: Cat2 without its carets is 4, then 54, one for the doubled
    // caret, and 2. That is still accepted, so only the copy with a z added, one line further
    // down, is refused.
    const std::string line61 = "^Cat2^" + std::string(54, 'x') + "^^" + std::string(2, 'y');
    std::string seventeen;
    // One line more than a page holds; the error names the seventeenth, 17 lines below the
    // directive.
    for (int i = 0; i < 17; ++i) seventeen += "line\n";
    std::string refs31;
    // Three full lines hold 24 references and the fourth holds the other 7, so the thirty-first is
    // on the fourth line of text.
    for (int i = 0; i < 31; ++i) refs31 += i % 8 == 7 ? "^cat3^\n" : "^cat3^ ";  // 8 a line
    refs31 += "\n";
    struct Case {
        std::string extra;
        int line;
        std::string message;
    };
    // Each text breaks a single rule, as exactly one error is expected. The line of 78 bytes would
    // show only 20 + 38 = 58 characters, so it passes the limit on characters and fails on its
    // bytes alone. Blank lines count in the numbering, which puts the unknown reference three
    // lines below its directive.
    const std::vector<Case> cases = {
        {"@category 5 Again\n", next, "category 5 is already defined at line 8"},
        {"@category 40 cAT7\n", next, "category name \"cAT7\" is already used at line 12"},
        {"@category 41 " + std::string(30, 'n') + "\n", next,
         "category name \"" + std::string(30, 'n') + "\" is over 29"},
        {"@category 42\n", next, "category 42 has no name"},
        {"@category x7 Name\n", next, "\"x7\" is not a category number"},
        {"@categories 43 Name\n", next, "unknown directive"},
        {"@category 44 K\nok\n\nsee ^Nothing^ here\n", next + 3,
         "cross-reference ^Nothing^ names no category"},
        {"@category 45 K\n" + seventeen, next + 17, "page over 16 lines"},
        {"@category 46 K\n" + line61 + "\n" + line61 + "z\n", next + 2, "line of 62 characters"},
        {"@category 47 K\n" + std::string(40, '^') + std::string(38, 'w') + "\n", next + 1,
         "line of 78 bytes"},
        {"@category 48 K\n" + refs31, next + 4, "more than 30 cross-references"},
        {"@category 49 K\n\tsee ^Cat2^\n", next + 1,
         "control character before the cross-reference ^Cat2^"},
        {"@category 50 K\nan ^open caret\n", next + 1, "caret without its pair"},
        {"@category 51 K\n*End of it\n", next + 1, "a text line may not start with *E"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        // A refused source must leave the caller's string alone, and a value set beforehand shows
        // that.
        std::string out = "untouched";
        std::vector<std::string> errors;
        EXPECT_FALSE(helpCompile(formCategories(c.extra), "t.txt", out, errors));
        ASSERT_EQ(errors.size(), 1u) << errors.front();
        // A search backwards from position 0 can match only there, so this asks whether the error
        // starts with the text; what follows it is left open.
        EXPECT_EQ(errors[0].rfind("t.txt:" + std::to_string(c.line) + ": " + c.message, 0), 0u)
            << errors[0];
        EXPECT_EQ(out, "untouched");
    }

    std::string source = formCategories();
    // The 23 characters are the two lines of category 9 with their line ends. The source is then
    // 25 lines long, and a category that is nowhere is reported at the last of them.
    source.replace(source.find("@category 9 Cat9\nText.\n"), 23, "");
    std::string out;
    std::vector<std::string> errors;
    EXPECT_FALSE(helpCompile(source, "t.txt", out, errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "t.txt:" + std::to_string(formLines - 2) +
                             ": category 9 is missing: the form needs 2 to 14");
}

// The source is read twice, to check it and to write it; one that reads
// differently the second time (changed meanwhile) writes nothing after the
// index it no longer matches, and says so.
TEST(HelpCompiler, ASourceChangedBetweenItsReadingsIsRefused) {
    std::string source = formCategories();
    const HelpLines lines = [&source](const std::function<void(std::string_view)>& line) {
        for (std::size_t from = 0; from < source.size();) {
            const std::size_t end = source.find('\n', from);
            line(std::string_view(source).substr(from, end - from));
            from = end + 1;
        }
        return true;
    };
    HelpCompilation compilation;
    std::vector<std::string> errors;
    ASSERT_TRUE(compilation.check(lines, "t.txt", errors));
    source.replace(source.find("Text."), 5, "Longer text.");
    std::string out;
    EXPECT_FALSE(compilation.write(
        lines,
        [&out](std::string_view bytes) {
            out.append(bytes);
            return true;
        },
        errors));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "t.txt: changed while it was read; nothing written");
}

TEST(HelpCompiler, ListsTheIndexAndWhatTheWindowCannotReach) {
    TempDirectory dir;
    const std::string texts = "one\r\n*P\r\ntwo\r\n*E\r\n";
    const std::string header = "*I\r\n";
    // The header takes 4 bytes and each of the four entries 36, so the texts start at 148.
    const int textAt = static_cast<int>(header.size()) + 4 * 36;
    // Each entry has its own fault: the second repeats the number and, but for case, the name of
    // the first; the third points past the end and the fourth before the start. No terminator
    // closes the index.
    TempDirectory::write(
        "ODD.HLP", header + helpEntry(2, "General", textAt) + helpEntry(2, "general", textAt) +
                       helpEntry(3, "Far", 100000) + helpEntry(4, "Back", -3) + texts);
    File f(std::fopen("ODD.HLP", "rb"));
    std::string report;
    ASSERT_EQ(helpList(f.get(), "ODD.HLP", report), 0);
    // The line gives the number, the name, the offset and the pages, which are 2 because of the
    // one *P in the text.
    EXPECT_NE(report.find("     2  General                           " + std::to_string(textAt) +
                          "      2\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("number used before"), std::string::npos);
    EXPECT_NE(report.find("name used before"), std::string::npos);
    EXPECT_NE(report.find("offset past the end"), std::string::npos);
    EXPECT_NE(report.find("negative offset"), std::string::npos);
    EXPECT_NE(report.find("no terminator"), std::string::npos);
    EXPECT_NE(report.find("no category 14 for the form"), std::string::npos);

    // The index ends where the first text starts, as the window reads it: a
    // text that happens to look like entries (or a file of zeros) is no index.
    const int ghostAt = static_cast<int>(header.size()) + 36;
    TempDirectory::write("RUN.HLP", header + helpEntry(2, "General", ghostAt) +
                                        helpEntry(5, "Ghost", ghostAt) +
                                        helpEntry(6, "Ghost two", ghostAt) + helpTerminator());
    File run(std::fopen("RUN.HLP", "rb"));
    ASSERT_EQ(helpList(run.get(), "RUN.HLP", report), 0);
    EXPECT_NE(report.find("RUN.HLP: 1 categories\n"), std::string::npos) << report;
    EXPECT_EQ(report.find("Ghost"), std::string::npos) << report;
    EXPECT_NE(report.find("no terminator"), std::string::npos) << report;

    TempDirectory::write("BAD.HLP", "not a help file\n");
    File bad(std::fopen("BAD.HLP", "rb"));
    EXPECT_EQ(helpList(bad.get(), "BAD.HLP", report), 1);
}

// Gives the program's exit code, or -1 when the shell did not exit normally, which no test
// expects. Both outputs are thrown away.
int run(const std::string& arguments) {
    const int status = std::system(
        (TEST_BINARY_DIR "/quenlor-helpc " + arguments + " 2>/dev/null >/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(HelpCompiler, ProgramWritesOnlyAGoodFileAndSaysSoInItsExitCode) {
    TempDirectory dir;
    TempDirectory::write("good.txt", formCategories());
    TempDirectory::write("bad.txt", formCategories("@category 60 K\nsee ^nowhere^\n"));
    EXPECT_EQ(run("good.txt OUT.HLP"), 0);
    EXPECT_EQ(run("--list OUT.HLP"), 0);
    EXPECT_EQ(run("bad.txt BAD.HLP"), 1);
    EXPECT_FALSE(std::filesystem::exists("BAD.HLP"));
    // The output is made under this name first, so a refused source must not leave it behind.
    EXPECT_FALSE(std::filesystem::exists("BAD.HLP.tmp"));
    // A source file is no help file, so listing it fails with 1; a command line that makes no
    // sense gives 2.
    EXPECT_EQ(run("--list good.txt"), 1);
    EXPECT_EQ(run("missing.txt X.HLP"), 1);
    EXPECT_EQ(run(""), 2);
}

// What the program cannot do is never reported as done: standard output
// that cannot be written, an output that is the source itself, and a
// planted link where the output is made.
TEST(HelpCompiler, ProgramFailsRatherThanLoseOutputOrTheSource) {
    TempDirectory dir;
    const std::string source = formCategories();
    TempDirectory::write("good.txt", source);
    ASSERT_EQ(run("good.txt OUT.HLP"), 0);
    for (const char* arguments : {"--help", "--version", "--list OUT.HLP"}) {
        SCOPED_TRACE(arguments);
        const int status = std::system(
            (TEST_BINARY_DIR "/quenlor-helpc " + std::string(arguments) + " >/dev/full 2>err")
                .c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        EXPECT_NE(readWhole("err").find("standard output"), std::string::npos) << readWhole("err");
    }
    const int listed = std::system(TEST_BINARY_DIR "/quenlor-helpc --list . 2>err");
    ASSERT_TRUE(WIFEXITED(listed));
    EXPECT_NE(WEXITSTATUS(listed), 0);
    EXPECT_NE(readWhole("err").find(".: not a regular file"), std::string::npos)
        << readWhole("err");

    TempDirectory::write("victim", "kept\n");
    std::filesystem::create_symlink("victim", "NEW.HLP.tmp");
    EXPECT_EQ(run("good.txt NEW.HLP"), 0);
    EXPECT_EQ(readWhole("victim"), "kept\n");
    EXPECT_EQ(readWhole("NEW.HLP"), readWhole("OUT.HLP"));

    std::filesystem::create_symlink("good.txt", "link.txt");
    EXPECT_EQ(run("good.txt good.txt"), 1);
    EXPECT_EQ(run("link.txt ./good.txt"), 1);
    EXPECT_EQ(readWhole("good.txt"), source);
}

// Runs the program with its standard error in "err"; a program that would
// block or fill memory is stopped, so that the test fails instead of hanging.
int runKeepingErrors(const std::string& arguments) {
    // When the time runs out, timeout itself exits with 124, which differs from the 0 or 1 the
    // callers expect.
    const int status = std::system(
        ("timeout 30 " TEST_BINARY_DIR "/quenlor-helpc " + arguments + " 2>err >/dev/null")
            .c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The program refuses: status 1 and this one line on standard error.
void expectRefused(const std::string& arguments, const std::string& message) {
    SCOPED_TRACE(arguments);
    EXPECT_EQ(runKeepingErrors(arguments), 1);
    // Compares the whole of standard error, so a second message or a stray warning fails as well.
    EXPECT_EQ(readWhole("err"), "quenlor-helpc: " + message + "\n");
}

// A source is read only when it is a regular file a help file can index: a
// FIFO would block and /dev/zero never ends.
TEST(HelpCompiler, ProgramRefusesASourceItCannotCompileAtOnce) {
    TempDirectory dir;
    // Opening a FIFO for reading waits for a writer, and none ever comes here, so the kind of file
    // has to be known before a plain open.
    ASSERT_EQ(::mkfifo("fifo.txt", 0600), 0);
    { std::ofstream big("big.txt"); }
    // The size is 2147483648 bytes, one more than the largest offset a signed 32-bit number can
    // hold.
    std::filesystem::resize_file("big.txt", std::uintmax_t{1} << 31);  // sparse: never read
    expectRefused("fifo.txt OUT.HLP", "fifo.txt: not a regular file");
    expectRefused("/dev/zero OUT.HLP", "/dev/zero: not a regular file");
    expectRefused(". OUT.HLP", ".: not a regular file");
    expectRefused("big.txt OUT.HLP",
                  "big.txt: larger than a help file can index (2147483647 bytes)");
    EXPECT_FALSE(std::filesystem::exists("OUT.HLP"));
}

// An output that is a link is written through, the link kept, when its
// owner is the user or root; what it cannot write through is refused, and
// the link is never replaced by a file.
TEST(HelpCompiler, ProgramWritesThroughAnOutputLinkOrRefusesIt) {
    TempDirectory dir;
    const std::string source = formCategories();
    TempDirectory::write("good.txt", source);
    ASSERT_EQ(run("good.txt OUT.HLP"), 0);
    const std::string compiled = readWhole("OUT.HLP");

    std::filesystem::create_directory("share");
    TempDirectory::write("share/CONFIG.HLP", "old\n");
    std::filesystem::create_symlink("share/CONFIG.HLP", "LINK.HLP");
    std::filesystem::create_symlink("share/NEW.HLP", "DANGLING.HLP");
    std::filesystem::create_symlink("../good.txt", "share/SOURCE.HLP");
    for (const char* link : {"LINK.HLP", "DANGLING.HLP"}) {
        SCOPED_TRACE(link);
        EXPECT_EQ(runKeepingErrors("good.txt " + std::string(link)), 0) << readWhole("err");
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        EXPECT_EQ(readWhole(link), compiled);
    }
    std::vector<std::string> beside;
    for (const auto& e : std::filesystem::directory_iterator("share"))
        beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"CONFIG.HLP", "NEW.HLP", "SOURCE.HLP"}));

    ASSERT_EQ(::mkfifo("fifo.hlp", 0600), 0);
    std::filesystem::create_symlink("/proc/self/fd/1", "STDOUT.HLP");
    std::filesystem::create_symlink("/dev/null", "NULL.HLP");
    expectRefused("good.txt STDOUT.HLP",
                  "STDOUT.HLP: links to /proc/self/fd/1, itself a link; name the file itself");
    expectRefused("good.txt NULL.HLP", "/dev/null: not a regular file");
    expectRefused("good.txt fifo.hlp", "fifo.hlp: not a regular file");
    expectRefused("good.txt share/SOURCE.HLP",
                  "../good.txt: is the source itself; name another output");
    for (const char* kept : {"STDOUT.HLP", "NULL.HLP", "fifo.hlp", "share/SOURCE.HLP"})
        EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(kept)))
            << kept;
    EXPECT_EQ(readWhole("good.txt"), source);

    // Someone else's link is not followed, as with qlconfig; only root can
    // make one to try.
    if (::geteuid() != 0) GTEST_SKIP() << "a link owned by another user needs root to make";
    std::filesystem::create_symlink("share/CONFIG.HLP", "THEIRS.HLP");
    ASSERT_EQ(::lchown("THEIRS.HLP", 4242, 4242), 0);
    TempDirectory::write("share/CONFIG.HLP", "theirs\n");
    expectRefused("good.txt THEIRS.HLP",
                  "THEIRS.HLP: is a symbolic link owned by another user (uid 4242); not followed");
    EXPECT_TRUE(std::filesystem::is_symlink("THEIRS.HLP"));
    EXPECT_EQ(readWhole("share/CONFIG.HLP"), "theirs\n");
    // So is one among the directories of the output's path, or of its
    // link's text; the user's own is followed.
    std::filesystem::create_directory("victim");
    std::filesystem::create_symlink("victim", "theirs");
    ASSERT_EQ(::lchown("theirs", 4242, 4242), 0);
    std::filesystem::create_symlink("theirs/OUT.HLP", "VIA.HLP");
    std::filesystem::create_symlink("share", "mine");
    expectRefused("good.txt theirs/OUT.HLP",
                  "theirs/OUT.HLP: theirs is a symbolic link owned by another user (uid 4242); not "
                  "followed");
    expectRefused("good.txt VIA.HLP",
                  "VIA.HLP: theirs is a symbolic link owned by another user (uid 4242); not "
                  "followed");
    EXPECT_TRUE(std::filesystem::is_empty("victim"));
    EXPECT_EQ(run("good.txt mine/MINE.HLP"), 0);
    EXPECT_EQ(readWhole("share/MINE.HLP"), compiled);
}

// What the program prints where: --help and --version on stdout with 0, a
// wrong command line's usage on stderr with 2.
TEST(HelpCompiler, HelpAndVersionOnStandardOutput) {
    TempDirectory dir;
    struct Case {
        const char* arguments;
        int status;
        const char* outStart;  // empty: nothing on stdout
        bool errorOutput;
    };
    // Kept in a variable because the table stores only a pointer into it, which has to stay valid
    // through the loop.
    const std::string version = "quenlor-helpc " + std::string(PROJECT_VERSION) + "\n";
    const Case cases[] = {
        {"--help", 0, "Usage: quenlor-helpc SOURCE OUTPUT\n", false},
        {"--version", 0, version.c_str(), false},
        {"--help extra", 2, "", true},
        {"--bogus", 2, "", true},
        {"", 2, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        const int status = std::system(
            (TEST_BINARY_DIR "/quenlor-helpc " + std::string(c.arguments) + " >out 2>err").c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        const std::string out = readWhole("out"), err = readWhole("err");
        EXPECT_EQ(out.substr(0, std::strlen(c.outStart)), c.outStart);
        // Every output starts with the empty string, so the check above proves nothing for these
        // cases, and the whole output has to be compared.
        if (*c.outStart == '\0') {
            EXPECT_EQ(out, "");
        }
        EXPECT_EQ(err.empty(), !c.errorOutput) << err;
        if (c.errorOutput) {
            EXPECT_EQ(err.substr(0, 7), "Usage: ");
        }
    }
}

}  // namespace
