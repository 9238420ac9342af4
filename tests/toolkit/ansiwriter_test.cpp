// The screen writer's bytes, literally, for the cases that are easy to get
// wrong: pending wraps, the bottom-right cell, rep, bce, the pen carried
// from frame to frame, the alternate character set, padding.
#include "toolkit/ansiwriter.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "../support/xterm_caps.h"
#include "toolkit/backend.h"
#include "toolkit/cp437.h"

namespace {

// Each byte of text fills one cell as a raw character code, so the bytes are not UTF-8. Nothing is
// clipped: text past the last column runs on into the next row.
void put(CellBuffer& cells, int row, int column, std::string_view text, std::uint8_t attr) {
    for (std::size_t i = 0; i < text.size(); ++i)
        cells[static_cast<std::size_t>(row * screenColumns + column) + i] =
            Cell{static_cast<std::uint8_t>(text[i]), attr};
}

void fill(CellBuffer& cells, int row, int column, int count, std::uint8_t ch, std::uint8_t attr) {
    for (int i = 0; i < count; ++i)
        cells[static_cast<std::size_t>(row * screenColumns + column + i)] = Cell{ch, attr};
}

std::string repeated(std::string_view text, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += text;
    return out;
}

// A writer that has drawn the blank screen once, the cursor at the top left.
AnsiWriter settled(TerminalCaps caps) {
    AnsiWriter writer(std::move(caps));
    // The bytes of this first full drawing are dropped; the next frame then returns only what
    // differs from the blank screen.
    writer.frame(CellBuffer{}, 0, 0, CursorShape::Normal);
    return writer;
}

TEST(AnsiWriter, FirstFrameClearsInTheBlankColourAndSetsTheCursorUp) {
    AnsiWriter writer(xtermCaps());
    EXPECT_EQ(writer.frame(CellBuffer{}, 0, 0, CursorShape::Normal),
              "\x1b[0;40m\x1b[H\x1b[2J\x1b[?12l\x1b[?25h\x1b[4 q");
    // Nothing changed: nothing to send.
    EXPECT_EQ(writer.frame(CellBuffer{}, 0, 0, CursorShape::Normal), "");
}

TEST(AnsiWriter, AFrameIsOneSynchronizedUpdateWhereTheTerminalHasThem) {
    TerminalCaps caps = xtermCaps();
    caps.syncBegin = "\x1b[?2026h";
    caps.syncEnd = "\x1b[?2026l";
    AnsiWriter writer(caps);
    EXPECT_EQ(writer.synchronized(writer.frame(CellBuffer{}, 0, 0, CursorShape::Normal)),
              "\x1b[?2026h\x1b[0;40m\x1b[H\x1b[2J\x1b[?12l\x1b[?25h\x1b[4 q\x1b[?2026l");
    CellBuffer cells{};
    cells[5 * screenColumns + 10] = Cell{'x', 0x07};
    // The cursor is asked for at column 11, where writing x at column 10 leaves it, so no second
    // move is sent.
    EXPECT_EQ(writer.synchronized(writer.frame(cells, 5, 11, CursorShape::Normal)),
              "\x1b[?2026h\x1b[6;11H\x1b[37mx\x1b[?2026l");
    // Nothing to send stays nothing; a terminal without them gets the frame alone.
    EXPECT_EQ(writer.synchronized(writer.frame(cells, 5, 11, CursorShape::Normal)), "");
    AnsiWriter plain(xtermCaps());
    EXPECT_EQ(plain.synchronized("x"), "x");
}

// One edit of a blank screen and the exact bytes the next frame must send for it.
struct Change {
    const char* what;
    std::function<void(CellBuffer&)> edit;
    // Where the frame must leave the cursor. Most cases choose the cell after the last one
    // written, which keeps a closing move out of the expected bytes.
    int cursorRow, cursorColumn;
    std::function<void(TerminalCaps&)> adjust;
    // A string rather than a pointer, because one case builds its bytes with repeated().
    std::string bytes;
};

// The shorter form wins: ten a's take 5 bytes as one a and ESC[9b instead of 10, while three a's
// take 3 bytes written out against 5 with a repeat.
TEST(AnsiWriter, ChangesGoOutInTheFewestBytes) {
    // The loop calls adjust for every case, and an empty std::function would throw there, so cases
    // without changes pass this one.
    const auto none = [](TerminalCaps&) {};
    const Change cases[] = {
        {"a typed character", [](CellBuffer& c) { put(c, 5, 10, "x", 0x07); }, 5, 11, none,
         "\x1b[6;11H\x1b[37mx"},
        {"a run repeated", [](CellBuffer& c) { fill(c, 2, 0, 10, 'a', 0x07); }, 2, 10, none,
         "\x1b[3;1H\x1b[37ma\x1b[9b"},
        {"a short run written out", [](CellBuffer& c) { fill(c, 2, 0, 3, 'a', 0x07); }, 2, 3, none,
         "\x1b[3;1H\x1b[37maaa"},
        {"a multi-byte glyph never repeated", [](CellBuffer& c) { fill(c, 2, 0, 10, 0xC4, 0x07); },
         2, 10, none, "\x1b[3;1H\x1b[37m" + repeated("\u2500", 10)},
        {"blanks to the row's end erased in their colour (bce)",
         [](CellBuffer& c) { fill(c, 2, 40, 40, ' ', 0x17); }, 2, 40, none,
         "\x1b[3;41H\x1b[44m\x1b[K"},
        {"without bce, coloured blanks repeated",
         [](CellBuffer& c) { fill(c, 2, 40, 40, ' ', 0x17); }, 2, 40,
         [](TerminalCaps& caps) { caps.bce = false; }, "\x1b[3;41H\x1b[44m \x1b[39b\x1b[3;41H"},
        {"a pending wrap continues with CR LF (xenl)",
         [](CellBuffer& c) {
             // One a and 79 repeats fill the row and leave the cursor on the last column with the
             // wrap pending; CR LF then reaches the start of row 4 in two bytes.
             fill(c, 3, 0, 80, 'a', 0x07);
             put(c, 4, 0, "b", 0x07);
         },
         4, 1, none, "\x1b[4;1H\x1b[37ma\x1b[79b\r\nb"},
        {"without xenl a full row leaves the cursor unknown",
         [](CellBuffer& c) {
             // The same cells as above, but here the position after column 79 cannot be relied on,
             // so the b needs an absolute move, ESC[5;1H.
             fill(c, 3, 0, 80, 'a', 0x07);
             put(c, 4, 0, "b", 0x07);
         },
         4, 1, [](TerminalCaps& caps) { caps.xenl = false; },
         "\x1b[4;1H\x1b[37ma\x1b[79b\x1b[5;1Hb"},
        {"the bottom-right cell is left alone without xenl",
         [](CellBuffer& c) { fill(c, 24, 0, 80, 'x', 0x07); }, 24, 79,
         [](TerminalCaps& caps) { caps.xenl = false; }, "\x1b[25;1H\x1b[37mx\x1b[78b"},
        {"with xenl it is written", [](CellBuffer& c) { fill(c, 24, 0, 80, 'x', 0x07); }, 24, 0,
         none, "\x1b[25;1H\x1b[37mx\x1b[79b\x1b[25;1H"},
        {"a blank keeps a pen whose background is right",
         [](CellBuffer& c) {
             // All three cells have background 1, sent as 44. The blank's own foreground 4 cannot
             // be seen, so one colour sequence serves x, the blank and y.
             put(c, 1, 0, "x", 0x1F);
             put(c, 1, 1, " ", 0x14);
             put(c, 1, 2, "y", 0x1F);
         },
         1, 3, none, "\r\n\x1b[97;44mx y"},
        {"the cells between written again where shorter than a move",
         [](CellBuffer& c) {
             // Column 1 is unchanged, yet sending its space again takes one byte where ESC[1C
             // would take four.
             put(c, 1, 0, "a", 0x07);
             put(c, 1, 2, "b", 0x07);
         },
         1, 3, none, "\r\n\x1b[37ma b"},
        {"the cursor alone", [](CellBuffer&) {}, 12, 40, none, "\x1b[13;41H"},
    };
    for (const Change& c : cases) {
        SCOPED_TRACE(c.what);
        TerminalCaps caps = xtermCaps();
        // The capabilities must be adjusted before the writer is made, since settled() takes its
        // own copy.
        c.adjust(caps);
        AnsiWriter writer = settled(caps);
        CellBuffer cells{};
        c.edit(cells);
        EXPECT_EQ(writer.frame(cells, c.cursorRow, c.cursorColumn, CursorShape::Normal), c.bytes);
    }
}

TEST(AnsiWriter, ThePenCarriesOverFromFrameToFrame) {
    AnsiWriter writer = settled(xtermCaps());
    CellBuffer cells{};
    // Attribute 0x1E is foreground 14 on background 1. The terminal numbers its colours with red
    // and blue swapped, so they become 11 and 4, sent as 93 and 44.
    put(cells, 1, 0, "ab", 0x1E);
    EXPECT_EQ(writer.frame(cells, 1, 2, CursorShape::Normal), "\r\n\x1b[93;44mab");
    put(cells, 1, 2, "c", 0x1E);
    // The last frame left both the pen and the cursor right for this cell, so the character goes
    // out alone.
    EXPECT_EQ(writer.frame(cells, 1, 3, CursorShape::Normal), "c");
    // An attribute turned off needs a reset, in the same sequence.
    put(cells, 1, 3, "d", 0x87);
    // Only the blink bit, 0x80, differs from the d before it. The reset that ends the blink drops
    // the colours too, so 37 and 40 are sent again.
    put(cells, 1, 4, "e", 0x07);
    EXPECT_EQ(writer.frame(cells, 1, 5, CursorShape::Hidden),
              "\x1b[5;37;40md\x1b[0;37;40me\x1b[?25l");
}

TEST(AnsiWriter, MonochromeAttributesWithoutColours) {
    TerminalCaps caps = xtermCaps();
    caps.monochrome = true;
    // With no colour functions left, the attributes have to show as bold, plain and reverse.
    caps.foreground = caps.background = nullptr;
    AnsiWriter writer(caps);
    EXPECT_EQ(writer.frame(CellBuffer{}, 0, 0, CursorShape::Normal),
              "\x1b[m\x1b[H\x1b[2J\x1b[?12l\x1b[?25h\x1b[4 q");
    CellBuffer cells{};
    put(cells, 1, 0, "A", 0x0F);
    put(cells, 1, 1, "B", 0x07);
    put(cells, 1, 2, "C", 0x70);
    put(cells, 1, 3, "D", 0x00);  // black on black: a blank, as cleared
    // D sends nothing. The cursor still has to pass its cell, and goes by a move, because the pen
    // is in reverse and a space would show.
    EXPECT_EQ(writer.frame(cells, 1, 4, CursorShape::Normal), "\r\n\x1b[1mA\x1b[mB\x1b[7mC\x1b[1C");
}

TEST(AnsiWriter, LineDrawingThroughTheAlternateSetOutsideUtf8) {
    AnsiWriter writer = settled(xtermCaps(false));
    CellBuffer cells{};
    // The literal is split because a hex escape takes every hex digit that follows: "\xBFA" would
    // be read as one escape.
    put(cells, 1, 0,
        "\xDA\xC4\xBF"
        "A",
        0x07);
    // The alternate set is entered once for the three line cells and left before the A, which
    // would otherwise be looked up in that set.
    EXPECT_EQ(writer.frame(cells, 1, 4, CursorShape::Normal), "\r\n\x1b[37m\x1b(0lqk\x1b(BA");
}

TEST(AnsiWriter, NoByteAbove7FOutsideUtf8) {
    // This description maps its alternate set to bytes of its own code page.
    TerminalCaps caps = xtermCaps(false);
    // Fills the glyphs a second time, with pairs whose targets are all above 0x7F; the checks
    // below expect plain ASCII in their place.
    fillGlyphs(caps, false, "q\xC4x\xB3l\xDAk\xBF", [](char32_t) { return true; });
    AnsiWriter writer(caps);
    CellBuffer cells{};
    // Every code appears once, three cells apart, so that blanks separate them and no two codes
    // form a run. The last one lands on cell 765, well inside the screen.
    for (int code = 0; code < 256; ++code)
        cells[static_cast<std::size_t>(code * 3)] = Cell{static_cast<std::uint8_t>(code), 0x1E};
    const std::string out = writer.frame(cells, 0, 0, CursorShape::Normal);
    // The cast matters where char is signed: 0xC4 would compare as -60 and pass.
    for (char c : out) ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "in " << out;
    EXPECT_EQ(out.find("\x1b(0"), std::string::npos);
    EXPECT_EQ(caps.glyph[0xC4], "-");
    EXPECT_EQ(caps.glyph[0xB3], "|");
    EXPECT_EQ(caps.glyph[0xDA], "+");
}

TEST(AnsiWriter, ScreenPlacedOnLargerAndShorterTerminals) {
    CellBuffer cells{};
    put(cells, 1, 0, "a", 0x07);
    // 120 x 40: centred, the margins cleared in the terminal's own colour.
    AnsiWriter centred(xtermCaps());
    // The offsets are half of what is left over: (40 - 25) / 2 = 7 rows and (120 - 80) / 2 = 20
    // columns.
    centred.place(ScreenPlace{40, 120, 7, 20});
    // The 13 bytes are the reset, the clear and the start of a move to terminal row 8, which is
    // where screen row 0 lies.
    EXPECT_EQ(centred.frame(cells, 1, 1, CursorShape::Hidden).substr(0, 13),
              "\x1b[m\x1b[H\x1b[2J\x1b[8");
    // 80 x 24: screen row 1 on the terminal's first row; row 0 not drawn.
    AnsiWriter shorter(xtermCaps());
    shorter.place(ScreenPlace{24, 80, -1, 0});
    // Row 0 now falls above the terminal, so this z must not appear in the output.
    put(cells, 0, 0, "z", 0x07);
    const std::string out = shorter.frame(cells, 1, 1, CursorShape::Hidden);
    EXPECT_EQ(out, "\x1b[0;40m\x1b[H\x1b[2J\x1b[37ma\x1b[?25l");
    // A new place draws everything again.
    shorter.place(ScreenPlace{24, 80, 0, 0});
    // The cells have not changed since the last frame; only the new place makes the clear come
    // again.
    EXPECT_EQ(shorter.frame(cells, 1, 1, CursorShape::Hidden).substr(0, 14),
              "\x1b[0;40m\x1b[H\x1b[2J");
}

TEST(AnsiWriter, LeavingGivesPlainAttributesAndTheCursorOnTheLastRow) {
    AnsiWriter writer = settled(xtermCaps(false));
    CellBuffer cells{};
    // The last cell drawn comes from the alternate set, so leaving has to return to the normal set
    // as well as drop the colours.
    put(cells, 1, 0, "\xC4", 0x1E);
    writer.frame(cells, 1, 1, CursorShape::Hidden);
    EXPECT_EQ(writer.leave(), "\x1b(B\x1b[m\x1b[?12l\x1b[?25h\x1b[25;1H");
    // Whatever comes next starts from a cleared screen.
    EXPECT_EQ(writer.frame(cells, 1, 1, CursorShape::Hidden).find("\x1b[H\x1b[2J"), 7u);
}

// A delay is taken out only when it is complete, with digits and a closing bracket, wherever it
// stands in the string. Anything that merely resembles one, such as "$<>" or "$<2", stays as it
// is.
TEST(StripPadding, PaddingIsNeverText) {
    const std::pair<const char*, const char*> cases[] = {
        {"\x1b[H\x1b[J$<50>", "\x1b[H\x1b[J"},
        {"\x1b[%i%p1%d;%p2%dH$<5>", "\x1b[%i%p1%d;%p2%dH"},
        {"\x1b[1m$<2>x$<3.5*/>", "\x1b[1mx"},
        {"$<>", "$<>"},
        {"$5", "$5"},
        {"a$<x>", "a$<x>"},
        {"$<2", "$<2"},
    };
    for (const auto& [in, want] : cases) EXPECT_EQ(stripPadding(in), want) << in;
}

}  // namespace
