// The screen writer. Fewest bytes: runs of equal cells go out as one (rep,
// or el to a row's end), blanks care only for the colour that can be seen,
// the cursor takes the shortest way known, and on ANSI terminals one SGR
// sequence sets the whole pen.
#include "toolkit/ansiwriter.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "toolkit/backend.h"
#include "toolkit/cp437.h"

namespace {

// The VT100 line-drawing letter of a CP437 character, 0 for none.
char acsLetter(std::uint8_t ch) {
    switch (cp437LineArms(ch)) {
        case lineLeft | lineRight:
            return 'q';
        case lineUp | lineDown:
            return 'x';
        case lineDown | lineRight:
            return 'l';
        case lineDown | lineLeft:
            return 'k';
        case lineUp | lineRight:
            return 'm';
        case lineUp | lineLeft:
            return 'j';
        case lineUp | lineDown | lineRight:
            return 't';
        case lineUp | lineDown | lineLeft:
            return 'u';
        case lineDown | lineLeft | lineRight:
            return 'w';
        case lineUp | lineLeft | lineRight:
            return 'v';
        case lineUp | lineDown | lineLeft | lineRight:
            return 'n';
        default:
            break;
    }
    if (ch >= 0xB0 && ch <= 0xB2) return 'a';
    if (ch == 0xDB) return '0';
    return 0;
}

constexpr std::size_t cellCount = screenRows * screenColumns;

}  // namespace

void fillGlyphs(TerminalCaps& caps, bool utf8, std::string_view acsc,
                const std::function<bool(char32_t)>& narrow) {
    std::map<char, char> alternate;
    for (std::size_t i = 0; i + 1 < acsc.size(); i += 2) alternate[acsc[i]] = acsc[i + 1];
    for (int code = 0; code < 256; ++code) {
        const auto ch = static_cast<std::uint8_t>(code);
        const auto index = static_cast<std::size_t>(code);
        caps.acs[index] = false;
        if (utf8) {
            caps.glyph[index] =
                narrow(cp437ToUnicode(ch)) ? cp437ToUtf8(ch) : std::string(1, cp437ToAscii(ch));
            continue;
        }
        caps.glyph[index] = std::string(1, cp437ToAscii(ch));
        if (caps.enterAcs.empty()) continue;
        const char letter = acsLetter(ch);
        const auto found = letter != 0 ? alternate.find(letter) : alternate.end();
        // Some descriptions map the set to bytes of their own code page,
        // which would reach the terminal raw.
        if (found == alternate.end() || found->second < 0x20 || found->second > 0x7E) continue;
        caps.glyph[index] = std::string(1, found->second);
        caps.acs[index] = true;
    }
}

