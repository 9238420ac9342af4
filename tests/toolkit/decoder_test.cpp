#include "toolkit/decoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Keys = std::vector<KeyCode>;

// Printable form of input bytes, for failure messages.
std::string shown(std::string_view bytes) {
    std::string out;
    for (char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b == 0x1B) {
            out += "ESC";
        } else if (b < 0x20 || b >= 0x7F) {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        } else {
            out += c;
        }
    }
    return out;
}

std::string names(const Keys& keys) {
    std::string out;
    for (KeyCode k : keys) out += (out.empty() ? "" : " ") + keyName(k);
    return out.empty() ? "(nothing)" : out;
}

Keys drain(KeyDecoder& decoder) {
    Keys keys;
    while (decoder.hasKey()) keys.push_back(decoder.takeKey());
    return keys;
}

// Feeds the bytes at once, then lets any lone ESC time out.
Keys decode(std::string_view bytes, std::uint8_t erase = 0x7F) {
    KeyDecoder decoder(erase);
    decoder.feed(bytes, 1000);
    decoder.checkTimeout(1000 + KeyDecoder::escapeTimeoutMs);
    return drain(decoder);
}

struct Case {
    const char* bytes;
    Keys keys;
};

void expectAll(const char* family, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(names(decode(c.bytes)), names(c.keys)) << family << ": " << shown(c.bytes);
    }
}

// clang-format off
TEST(KeyDecoder, PlainBytes) {
    expectAll("plain", {
        {"a", {0x1E61}}, {"A", {0x1E41}}, {".", {key::Period}}, {" ", {0x3920}}, {"~", {0x297E}},
        {"\r", {key::Enter}}, {"\n", {key::CtrlEnter}}, {"\t", {key::Tab}},
        {"\x7F", {key::Backspace}}, {"\x08", {key::CtrlBackspace}},
        {"\x12", {key::CtrlR}}, {"\x14", {key::CtrlT}}, {"\x15", {key::CtrlU}}, {"\x19", {key::CtrlY}},
        {"\x01", {0x1E01}}, {"\x03", {0x2E03}}, {"\x1A", {0x2C1A}}, {"\x1C", {0x2B1C}},
        {"ab\r", {0x1E61, 0x3062, key::Enter}},
    });
}

TEST(KeyDecoder, EraseByteFollowsTheTerminal) {
    EXPECT_EQ(names(decode("\x08", 0x08)), names({key::Backspace}));
    EXPECT_EQ(names(decode("\x7F", 0x08)), names({key::CtrlBackspace}));
    // Alt-Backspace is Ctrl-Backspace whichever byte erases.
    EXPECT_EQ(names(decode("\x1B\x7F")), names({key::CtrlBackspace}));
    EXPECT_EQ(names(decode("\x1B\x08", 0x08)), names({key::CtrlBackspace}));
}

TEST(KeyDecoder, XtermSequences) {
    expectAll("xterm", {
        {"\x1B[A", {key::Up}}, {"\x1B[B", {key::Down}}, {"\x1B[C", {key::Right}}, {"\x1B[D", {key::Left}},
        {"\x1BOA", {key::Up}}, {"\x1BOD", {key::Left}},  // application cursor keys
        {"\x1B[H", {key::Home}}, {"\x1B[F", {key::End}}, {"\x1BOH", {key::Home}}, {"\x1BOF", {key::End}},
        {"\x1BOP", {key::F1}}, {"\x1BOQ", {key::F2}}, {"\x1BOR", {key::F3}}, {"\x1BOS", {key::F4}},
        {"\x1B[15~", {key::F5}}, {"\x1B[17~", {key::F6}}, {"\x1B[18~", {key::F7}},
        {"\x1B[19~", {key::F8}}, {"\x1B[20~", {key::F9}}, {"\x1B[21~", {key::F10}},
        {"\x1B[2~", {key::Ins}}, {"\x1B[3~", {key::Del}}, {"\x1B[5~", {key::PgUp}}, {"\x1B[6~", {key::PgDn}},
        {"\x1B[Z", {key::ShiftTab}},
        {"\x1BOM", {key::Enter}},
    });
}

