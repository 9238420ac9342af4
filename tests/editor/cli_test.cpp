// The command line on real files in a fresh directory: what it prints, its
// exit status, and the bytes of qlconfig it leaves.
#include "editor/cli.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "editor/options.h"
#include "session.h"

namespace {

// What one run leaves behind. The two streams are kept apart so that a test can demand that a
// refusal prints nothing on standard output. A status of -1 is no exit status: it says the words
// were left to the editor and nothing was run.
struct Result {
    int status;
    std::string out, err;
};

// Runs the command line inside the test process, with no child process: the words are parsed, the
// command is run, and its output lands in strings. The working directory, the environment and
// hostConfig therefore belong to the whole process, so a test that changes one must put it back or
// set it before it relies on it.
class CommandLine : public EditorSession {
  protected:
    // Takes the words after the program name. The vector is a copy, so putting the name in front
    // leaves the caller's list as it was and the same list can be run again, as the tests that run
    // a command twice do.
    static Result cli(std::vector<const char*> args) {
        args.insert(args.begin(), "quenlor-config");
        Result r;
        const Command command = parseCommandLine(args);
        // A command for the editor is not run, since it would want a terminal. Usage errors do go
        // through runCommandLine, which gives their message and status 2.
        r.status = command.kind == CommandKind::Editor ? -1 : runCommandLine(command, r.out, r.err);
        return r;
    }
    // Uses EXPECT_EQ because a fatal ASSERT works only in a function returning void. If qlconfig
    // is missing the check fails and the zeroed time is returned.
    static timespec modified() {
        struct stat st {};
        EXPECT_EQ(stat("qlconfig", &st), 0);
        return st.st_mtim;
    }
    // An old time stamp, so that a rewrite within the same tick shows.
    static void backdate() {
        // The first entry is the access time and the second the modification time, both in seconds
        // and nanoseconds. Only the second is read back by modified().
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, "qlconfig", old, 0), 0);
    }
};

// What --show prints for a new configuration, in the order of the settings. A blank value still
// leaves the blank after the equals sign. The answer text has two blanks there, the second being
// the first character of the value itself. The mask is eight asterisks whatever the password's
// length: a four-letter one is shown the same way below.
const char* const defaultShow =
    "modem-init = ATM0Q0E0V1H0S2=255S10=30S0=0\n"
    "port = COM1:\n"
    "port-address = \n"
    "irq = \n"
    "rate = 1200\n"
    "autobaud = Autobaud\n"
    "answer-text =  * * * Quenlor 6.0 At Your Service * * *\n"
    "password = ********\n"
    "ring-method = Regular\n"
    "ring-count = 0\n"
    "callback = \n"
    "dialing = Tone\n"
    "program = \n"
    "program-2 = \n"
    "true-ring = No\n";

