// The screen writer: cells in, the bytes that show them on a terminal out.
// It knows the terminal only through TerminalCaps and keeps what the
// terminal shows (cells, pen, cursor) between frames; it calls no terminal
// library, touches no file descriptor and no global, so every frame is a
// byte-exact test.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "screen.h"

enum class CursorShape;

// What the writer needs of a terminal. Strings have their padding stripped;
// an empty string or function is a capability the terminal lacks.
struct TerminalCaps {
    std::string sgr0, bold, blink, reverse, clear, clearToEnd, enterAcs, exitAcs;
    std::string hide, normal, veryVisible;
    std::function<std::string(int row, int column)> moveTo;  // cup, 0-based
    std::function<std::string(int count)> forward;           // cuf
    std::function<std::string(int colour)> foreground, background;
    std::function<std::string(char ch, int count)> repeat;  // rep
    std::function<std::string(int style)> cursorStyle;      // Ss (DECSCUSR)
    // The begin and end of a synchronized update (Sync: CSI ? 2026 h and l),
    // between which the terminal shows nothing of a frame until it is whole.
    std::string syncBegin, syncEnd;
    // sgr0, bold, blink, rev and the colours are the plain ANSI ones, so one
    // "CSI p;p;p m" may set several at once.
    bool ansiSgr = false;
    bool bce = false;   // erasing fills with the current background
    bool xenl = false;  // the cursor waits at the right margin
    bool autoMargins = false;
    bool monochrome = false;
    bool colours16 = false;  // bright foregrounds as colours 8 to 15, not bold
    // The bytes of each CP437 character; acs[ch] when it goes out in the
    // alternate character set.
    std::array<std::string, 256> glyph{};
    std::array<bool, 256> acs{};
};

// The glyph table: under UTF-8 the Unicode character of each code (where
// narrow() says it is one column wide, else the nearest ASCII); elsewhere
// line drawing through the terminal's alternate set (acsc), when its
// characters are printable ASCII, and the nearest ASCII for the rest.
void fillGlyphs(TerminalCaps& caps, bool utf8, std::string_view acsc,
                const std::function<bool(char32_t)>& narrow);

// A terminfo string without its padding ("$<5>", "$<2*/>"): padding is a
// delay for the library to make, never text for the terminal.
std::string stripPadding(std::string_view text);

// Where the 80 x 25 screen stands on the terminal: its size, and the
// terminal position of screen cell (0, 0) (top -1 on a terminal of 24 rows).
struct ScreenPlace {
    int rows = screenRows;
    int columns = screenColumns;
    int top = 0;
    int left = 0;
    bool operator==(const ScreenPlace&) const = default;
};

class AnsiWriter {
  public:
    explicit AnsiWriter(TerminalCaps caps = {});

    // The terminal's size or the view changed: the next frame draws all.
    void place(ScreenPlace where);
    const ScreenPlace& where() const { return place_; }
    // What the terminal shows is unknown (start, continue): draw all next.
    void invalidate();

    // The cells that differ from the last frame (all of them the first time),
    // then the cursor. With a screen reader's hints, the focus goes last,
    // whole when it is not the last frame's, and uncovered cells that
    // changed go out with the rest of their words.
    std::string frame(const CellBuffer& cells, int cursorRow, int cursorColumn, CursorShape shape,
                      const ReaderHints* hints = nullptr);
    // One cell at once, then the cursor (BIOS output).
    std::string cell(int row, int column, Cell value, int cursorRow, int cursorColumn,
                     CursorShape shape);
    // The bytes of a frame as one synchronized update where the terminal
    // has them; nothing stays nothing.
    std::string synchronized(std::string bytes) const;
    // Plain attributes, the normal set and the cursor shown at the start of
    // the last row, where a shell expects it; the next frame draws all.
    std::string leave();

  private:
    // Small, as the writer keeps one for every cell shown.
    struct Pen {
        bool bold = false, blink = false, reverse = false;
        std::int8_t fg = -1, bg = -1;  // -1: the terminal's own, after sgr0
        bool operator==(const Pen&) const = default;
    };
    // How a shown cell looks: its glyph and pen; a blank keeps only what can
    // be seen of its pen.
    struct Look {
        std::uint8_t ch = ' ';
        Pen pen;
        bool operator==(const Look&) const = default;
    };

    Pen penFor(std::uint8_t attr) const;
    Look lookOf(Cell cell) const;
    Look blankLook(Pen pen) const;
    bool isBlank(std::uint8_t ch) const;
    void setPen(std::string& out, Pen want);
    void setAcs(std::string& out, bool on);
    void appendGlyph(std::string& out, std::uint8_t ch);
    void moveTo(std::string& out, int row, int column);
    void emitRun(std::string& out, int row, int column, int count, const Look& look);
    void drawRow(std::string& out, int row, const CellBuffer& cells);
    void drawCells(std::string& out, int row, int from, int to, const CellBuffer& cells);
    void prepareForReader(const CellBuffer& cells, const ReaderHints& hints);
    void redrawAll(std::string& out, const CellBuffer& cells);
    void placeCursor(std::string& out, int row, int column, CursorShape shape);
    bool visibleRow(int row) const;

    void redrawWith(std::string& out, const CellBuffer& cells, Pen clearPen);

    std::shared_ptr<const TerminalCaps> capsHeld_;
    const TerminalCaps* caps() const { return capsHeld_.get(); }
    ScreenPlace place_{};
    std::array<Look, screenRows * screenColumns> shown_{};
    bool fullRedraw_ = true;
    Pen pen_{};
    bool penKnown_ = false;
    int acs_ = -1;      // in the alternate set: 1, 0, -1 unknown
    int visible_ = -1;  // 0 hidden, 1 normal, 2 very visible; -1 unknown
    int style_ = -1;    // the cursor style last set; -1 unknown
    bool atKnown_ = false;
    int atRow_ = 0, atCol_ = 0;  // terminal coordinates
    int wrapRow_ = -1;           // a pending wrap on this terminal row (xenl)
    // The screen reader's focus: its cells wait for the end of the frame.
    std::vector<ScreenSpan> focus_;
    std::array<bool, screenRows * screenColumns> deferred_{};
    bool moveApart_ = false;  // the next move is a move, not cells written again
};
