/*
 * Turns a cell buffer into one SVG string in three passes: background rectangles, then text, then
 * an optional cursor bar. SVG paints in document order, so glyphs land on their backgrounds and
 * the cursor lands on top. The two cell passes go row by row and merge neighbours of equal colour
 * into runs, which keeps the element count down. Positions are cell indexes multiplied by the
 * fixed cell size.
 */
#include "tools/screenshot.h"

#include <array>
#include <cstdio>

#include "toolkit/cp437.h"

namespace {

constexpr int cellWidth = 9;
constexpr int cellHeight = 18;

constexpr std::array<const char*, 16> palette = {
    "#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
    "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff",
};

int foreground(std::uint8_t attr) {
    return attr & 0x0F;
}
// The mask drops the attribute's top bit, so a background is 0 to 7: 0x9F gives 1 here and 15 from
// foreground().
int background(std::uint8_t attr) {
    return (attr >> 4) & 0x07;
}

// Glyphs go into element content, where a raw < or & would break the XML.
void appendEscaped(std::string& out, std::uint8_t ch) {
    switch (ch) {
        case '<':
            out += "&lt;";
            return;
        case '>':
            out += "&gt;";
            return;
        case '&':
            out += "&amp;";
            return;
        default:
            out += cp437ToUtf8(ch);
    }
}

std::string number(int n) {
    return std::to_string(n);
}

}  // namespace

std::string renderScreenSvg(const CellBuffer& cells, int cursorRow, int cursorColumn) {
    const int width = screenColumns * cellWidth;
    const int height = screenRows * cellHeight;
    std::string out;
    out.reserve(256 * 1024);
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" xml:space=\"preserve\" width=\"" +
           number(width) + "\" height=\"" + number(height) + "\" viewBox=\"0 0 " + number(width) +
           " " + number(height) + "\">\n";
    out +=
        "<style>text{font-family:'DejaVu Sans Mono','Liberation Mono',monospace;"
        "font-size:15px;white-space:pre}</style>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n";

    auto cell = [&](int r, int c) {
        return cells[static_cast<std::size_t>(r * screenColumns + c)];
    };

    // Backgrounds as runs of one colour per row.
    for (int r = 0; r < screenRows; ++r) {
        int c = 0;
        while (c < screenColumns) {
            const int bg = background(cell(r, c).attr);
            // The run is half-open: columns 3 to 6 give c = 3 and end = 7, so x is 27 and the
            // width 36.
            int end = c + 1;
            while (end < screenColumns && background(cell(r, end).attr) == bg) ++end;
            // Colour 0 needs no rectangle, as the full-size black one already shows there.
            if (bg != 0) {
                out += "<rect x=\"" + number(c * cellWidth) + "\" y=\"" + number(r * cellHeight) +
                       "\" width=\"" + number((end - c) * cellWidth) + "\" height=\"" +
                       number(cellHeight) + "\" fill=\"" + palette[static_cast<std::size_t>(bg)] +
                       "\"/>\n";
            }
            c = end;
        }
    }

    // Text as runs of one foreground colour; each glyph pinned to its cell
    // so that fonts with other advances cannot drift.
    for (int r = 0; r < screenRows; ++r) {
        int c = 0;
        while (c < screenColumns) {
            const int fg = foreground(cell(r, c).attr);
            int end = c + 1;
            while (end < screenColumns && foreground(cell(r, end).attr) == fg) ++end;
            std::string glyphs;
            std::string xs;
            bool visible = false;
            for (int i = c; i < end; ++i) {
                const std::uint8_t ch = cell(r, i).ch;
                // One visible glyph keeps the whole run, blanks included, so that glyphs and xs
                // stay in step; a run without any is dropped.
                if (ch != ' ' && ch != 0 && ch != 0xFF) visible = true;
                appendEscaped(glyphs, ch);
                if (i > c) xs += ' ';
                // SVG hands out the x list one value per character: a run over columns 2 to 4
                // gives "18 27 36".
                xs += number(i * cellWidth);
            }
            if (visible) {
                // y is the text baseline, 14 below the row's top, which leaves 4 for descenders.
                out += "<text x=\"" + xs + "\" y=\"" + number(r * cellHeight + 14) + "\" fill=\"" +
                       palette[static_cast<std::size_t>(fg)] + "\">" + glyphs + "</text>\n";
            }
            c = end;
        }
    }

    // The default position of -1, -1 fails this test, so no cursor is drawn.
    if (cursorRow >= 0 && cursorRow < screenRows && cursorColumn >= 0 &&
        cursorColumn < screenColumns) {
        const int fg = foreground(cell(cursorRow, cursorColumn).attr);
        out += "<rect x=\"" + number(cursorColumn * cellWidth) + "\" y=\"" +
               number(cursorRow * cellHeight + cellHeight - 3) + "\" width=\"" + number(cellWidth) +
               "\" height=\"2\" fill=\"" + palette[static_cast<std::size_t>(fg)] + "\"/>\n";
    }
    out += "</svg>\n";
    return out;
}