TEST(KeyDecoder, XtermModifierForms) {
    expectAll("xterm modifiers", {
        {"\x1B[1;5D", {key::CtrlLeft}}, {"\x1B[1;5C", {key::CtrlRight}},
        {"\x1B[1;5H", {key::CtrlHome}}, {"\x1B[1;5F", {key::CtrlEnd}},
        {"\x1B[1;6D", {key::CtrlLeft}},             // Ctrl-Shift
        {"\x1B[1;2A", {key::Up}},                   // Shift on a grey key is the key
        {"\x1B[1;3B", {0xA000}},                    // Alt-Down
        {"\x1B[1;5A", {0x8D00}},                    // Ctrl-Up
        {"\x1B[5;5~", {0x8400}}, {"\x1B[6;5~", {0x7600}}, {"\x1B[3;5~", {0x9300}},
        {"\x1B[1;2P", {0x5400}}, {"\x1B[1;5P", {0x5E00}}, {"\x1B[1;3S", {0x6B00}},  // Shift-F1, Ctrl-F1, Alt-F4
        {"\x1B[15;2~", {0x5800}}, {"\x1B[21;5~", {0x6700}}, {"\x1B[21;3~", {0x7100}},
        {"\x1B[5D", {key::CtrlLeft}}, {"\x1BO5C", {key::CtrlRight}},  // older xterm forms
    });
}

TEST(KeyDecoder, Vt220LinuxScreenAndRxvtSequences) {
    expectAll("VT220", {
        {"\x1B[1~", {key::Home}}, {"\x1B[4~", {key::End}},  // Find, Select
        {"\x1B[A", {key::Up}}, {"\x1BOP", {key::F1}}, {"\x1B[17~", {key::F6}},
    });
    expectAll("Linux console", {
        {"\x1B[[A", {key::F1}}, {"\x1B[[B", {key::F2}}, {"\x1B[[C", {key::F3}},
        {"\x1B[[D", {key::F4}}, {"\x1B[[E", {key::F5}}, {"\x1B[17~", {key::F6}},
        {"\x1B[1~", {key::Home}}, {"\x1B[4~", {key::End}}, {"\x1B[3~", {key::Del}},
    });
    expectAll("screen/tmux", {
        {"\x1B[1~", {key::Home}}, {"\x1B[4~", {key::End}}, {"\x1BOA", {key::Up}},
        {"\x1BOP", {key::F1}}, {"\x1B[1;5D", {key::CtrlLeft}}, {"\x1B[Z", {key::ShiftTab}},
    });
    expectAll("rxvt", {
        {"\x1B[7~", {key::Home}}, {"\x1B[8~", {key::End}},
        {"\x1B[11~", {key::F1}}, {"\x1B[12~", {key::F2}}, {"\x1B[13~", {key::F3}}, {"\x1B[14~", {key::F4}},
        {"\x1B[7^", {key::CtrlHome}}, {"\x1B[8^", {key::CtrlEnd}}, {"\x1B[11^", {0x5E00}},
        {"\x1BOd", {key::CtrlLeft}}, {"\x1BOc", {key::CtrlRight}},
        {"\x1BOa", {0x8D00}}, {"\x1BOb", {0x9100}},
        {"\x1B[a", {key::Up}}, {"\x1B[b", {key::Down}}, {"\x1B[c", {key::Right}},
        {"\x1B[d", {key::Left}}, {"\x1B[7$", {key::Home}},  // Shift forms
    });
}

// clang-format on

