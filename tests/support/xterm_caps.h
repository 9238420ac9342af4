// The capabilities of an xterm with 256 colours, as terminfo gives them,
// for screen-writer tests.
#pragma once

#include <string>

#include "toolkit/ansiwriter.h"

inline TerminalCaps xtermCaps(bool utf8 = true) {
    TerminalCaps caps;
    caps.sgr0 = "\x1b(B\x1b[m";
    caps.bold = "\x1b[1m";
    caps.blink = "\x1b[5m";
    caps.reverse = "\x1b[7m";
    caps.clear = "\x1b[H\x1b[2J";
    caps.clearToEnd = "\x1b[K";
    caps.hide = "\x1b[?25l";
    caps.normal = "\x1b[?12l\x1b[?25h";
    caps.veryVisible = "\x1b[?12;25h";
    // Only the form outside UTF-8 gets the strings that switch the alternate set on and off.
    if (!utf8) {
        caps.enterAcs = "\x1b(0";
        caps.exitAcs = "\x1b(B";
    }
    // Rows and columns count from 0 here and from 1 on the terminal: moveTo(5, 10) gives
    // ESC[6;11H.
    caps.moveTo = [](int row, int column) {
        return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
    };
    caps.forward = [](int n) { return "\x1b[" + std::to_string(n) + "C"; };
    // Colours 0 to 7 become 30 to 37, and 8 to 15 become 90 to 97: 11 gives 82 + 11 = 93.
    caps.foreground = [](int c) { return "\x1b[" + std::to_string(c < 8 ? 30 + c : 82 + c) + "m"; };
    caps.background = [](int c) { return "\x1b[" + std::to_string(40 + c) + "m"; };
    // The character is sent once and then repeated n - 1 times, so n = 10 ends in ESC[9b.
    caps.repeat = [](char ch, int n) {
        return std::string(1, ch) + "\x1b[" + std::to_string(n - 1) + "b";
    };
    caps.cursorStyle = [](int style) { return "\x1b[" + std::to_string(style) + " q"; };
    caps.ansiSgr = true;
    caps.bce = true;
    caps.xenl = true;
    caps.autoMargins = true;
    caps.colours16 = true;
    fillGlyphs(caps, utf8, "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~",
               [](char32_t) { return true; });
    return caps;
}
