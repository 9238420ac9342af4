// The command line on real files in a fresh directory: what it prints, its
// exit status, and the bytes of qlconfig it leaves.
#include "editor/cli.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "session.h"

namespace {

struct Result {
    int status;
    std::string out, err;
};

std::string golden(const std::string& name) {
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/config/golden/" + name + ".txt",
                     std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    EXPECT_FALSE(s.str().empty()) << "golden file " << name;
    return s.str();
}

class CommandLine : public EditorSession {
  protected:
    static Result cli(std::vector<const char*> args) {
        args.insert(args.begin(), "quenlor-config");
        Result r;
        r.status = runCommandLine(args, r.out, r.err);
        return r;
    }
    static timespec modified() {
        struct stat st {};
        EXPECT_EQ(stat("qlconfig", &st), 0);
        return st.st_mtim;
    }
    // An old time stamp, so that a rewrite within the same tick shows.
    static void backdate() {
        const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, "qlconfig", old, 0), 0);
    }
};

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

TEST_F(CommandLine, MissingFileShowsTheDefaultsOfANewConfiguration) {
    Result r = cli({"--show"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, defaultShow);
    EXPECT_NE(r.err.find("qlconfig does not exist"), std::string::npos) << r.err;

    r = cli({"--get", "password"});  // asked for by name: shown
    EXPECT_EQ(r.status, 0);
    resetHostConfig();
    EXPECT_EQ(r.out, std::string(hostConfig.systemPassword) + "\n");  // the build's default
    // A dry run says what it would do, and does not do it.
    r = cli({"--set", "rate=1200", "--dry-run"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "qlconfig would be created with the built-in defaults\n");
    EXPECT_FALSE(exists("qlconfig"));
}

TEST_F(CommandLine, ShowAndGetReadTheFile) {
    writeFile("qlconfig", golden("com4_19200"));
    Result r = cli({"--show", "--json"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "{\"modem-init\": \"ATZ\", \"port\": \"COM4:\", \"port-address\": \"2E8\", \"irq\": "
              "\"5\", \"rate\": \"19200\", \"autobaud\": \"Autobaud\", \"answer-text\": \" * * * "
              "Quenlor 6.0 At Your Service * * *\", \"password\": \"********\", \"ring-method\": "
              "\"Long Ring\", \"ring-count\": \"4\", \"callback\": \"\", \"dialing\": \"Pulse\", "
              "\"program\": \"\", \"program-2\": \"\", \"true-ring\": \"No\"}\n");
    EXPECT_NE(cli({"--show", "--reveal"}).out.find("password = OPEN\n"), std::string::npos);
    EXPECT_EQ(cli({"--get", "ring-method"}).out, "Long Ring\n");
    // Bytes a terminal would act on are shown as the form's glyphs.
    writeFile("qlconfig", dosLines({"AT\x1b[2J", "COM1:1200"}));
    r = cli({"--get", "modem-init"});
    EXPECT_EQ(r.out, "AT\xe2\x86\x90[2J\n");
    // Two lines and a control byte: shown, but never as if the file were sound.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err,
              "quenlor-config: qlconfig is not sound (2 problems; --check lists them); shown as "
              "the editor reads it\n");
}

TEST_F(CommandLine, SetMakesTheEditorsBytesAndThenChangesNothing) {
    struct SetCase {
        const char* golden;
        std::vector<const char*> args;  // from a missing file
    };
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
        EXPECT_EQ(r.out, "unchanged\n");
        EXPECT_EQ(modified().tv_sec, before.tv_sec);
        EXPECT_EQ(readFile("qlconfig"), golden(c.golden));
    }
}

TEST_F(CommandLine, SetPrintsEachChange) {
    writeFile("qlconfig", golden("com1_2400"));
    Result r = cli({"--set", "rate=9600", "password=other", "callback=", "--dry-run"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "rate: 2400 -> 9600\npassword: ******** -> ********\n");
    EXPECT_EQ(readFile("qlconfig"), golden("com1_2400"));  // dry run

    r = cli({"--set", "rate=9600", "--json"});
    EXPECT_EQ(r.out,
              "{\"changed\": true, \"changes\": {\"rate\": {\"old\": \"2400\", \"new\": "
              "\"9600\"}}}\n");
    EXPECT_EQ(cli({"--set", "rate=9600", "--json"}).out, "{\"changed\": false, \"changes\": {}}\n");
    r = cli({"--set", "callback=555 \"1\"", "--json", "--dry-run"});
    EXPECT_EQ(r.out,
              "{\"changed\": true, \"changes\": {\"callback\": {\"old\": \"\", \"new\": "
              "\"555 \\\"1\\\"\"}}}\n");
    // The port's address and IRQ count only for COM3 and COM4: no change in the file.
    EXPECT_EQ(cli({"--set", "irq=7"}).out, "unchanged\n");
    // COM3 takes them from the file when the command line leaves them out.
    EXPECT_EQ(cli({"--set", "port=com3", "port-address=2f8", "irq=3"}).status, 0);
    r = cli({"--set", "port=com4"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(readFile("qlconfig").find("\r\nCOM4:,2F8,39600\r\n"), std::string::npos);

    // Each change as the new file shows it: what the file does not hold is
    // no change, and what the writer derives is one.
    struct Said {
        std::vector<const char*> args;
        const char* out;
    };
    const Said changes[] = {
        {{"port=com1", "rate=300"},
         "port: COM4: -> COM1:\nport-address: 2F8 -> \"\"\nirq: 3 -> \"\"\nrate: 9600 -> 300\n"},
        {{"rate=1200", "irq=7", "ring-count=4"}, "rate: 300 -> 1200\n"},
        {{"callback=5551212", "ring-method=triggered callback"},
         "ring-method: Regular -> Triggered Callback\ncallback: \"\" -> 5551212\n"},
        {{"callback="}, "ring-method: Triggered Callback -> Regular\ncallback: 5551212 -> \"\"\n"},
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

TEST_F(CommandLine, BadInputChangesNothing) {
    struct BadCase {
        std::vector<const char*> args;
        int status;
        const char* says;
    };
    const BadCase cases[] = {
        {{"--set", "colour=blue"},
         2,
         "unknown setting \"colour\"; the settings are modem-init, port,"},
        {{"--set", "rate"}, 2, "\"rate\" has no \"=\""},
        {{"--set"}, 2, "--set needs NAME=VALUE; the settings are modem-init"},
        {{"--set", "rate=300", "rate=300"}, 2, "rate is given twice"},
        {{"--get", "colour"}, 2, "unknown setting \"colour\""},
        {{"--get"}, 2, "--get takes one setting name"},
        // Every option the program takes, the editor's own too.
        {{"--shw"},
         2,
         "unknown option \"--shw\"; the options are -C DIR, --show, --get, --check, --set, "
         "--json, --reveal, --dry-run, --no-mouse, --help, --version\n"},
        // A known option in the wrong place is told where it goes.
        {{"--check", "--dry-run"}, 2, "option \"--dry-run\" goes after --set, as in:"},
        {{"--dry-run", "--set", "rate=300"}, 2, "option \"--dry-run\" goes after --set"},
        {{"--json", "--show"}, 2, "option \"--json\" goes after --show or --set"},
        {{"--show", "-C", "host"}, 2, "option \"-C\" comes first"},
        {{"--show", "--help"}, 2, "option \"--help\" goes alone"},
        {{"--show", "--set", "rate=300"}, 2, "give one of --show, --get, --check and --set"},
        // After the editor's letters an option is no letter: the editor
        // would start, in this directory.
        {{"R", "-C", "host"},
         2,
         "option \"-C\" goes before \"R\", as in: quenlor-config [-C DIR] [--no-mouse] [R|N "
         "[S]]\n"},
        {{"N", "S", "--shw"}, 2, "unknown option \"--shw\"; the options are -C DIR"},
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
        {{"--set", "password=two words"}, 1, "password: \"two words\" has a blank inside"},
        {{"--set", "modem-init=AT Z"}, 1, "modem-init: \"AT Z\" has a blank inside"},
        {{"--set", "answer-text=Hi\x1b[2J"},
         1,
         "answer-text: \"Hi\\x1B[2J\" has byte 0x1B at position 3"},
        {{"--set", "callback=caf\xc3\xa9"}, 1, "byte 0xC3 at position 4; only printable ASCII"},
        {{"--set", "port=com3"}, 1, "qlconfig:2: port-address is blank; COM3: needs one"},
        {{"--set", "ring-method=long ring", "ring-count="}, 1, "ring-count \" \" is not a digit"},
    };
    writeFile("qlconfig", golden("com1_2400"));
    for (const BadCase& c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
        // A good assignment beside the bad one is refused too.
        std::vector<const char*> args = c.args;
        if (c.status == 1) args.push_back("dialing=pulse");
        const Result r = cli(args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(r.err.rfind("quenlor-config: ", 0), 0u) << r.err;
        EXPECT_EQ(readFile("qlconfig"), golden("com1_2400"));
    }
}

TEST_F(CommandLine, SetMendsNoDamageItIsNotAskedTo) {
    // Port 5 on line 2: refused until an assignment puts that line right.
    const std::string com5 = dosLines(
        {"ATZ", "COM5:2400", "Autobaud  ", "Hi", "OPEN", "R", "N", "T", "", "", "", "No   "});
    writeFile("qlconfig", com5);
    Result r = cli({"--set", "dialing=pulse"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("qlconfig:2: port \"COM5:\" is not one of COM1:, COM2:, COM3:, COM4:; "
                         "mend it first"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile("qlconfig"), com5);
    r = cli({"--set", "port=com1"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "port: COM5: -> COM1:\n");

    // A file cut short is not filled up with defaults.
    writeFile("qlconfig", dosLines({"ATZ", "COM1:2400"}));
    r = cli({"--set", "modem-init=ATZ", "rate=9600"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("qlconfig: has 2 lines; the host reads 12; mend it first in the editor: "
                         "quenlor-config R (nothing changed)"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile("qlconfig"), dosLines({"ATZ", "COM1:2400"}));

    // Bytes the host reads as the writer writes them are no damage: any
    // write pads the true-ring line and drops the port line's blank.
    writeFile("qlconfig", dosLines({"ATZ", "COM1:2400 ", "Autobaud  ", "Hi", "OPEN", "R", "N", "T",
                                    "", "", "", "Yes"}));
    r = cli({"--set", "dialing=pulse"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readFile("qlconfig"), dosLines({"ATZ", "COM1:2400", "Autobaud  ", "Hi", "OPEN", "R",
                                              "N", "P", "", "", "", "Yes  "}));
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
        "qlconfig:3: not ended by CR LF\n"
        "qlconfig: has 4 lines; the host reads 12\n");

    std::filesystem::remove("qlconfig");
    r = cli({"--check"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "qlconfig: does not exist; the editor or --set creates it\n");
}

TEST_F(CommandLine, FileThatIsNoSettingsFile) {
    struct Case {
        const char* what;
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
        std::filesystem::remove("qlconfig");
    }
}

TEST_F(CommandLine, DirectoryOption) {
    ASSERT_EQ(mkdir("host", 0755), 0);
    writeFile("host/qlconfig", golden("com1_2400"));
    std::vector<const char*> args = {"quenlor-config", "-C", "host", "--get", "rate"};
    std::string err;
    EXPECT_EQ(takeDirectoryOptions(args, err), -1);
    EXPECT_EQ(args, (std::vector<const char*>{"quenlor-config", "--get", "rate"}));
    EXPECT_EQ(cli({"--get", "rate"}).out, "2400\n");

    for (std::vector<const char*> bad : {std::vector<const char*>{"quenlor-config", "-C", "none"},
                                         std::vector<const char*>{"quenlor-config", "-C"}}) {
        err.clear();
        EXPECT_EQ(takeDirectoryOptions(bad, err), 2);
        EXPECT_EQ(err.rfind("quenlor-config: ", 0), 0u);
        EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    }
    // The editor's own arguments are left to it.
    EXPECT_EQ(cli({"R", "S"}).status, -1);
    EXPECT_EQ(cli({}).status, -1);
}

}  // namespace