// A missing file is no error for reading: the status is 0, the values go to standard output and
// the remark that they are defaults goes to standard error, so a script reading the output gets
// only settings.
TEST_F(CommandLine, MissingFileShowsTheDefaultsOfANewConfiguration) {
    Result r = cli({"--show"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, defaultShow);
    EXPECT_NE(r.err.find("qlconfig does not exist"), std::string::npos) << r.err;

    r = cli({"--get", "password"});  // asked for by name: shown
    EXPECT_EQ(r.status, 0);
    // hostConfig is shared by the whole process and the commands may have filled it. The reset
    // comes before it is read, so that the expected text is the built-in value and not what the
    // last command left there.
    resetHostConfig();
    EXPECT_EQ(r.out, std::string(hostConfig.systemPassword) + "\n");  // the build's default
    // A dry run says what it would do, and does not do it.
    r = cli({"--set", "rate=1200", "--dry-run"});
    EXPECT_EQ(r.status, 0);
    // 1200 is already the default rate, so no line for a changed setting follows. With rate=2400 a
    // creation is reported with one more line, "rate: 1200 -> 2400".
    EXPECT_EQ(r.out, "qlconfig: would be created from the built-in defaults\n");
    EXPECT_FALSE(exists("qlconfig"));
}

TEST_F(CommandLine, ShowAndGetReadTheFile) {
    writeFile("qlconfig", golden("com4_19200"));
    Result r = cli({"--show", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Every value is a JSON string, numbers too: the IRQ is "5" and the ring count "4". A blank
    // setting is an empty string and not null or left out, and the password stays masked unless
    // --reveal is given.
    EXPECT_EQ(r.out,
              "{\"modem-init\": \"ATZ\", \"port\": \"COM4:\", \"port-address\": \"2E8\", \"irq\": "
              "\"5\", \"rate\": \"19200\", \"autobaud\": \"Autobaud\", \"answer-text\": \" * * * "
              "Quenlor 6.0 At Your Service * * *\", \"password\": \"********\", \"ring-method\": "
              "\"Long Ring\", \"ring-count\": \"4\", \"callback\": \"\", \"dialing\": \"Pulse\", "
              "\"program\": \"\", \"program-2\": \"\", \"true-ring\": \"No\"}\n");
    EXPECT_NE(cli({"--show", "--reveal"}).out.find("password = OPEN\n"), std::string::npos);
    EXPECT_EQ(cli({"--get", "ring-method"}).out, "Long Ring\n");
    // Bytes a terminal would act on are shown as the form's glyphs.
    writeFile("qlconfig", firstLines(fileWith({{"modem-init", "AT\x1b[2J"}}), 2));
    r = cli({"--get", "modem-init"});
    // The escape byte 1B comes out as the three UTF-8 bytes of a left arrow, so the rest, "[2J",
    // is plain text and cannot clear the reader's screen.
    EXPECT_EQ(r.out, "AT\xe2\x86\x90[2J\n");
    // Two lines: shown, but never as if the file were sound.
    EXPECT_EQ(r.status, 0);
    // The missing lines count as one problem together, not one for each line. The warning goes to
    // standard error and leaves the status at 0, as only --check turns an unsound file into a
    // failure.
    EXPECT_EQ(r.err,
              "quenlor-config: qlconfig is not sound (1 problem; --check lists them); shown as "
              "the editor reads it\n");
}

// Each case is run twice with the same words. The first run must create exactly the golden bytes
// from nothing; the second must find nothing to do and leave the file unwritten, not merely write
// equal bytes again.
TEST_F(CommandLine, SetMakesTheEditorsBytesAndThenChangesNothing) {
    struct SetCase {
        const char* golden;
        std::vector<const char*> args;  // from a missing file
    };
    // The values are given loosely on purpose: "atz" is stored as ATZ, "port=com4" lacks its
    // colon, "rate=19200 " ends in a blank and "LONG RING" is in the wrong case. The bytes must
    // still be those of the golden file.
    const SetCase cases[] = {
        {"com1_2400", {"rate=2400", "password=secret"}},
        {"com4_19200",
         {"modem-init=atz", "port=com4", "port-address=2e8", "irq=5", "rate=19200 ",
          "password=open", "ring-method=LONG RING", "ring-count=4", "dialing=pulse"}},
        {"callback",
         {"port=COM3:", "port-address=3E8", "irq=4", "rate=9600", "password=secret",
          "ring-method=triggered callback", "ring-count=2", "callback=9,1-800-555-0199,,,123",
          "program=door.bat /s", "program-2=node 1"}},
        {"com1_300_lock",
         {"rate=300", "autobaud=lock port", "answer-text=Welcome", "password=abcdefghijklmnopqrst",
          "ring-method=Ring Back", "ring-count=2", "true-ring=yes"}},
    };
    for (const SetCase& c : cases) {
        SCOPED_TRACE(c.golden);
        // The case before left its file here, and these assignments are meant to start from the
        // defaults. Without the removal, settings of one case would leak into the next.
        std::filesystem::remove("qlconfig");
        std::vector<const char*> args = {"--set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(readFile("qlconfig"), golden(c.golden));

        backdate();
        const timespec before = modified();
        r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, "qlconfig: unchanged\n");
        // Whole seconds are enough: the stamp was set far in the past, so a rewrite would give a
        // time that differs by much more than one second.
        EXPECT_EQ(modified().tv_sec, before.tv_sec);
        EXPECT_EQ(readFile("qlconfig"), golden(c.golden));
    }
}

// The steps share one file and build on each other. Dry runs leave the rate at 2400, the first
// real write makes it 9600, then the port moves to COM3 and COM4, and the table further down
// starts from that state. Moving a step changes the old values the later ones expect.
TEST_F(CommandLine, SetPrintsEachChange) {
    writeFile("qlconfig", golden("com1_2400"));
    // Three assignments but two lines of output: the callback is blank in the file already, so
    // giving it as blank changes nothing. The number after the file name is the line of qlconfig
    // that holds the setting.
    Result r = cli({"--set", "rate=9600", "password=other", "callback=", "--dry-run"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "qlconfig:2: rate: 2400 -> 9600\nqlconfig:5: password: changed\n");
    EXPECT_EQ(readFile("qlconfig"), golden("com1_2400"));  // dry run
    // Asked for, the password's change as it would be stored, for a caller
    // reading the pipe; the rest as without.
    r = cli({"--set", "rate=9600", "password=other", "--dry-run", "--json", "--reveal"});
    // Both passwords are shown in upper case although "other" was given in lower case, because the
    // change is told as it would be stored.
    EXPECT_EQ(r.out,
              "{\"changed\": true, \"changes\": {\"rate\": {\"old\": \"2400\", \"new\": "
              "\"9600\"}, \"password\": {\"old\": \"SECRET\", \"new\": \"OTHER\"}}}\n");
    EXPECT_EQ(cli({"--set", "password=other", "--dry-run", "--reveal"}).out,
              "qlconfig:5: password: SECRET -> OTHER\n");

    r = cli({"--set", "rate=9600", "--json"});
    // The backup is named only when a file was really replaced. The dry runs before have no such
    // key, and neither has the run after this one, which changes nothing.
    EXPECT_EQ(r.out,
              "{\"changed\": true, \"backup\": \"qlconfig.bak\", \"changes\": {\"rate\": {\"old\": "
              "\"2400\", \"new\": \"9600\"}}}\n");
    EXPECT_EQ(cli({"--set", "rate=9600", "--json"}).out, "{\"changed\": false, \"changes\": {}}\n");
    r = cli({"--set", "callback=555 \"1\"", "--json", "--dry-run"});
    // The quotes inside the value must be escaped, or the output would not be valid JSON.
    EXPECT_EQ(r.out,
              "{\"changed\": true, \"changes\": {\"callback\": {\"old\": \"\", \"new\": "
              "\"555 \\\"1\\\"\"}}}\n");
    // COM3 takes them from the file when the command line leaves them out.
    EXPECT_EQ(cli({"--set", "port=com3", "port-address=2f8", "irq=3"}).status, 0);
    r = cli({"--set", "port=com4"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The port line is the port, the address, and then the IRQ and the rate run together: IRQ 3
    // and rate 9600 give "39600". The line ends on both sides make the search match the whole line
    // and not a part of a longer one.
    EXPECT_NE(readFile("qlconfig").find("\r\nCOM4:,2F8,39600\r\n"), std::string::npos);

    // Each change as the new file shows it, on its line: what the file does
    // not hold is no change, and what the writer derives is one.
    struct Said {
        std::vector<const char*> args;
        const char* out;
    };
    // Run in this order on one file, each row starting from what the row before wrote. Leaving
    // COM4 for COM1 also blanks the address and the IRQ, so two assignments give four lines. A
    // ring count of 0 is held already and gives none. Clearing the callback turns Triggered
    // Callback back to Regular, though no ring method was given.
    const Said changes[] = {
        {{"port=com1", "rate=300"},
         "qlconfig:2: port: COM4: -> COM1:\nqlconfig:2: port-address: 2F8 -> \"\"\nqlconfig:2: "
         "irq: 3 -> \"\"\nqlconfig:2: rate: 9600 -> 300\n"},
        {{"rate=1200", "ring-count=0"}, "qlconfig:2: rate: 300 -> 1200\n"},
        {{"callback=5551212", "ring-method=triggered callback"},
         "qlconfig:6: ring-method: Regular -> Triggered Callback\nqlconfig:9: callback: \"\" -> "
         "5551212\n"},
        {{"callback="},
         "qlconfig:6: ring-method: Triggered Callback -> Regular\nqlconfig:9: callback: 5551212 "
         "-> \"\"\n"},
    };
    for (const Said& c : changes) {
        SCOPED_TRACE(c.out);
        std::vector<const char*> args = {"--set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

// --diff, --show FILE and the drift status: the old side is the backup or
// the file named, the new side qlconfig.
TEST_F(CommandLine, DiffAndShowOfAnotherFile) {
    writeFile("qlconfig", golden("com1_2400"));
    // This save leaves the old bytes in qlconfig.bak, which is what --diff without a name compares
    // with. The file "same" is copied only after it, so that it equals the new qlconfig, while
    // "desired" equals the backup.
    EXPECT_EQ(cli({"--set", "rate=9600", "password=other", "callback=555"}).status, 0);
    struct DiffCase {
        std::vector<const char*> args;
        int status;
        const char* out;
    };
    // Unlike the lines of --set, these carry no file name or line number. The password is reported
    // as changed without either value.
    const char* const lines = "rate: 2400 -> 9600\npassword: changed\ncallback: \"\" -> 555\n";
    writeFile("desired", golden("com1_2400"));
    writeFile("same", readFile("qlconfig"));
    // A difference alone leaves the status at 0. It becomes 3 only with --exit-code, and only if
    // something differs: "same" with that option still gives 0. Failures give 1 or 2, so a script
    // can tell drift from an error.
    const DiffCase cases[] = {
        {{"--diff"}, 0, lines},
        {{"--diff", "--exit-code"}, 3, lines},
        {{"--diff", "desired", "--exit-code"}, 3, lines},
        {{"--diff", "same", "--exit-code"}, 0, ""},
        {{"--diff", "--json"},
         0,
         "{\"changed\": true, \"changes\": {\"rate\": {\"old\": \"2400\", \"new\": \"9600\"}, "
         "\"password\": {\"changed\": true}, \"callback\": {\"old\": \"\", \"new\": \"555\"}}}\n"},
        {{"--diff", "same", "--json"}, 0, "{\"changed\": false, \"changes\": {}}\n"},
        // The drift check: what the assignments would change, as status 3.
        {{"--set", "rate=9600", "--dry-run", "--exit-code"}, 0, "qlconfig: unchanged\n"},
        {{"--set", "rate=300", "password=x", "--dry-run", "--exit-code"},
         3,
         "qlconfig:2: rate: 9600 -> 300\nqlconfig:5: password: changed\n"},
    };
    for (const DiffCase& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
        const Result r = cli(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, "");
        // No row has --reveal, so the stored, upper-case form of the new password must not turn up
        // in any of the outputs, JSON included.
        EXPECT_EQ(r.out.find("OTHER"), std::string::npos);
    }
    // The backup and "desired" hold the same bytes under different names, so the two outputs must
    // be equal: the name of the file has no part in what is shown.
    EXPECT_EQ(cli({"--show", "qlconfig.bak"}).out, cli({"--show", "desired"}).out);
    EXPECT_NE(cli({"--show", "qlconfig.bak", "--reveal"}).out.find("password = SECRET\n"),
              std::string::npos);

    // An unsound side is compared as the editor reads it, and said so.
    writeFile("short", firstLines(fileWith({{"modem-init", "ATZ"}, {"rate", "300"}}), 2));
    Result r = cli({"--diff", "short"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("rate: 300 -> 9600\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err,
              "quenlor-config: short is not sound (1 problem; --check lists them); compared as "
              "the editor reads it\n");

    // Opening a FIFO for reading normally waits for a writer, and none comes here. The program has
    // to see what kind of file it is without waiting, or this test hangs instead of failing.
    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    struct Refused {
        std::vector<const char*> args;
        const char* err;
    };
    const Refused refused[] = {
        {{"--diff", "fifo"}, "quenlor-config: cannot read fifo: not a regular file\n"},
        {{"--show", "fifo"}, "quenlor-config: cannot read fifo: not a regular file\n"},
        {{"--show", "none"}, "quenlor-config: none: does not exist\n"},
        {{"--diff", "none"}, "quenlor-config: none: does not exist\n"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.args[1]);
        r = cli(c.args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err);
    }
    // With no backup there is no old side to compare. The status is then 1 even with --exit-code,
    // and not the 3 that would report a difference.
    std::filesystem::remove("qlconfig.bak");
    r = cli({"--diff", "--exit-code"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "quenlor-config: qlconfig.bak does not exist: no save has replaced qlconfig yet\n");
    std::filesystem::remove("qlconfig");
    EXPECT_EQ(cli({"--diff", "same"}).err,
              "quenlor-config: qlconfig does not exist; nothing to compare\n");
}

// --restore is a save: the replaced file becomes the backup, so a second
// one undoes the first, byte for byte.
TEST_F(CommandLine, RestoreTwiceGivesBothFilesBack) {
    writeFile("qlconfig", golden("com1_2400"));
    EXPECT_EQ(cli({"--set", "rate=9600", "password=other"}).status, 0);
    // Both files are kept as bytes before the first restore, since each restore swaps them. After
    // one, qlconfig must equal the first and the backup the second; after two, the other way
    // round.
    const std::string first = readFile("qlconfig.bak"), second = readFile("qlconfig");
    // The mode is changed after the backup was made, so that the two files differ in it and the
    // check below can tell whose mode the restored file has.
    ASSERT_EQ(chmod("qlconfig", 0640), 0);
    Result r = cli({"--restore"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "rate: 9600 -> 2400\npassword: changed\n");
    EXPECT_EQ(readFile("qlconfig"), first);
    EXPECT_EQ(readFile("qlconfig.bak"), second);
    struct stat info {};
    ASSERT_EQ(stat("qlconfig", &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);  // the replaced file's mode kept
    r = cli({"--restore"});
    EXPECT_EQ(r.out, "rate: 2400 -> 9600\npassword: changed\n");
    EXPECT_EQ(readFile("qlconfig"), second);
    EXPECT_EQ(readFile("qlconfig.bak"), first);

    // Refused with the reason, and nothing changed.
    writeFile("qlconfig.bak", second);
    // The backup was just overwritten with the bytes of qlconfig, so there is nothing to bring
    // back. That is told on standard output, not as an error.
    EXPECT_EQ(cli({"--restore"}).out, "unchanged: qlconfig.bak holds the same bytes\n");
    struct Refused {
        const char* backup;  // null: none
        std::string err;
    };
    // Cuts the final CR LF, two bytes, and puts LF alone in its place. It is not used until the
    // end of the test, where such a file must be restored unchanged.
    const std::string lineFeed = first.substr(0, first.size() - 2) + "\n";
    const std::string badPort = withLine(first, 2, "COM5:2400");
    // The rows are a port the host does not know, a file of one line, and no backup at all. The
    // last must stay last: it leaves the name qlconfig.bak free for the directory made after the
    // loop.
    const Refused refused[] = {
        {badPort.c_str(),
         "quenlor-config: qlconfig.bak:2: port \"COM5:\" is not one of COM1:, COM2:, COM3:, "
         "COM4:; not restored (nothing changed)\n"},
        {"ATZ\r\n", "quenlor-config: qlconfig.bak: has 1 lines; " + hostReads() +
                        "; not restored (nothing changed)\n"},
        {nullptr,
         "quenlor-config: qlconfig.bak does not exist: no save has replaced qlconfig yet "
         "(nothing changed)\n"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.err);
        std::filesystem::remove("qlconfig.bak");
        if (c.backup != nullptr) writeFile("qlconfig.bak", c.backup);
        r = cli({"--restore"});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        // Checked after each row, as a refusal that had already replaced the file would otherwise
        // spoil the rows after it without being seen.
        EXPECT_EQ(readFile("qlconfig"), second);
    }
    ASSERT_EQ(mkdir("qlconfig.bak", 0755), 0);
    EXPECT_EQ(cli({"--restore"}).err,
              "quenlor-config: cannot read qlconfig.bak: Is a directory (nothing changed)\n");
    // A sound file with a note (its last line ended by LF alone) goes back
    // as it stands, not as the writer would write it.
    std::filesystem::remove("qlconfig.bak");
    // The text differs from what the writer would produce in one byte only, the missing CR at the
    // very end. A restore that parsed the file and wrote it anew would put that byte back and fail
    // the comparison below.
    writeFile("qlconfig.bak", lineFeed);
    r = cli({"--restore"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile("qlconfig"), lineFeed);
    EXPECT_EQ(readFile("qlconfig.bak"), second);
}

// One line in the host's log for each write, read back from a socket of the
// test's own; none for what wrote nothing.
TEST_F(CommandLine, EachWriteLogsWhoWhichFileAndWhatChanged) {
    const std::string path = std::filesystem::current_path() / "log";
    // A datagram socket keeps messages apart, so one recv returns one log line whole and the
    // number of lines is the number of messages sent.
    const int sock = socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure was zeroed and one byte is held back, so the copied path is always ended by a
    // null byte.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    const char* const before = std::getenv("QUENLOR_TEST_LOG_SOCKET");
    // The value is copied because setenv may make the pointer from getenv invalid. Afterwards that
    // pointer is only compared with null, to tell a variable that was unset from one that was
    // empty.
    const std::string saved = before != nullptr ? before : "";
    setenv("QUENLOR_TEST_LOG_SOCKET", path.c_str(), 1);
    // Sent before the command returns: what is there now is all there is.
    const auto logged = [sock] {
        std::string lines;
        char buffer[2048];
        // MSG_DONTWAIT makes recv return -1 when the queue is empty, which ends the loop; a plain
        // recv would wait for a message that never comes. Reading also empties the queue, so each
        // call sees only what was logged since the last.
        for (ssize_t n; (n = recv(sock, buffer, sizeof buffer, MSG_DONTWAIT)) > 0;) {
            const std::string line(buffer, static_cast<std::size_t>(n));
            // Drops everything up to and including "]: ", the three characters that end the
            // header. What stands before them varies from run to run and cannot be compared.
            lines += line.substr(line.find("]: ") + 3) + "\n";
        }
        return lines;
    };
    const std::string file = std::filesystem::current_path() / "qlconfig";
    // The uid of whoever runs the tests, not necessarily 0.
    const std::string root = " written by uid " + std::to_string(getuid());
    writeFile("qlconfig", golden("com1_2400"));
    writeFile("values", "password=Hidden7\nrate=9600\n");
    struct LogCase {
        std::vector<const char*> args;
        const char* sudoUser;  // null: unset
        std::string logged;    // after the file's name and "by uid N (name)"
    };
    // The rows follow one another on the same file: the rate goes 2400, 4800, 9600 and by the
    // restore back to 4800. That is why giving 4800 again writes nothing. The line feed in the
    // third user name is logged as \x0A inside quotes, so that one write stays one line.
    const LogCase cases[] = {
        {{"--set", "rate=4800"}, nullptr, " with --set: rate 2400 -> 4800\n"},
        {{"--set-from", "values"},
         "alice",
         ", SUDO_USER alice with --set-from: rate 4800 -> 9600; password changed\n"},
        {{"--restore"},
         "x\ny",
         ", SUDO_USER \"x\\x0Ay\" with --restore: rate 9600 -> 4800; password changed\n"},
        // Nothing written, nothing logged.
        {{"--set", "rate=4800"}, nullptr, ""},
        {{"--set", "rate=300", "--dry-run"}, nullptr, ""},
        {{"--set", "rate=38400"}, nullptr, ""},
        {{"--diff"}, nullptr, ""},
    };
    for (const LogCase& c : cases) {
        SCOPED_TRACE(c.args[0]);
        if (c.sudoUser != nullptr)
            setenv("SUDO_USER", c.sudoUser, 1);
        else
            unsetenv("SUDO_USER");
        // The result is not looked at: some of these rows are refusals, and only what reaches the
        // log counts here.
        cli(c.args);
        const std::string lines = logged();
        if (c.logged.empty()) {
            EXPECT_EQ(lines, "");
            continue;
        }
        // The line must begin with the full path and the uid. The user name in parentheses depends
        // on the machine, so the comparison resumes after the closing parenthesis.
        EXPECT_EQ(lines.rfind(file + root + " (", 0), 0u) << lines;
        EXPECT_EQ(lines.substr(lines.find(')') + 1), c.logged);
        EXPECT_EQ(lines.find("HIDDEN7"), std::string::npos);
    }
    unsetenv("SUDO_USER");
    // A failed write logs its reason.
    std::filesystem::remove("qlconfig.lock");
    // A directory under the lock's name makes the lock fail for every user. Taking away
    // permissions would not do so when the tests run as root.
    ASSERT_EQ(mkdir("qlconfig.lock", 0755), 0);
    EXPECT_EQ(cli({"--set", "rate=300"}).status, 1);
    const std::string failed = logged();
    EXPECT_EQ(failed.rfind(file + " not written by uid ", 0), 0u) << failed;
    EXPECT_NE(
        failed.find(" with --set: cannot lock qlconfig: qlconfig.lock is not a regular file\n"),
        std::string::npos)
        << failed;
    // The environment outlives this test, so the variable goes back to what it was, or is removed
    // if it was not there. Otherwise later tests in the process would log to a socket that is
    // closed.
    if (before != nullptr)
        setenv("QUENLOR_TEST_LOG_SOCKET", saved.c_str(), 1);
    else
        unsetenv("QUENLOR_TEST_LOG_SOCKET");
    close(sock);
}

TEST_F(CommandLine, SetSaysWhatItDidAndDropsNothingAskedFor) {
    // A new file says so, in JSON too; a replaced one names its backup.
    Result r = cli({"--set", "rate=2400", "--json", "--dry-run"});
    // A dry run on a missing file says "created" without creating it. The old value is the
    // built-in default, 1200, and there is no backup key because no file would be replaced.
    EXPECT_EQ(r.out,
              "{\"changed\": true, \"created\": true, \"changes\": {\"rate\": {\"old\": "
              "\"1200\", \"new\": \"2400\"}}}\n");
    r = cli({"--set", "rate=2400", "--json"});
    EXPECT_EQ(r.out.rfind("{\"changed\": true, \"created\": true, \"changes\": {", 0), 0u) << r.out;
    EXPECT_TRUE(exists("qlconfig"));

    // Through a link the backup is beside the target, and named in full.
    ASSERT_EQ(mkdir("real", 0755), 0);
    std::filesystem::rename("qlconfig", "real/qlconfig");
    ASSERT_EQ(symlink("real/qlconfig", "qlconfig"), 0);
    r = cli({"--set", "rate=9600", "--json"});
    // The expected path is made canonical because the message has the resolved one, and the test's
    // directory may itself be reached through a link.
    EXPECT_EQ(r.out, "{\"changed\": true, \"backup\": \"" +
                         std::filesystem::canonical("real").string() +
                         "/qlconfig.bak\", \"changes\": {\"rate\": {\"old\": \"2400\", \"new\": "
                         "\"9600\"}}}\n");
    EXPECT_TRUE(exists("real/qlconfig.bak"));
    // Removes the link and not the file it points to, so the writes below make a plain qlconfig
    // here.
    std::filesystem::remove("qlconfig");

    // The address and IRQ of COM1 and COM2 are not stored: refused, not dropped.
    for (const char* port : {"com1", "com2"}) {
        SCOPED_TRACE(port);
        writeFile("qlconfig", golden("com1_2400"));
        // The string made for the argument lives until the end of this whole expression, by which
        // time the command has finished with its pointer.
        ASSERT_EQ(cli({"--set", (std::string("port=") + port).c_str()}).status, 0);
        // Read after the port was set and not taken from the golden file, as for COM2 the two
        // differ.
        const std::string before = readFile("qlconfig");
        const std::string name = port == std::string("com1") ? "COM1" : "COM2";
        for (const char* arg : {"irq=5", "port-address=2e8"}) {
            r = cli({"--set", arg, "--json"});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_EQ(r.err,
                      "qlconfig:2: " + std::string(arg).substr(0, std::string(arg).find('=')) +
                          " applies only to COM3 and COM4 (port is " + name +
                          ") (nothing changed)\n");
            EXPECT_EQ(readFile("qlconfig"), before);
        }
        // Blank values ask for nothing the file cannot hold, so they are accepted on COM1 and COM2
        // and leave the file unwritten.
        EXPECT_EQ(cli({"--set", "irq=", "port-address="}).out, "qlconfig: unchanged\n");
    }
    // Moving to COM3 with them is one change.
    EXPECT_EQ(cli({"--set", "irq=5", "port-address=2e8", "port=com3"}).status, 0);

    // A line that ends in LF alone is mended, as by any save, and said so.
    std::string lfOnly = golden("com1_2400");
    const std::size_t line3 = lfOnly.find("\r\n", lfOnly.find("\r\n", lfOnly.find("\r\n") + 2) + 2);
    lfOnly.erase(line3, 1);
    writeFile("qlconfig", lfOnly);
    ASSERT_EQ(cli({"--check"}).err,
              "qlconfig: line ends are mixed, 1 of LF alone (line 3 the first); a save writes CR "
              "LF\n");
    // The assignment gives the value the file has already, so the mended line end is the only
    // reason to write and the only thing reported.
    r = cli({"--set", "autobaud=autobaud"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "qlconfig: line ends mended to CR LF\n");
    EXPECT_EQ(readFile("qlconfig"), golden("com1_2400"));
    EXPECT_EQ(cli({"--check"}).status, 0);
}

TEST_F(CommandLine, DirectoryNamesTheFileInEveryMessage) {
    ASSERT_EQ(mkdir("host", 0755), 0);
    std::string err;
    // Moves the whole process into the directory and remembers the name as typed for the messages.
    // From here on the file helpers also work inside "host", until the chdir near the end of the
    // test.
    ASSERT_EQ(enterDirectories({"host"}, err), 0);
    EXPECT_EQ(cli({"--show"}).err,
              "quenlor-config: host/qlconfig does not exist; these are the built-in defaults of a "
              "new configuration\n");
    EXPECT_EQ(cli({"--get", "rate"}).err,
              "quenlor-config: host/qlconfig does not exist; this is the built-in default of a new "
              "configuration\n");
    EXPECT_EQ(cli({"--check"}).err,
              "host/qlconfig: does not exist; the editor or --set creates it\n");
    EXPECT_EQ(cli({"--set", "rate=2400"}).out,
              "host/qlconfig: created from the built-in defaults\nhost/qlconfig:2: rate: 1200 -> "
              "2400\n");
    // Every refusal, as every change, names the file from the directory.
    const std::pair<std::vector<const char*>, const char*> refusals[] = {
        {{"--set", "rate=12345"}, "host/qlconfig:2: rate: \"12345\" is not one of"},
        {{"--set", "irq=4"}, "host/qlconfig:2: irq applies only to COM3 and COM4"},
        {{"--set", "password=a b"}, "host/qlconfig:5: password: the value has a blank inside"},
        {{"--set", "rate=300", "rate=300"}, "host/qlconfig:2: rate is given twice"},
        {{"--set", "ring-count=5"}, "host/qlconfig:6: ring-count applies to Long Ring and Ring"},
    };
    for (const auto& [args, says] : refusals) {
        SCOPED_TRACE(says);
        EXPECT_EQ(cli(args).err.rfind(says, 0), 0u);
    }
    // The editor's line after a write, and a lock that cannot be taken.
    EXPECT_EQ(configWriteSummary(typedDirectories()),
              "wrote host/qlconfig, a new file; no previous version");
    // Only the name of the settings file gets the directory. The lock's name begins with the same
    // letters and must be left as it is.
    EXPECT_EQ(fileErrorFromDirectory("cannot lock qlconfig: qlconfig.lock: Permission denied"),
              "cannot lock host/qlconfig: qlconfig.lock: Permission denied");
    // The rate is 2400 already, so only the dialing appears. --json also stands between two
    // assignments here, which is allowed.
    EXPECT_EQ(cli({"--set", "rate=2400", "--json", "dialing=pulse"}).out,
              "{\"changed\": true, \"backup\": \"host/qlconfig.bak\", \"changes\": {\"dialing\": "
              "{\"old\": \"Tone\", \"new\": \"Pulse\"}}}\n");
    writeFile("qlconfig", "AT Z\r\n");
    EXPECT_EQ(cli({"--check"}).err,
              "host/qlconfig:1: modem-init has a blank inside, where the host cuts it; no blanks "
              "allowed\nhost/qlconfig: has 1 lines; " +
                  hostReads() + "\n");
    EXPECT_EQ(cli({"--set", "rate=300"}).err.rfind("host/qlconfig:1: modem-init", 0), 0u);
    // The writes before may have left a lock file, and mkfifo fails on a name that exists.
    std::filesystem::remove("qlconfig.lock");
    ASSERT_EQ(mkfifo("qlconfig.lock", 0600), 0);
    EXPECT_EQ(cli({"--set", "rate=300"}).err,
              "quenlor-config: cannot lock host/qlconfig: qlconfig.lock is not a regular file "
              "(nothing changed)\n");
    std::filesystem::remove("qlconfig.lock");
    std::filesystem::remove("qlconfig");
    ASSERT_EQ(mkdir("qlconfig", 0755), 0);
    EXPECT_EQ(cli({"--show"}).err, "quenlor-config: cannot read host/qlconfig: Is a directory\n");
    // The way back takes two steps: chdir leaves the directory, and the empty list given to
    // enterDirectories clears the remembered name. Without the second, later messages would still
    // begin with "host/".
    ASSERT_EQ(chdir(".."), 0);
    enterDirectories({}, err);
    EXPECT_EQ(cli({"--check"}).err, "qlconfig: does not exist; the editor or --set creates it\n");
}

TEST_F(CommandLine, CheckOfANamedFile) {
    // A sound qlconfig stands beside the bad file, so the problems reported below can only come
    // from the file that was named.
    writeFile("qlconfig", golden("callback"));
    // Any name, as a validating copy has.
    writeFile("tmp.x7Q", "AT Z\r\n");
    Result r = cli({"--check", "tmp.x7Q"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "tmp.x7Q:1: modem-init has a blank inside, where the host cuts it; no blanks "
              "allowed\ntmp.x7Q: has 1 lines; " +
                  hostReads() + "\n");
    writeFile("tmp.x7Q", golden("com4_19200"));
    r = cli({"--check", "tmp.x7Q"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Sound with a note: what the host reads as it stands.
    std::string old = golden("com4_19200");
    // The six characters are IRQ 5 followed by rate 19200. They become IRQ 5 and rate 38400, which
    // the host can use but the form does not offer.
    old.replace(old.find("519200"), 6, "538400");
    writeFile("tmp.x7Q", old + "\x1A");
    r = cli({"--check", "tmp.x7Q"});
    // Notes are printed but do not fail the check. Only a problem that makes the file unsound
    // gives status 1.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "tmp.x7Q:2: rate 38400 is not offered by the pick-list; kept\n"
              "tmp.x7Q: a Ctrl-Z ends the text; a save drops it\n");
    // Whole or not at all, qlconfig and a named file alike.
    const std::string large = golden("com4_19200") + std::string(64 * 1024, '\n');
    // The extra 65536 line feeds come after a complete and sound text. A reader that stopped at
    // its limit would see only good lines and pass the file, so the size itself has to be refused.
    writeFile("tmp.x7Q", large);
    writeFile("qlconfig", large);
    // The empty name stands for --check without a file, which reads qlconfig. The message must be
    // the same but for the name at its front.
    for (const char* name : {"tmp.x7Q", ""}) {
        r = name[0] == '\0' ? cli({"--check"}) : cli({"--check", name});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string(name[0] == '\0' ? "qlconfig" : name) +
                             ": is larger than 64 KiB, the most read of a qlconfig; a qlconfig "
                             "is twelve short lines\n");
    }
    writeFile("qlconfig", golden("callback"));

    ASSERT_EQ(mkfifo("fifo", 0644), 0);
    ASSERT_EQ(mkdir("dir", 0755), 0);
    // The first three name something that cannot be read and give status 1. The fourth is a wrong
    // use of the command, found before any file is looked at, and gives 2.
    const Result bad[] = {cli({"--check", "fifo"}), cli({"--check", "dir"}),
                          cli({"--check", "none"}), cli({"--check", "a", "b"})};
    EXPECT_EQ(bad[0].err, "quenlor-config: cannot read fifo: not a regular file\n");
    EXPECT_EQ(bad[1].err, "quenlor-config: cannot read dir: Is a directory\n");
    EXPECT_EQ(bad[2].err, "quenlor-config: none: does not exist\n");
    EXPECT_EQ(bad[3].err, "quenlor-config: --check takes one file name at most\n");
    for (int i = 0; i < 3; ++i) EXPECT_EQ(bad[i].status, 1);
    EXPECT_EQ(bad[3].status, 2);
}

// Two kinds of refusal: status 2 for words that make no valid command, and status 1 for a value
// that cannot be stored. In both, nothing goes to standard output and the file keeps its bytes.
TEST_F(CommandLine, BadInputChangesNothing) {
    struct BadCase {
        std::vector<const char*> args;
        int status;
        const char* says;
    };
    // Many rows give only a part of the message, as they are searched for and not compared whole.
    // The word without "=" after --set is named by its position when it may hold a password:
    // "passwordSECRET" is called word 2, while a plain "rate" is quoted.
    const BadCase cases[] = {
        {{"--set", "colour=blue"},
         2,
         "unknown setting \"colour\"; the settings are modem-init, port,"},
        {{"--set", "rate"}, 2, "\"rate\" has no \"=\""},
        {{"--set", "rate=300", "passwordSECRET"}, 2, "word 2 after --set has no \"=\""},
        {{"--set"}, 2, "--set needs NAME=VALUE; the settings are modem-init"},
        {{"--set", "rate=300", "rate=300"}, 2, "rate is given twice"},
        {{"--get", "colour"}, 2, "unknown setting \"colour\""},
        {{"--get"}, 2, "--get takes one setting name"},
        // Every option the program takes, the editor's own too.
        {{"--shw"},
         2,
         "unknown option \"--shw\"; the options are -C DIR, --show, --get, --check, --set, "
         "--set-from FILE, --diff, --restore, --exit-code, --dry-run, --json, --reveal, "
         "--no-mouse, --screen-reader, --no-screen-reader, --help, --version\n"},
        // A known option in the wrong place is told where it goes.
        {{"--get", "rate", "--dry-run"},
         2,
         "option \"--dry-run\" goes after --show, --check, --set or --diff, as in:"},
        {{"--dry-run", "--set", "rate=300"}, 2, "option \"--dry-run\" goes after --show, --check"},
        {{"--json", "--show"}, 2, "option \"--json\" goes after --show, --set or --diff"},
        {{"--show", "--exit-code"}, 2, "option \"--exit-code\" goes after --set or --diff"},
        {{"--check", "--reveal"}, 2, "option \"--reveal\" goes after --show or --set"},
        {{"--restore", "--dry-run"}, 2, "option \"--dry-run\" goes after --show, --check"},
        {{"--restore", "qlconfig.bak"}, 2, "--restore takes no names"},
        {{"--diff", "a", "b"}, 2, "--diff takes one file name at most"},
        {{"--show", "a", "b"}, 2, "--show takes one file name at most; did you mean --get"},
        {{"--show", "-C", "host"}, 2, "option \"-C\" comes first"},
        {{"--show", "--help"}, 2, "option \"--help\" goes alone"},
        {{"--show", "--set", "rate=300"},
         2,
         "give one of --show, --get, --check, --set, --diff and --restore"},
        // After the editor's letters an option is no letter: the editor
        // would start, in this directory.
        {{"R", "-C", "host"},
         2,
         "option \"-C\" goes before \"R\", as in: quenlor-config [-C DIR] [--no-mouse] "
         "[--screen-reader] [R|N [S]]\n"},
        {{"N", "S", "--shw"}, 2, "unknown option \"--shw\"; the options are -C DIR"},
        // Before the letters a mode would read them as its file or names.
        {{"R", "--show"},
         2,
         "option \"--show\" takes no \"R\", as in: quenlor-config --show [FILE]\n"},
        {{"R", "--set", "rate=300"},
         2,
         "option \"--set\" takes no \"R\", as in: quenlor-config --set NAME=VALUE...\n"},
        {{"R", "--set-from", "-"},
         2,
         "option \"--set-from\" takes no \"R\", as in: quenlor-config --set-from FILE\n"},
        {{"N", "--json"}, 2, "option \"--json\" goes after --show, --set or --diff, as in:"},
        {{"R", "--help"}, 2, "option \"--help\" goes alone, as in: quenlor-config --help\n"},
        {{"--set", "rate=9600",
          "program="
          "12345678901234567890123456789012345678901234567890"
          "123456789012345"},
         1,
         "program: \"12345678901234567890123456789012345678901234567890123456789012345\" is 65 "
         "characters, at most 64"},
        {{"--set", "rate=38400"},
         1,
         "rate: \"38400\" is not one of 300, 1200, 2400, 4800, 9600, 19200"},
        {{"--set", "port=com5"}, 1, "port: \"com5\" is not one of COM1:, COM2:, COM3:, COM4:"},
        {{"--set", "ring-count=x"}, 1, "ring-count: \"x\": character 1 is not a digit 0 to 9"},
        {{"--set", "irq=a"}, 1, "irq: \"a\": character 1 is not a digit 0 to 9"},
        // A refused secret is never echoed.
        {{"--set", "password=two words"}, 1, "password: the value has a blank inside"},
        {{"--set", "password=abcdefghijklmnopqrstu"},
         1,
         "password: the value is 21 characters, at most 20"},
        {{"--set", "password=PASS\xc3\xa9"},
         1,
         "password: the value has a byte that is not printable ASCII; only printable ASCII"},
        {{"--set", "modem-init=AT Z"}, 1, "modem-init: \"AT Z\" has a blank inside"},
        // What no key types on the form: the file may hold it, --set gives none.
        {{"--set", "answer-text=Hi\x1b[2J"},
         1,
         "answer-text: \"Hi\\x1B[2J\": character 3 is not printable ASCII"},
        {{"--set", "callback=caf\xc3\xa9"}, 1, "character 4 is not printable ASCII"},
        {{"--set", "port=com3"}, 1, "qlconfig:2: port-address is blank; COM3: needs one"},
        {{"--set", "ring-method=long ring", "ring-count="}, 1, "ring-count \" \" is not a digit"},
    };
    writeFile("qlconfig", golden("com1_2400"));
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
        // A good assignment beside the bad one is refused too.
        std::vector<const char*> args = c.args;
        // Added for status 1 only. The assignment is good in itself, so a program that stored what
        // it could would change the file and be caught below. In the rows for status 2 one more
        // word could change which error is reported.
        if (c.status == 1) args.push_back("dialing=pulse");
        const Result r = cli(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A program message, or one about a line of the file.
        EXPECT_TRUE(r.err.rfind("quenlor-config: ", 0) == 0 || r.err.rfind("qlconfig:", 0) == 0)
            << r.err;
        EXPECT_EQ(readFile("qlconfig"), golden("com1_2400"));
        for (const std::string_view arg : c.args) {
            if (arg.rfind("password", 0) == 0) {
                // Takes the text after "=", which the message must not repeat. A word with no "="
                // is covered too: find gives npos, adding 1 wraps it round to 0, and the whole
                // word is looked for.
                EXPECT_EQ(r.err.find(arg.substr(arg.find('=') + 1)), std::string::npos) << r.err;
            }
        }
    }
}

TEST_F(CommandLine, SetFromReadsOneAssignmentALine) {
    writeFile("qlconfig", golden("com1_2400"));
    // Comments, blank lines and DOS line ends, beside --set's own assignments.
    writeFile("values", "# fleet defaults\r\nrate=9600\r\n\r\n  \npassword=other\ndialing=pulse");
    // The ring count stands before the ring method that allows it, and yet it is accepted: the
    // assignments are judged together, not one by one. The report follows the lines of the file
    // and not the order in which they were given.
    Result r = cli({"--set", "ring-count=3", "ring-method=long ring", "--set-from", "values"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "qlconfig:2: rate: 2400 -> 9600\nqlconfig:5: password: changed\nqlconfig:6: "
              "ring-method: Regular -> Long Ring\nqlconfig:6: ring-count: 0 -> 3\nqlconfig:8: "
              "dialing: Tone -> Pulse\n");
    EXPECT_EQ(cli({"--get", "password"}).out, "OTHER\n");
    // The same values once more change nothing, although the password is given in lower case and
    // stored in upper case.
    EXPECT_EQ(cli({"--set-from", "values", "--json"}).out,
              "{\"changed\": false, \"changes\": {}}\n");

    struct Bad {
        std::vector<const char*> args;
        const char* file;
        int status;
        const char* says;  // a line about values itself begins the output
    };
    // One comment line of 70 KiB, without a single assignment. It is harmless in content, so only
    // its size can be the reason for the message that the case expects.
    const std::string large(70 * 1024, '#');
    const Bad cases[] = {
        {{"--set-from", "values", "rate=300"}, "rate=1200\n", 2, "rate is given twice"},
        // A line without "=" may be a password alone: never echoed.
        {{"--set-from", "values"},
         "rate=300\nhunter2\n",
         2,
         "values:2: no \"=\"; --set-from takes one NAME=VALUE a line\n"},
        {{"--set-from", "values"}, large.c_str(), 2, "values: is over 64 KiB"},
        {{"--set-from", "values"}, "colour=blue\n", 2, "unknown setting \"colour\""},
        {{"--set-from", "none"}, "", 2, "cannot read none: No such file or directory\n"},
        {{"--set-from", "."}, "", 2, "cannot read .: Is a directory\n"},
        // No one writes to it: its open would wait for ever.
        {{"--set-from", "fifo"}, "", 2, "cannot read fifo: not a regular file\n"},
        {{"--set-from"}, "", 2, "--set-from needs a file name, or - for standard input\n"},
        {{"--set-from", "values", "--set-from", "values"}, "rate=300\n", 2, "given twice"},
        {{"--set-from", "values"}, "", 2, "--set needs NAME=VALUE"},
        {{"--show", "--set-from", "values"}, "rate=300\n", 2, "option \"--set-from\" goes first"},
        {{"--set-from", "values"},
         "password=two words\nrate=300\n",
         1,
         "password: the value has a blank inside"},
    };
    const std::string before = readFile("qlconfig");
    ASSERT_EQ(mkfifo("fifo", 0600), 0);
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.file);
        // Written anew for each row, also for those that name another file, so that no row sees
        // the text of the one before.
        writeFile("values", c.file);
        r = cli(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A message about a line of the values file begins with that file's name and has no
        // program name in front, so it must stand at the very start of the output.
        if (std::string_view(c.says).starts_with("values:")) {
            EXPECT_EQ(r.err.find(c.says), 0u);
        }
        EXPECT_EQ(r.err.find("hunter2"), std::string::npos) << r.err;
        // The value comes from a file this time and not from the command line. It must stay out of
        // the message all the same.
        EXPECT_EQ(r.err.find("two words"), std::string::npos) << r.err;
        EXPECT_EQ(readFile("qlconfig"), before);
    }
}

TEST_F(CommandLine, SetMendsNoDamageItIsNotAskedTo) {
    // Port 5 on line 2: refused until the port is given, with the editor's
    // own line (the editor does not open the file either), whatever else is.
    const std::string com5 = withLine(fileWith({}), lineOfName("port"), "COM5:2400");
    writeFile("qlconfig", com5);
    const std::string editorSays =
        "qlconfig:2: the port \"COM5:\" is not COM1 to COM4; set one "
        "with: quenlor-config --set port=COM1 (nothing changed)\n";
    // The second assignment touches the damaged line itself, but the rate alone does not say which
    // port is meant, so it is refused just like the first.
    for (const char* assignment : {"dialing=pulse", "rate=9600"}) {
        Result r = cli({"--set", assignment});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, editorSays) << assignment;
    }
    EXPECT_EQ(readFile("qlconfig"), com5);
    // Now the line lacks its rate as well, and the advice grows with the damage: it names a rate
    // to give along with the port.
    writeFile("qlconfig", withLine(com5, lineOfName("port"), "COM5:"));
    Result r = cli({"--set", "dialing=pulse"});
    EXPECT_NE(r.err.find("--set port=COM1 rate=1200 (nothing changed)"), std::string::npos)
        << r.err;
    writeFile("qlconfig", com5);
    r = cli({"--set", "port=com1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "qlconfig:2: port: COM5: -> COM1:\n");

    // A file cut short after its port is written as the form shows it (the
    // host reads a missing dialing line as Pulse); one that names no port is
    // refused as the editor refuses it.
    const std::string cut = firstLines(fileWith({{"modem-init", "ATZ"}, {"rate", "2400"}}), 2);
    writeFile("qlconfig", cut);
    r = cli({"--set", "rate=9600"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "qlconfig:2: rate: 2400 -> 9600\nqlconfig: lines 3 to " +
                         std::to_string(fileLineCount()) +
                         " were missing; written as the form shows them\n");
    // Dialing is expected as Pulse and not as the Tone of a new configuration: a missing line
    // keeps the meaning it has for the host and is not filled from the defaults.
    EXPECT_EQ(readFile("qlconfig"),
              fileWith({{"modem-init", "ATZ"}, {"rate", "9600"}, {"dialing", "Pulse"}}));
    // An empty file, and one cut after its first line. In the second case even giving a port does
    // not help, since there is no port line to mend.
    const std::pair<std::string, const char*> noPorts[] = {{"", "rate=9600"},
                                                           {firstLines(cut, 1), "port=COM2"}};
    for (const auto& [noPort, assignment] : noPorts) {
        writeFile("qlconfig", noPort);
        r = cli({"--set", assignment});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err,
                  "qlconfig:2: missing, so the file names no port; start a new configuration "
                  "with: quenlor-config N (nothing changed)\n");
        EXPECT_EQ(readFile("qlconfig"), noPort);
    }

    // Bytes the host reads as the writer writes them are no damage: any
    // write pads the true-ring line and drops the port line's blank.
    const std::string padded = fileWith({{"rate", "2400"}, {"true-ring", "Yes"}});
    // The port and the rate share one line, so this puts a blank at the end of the port line. The
    // true-ring line is shortened to the bare word without its padding.
    writeFile("qlconfig", withLine(withLine(padded, lineOfName("rate"), "COM1:2400 "),
                                   lineOfName("true-ring"), "Yes"));
    r = cli({"--set", "dialing=pulse"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The whole file is compared: besides the dialing line, stored as the single letter P, both
    // altered lines must be back in the writer's own form.
    EXPECT_EQ(readFile("qlconfig"), withLine(padded, lineOfName("dialing"), "P"));
}

// An assignment the file cannot hold is refused with what would make it
// hold; one that exits 0 reads back, by --get, as it was given.
TEST_F(CommandLine, NoValueIsDroppedInSilence) {
    struct Case {
        std::vector<const char*> args;
        const char* refusal;  // null: done
    };
    // Each row starts from a fresh file with the ring method Regular. There a count of 5 has no
    // place and is refused, while 0 is what the file holds and passes. The word "none" as a
    // callback is treated like no number at all.
    const Case cases[] = {
        {{"ring-count=5"},
         "qlconfig:6: ring-count applies to Long Ring and Ring Back; the ring method is Regular "
         "(nothing changed)\n"},
        {{"ring-method=triggered callback"},
         "qlconfig:6: Triggered Callback needs a callback number: give callback= in the same call "
         "(nothing changed)\n"},
        {{"ring-method=triggered callback", "callback=none"},
         "qlconfig:6: Triggered Callback needs a callback number: give callback= in the same call "
         "(nothing changed)\n"},
        {{"ring-method=triggered callback", "callback=5551212"}, nullptr},
        {{"ring-method=long ring", "ring-count=5"}, nullptr},
        {{"ring-method=ring back", "ring-count=0", "rate=19200"}, nullptr},
        {{"ring-count=0"}, nullptr},  // what a Regular file holds already
    };
    const std::string file = fileWith({{"rate", "2400"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        writeFile("qlconfig", file);
        std::vector<const char*> args = {"--set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = cli(args);
        if (c.refusal != nullptr) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, c.refusal);
            EXPECT_EQ(readFile("qlconfig"), file);
            continue;
        }
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string_view a : c.args) {
            const std::string name(a.substr(0, a.find('=')));
            std::string value(a.substr(a.find('=') + 1));
            // Both sides are put in upper case before they are compared, because a value may come
            // back in another case than it was given: "long ring" is read back as "Long Ring".
            for (char& ch : value) ch = static_cast<char>(std::toupper(ch));
            std::string got = cli({"--get", name.c_str()}).out;
            for (char& ch : got) ch = static_cast<char>(std::toupper(ch));
            EXPECT_EQ(got, value + "\n") << name;
        }
    }
}

// A rate beyond the pick-list that the file holds is the host's as it runs:
// given again, as a drift check gives the host's own values, it changes
// nothing; another one is refused, as the form offers none.
TEST_F(CommandLine, RateBeyondTheListTheFileHoldsMayBeGivenAgain) {
    std::string file = fileWith({{"rate", "2400"}});
    // The rate is put in by hand, replacing the nine characters of "COM1:2400", because --set
    // would refuse it and could not make this file.
    file.replace(file.find("COM1:2400"), 9, "COM1:38400");
    writeFile("qlconfig", file);
    Result r = cli({"--set", "rate=38400", "dialing=pulse"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "qlconfig:8: dialing: Tone -> Pulse\n");
    EXPECT_EQ(cli({"--get", "rate"}).out, "38400\n");
    // The earlier command saved the file and kept the rate. Given again it is no change, so the
    // status option finds nothing to report either.
    EXPECT_EQ(cli({"--set", "rate=38400", "--exit-code"}).out, "qlconfig: unchanged\n");
    r = cli({"--set", "rate=57600"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "qlconfig:2: rate: \"57600\" is not one of 300, 1200, 2400, 4800, 9600, 19200 "
              "(nothing changed)\n");
}

// A line the host sends in its code page may hold bytes the form cannot
// type; --get shows them as their glyphs, and that value given back is the
// file's own bytes, kept (the modem string's letters in either case, as it
// types them in upper case). Any other such value is refused as before.
TEST_F(CommandLine, CodePageBytesTheFileHoldsMayBeGivenBackAsShown) {
    // In the host's code page the byte 82 is an e with an acute accent. The cases below give the
    // same letter as a terminal sends it, in UTF-8, as the two bytes C3 A9.
    const std::string file = fileWith({{"modem-init", "ATZ\x82"}, {"answer-text", "Caf\x82"}});
    struct Case {
        std::vector<const char*> args;
        int status;
        std::string out, err, file;
    };
    // A value passes only if it is the one the file shows. "Th" with the accented letter is
    // refused though the file has that byte elsewhere, and "CAF" with it is refused because the
    // case of the answer text counts. The position in the message is that of the first bad byte: 3
    // after "Th", 4 after "CAF".
    const Case cases[] = {
        {{"answer-text=Caf\xC3\xA9", "modem-init=atz\xC3\xA9"},
         0,
         "qlconfig: unchanged\n",
         "",
         file},
        {{"answer-text=Caf\xC3\xA9", "dialing=pulse"},
         0,
         "qlconfig:8: dialing: Tone -> Pulse\n",
         "",
         withLine(file, 8, "P")},
        {{"answer-text=Th\xC3\xA9"},
         1,
         "",
         "qlconfig:4: answer-text: \"Th\\xC3\\xA9\": character 3 is not printable ASCII "
         "(nothing changed)\n",
         file},
        {{"answer-text=CAF\xC3\xA9"},
         1,
         "",
         "qlconfig:4: answer-text: \"CAF\\xC3\\xA9\": character 4 is not printable ASCII "
         "(nothing changed)\n",
         file},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        writeFile("qlconfig", file);
        std::vector<const char*> args = {"--set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = cli(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(readFile("qlconfig"), c.file);
    }
}

// What the editor's save mends, --set mends the same way and says so in one
// line: line ends, a Ctrl-Z ending the text, a callback flag line 9 does not
// bear out (and --set of the callback rewrites that line).
TEST_F(CommandLine, SetMendsAsTheEditorsSaveDoes) {
    const std::string sound = fileWith({{"rate", "2400"}});
    std::string lineFeeds = sound;
    // Each round finds the next CR LF and removes its CR, until none is left and every line ends
    // in LF alone.
    for (std::size_t at; (at = lineFeeds.find("\r\n")) != std::string::npos;)
        lineFeeds.erase(at, 1);
    const std::string flagged = withLine(sound, 7, "Y");
    struct Case {
        std::string file;
        std::vector<const char*> args;
        std::string out;
    };
    const Case cases[] = {
        {lineFeeds,
         {"dialing=pulse"},
         "qlconfig:8: dialing: Tone -> Pulse\nqlconfig: line ends mended to CR LF\n"},
        {lineFeeds, {"dialing=tone"}, "qlconfig: line ends mended to CR LF\n"},
        {sound + "\x1A", {"rate=2400"}, "qlconfig: the Ctrl-Z that ended the text dropped\n"},
        {flagged, {"callback="}, "qlconfig:7: callback flag mended to N: line 9 holds none\n"},
        {flagged,
         {"dialing=pulse"},
         "qlconfig:8: dialing: Tone -> Pulse\nqlconfig:7: callback flag mended to N: line 9 holds "
         "none\n"},
        {sound + "left by an editor\r\n\r\n",
         {"rate=2400"},
         "qlconfig: 2 lines after line " + std::to_string(fileLineCount()) +
             " dropped: " + hostReads() + "\n"},
        {firstLines(sound, fileLineCount() - 1),
         {"dialing=pulse"},
         "qlconfig:8: dialing: Tone -> Pulse\nqlconfig: line " + std::to_string(fileLineCount()) +
             " was missing; written as the form shows it\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        writeFile("qlconfig", c.file);
        std::vector<const char*> args = {"--set"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = cli(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
        const std::string written = readFile("qlconfig");
        EXPECT_EQ(cli({"--check"}).err, "");
        // Mending has to settle: the same words on the mended file must find nothing left to do,
        // and the file must stay byte for byte what the first run wrote.
        r = cli(args);
        EXPECT_EQ(r.out, "qlconfig: unchanged\n");
        EXPECT_EQ(readFile("qlconfig"), written);
    }
}

TEST_F(CommandLine, CheckListsEveryProblemByLine) {
    writeFile("qlconfig", golden("callback"));
    Result r = cli({"--check"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");

    writeFile("qlconfig", "AT Z\r\nCOM5:1200\r\nAutobaud  \nAnswer\r\n");
    r = cli({"--check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(
        r.err,
        "qlconfig:1: modem-init has a blank inside, where the host cuts it; no blanks allowed\n"
        "qlconfig:2: port \"COM5:\" is not one of COM1:, COM2:, COM3:, COM4:\n"
        "qlconfig: has 4 lines; " +
            hostReads() +
            "\n"
            "qlconfig: line ends are mixed, 1 of LF alone (line 3 the first); a save writes CR "
            "LF\n");

    std::filesystem::remove("qlconfig");
    r = cli({"--check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qlconfig: does not exist; the editor or --set creates it\n");
}

TEST_F(CommandLine, FileThatIsNoSettingsFile) {
    struct Case {
        const char* what;
        // A plain function pointer is enough since the lambdas capture nothing. They return void,
        // as the ASSERT inside them requires.
        void (*make)();
        const char* says;
    };
    const Case cases[] = {
        {"directory", [] { ASSERT_EQ(mkdir("qlconfig", 0755), 0); },
         "cannot read qlconfig: Is a directory"},
        {"FIFO", [] { ASSERT_EQ(mkfifo("qlconfig", 0644), 0); },
         "cannot read qlconfig: not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        for (const char* mode : {"--show", "--check"}) {
            const Result r = cli({mode});
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, std::string("quenlor-config: ") + c.says + "\n");
        }
        const Result r = cli({"--set", "rate=300"});
        EXPECT_EQ(r.status, 1);
        // Works for the FIFO and for an empty directory alike, and frees the name so that the next
        // row can make its own.
        std::filesystem::remove("qlconfig");
    }
}

TEST_F(CommandLine, DirectoryOption) {
    ASSERT_EQ(mkdir("host", 0755), 0);
    ASSERT_EQ(mkdir("host/node", 0755), 0);
    writeFile("host/node/qlconfig", golden("com1_2400"));
    // Each -C from where the one before led, --no-mouse wherever it stands.
    const Command c = parseCommandLine(
        {"quenlor-config", "-C", "host", "--no-mouse", "-C", "node", "--get", "rate"});
    EXPECT_EQ(c.kind, CommandKind::Get);
    EXPECT_EQ(c.directories, (std::vector<std::string>{"host", "node"}));
    EXPECT_TRUE(c.noMouse);
    std::string out, err;
    // Parsing only records the directories. They have to be entered before the command runs, or it
    // would look for qlconfig in the directory above.
    ASSERT_EQ(enterDirectories(c.directories, err), 0);
    EXPECT_EQ(runCommandLine(c, out, err), 0);
    EXPECT_EQ(out, "2400\n");
    writeFile("qlconfig", "");
    // An empty file is not a missing one: it exists with no lines, and the message has the joined
    // path of both -C options.
    EXPECT_EQ(cli({"--check"}).err.rfind("host/node/qlconfig: has 0 lines", 0), 0u);

    err.clear();
    // A directory that cannot be entered gives status 2, like a wrong command. The string is
    // cleared before this call, so the exact comparison sees this message alone.
    EXPECT_EQ(enterDirectories({"none"}, err), 2);
    EXPECT_EQ(err, "quenlor-config: cannot use directory \"none\": No such file or directory\n");
    EXPECT_EQ(cli({"-C"}).err, "quenlor-config: -C needs a directory\n");
    EXPECT_EQ(cli({"-C"}).status, 2);

    // The editor's own arguments are left to it.
    const Command editor = parseCommandLine({"quenlor-config", "-C", ".", "R", "--no-mouse", "S"});
    EXPECT_EQ(editor.kind, CommandKind::Editor);
    // The options that were understood are taken out of the list, and the program name stays in
    // front. What is left is what the editor would get if they had not been typed.
    EXPECT_EQ(editor.editorArgs, (std::vector<const char*>{"quenlor-config", "R", "S"}));
    // With no words at all the editor starts. An empty word counts the same and is no unknown
    // option.
    EXPECT_EQ(cli({}).status, -1);
    EXPECT_EQ(cli({""}).status, -1);
    enterDirectories({}, err);
}

TEST(InfoOption, HelpAndVersionOnlyAsFirstArgument) {
    struct Case {
        std::vector<const char*> args;
        CommandKind kind;
    };
    // A -C with its directory does not count as the first argument, so --help after it still
    // works, and the "R" behind it is ignored. After any other word the same option is a usage
    // error.
    const Case cases[] = {
        {{"quenlor-config", "--version"}, CommandKind::Version},
        {{"quenlor-config", "--help"}, CommandKind::Help},
        {{"quenlor-config", "-C", ".", "--help", "R"}, CommandKind::Help},
        {{"quenlor-config", "R", "--help"}, CommandKind::Usage},
        {{"quenlor-config", "--show", "--help"}, CommandKind::Usage},
        {{"quenlor-config", "-"}, CommandKind::Usage},
        {{"quenlor-config"}, CommandKind::Editor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(parseCommandLine(c.args).kind, c.kind);
    }
    // "quenlor-config <version>" on one line
    const std::string version = versionText();
    EXPECT_EQ(version.rfind("quenlor-config ", 0), 0u) << version;
    // The name with its blank is 15 characters, so at least 17 are demanded: those, one character
    // of a version, and the line feed. The next check makes that line feed the only one.
    EXPECT_GT(version.size(), std::strlen("quenlor-config ") + 1) << version;
    EXPECT_EQ(version.find('\n'), version.size() - 1) << version;
    const std::string usage = usageText();
    for (const char* word : {"Usage:", " R ", " S ", "qlconfig", "CONFIG.HLP", "Exit"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
}

// The completion and the manual offer exactly what the program takes.
TEST_F(CommandLine, CompletionAndManualNameTheTablesOptionsAndSettings) {
    // A set, as the order of the options does not matter, while the settings below are kept in a
    // vector because their order must match too. The function needs the leading colons, since this
    // variable hides its name.
    std::set<std::string> options;
    for (const Option& o : ::options()) options.emplace(o.name);
    std::vector<std::string> names;
    for (const Setting& s : settings()) names.emplace_back(s.name);
    // The words of letters, digits and minus signs, as options and names are.
    const auto words = [](std::string_view text) {
        std::vector<std::string> found;
        std::string word;
        // The blank added at the end closes the last word; without it a word that ends the text
        // would be lost.
        for (const char c : std::string(text) + " ") {
            if (std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-') {
                word += c;
            } else if (!word.empty()) {
                found.push_back(word);
                word.clear();
            }
        }
        return found;
    };
    const auto quoted = [&](const std::string& text, const std::string& variable) {
        const std::size_t start = text.find(variable + "=\"");
        EXPECT_NE(start, std::string::npos) << variable;
        // Skips the name and the two characters =" after it. The text from there to the next quote
        // is the list.
        const std::size_t from = start + variable.size() + 2;
        return words(std::string_view(text).substr(from, text.find('"', from) - from));
    };

    const std::string completion =
        readFile(std::string(TEST_SOURCE_DIR) + "/../docs/bash-completion/quenlor-config");
    const std::vector<std::string> completed = quoted(completion, "options");
    EXPECT_EQ(std::set<std::string>(completed.begin(), completed.end()), options);
    // The names and values it takes from --help, one setting a line there.
    EXPECT_EQ(completion.find("names=\""), std::string::npos);
    std::vector<std::string> helped;
    const std::string usage = usageText();
    std::istringstream help(usage.substr(usage.find("\nSettings") + 1));
    std::string entry;
    // The first getline drops the "Settings" heading and the second reads the first entry. The
    // loop runs to the blank line that ends the list and takes the first word of each line as the
    // setting's name.
    for (std::getline(help, entry), std::getline(help, entry); !entry.empty();
         std::getline(help, entry))
        helped.push_back(words(entry).front());
    EXPECT_EQ(helped, names);

    // Roff writes a minus as \-.
    std::string manual = readFile(std::string(TEST_SOURCE_DIR) + "/../docs/man/quenlor-config.1");
    for (std::size_t at; (at = manual.find("\\-")) != std::string::npos;) manual.erase(at, 1);
    std::set<std::string> named;
    for (const std::string& w : words(manual)) {
        // Takes -C and words of two minus signs followed by a lower-case letter. Other words with
        // minus signs, such as the names of settings, are left out.
        if (w == "-C" || (w.size() > 2 && w.rfind("--", 0) == 0 && std::islower(w[2]) != 0))
            named.insert(w);
    }
    EXPECT_EQ(named, options);
    const std::size_t list = manual.find("The settings are named");
    ASSERT_NE(list, std::string::npos);
    std::vector<std::string> listed;
    // 22 is the length of "The settings are named", so the text starts right after it and ends
    // before "in the order". The word "and" of the sentence and anything that begins with a
    // capital, such as roff's font letters, are not names.
    for (const std::string& w :
         words(manual.substr(list + 22, manual.find("in the order", list) - list - 22))) {
        if (std::islower(w[0]) != 0 && w != "and") listed.push_back(w);
    }
    EXPECT_EQ(listed, names);

    // ENVIRONMENT's entries (the line after each .TP) are the table's variables.
    const std::size_t from = manual.find(".SH ENVIRONMENT");
    ASSERT_NE(from, std::string::npos);
    // Ends at the next section heading, so entries of later sections are not taken for variables.
    const std::string section = manual.substr(from, manual.find(".SH ", from + 1) - from);
    std::set<std::string> documented, table;
    for (std::size_t at = section.find(".TP\n"); at != std::string::npos;
         at = section.find(".TP\n", at + 1)) {
        const std::size_t line = at + 4;
        std::string word;
        // The length includes the line feed, which closes the last word on the line just as the
        // added blank does above.
        for (const char c : section.substr(line, section.find('\n', line) - line + 1)) {
            if (std::isupper(static_cast<unsigned char>(c)) != 0 || c == '_') {
                word += c;
            } else {
                if (word.size() > 2) documented.insert(word);  // not .B or .BR
                word.clear();
            }
        }
    }
    for (const Variable& v : variables()) table.emplace(v.name);
    EXPECT_EQ(documented, table);
}

// The start-up choices: each variable as the editor reads it, and an option
// over its variable.
TEST_F(CommandLine, StartupChoicesComeFromTheEnvironmentAndTheOptions) {
    // The variables of whoever runs the tests would change the results, so those that bear on the
    // choices are cleared first.
    for (const Variable& v : variables())
        if (v.choose != nullptr) unsetenv(std::string(v.name).c_str());
    struct Case {
        const char* variable;  // null: none set
        const char* value;
        std::vector<const char*> args;
        StartupChoices choices;
    };
    // Each row lists only what differs from the defaults. A value that is not understood counts as
    // none given: "yes" for QUENLOR_SYNC, or "abc", "-5" and "12x" for ESCDELAY, where "0" is a
    // real value. An empty NO_COLOR counts as unset. In the last row the option undoes the
    // variable.
    const Case cases[] = {
        {nullptr, "", {}, {}},
        {"QUENLOR_MOUSE", "0", {}, {.mouse = false}},
        {"QUENLOR_MOUSE", "1", {}, {}},
        {nullptr, "", {"--no-mouse", "R"}, {.mouse = false}},
        {"NO_COLOR", "1", {}, {.monochrome = true}},
        {"NO_COLOR", "", {}, {}},
        {"QUENLOR_SYNC", "1", {}, {.sync = Feature::On}},
        {"QUENLOR_SYNC", "0", {}, {.sync = Feature::Off}},
        {"QUENLOR_SYNC", "yes", {}, {}},
        {"QUENLOR_PACE", "1", {}, {.pace = Feature::On}},
        {"QUENLOR_PACE", "0", {}, {.pace = Feature::Off}},
        {"ESCDELAY", "100", {}, {.escapeDelayMs = 100}},
        {"ESCDELAY", "0", {}, {.escapeDelayMs = 0}},
        {"ESCDELAY", "", {}, {}},
        {"ESCDELAY", "abc", {}, {}},
        {"ESCDELAY", "-5", {}, {}},
        {"ESCDELAY", "12x", {}, {}},
        {"QUENLOR_SCREEN_READER", "1", {}, {.screenReader = true}},
        {"QUENLOR_SCREEN_READER", "1", {"--no-screen-reader"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.variable ? c.variable : "") + "=" + c.value);
        if (c.variable != nullptr) setenv(c.variable, c.value, 1);
        std::vector<const char*> args = {"quenlor-config"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        EXPECT_TRUE(startupChoices(parseCommandLine(args)) == c.choices);
        // Cleared after each row, as the rows that name no variable rely on finding none set.
        if (c.variable != nullptr) unsetenv(c.variable);
    }
}

}  // namespace