TEST(KeyDecoder, SequencesInOneReadSplitWhereTheyEnd) {
    EXPECT_EQ(names(decode("\x1B[A\x1B[1;5Dx\x1BOP\x1B[[E\r")),
              names({key::Up, key::CtrlLeft, 0x2D78, key::F1, key::F5, key::Enter}));
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
    // Each is followed by 'z', which must come out alone: no Esc, no stray bytes.
    const char* unknown[] = {
        "\x1B[23~",          // F11
        "\x1B[?1;2c",        // device attributes reply
        "\x1B[<0;12;5m",     // SGR mouse release
        "\x1B[<35;12;5M",    // SGR mouse motion
        "\x1B[<0;12M",       // SGR mouse report short of a parameter
        "\x1B[1;5E",         // keypad 5
        "\x1B[2 q",          // with an intermediate byte
        "\x1BOx",            // SS3 with a byte no key uses
        "\x1Bx",             // Alt-x
        "\x1B.",             // Alt-.
        "\x1B[9999999999A",  // parameter out of range
    };
    for (const char* bytes : unknown) {
        EXPECT_EQ(names(decode(std::string(bytes) + "z")), names({0x2C7A})) << shown(bytes);
    }
    const std::string noise = "\x1B[" + std::string(100, '1') + "~";
    EXPECT_EQ(names(decode(noise + "z")), names({0x2C7A})) << "100 parameter digits";
}

TEST(KeyDecoder, ABrokenSequenceLeavesTheByteThatBrokeIt) {
    EXPECT_EQ(names(decode("\x1B[1\r")), names({key::Enter}));
    EXPECT_EQ(names(decode("\x1BO\t")), names({key::Tab}));
    // ESC ESC: two Esc presses; the second still waits for its timeout.
    EXPECT_EQ(names(decode("\x1B\x1B")), names({key::Esc, key::Esc}));
    EXPECT_EQ(names(decode("\x1B\x1B[A")), names({key::Esc, key::Up}));
}

// clang-format off
TEST(KeyDecoder, Utf8IsSwallowedWholeNeverTyped) {
    expectAll("UTF-8", {
        {"\xC3\xA9", {}},                              // é
        {"a\xE2\x82\xAC" "b", {0x1E61, 0x3062}},       // a€b
        {"\xF0\x9F\x98\x80x", {0x2D78}},               // emoji, then x
        {"\x80x", {0x2D78}},                           // stray continuation byte
        {"\xC3x", {0x2D78}},                           // cut short by an ASCII byte
        {"\xE2\x82\x1B[A", {key::Up}},                 // cut short by a sequence
        {"\x1B\xC3\xA9x", {0x2D78}},                   // Alt-é
        {"\xFF\xFEx", {0x2D78}},                       // not UTF-8 at all
    });
}

// clang-format on

TEST(KeyDecoder, LoneEscTimesOut) {
    KeyDecoder decoder;
    EXPECT_EQ(decoder.timeoutIn(0), -1);
    decoder.feed("\x1B", 0);
    EXPECT_FALSE(decoder.hasKey());
    EXPECT_EQ(decoder.timeoutIn(0), 25);
    EXPECT_EQ(decoder.timeoutIn(20), 5);
    decoder.checkTimeout(24);
    EXPECT_FALSE(decoder.hasKey());
    decoder.checkTimeout(30);  // a 30 ms pause
    EXPECT_EQ(names(drain(decoder)), names({key::Esc}));
    EXPECT_EQ(decoder.timeoutIn(30), -1);
}

TEST(KeyDecoder, EscFollowedWithin25MsIsASequence) {
    KeyDecoder decoder;
    decoder.feed("\x1B", 0);
    decoder.feed("[", 10);
    EXPECT_EQ(decoder.timeoutIn(10), 25);  // counted from the last byte
    decoder.feed("A", 20);
    decoder.checkTimeout(100);
    EXPECT_EQ(names(drain(decoder)), names({key::Up}));
}

TEST(KeyDecoder, ByteAfterThePauseEndsTheEscFirst) {
    // The reader was busy and never asked about the timeout.
    KeyDecoder decoder;
    decoder.feed("\x1B", 0);
    decoder.feed("[", 30);
    EXPECT_EQ(names(drain(decoder)), names({key::Esc, 0x1A5B}));
}

