// The terminal as its terminfo entry and the environment describe it, read
// once at start into a plain value: what the backend does with a terminal
// is decided here, and a fake entry (TERMINFO) shows it in a test.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/ansiwriter.h"
#include "toolkit/keys.h"
#include "toolkit/startup.h"

struct TerminalProfile {
    TerminalCaps caps;        // what the screen writer needs
    bool monochrome = false;  // fewer than 8 colours, no setaf/setab, or chosen
    // Modes the tty turns on and undoes on every way out; empty when the
    // terminal has none.
    std::string screenOn, screenOff;  // the alternate screen (smcup, rmcup)
    std::string acsOn;                // enacs, where the terminal has smacs
    bool hasAcs = false;
    std::string mouseOn, mouseOff;  // SGR mouse reporting (kmous), unless turned off
    std::string pasteOn, pasteOff;  // bracketed paste (BE/BD, or an xterm-like mouse)
    bool shapes = false;            // Ss: the cursor's shape can be set
    std::string shapeReset;         // Se, or Ss 0: the user's own shape back
    std::uint8_t backspace = 0x7F;  // what kbs says Backspace sends: 0x08 or 0x7F
    std::vector<std::pair<std::string, KeyCode>> keys;  // terminfo's key sequences
    int lines = 0, columns = 0;  // terminfo's size, for a terminal that tells none
    // What Ctrl-L sends before it draws, for a terminal another program left
    // in a state the writer does not assume (see terminfo.cpp), and the
    // scroll region of the whole terminal (csr; empty: none in terminfo).
    std::string mend;
    std::function<std::string(int top, int bottom)> scrollRegion;
    // Whether to ask it for a status report after frames: where terminfo
    // says it answers a report (u7), or TERM is rxvt's, which answers with
    // no u7; or as the program was told.
    bool answers = false;
};

// Loads the entry of TERM for the terminal on fd and reads it, with the
// program's choices (monochrome, mouse, synchronized output, pacing), into
// profile. False with why when there is no entry or it cannot place the
// cursor. The entry stays loaded until terminfoRelease: the writer's
// parameterised strings are expanded with it.
bool terminfoLoad(int fd, bool utf8, const StartupChoices& choices, TerminalProfile& profile,
                  std::string& why);
void terminfoRelease();
