// The terminfo look-up: the one file that includes <curses.h>.
#include "toolkit/terminfo.h"

#include <curses.h>
#include <term.h>
// term.h names every capability as a macro; these two are words here.
#undef columns
#undef lines
#include <wchar.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "base/printable.h"

namespace {

// tigetstr returns null for a capability the terminal lacks and (char*)-1 for a name that is no
// string capability. Both count as missing here, and neither may be read as text.
bool present(const char* value) {
    return value != nullptr && value != reinterpret_cast<const char*>(-1);
}

bool hasCapability(const char* name) {
    return present(tigetstr(name));
}

// A terminfo string capability without padding; empty when there is none.
std::string capability(const char* name) {
    const char* value = tigetstr(name);
    return present(value) ? stripPadding(value) : std::string();
}

// A parameterised capability as a function; empty when there is none.
template <typename... Args>
std::function<std::string(Args...)> parameterised(const char* name) {
    const char* value = tigetstr(name);
    if (!present(value)) return {};
    // Copied because tigetstr points into the loaded terminal entry, which terminfoRelease frees,
    // while the returned function may be kept longer.
    const std::string format = value;
    return [format](Args... args) {
        // tiparm is variadic and reads its numbers as int, hence the cast. Its result lies in a
        // buffer the next call overwrites, so it is turned into a string at once.
        const char* text = tiparm(format.c_str(), static_cast<int>(args)...);
        return text != nullptr ? stripPadding(text) : std::string();
    };
}

// The writer's view of the terminal.
TerminalCaps capsFromTerminfo(bool utf8, bool monochrome, Feature sync) {
    TerminalCaps caps;
    caps.sgr0 = capability("sgr0");
    caps.bold = capability("bold");
    caps.blink = capability("blink");
    caps.reverse = capability("rev");
    caps.clear = capability("clear");
    caps.clearToEnd = capability("el");
    caps.hide = capability("civis");
    caps.normal = capability("cnorm");
    caps.veryVisible = capability("cvvis");
    if (caps.veryVisible.empty()) caps.veryVisible = caps.normal;
    if (!utf8) {
        caps.enterAcs = capability("smacs");
        caps.exitAcs = capability("rmacs");
        if (caps.exitAcs.empty()) caps.enterAcs.clear();
    }
    caps.moveTo = parameterised<int, int>("cup");
    caps.forward = parameterised<int>("cuf");
    caps.repeat = parameterised<char, int>("rep");
    caps.cursorStyle = parameterised<int>("Ss");
    // Synchronized output where terminfo offers it, or where the program was
    // told the terminal has it; never where it was told not.
    if (sync == Feature::On) {
        caps.syncBegin = "\x1b[?2026h";
        caps.syncEnd = "\x1b[?2026l";
    } else if (sync == Feature::Described) {
        if (const auto update = parameterised<int>("Sync")) {
            caps.syncBegin = update(1);
            caps.syncEnd = update(2);
        }
    }
    caps.monochrome = monochrome;
    if (!monochrome) {
        caps.foreground = parameterised<int>("setaf");
        caps.background = parameterised<int>("setab");
        caps.colours16 = tigetnum("colors") >= 16;
    }
    caps.bce = tigetflag("bce") > 0;
    caps.xenl = tigetflag("xenl") > 0;
    caps.autoMargins = tigetflag("am") > 0;
    // Plain ANSI attributes may go out as one sequence.
    const std::string& reset = caps.sgr0;
    caps.ansiSgr = (reset.starts_with("\x1b[m") || reset.starts_with("\x1b[0m") ||
                    reset.starts_with("\x1b(B\x1b[m")) &&
                   caps.bold == "\x1b[1m" && caps.reverse == "\x1b[7m" &&
                   (caps.blink.empty() || caps.blink == "\x1b[5m");
    if (caps.ansiSgr && !monochrome) {
        caps.ansiSgr = caps.foreground && caps.background && caps.foreground(1) == "\x1b[31m" &&
                       caps.background(1) == "\x1b[41m" &&
                       (!caps.colours16 || caps.foreground(9) == "\x1b[91m");
    }
    const char* acsc = tigetstr("acsc");
    fillGlyphs(caps, utf8, present(acsc) ? acsc : "",
               [](char32_t c) { return wcwidth(static_cast<wchar_t>(c)) == 1; });
    return caps;
}

void readKeys(TerminalProfile& profile) {
    // Any other kbs, or none, leaves the profile's default backspace in place.
    if (capability("kbs") == "\x08") profile.backspace = 0x08;
    struct Named {
        const char* name;
        KeyCode code;
    };
    static constexpr Named named[] = {
        {"kf1", key::F1},         {"kf2", key::F2},          {"kf3", key::F3},
        {"kf4", key::F4},         {"kf5", key::F5},          {"kf6", key::F6},
        {"kf7", key::F7},         {"kf8", key::F8},          {"kf9", key::F9},
        {"kf10", key::F10},       {"khome", key::Home},      {"kend", key::End},
        {"kpp", key::PgUp},       {"knp", key::PgDn},        {"kich1", key::Ins},
        {"kdch1", key::Del},      {"kcuu1", key::Up},        {"kcud1", key::Down},
        {"kcub1", key::Left},     {"kcuf1", key::Right},     {"kcbt", key::ShiftTab},
        {"kLFT5", key::CtrlLeft}, {"kRIT5", key::CtrlRight}, {"kHOM5", key::CtrlHome},
        {"kEND5", key::CtrlEnd},
    };
    // Keys the terminal does not define are skipped, so no empty sequence enters the list.
    for (const Named& n : named) {
        std::string value = capability(n.name);
        if (!value.empty()) profile.keys.emplace_back(std::move(value), n.code);
    }
}

// Mouse reporting (buttons, SGR coordinates) where terminfo says the
// terminal reports the mouse, unless turned off; bracketed paste where it
// offers that, or is an xterm-like terminal that reports the mouse.
void readInputModes(TerminalProfile& profile, bool mouse) {
    const bool reports = hasCapability("kmous");
    if (reports && mouse) {
        profile.mouseOn = "\033[?1000h\033[?1006h";
        profile.mouseOff = "\033[?1006l\033[?1000l";
    }
    if (hasCapability("BE")) {
        profile.pasteOn = capability("BE");
        profile.pasteOff = hasCapability("BD") ? capability("BD") : "\033[?2004l";
    } else if (reports) {
        profile.pasteOn = "\033[?2004h";
        profile.pasteOff = "\033[?2004l";
    }
}

// G0 the ASCII set and shifted in (ESC ( 0 or SO turn letters into line
// glyphs), the alternate set as at the start, insert mode off, origin mode
// off (before the scroll region, which it would make relative) and autowrap
// as terminfo says; terminfo's strings where it has them, the ANSI ones
// otherwise. Never a full reset (RIS, rs1): that clears the terminal's own
// settings and its scrollback.
std::string mendText() {
    std::string mend = "\033(B" + capability("enacs") + "\017";
    const std::string insertOff = capability("rmir");
    mend += insertOff.empty() ? "\033[4l" : insertOff;
    mend += "\033[?6l";
    const bool wraps = tigetflag("am") > 0;
    const std::string wrap = capability(wraps ? "smam" : "rmam");
    mend += !wrap.empty() ? wrap : wraps ? "\033[?7h" : "\033[?7l";
    return mend;
}

}  // namespace