TEST(KeyDecoder, HalfASequenceThatStopsIsDropped) {
    KeyDecoder decoder;
    decoder.feed("\x1B[1;", 0);
    decoder.checkTimeout(30);
    decoder.feed("5D", 40);  // what arrives later is typed keys
    EXPECT_EQ(names(drain(decoder)), names({0x0635, 0x2044}));
}

TEST(KeyDecoder, TerminfoSequences) {
    KeyDecoder decoder;
    decoder.addSequence("\x1B[M", key::F1);   // a console whose F1 is CSI M
    decoder.addSequence("\x1B[4~", key::F9);  // terminfo wins over the built-in reading
    decoder.addSequence("\x7F", key::Del);    // a plain control byte is not taken
    decoder.addSequence("\x1Bp", key::F2);    // a prefix of the next one
    decoder.addSequence("\x1Bpq", key::F3);
    decoder.feed("\x1B[M\x1B[4~\x7F\x1Bpq\x1Bpz\x1B[A", 0);
    decoder.feed("\x1Bp", 100);
    decoder.checkTimeout(130);
    EXPECT_EQ(names(drain(decoder)), names({key::F1, key::F9, key::Backspace, key::F3, key::F2,
                                            0x2C7A, key::Up, key::F2}));
}

// Each decoded item as text: key names, "Mouse Left 4,11" (row, column from
// 0), "Paste [text]".
std::vector<std::string> events(KeyDecoder& decoder) {
    std::vector<std::string> out;
    while (decoder.hasKey()) {
        const KeyCode code = decoder.takeKey();
        if (code == key::Mouse) {
            static const char* const actions[] = {"Left", "Middle", "Right", "WheelUp",
                                                  "WheelDown"};
            const MouseEvent& m = decoder.mouse();
            out.push_back(std::string("Mouse ") + actions[static_cast<int>(m.action)] + " " +
                          std::to_string(m.row) + "," + std::to_string(m.column));
        } else if (code == key::Paste) {
            out.push_back("Paste [" + decoder.paste() + "]");
        } else {
            out.push_back(keyName(code));
        }
    }
    return out;
}

std::vector<std::string> decodeEvents(std::string_view bytes) {
    KeyDecoder decoder;
    decoder.feed(bytes, 1000);
    decoder.checkTimeout(1000 + KeyDecoder::escapeTimeoutMs);
    return events(decoder);
}

using Events = std::vector<std::string>;

TEST(KeyDecoder, MouseReports) {
    const struct {
        std::string bytes;
        Events want;
    } cases[] = {
        // SGR: button ; column ; row, counted from 1; M a press, m a release.
        {"\x1B[<0;12;5M\x1B[<0;12;5m", {"Mouse Left 4,11"}},
        {"\x1B[<1;1;1M", {"Mouse Middle 0,0"}},
        {"\x1B[<2;80;25M", {"Mouse Right 24,79"}},
        {"\x1B[<64;3;7M\x1B[<65;3;7M", {"Mouse WheelUp 6,2", "Mouse WheelDown 6,2"}},
        {"\x1B[<16;3;7M", {"Mouse Left 6,2"}},             // with Ctrl still a click
        {"\x1B[<66;3;7M\x1B[<32;3;7M\x1B[<128;3;7M", {}},  // sideways wheel, drag, button 8
        {"\x1B[<0;0;5Mx", {"'x'"}},                        // column 0 is no cell
        {"\x1B[<0;300;200M", {"Mouse Left 199,299"}},      // beyond X10's reach
        // X10: CSI M and three bytes of 32 + value; 3 is a release.
        {"\x1B[M ,%\x1B[M#,%", {"Mouse Left 4,11"}},
        {"\x1B[M`!!", {"Mouse WheelUp 0,0"}},
        {"\x1B[M\377\377\377a", {"'a'"}},  // out of range, never typed
        // A report between keys splits them where it ends.
        {"a\x1B[<0;2;3Mb", {"'a'", "Mouse Left 2,1", "'b'"}},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeEvents(c.bytes), c.want) << shown(c.bytes);
}