std::string stripPadding(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '<') {
            std::size_t end = i + 2;
            while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) ||
                                         text[end] == '.' || text[end] == '*' || text[end] == '/'))
                ++end;
            if (end < text.size() && text[end] == '>' && end > i + 2) {
                i = end;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

AnsiWriter::AnsiWriter(TerminalCaps caps)
    : capsHeld_(std::make_shared<const TerminalCaps>(std::move(caps))) {}

void AnsiWriter::place(ScreenPlace where) {
    if (!(where == place_)) fullRedraw_ = true;
    place_ = where;
}

void AnsiWriter::invalidate() {
    fullRedraw_ = true;
    penKnown_ = false;
    acs_ = -1;
    visible_ = -1;
    style_ = -1;
    atKnown_ = false;
    wrapRow_ = -1;
}

AnsiWriter::Pen AnsiWriter::penFor(std::uint8_t attr) const {
    Pen pen;
    pen.blink = (attr & 0x80) != 0;
    if (caps()->monochrome) {
        pen.bold = (attr & 0x08) != 0;
        pen.reverse = (attr & 0x70) != 0;
        return pen;
    }
    // PC colour -> ANSI colour.
    static constexpr std::array<std::int8_t, 8> ansi = {0, 4, 2, 6, 1, 5, 3, 7};
    pen.fg = ansi[static_cast<std::size_t>(attr & 7)];
    if (attr & 0x08) {
        if (caps()->colours16) {
            pen.fg += 8;
        } else {
            pen.bold = true;
        }
    }
    pen.bg = ansi[static_cast<std::size_t>((attr >> 4) & 7)];
    return pen;
}

bool AnsiWriter::isBlank(std::uint8_t ch) const {
    const auto index = static_cast<std::size_t>(ch);
    return caps()->glyph[index] == " " && !caps()->acs[index];
}

AnsiWriter::Look AnsiWriter::blankLook(Pen pen) const {
    Look look;
    if (caps()->monochrome) {
        // Few attributes, and each one legible on a blank: all are kept.
        look.pen = pen;
        return look;
    }
    look.pen.bg = pen.bg;
    return look;
}

AnsiWriter::Look AnsiWriter::lookOf(Cell cell) const {
    // Black on black stays unreadable on a monochrome screen.
    const std::uint8_t ch = caps()->monochrome && (cell.attr & 0x7F) == 0 ? ' ' : cell.ch;
    const Pen pen = penFor(cell.attr);
    if (isBlank(ch)) return blankLook(pen);
    return Look{ch, pen};
}

void AnsiWriter::setPen(std::string& out, Pen want) {
    if (penKnown_ && pen_ == want) return;
    const bool reset = !penKnown_ || (pen_.bold && !want.bold) || (pen_.blink && !want.blink) ||
                       (pen_.reverse && !want.reverse) || (want.fg < 0 && pen_.fg >= 0) ||
                       (want.bg < 0 && pen_.bg >= 0);
    const Pen from = reset ? Pen{} : pen_;
    pen_ = want;
    penKnown_ = true;
    if (caps()->ansiSgr) {
        std::string params = reset ? "0" : "";
        const auto add = [&params](int value) {
            if (!params.empty()) params += ';';
            params += std::to_string(value);
        };
        if (want.bold && !from.bold) add(1);
        if (want.blink && !from.blink) add(5);
        if (want.reverse && !from.reverse) add(7);
        if (want.fg >= 0 && want.fg != from.fg) add(want.fg < 8 ? 30 + want.fg : 82 + want.fg);
        if (want.bg >= 0 && want.bg != from.bg) add(40 + want.bg);
        out += "\x1b[";
        out += params == "0" ? "" : params;
        out += 'm';
        return;
    }
    if (reset) {
        out += caps()->sgr0;
        // Some sgr0 strings leave the alternate set as well.
        if (!caps()->exitAcs.empty() && caps()->sgr0.find(caps()->exitAcs) != std::string::npos)
            acs_ = 0;
    }
    if (want.bold && !from.bold) out += caps()->bold;
    if (want.blink && !from.blink) out += caps()->blink;
    if (want.reverse && !from.reverse) out += caps()->reverse;
    if (want.fg >= 0 && want.fg != from.fg && caps()->foreground)
        out += caps()->foreground(want.fg);
    if (want.bg >= 0 && want.bg != from.bg && caps()->background)
        out += caps()->background(want.bg);
}

void AnsiWriter::setAcs(std::string& out, bool on) {
    if (caps()->enterAcs.empty() || acs_ == (on ? 1 : 0)) return;
    out += on ? caps()->enterAcs : caps()->exitAcs;
    acs_ = on ? 1 : 0;
}

void AnsiWriter::appendGlyph(std::string& out, std::uint8_t ch) {
    setAcs(out, caps()->acs[ch]);
    out += caps()->glyph[ch];
}

bool AnsiWriter::visibleRow(int row) const {
    const int at = row + place_.top;
    return at >= 0 && at < place_.rows;
}

// The cursor to a terminal cell by the shortest way known: nothing, CR LF,
// CR, the cells in between written again, cuf, or cup.
void AnsiWriter::moveTo(std::string& out, int row, int column) {
    if (atKnown_ && atRow_ == row && atCol_ == column) return;
    std::string best;
    if (column == 0 &&
        ((wrapRow_ >= 0 && row == wrapRow_ + 1) || (atKnown_ && row == atRow_ + 1))) {
        best = "\r\n";
    } else if (atKnown_ && row == atRow_ && column == 0) {
        best = "\r";
    } else {
        if (caps()->moveTo) best = caps()->moveTo(row, column);
        if (atKnown_ && row == atRow_ && column > atCol_) {
            const int gap = column - atCol_;
            if (caps()->forward) {
                const std::string text = caps()->forward(gap);
                if (text.size() < best.size()) best = text;
            }
            // The cells between, when they look the same in the current pen
            // and set, cost a byte or three each and are often shorter.
            const int screenRow = row - place_.top;
            if (!moveApart_ && penKnown_ && static_cast<std::size_t>(gap) < best.size() &&
                screenRow >= 0 && screenRow < screenRows) {
                std::string cells;
                for (int c = atCol_; c < column && cells.size() < best.size(); ++c) {
                    const int screenColumn = c - place_.left;
                    Look look;  // margins are blank
                    if (screenColumn >= 0 && screenColumn < screenColumns)
                        look = shown_[static_cast<std::size_t>(screenRow * screenColumns +
                                                               screenColumn)];
                    const bool fits =
                        look.ch == ' ' && isBlank(' ') ? blankLook(pen_) == look : look.pen == pen_;
                    const bool sameSet =
                        caps()->enterAcs.empty() || acs_ == (caps()->acs[look.ch] ? 1 : 0);
                    if (!fits || !sameSet) {
                        cells = best;  // not usable
                        break;
                    }
                    cells += caps()->glyph[look.ch];
                }
                if (cells.size() < best.size()) best = cells;
            }
        }
    }
    out += best;
    atKnown_ = true;
    atRow_ = row;
    atCol_ = column;
    wrapRow_ = -1;
    moveApart_ = false;
}

// A run of cells that look alike on a screen row: blanks to the terminal's
// right edge erased (el), others repeated (rep) where that is shorter.
void AnsiWriter::emitRun(std::string& out, int row, int column, int count, const Look& look) {
    const int termRow = row + place_.top;
    const int termCol = column + place_.left;
    if (termRow < 0 || termRow >= place_.rows || termCol >= place_.columns) return;
    count = std::min(count, place_.columns - termCol);
    const bool blank = look.ch == ' ' && isBlank(' ');
    Pen use = look.pen;
    if (blank && penKnown_) {
        // A blank needs only the colour it shows.
        if (blankLook(pen_) == look) {
            use = pen_;
        } else if (!caps()->monochrome && look.pen.bg >= 0) {
            use = pen_;
            use.bg = look.pen.bg;
        }
    }
    if (blank && !look.pen.reverse && termCol + count == place_.columns &&
        !caps()->clearToEnd.empty() && (caps()->bce || look.pen.bg < 0) &&
        static_cast<std::size_t>(count) > caps()->clearToEnd.size()) {
        moveTo(out, termRow, termCol);
        setPen(out, use);
        out += caps()->clearToEnd;  // the cursor stays
        return;
    }
    // Writing the bottom-right cell would scroll a terminal without xenl.
    if (termRow == place_.rows - 1 && termCol + count == place_.columns && caps()->autoMargins &&
        !caps()->xenl)
        --count;
    if (count <= 0) return;
    moveTo(out, termRow, termCol);
    setPen(out, use);
    setAcs(out, caps()->acs[look.ch]);
    const std::string& glyph = caps()->glyph[look.ch];
    // rep repeats one byte's character: multi-byte glyphs go out whole
    // (terminals differ on repeating them).
    std::string repeated;
    if (count > 1 && caps()->repeat && glyph.size() == 1)
        repeated = caps()->repeat(glyph[0], count);
    if (!repeated.empty() && repeated.size() < static_cast<std::size_t>(count)) {
        out += repeated;
    } else {
        for (int i = 0; i < count; ++i) out += glyph;
    }
    atCol_ += count;
    if (atCol_ < place_.columns) return;
    // The pending wrap: where the cursor is depends on the terminal, but
    // with xenl CR LF leads to the next row's start.
    atKnown_ = false;
    wrapRow_ = caps()->xenl && caps()->autoMargins && termRow < place_.rows - 1 ? termRow : -1;
}

// The cells of a row that look different from what is shown, but those
// of a reader's focus, which go out last.
void AnsiWriter::drawRow(std::string& out, int row, const CellBuffer& cells) {
    const auto base = static_cast<std::size_t>(row * screenColumns);
    for (int c = 0; c < screenColumns;) {
        int end = c;
        while (end < screenColumns && !deferred_[base + static_cast<std::size_t>(end)]) ++end;
        if (end > c) drawCells(out, row, c, end, cells);
        c = end + 1;
    }
}

// The cells of a row from one column to another that look different from
// what is shown, neighbours that look alike as one run.
void AnsiWriter::drawCells(std::string& out, int row, int from, int to, const CellBuffer& cells) {
    if (!visibleRow(row)) return;
    const auto base = static_cast<std::size_t>(row * screenColumns);
    const auto want = [&](int c) { return lookOf(cells[base + static_cast<std::size_t>(c)]); };
    const auto shown = [&](int c) -> Look& { return shown_[base + static_cast<std::size_t>(c)]; };
    for (int c = from; c < to;) {
        const Look look = want(c);
        if (look == shown(c)) {
            ++c;
            continue;
        }
        // A run goes on over cells already right that look the same (a
        // longer rep costs nothing), but does not end on them.
        int end = c + 1;
        while (end < to && want(end) == look) ++end;
        while (want(end - 1) == shown(end - 1)) --end;
        for (int k = c; k < end; ++k) shown(k) = look;
        emitRun(out, row, c, end - c, look);
        c = end;
    }
}

// A reader speaks the cells in the order they are written: the focus is
// held back for the end of the frame, and sent whole when it moved, so its
// label and text are heard even where they did not change; a word that
// changed under a closed window goes out whole, not from its first changed
// letter.
void AnsiWriter::prepareForReader(const CellBuffer& cells, const ReaderHints& hints) {
    Look unknown;
    unknown.pen.fg = -2;  // no cell looks like it: it is drawn again
    const auto cell = [](int row, int column) {
        return static_cast<std::size_t>(row * screenColumns + column);
    };
    const auto clip = [](ScreenSpan s) {
        const int from = std::max(s.column, 0), to = std::min(s.column + s.count, screenColumns);
        return s.row >= 0 && s.row < screenRows && to > from ? ScreenSpan{s.row, from, to - from}
                                                             : ScreenSpan{};
    };
    const bool moved = hints.focus != focus_;
    focus_ = hints.focus;
    for (const ScreenSpan& span : focus_) {
        const ScreenSpan s = clip(span);
        for (int c = s.column; c < s.column + s.count; ++c) {
            deferred_[cell(s.row, c)] = true;
            if (moved) shown_[cell(s.row, c)] = unknown;
        }
    }
    const auto blank = [&](int row, int column) {
        return lookOf(cells[cell(row, column)]).ch == ' ';
    };
    for (const ScreenSpan& span : hints.uncovered) {
        const ScreenSpan s = clip(span);
        for (int c = s.column; c < s.column + s.count; ++c) {
            if (blank(s.row, c) || lookOf(cells[cell(s.row, c)]) == shown_[cell(s.row, c)])
                continue;
            int from = c, to = c + 1;
            while (from > 0 && !blank(s.row, from - 1)) --from;
            while (to < screenColumns && !blank(s.row, to)) ++to;
            for (int k = from; k < to; ++k) shown_[cell(s.row, k)] = unknown;
            c = to;
        }
    }
}

// Everything: the terminal cleared, then what differs from the cleared
// screen. Where the screen fills the terminal and erasing keeps the colour,
// the clear may take a blank colour of the screen, so those blanks cost
// nothing: each one is tried and the shortest kept.
void AnsiWriter::redrawAll(std::string& out, const CellBuffer& cells) {
    const bool fills = place_.left == 0 && place_.columns == screenColumns &&
                       place_.top + screenRows >= place_.rows && place_.top <= 0;
    if (!fills || !caps()->bce || caps()->monochrome || caps()->clear.empty()) {
        redrawWith(out, cells, Pen{});
        return;
    }
    std::array<bool, 8> used{};
    for (const Cell& cell : cells) {
        const Look look = lookOf(cell);
        if (look.ch == ' ' && isBlank(' ') && look.pen.bg >= 0)
            used[static_cast<std::size_t>(look.pen.bg)] = true;
    }
    // Each trial on a copy, then the shortest again on this writer: one
    // copy of the writer at a time, where a best one kept would be another.
    Pen best;
    std::size_t bestSize = 0;
    for (int bg = -1; bg < 8; ++bg) {
        if (bg >= 0 && !used[static_cast<std::size_t>(bg)]) continue;
        Pen pen;
        pen.bg = static_cast<std::int8_t>(bg);
        AnsiWriter trial = *this;
        std::string trialOut;
        trial.redrawWith(trialOut, cells, pen);
        if (bg < 0 || trialOut.size() < bestSize) {
            best = pen;
            bestSize = trialOut.size();
        }
    }
    redrawWith(out, cells, best);
}

void AnsiWriter::redrawWith(std::string& out, const CellBuffer& cells, Pen clearPen) {
    if (caps()->clear.empty()) {
        // Nothing can clear: every cell is drawn.
        Look unknown;
        unknown.pen.fg = -2;
        shown_.fill(unknown);
        atKnown_ = false;
    } else {
        setPen(out, clearPen);
        out += caps()->clear;
        atKnown_ = true;  // clear homes the cursor
        atRow_ = atCol_ = 0;
        shown_.fill(blankLook(clearPen));
    }
    wrapRow_ = -1;
    fullRedraw_ = false;
    for (int row = 0; row < screenRows; ++row) drawRow(out, row, cells);
}

void AnsiWriter::placeCursor(std::string& out, int row, int column, CursorShape shape) {
    const int termRow = row + place_.top, termCol = column + place_.left;
    // A hidden cursor goes there too: where it stands is the same whichever
    // way the cells went out.
    if (row >= 0 && row < screenRows && column >= 0 && column < screenColumns && termRow >= 0 &&
        termRow < place_.rows && termCol < place_.columns)
        moveTo(out, termRow, termCol);
    if (shape == CursorShape::Hidden) {
        if (visible_ != 0) out += caps()->hide;
        visible_ = 0;
        return;
    }
    const int want = shape == CursorShape::Block ? 2 : 1;
    if (visible_ != want) {
        // cvvis alone leaves a hidden cursor hidden on some terminals
        // (screen, tmux): cnorm shows it first.
        if (want == 2 && visible_ != 1) out += caps()->normal;
        out += want == 2 ? caps()->veryVisible : caps()->normal;
    }
    visible_ = want;
    // DECSCUSR: 4 steady underline, 2 steady block.
    const int style = want == 2 ? 2 : 4;
    if (caps()->cursorStyle && style_ != style) {
        out += caps()->cursorStyle(style);
        style_ = style;
    }
}

std::string AnsiWriter::frame(const CellBuffer& cells, int cursorRow, int cursorColumn,
                              CursorShape shape, const ReaderHints* hints) {
    std::string out;
    if (hints != nullptr) prepareForReader(cells, *hints);
    if (fullRedraw_) {
        redrawAll(out, cells);
    } else {
        for (int row = 0; row < screenRows; ++row) drawRow(out, row, cells);
    }
    // The focus a reader hears on its own, not run on from what went before.
    moveApart_ = true;
    for (const ScreenSpan& span : focus_) {
        if (span.row < 0 || span.row >= screenRows) continue;
        drawCells(out, span.row, std::max(span.column, 0),
                  std::min(span.column + span.count, screenColumns), cells);
    }
    deferred_.fill(false);
    moveApart_ = false;
    placeCursor(out, cursorRow, cursorColumn, shape);
    return out;
}

std::string AnsiWriter::synchronized(std::string bytes) const {
    if (bytes.empty() || caps()->syncBegin.empty() || caps()->syncEnd.empty()) return bytes;
    return caps()->syncBegin + bytes + caps()->syncEnd;
}

std::string AnsiWriter::cell(int row, int column, Cell value, int cursorRow, int cursorColumn,
                             CursorShape shape) {
    std::string out;
    if (row >= 0 && row < screenRows && column >= 0 && column < screenColumns && visibleRow(row)) {
        const auto index = static_cast<std::size_t>(row * screenColumns + column);
        const Look look = lookOf(value);
        if (!(shown_[index] == look)) {
            shown_[index] = look;
            emitRun(out, row, column, 1, look);
        }
    }
    placeCursor(out, cursorRow, cursorColumn, shape);
    return out;
}

std::string AnsiWriter::leave() {
    std::string out = caps()->sgr0;
    if (acs_ != 0 && !caps()->exitAcs.empty() &&
        caps()->sgr0.find(caps()->exitAcs) == std::string::npos)
        out += caps()->exitAcs;
    if (visible_ != 1) out += caps()->normal;
    if (caps()->moveTo) out += caps()->moveTo(place_.rows - 1, 0);
    invalidate();
    return out;
}