bool terminfoLoad(int fd, bool utf8, const StartupChoices& choices, TerminalProfile& profile,
                  std::string& why) {
    terminfoRelease();
    const char* term = std::getenv("TERM");
    int error = 0;
    if (setupterm(nullptr, fd, &error) != OK) {
        why = "cannot use the terminal type '" + printableText(term ? term : "") + "' (TERM)";
        return false;
    }
    if (!hasCapability("cup")) {
        terminfoRelease();
        why = "the terminal type '" + printableText(term ? term : "") +
              "' cannot place the cursor (TERM)";
        return false;
    }
    profile = TerminalProfile{};
    profile.monochrome = tigetnum("colors") < 8 || !hasCapability("setaf") ||
                         !hasCapability("setab") || choices.monochrome;
    profile.caps = capsFromTerminfo(utf8, profile.monochrome, choices.sync);
    profile.screenOn = capability("smcup");
    profile.screenOff = capability("rmcup");
    profile.hasAcs = hasCapability("smacs");
    profile.acsOn = capability("enacs");
    profile.shapes = hasCapability("Ss");
    profile.shapeReset = capability("Se");
    if (profile.shapeReset.empty() && profile.shapes) {
        if (const char* reset = tiparm(tigetstr("Ss"), 0)) profile.shapeReset = stripPadding(reset);
    }
    readInputModes(profile, choices.mouse);
    readKeys(profile);
    profile.mend = mendText();
    profile.scrollRegion = parameterised<int, int>("csr");
    profile.answers =
        choices.pace == Feature::On ||
        (choices.pace == Feature::Described &&
         (hasCapability("u7") || (term != nullptr && std::strncmp(term, "rxvt", 4) == 0)));
    profile.lines = tigetnum("lines");
    profile.columns = tigetnum("cols");
    return true;
}

// May be called repeatedly or with nothing loaded, since the pointer is cleared after the entry is
// freed.
void terminfoRelease() {
    if (cur_term != nullptr) del_curterm(cur_term);
    cur_term = nullptr;
}