TEST(KeyDecoder, BracketedPasteIsOneEventOfPrintableText) {
    const struct {
        std::string bytes;
        Events want;
    } cases[] = {
        {"\x1B[200~hello\x1B[201~", {"Paste [hello]"}},
        // Line breaks, Esc, Tab and other control bytes are dropped, never keys.
        {"\x1B[200~a\rb\nc\td\x1B\x7F\003e\x1B[201~x", {"Paste [abcde]", "'x'"}},
        // Key sequences inside a paste are text, Enter and F10 included.
        {"\x1B[200~\x1B[21~\r\x1BOP\x1B[201~", {"Paste [[21~OP]"}},
        // A marker that breaks off was text.
        {"\x1B[200~a\x1B[20x\x1B[2\x1B[201~", {"Paste [a[20x[2]"}},
        {"\x1B[200~caf\xC3\xA9 \xE2\x82\2541\x1B[201~", {"Paste [caf 1]"}},  // UTF-8 dropped
        {"\x1B[200~\r\n\x1B[201~\r", {"Enter"}},  // nothing printable: no event
        {"\x1B[200~" + std::string(10000, 'q') + "\x1B[201~",
         {"Paste [" + std::string(KeyDecoder::pasteLimit, 'q') + "]"}},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeEvents(c.bytes), c.want) << shown(c.bytes);
}

TEST(KeyDecoder, PasteSplitOverReadsAndOneWithoutItsEnd) {
    KeyDecoder decoder;
    decoder.feed("\x1B[200~ab\x1B[2", 0);
    EXPECT_FALSE(decoder.hasKey());
    decoder.feed("01~\r", 500);  // a slow link: still one paste
    EXPECT_EQ(events(decoder), (Events{"Paste [ab]", "Enter"}));

    // An end marker that never comes: the paste ends after a silence, and
    // what follows is keys again.
    decoder.feed("\x1B[200~cd\r", 1000);
    EXPECT_EQ(decoder.timeoutIn(1000), static_cast<int>(KeyDecoder::pasteTimeoutMs));
    decoder.checkTimeout(1000 + KeyDecoder::pasteTimeoutMs);
    decoder.feed("\r", 9000);
    EXPECT_EQ(events(decoder), (Events{"Paste [cd]", "Enter"}));
}

TEST(KeyDecoder, DiscardBurstDropsWhatFollowsWithoutAPause) {
    KeyDecoder decoder;
    decoder.feed("typed ahead", 0);
    decoder.discardBurst(10);
    decoder.feed("Y", 10);
    decoder.feed("\rNN", 10 + KeyDecoder::burstGapMs);          // still the burst
    decoder.feed("\x1B[<0;1;1M", 50 + KeyDecoder::burstGapMs);  // a report, the same
    EXPECT_FALSE(decoder.hasKey());
    decoder.feed("y", 51 + 2 * KeyDecoder::burstGapMs);  // after a pause: a key
    EXPECT_EQ(events(decoder), (Events{"'y'"}));

    // With nothing waiting there is no burst: the next byte is a key at once.
    decoder.discardBurst(500);
    decoder.feed("n", 501);
    EXPECT_EQ(events(decoder), (Events{"'n'"}));

    // A bracketed paste cut by the discard stays a paste to its end: its rest
    // after a pause is pasted text, never keys.
    decoder.feed("\x1B[200~ab", 1000);
    decoder.discardBurst(1001);
    decoder.feed("\rY\x1B[201~\r", 1500);
    EXPECT_EQ(events(decoder), (Events{"Paste [Y]", "Enter"}));
}

TEST(KeyDecoder, ClearDropsKeysAndHalfSequences) {
    KeyDecoder decoder;
    decoder.feed("ab\x1B[", 0);
    decoder.clear();
    decoder.feed("A", 1);
    EXPECT_EQ(names(drain(decoder)), names({0x1E41}));
}

// A terminal's answer to a status report is never a key, and the keys
// around it read as if it were not there: between keys, inside a paste, or
// among the bytes of a key, fed at once and split at every byte.
TEST(KeyDecoder, StatusAnswersAreTakenOutWhereverTheyFall) {
    const struct {
        std::string bytes;
        Events want;
        unsigned answers;
    } cases[] = {
        {"\x1B[0n", {}, 1},
        {"\x1B[3n", {}, 1},
        {"a\x1B[0nb\x1B[0n\x1B[0n", {"'a'", "'b'"}, 3},
        {"\x1B\x1B[0nOA", {"Up"}, 1},
        {"\x1B[\x1B[0nB", {"Down"}, 1},
        {"\x1B[1;5\x1B[0nC", {"Ctrl-Right"}, 1},
        {"\x1B[3\x1B[0n~", {"Del"}, 1},
        {"\x1B\x1B[0n", {"Esc"}, 1},  // a lone Esc, then the answer
        {"\x1B[200~ab\x1B[0ncd\x1B[201~", {"Paste [abcd]"}, 1},
        // What only looks like one is what it always was.
        {"\x1B[3~", {"Del"}, 0},
        {"\x1B\x1B", {"Esc", "Esc"}, 0},
        {"\x1B[\x1B[B", {"Down"}, 0},
        {"\x1B[200~a\x1B[0x\x1B[201~", {"Paste [a[0x]"}, 0},
    };
    for (const auto& c : cases) {
        for (const bool split : {false, true}) {
            KeyDecoder decoder;
            std::uint64_t now = 1000;
            if (split) {
                for (char b : c.bytes) decoder.feed(static_cast<std::uint8_t>(b), ++now);
            } else {
                decoder.feed(c.bytes, now);
            }
            decoder.checkTimeout(now + KeyDecoder::escapeTimeoutMs);
            EXPECT_EQ(events(decoder), c.want) << shown(c.bytes) << (split ? " split" : "");
            EXPECT_EQ(decoder.takeStatusReports(), c.answers) << shown(c.bytes);
            EXPECT_EQ(decoder.takeStatusReports(), 0u);
        }
    }
}

// An answer half read when typed-ahead keys are dropped still ends as one.
TEST(KeyDecoder, AnAnswerCutByADiscardIsStillOne) {
    KeyDecoder decoder;
    decoder.feed("typed\x1B[0", 0);
    decoder.discardBurst(1);
    decoder.feed("n", 2);
    EXPECT_FALSE(decoder.hasKey());
    EXPECT_EQ(decoder.takeStatusReports(), 1u);
}

}  // namespace

// The default Esc delay, stretched on a line too slow for a whole key
// sequence in 25 ms.
TEST(EscapeDelay, TheDefaultFitsTheLineSpeed) {
    struct Case {
        unsigned bitsPerSecond;
        std::uint64_t ms;
    };
    const Case cases[] = {{38400, 25}, {0, 25}, {9600, 25}, {2400, 34}, {300, 267}};
    for (const Case& c : cases)
        EXPECT_EQ(escapeDelay(c.bitsPerSecond), c.ms) << "at " << c.bitsPerSecond;
}

// An arrow key whose bytes come 30 ms apart: Esc and two typed characters
// under the default delay, Right once the delay is longer than the gap.
TEST(EscapeDelay, ASplitArrowKeyIsOneKeyWithinTheDelay) {
    struct Case {
        std::uint64_t delay;
        std::vector<KeyCode> keys;
    };
    const Case cases[] = {
        {KeyDecoder::escapeTimeoutMs, {key::Esc, keyForChar('['), keyForChar('C')}},
        {100, {key::Right}},
    };
    for (const Case& c : cases) {
        KeyDecoder decoder;
        decoder.setEscapeDelay(c.delay);
        decoder.feed("\x1b", 1000);
        decoder.checkTimeout(1030);
        decoder.feed("[C", 1030);
        decoder.checkTimeout(1300);
        std::vector<KeyCode> got;
        while (decoder.hasKey()) got.push_back(decoder.takeKey());
        EXPECT_EQ(got, c.keys) << "delay " << c.delay;
    }
}
