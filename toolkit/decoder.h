// Terminal input bytes -> PC key codes, mouse reports and pastes. Fed bytes
// with the time they came and asked about timeouts; it never reads and never
// sleeps, so tests drive it with byte strings and simulated pauses.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "keys.h"

// The default Esc delay, stretched on a line so slow (bitsPerSecond, 0 when
// unknown) that a whole key sequence would not fit in it.
std::uint64_t escapeDelay(unsigned bitsPerSecond);

class KeyDecoder {
  public:
    // A lone ESC becomes Esc once this long passes with no further byte,
    // unless setEscapeDelay says otherwise.
    static constexpr std::uint64_t escapeTimeoutMs = 25;
    // A paste whose end marker never comes ends after this much silence.
    static constexpr std::uint64_t pasteTimeoutMs = 3000;
    // Characters kept of one paste; no field holds more.
    static constexpr std::size_t pasteLimit = 4096;
    // After discardBurst, bytes keep being dropped until a pause this long.
    static constexpr std::uint64_t burstGapMs = 100;

    // erase: the terminal's erase byte (terminfo kbs), 0x7F or 0x08; the other
    // one of the two is Ctrl-Backspace.
    explicit KeyDecoder(std::uint8_t erase = 0x7F);

    // A sequence the terminal description names (terminfo's key strings).
    // Only strings that start with ESC and have more after it are taken; a
    // sequence added here wins over the built-in reading of the same bytes.
    void addSequence(std::string_view bytes, KeyCode code);
    // The Esc delay in milliseconds (escapeDelay below).
    void setEscapeDelay(std::uint64_t ms) { escapeMs_ = ms; }

    void feed(std::string_view bytes, std::uint64_t nowMs);
    void feed(std::uint8_t byte, std::uint64_t nowMs);

    // Milliseconds until checkTimeout has work to do; -1 when nothing waits.
    int timeoutIn(std::uint64_t nowMs) const;
    // Ends a sequence that has waited escapeTimeoutMs: a lone ESC is Esc,
    // anything longer is dropped whole.
    void checkTimeout(std::uint64_t nowMs);

    bool hasKey() const { return !keys_.empty(); }
    // The oldest decoded key; key::None when there is none. key::Mouse and
    // key::Paste come with an event, read with mouse() and paste() until the
    // next takeKey.
    KeyCode takeKey();
    // Row and column count from 0 at the terminal's top left cell.
    const MouseEvent& mouse() const { return mouse_; }
    const std::string& paste() const { return paste_; }
    // Answers to a device status report (CSI 0 n, CSI 3 n) taken out of the
    // input since the last call. No key sends them, and wherever one falls,
    // between keys, inside a paste or among the bytes of a key sequence,
    // the keys around it read as if it were not there.
    unsigned takeStatusReports() { return std::exchange(statusReports_, 0); }

    // Drops decoded keys and any half-read sequence but the start of an
    // answer, which is no key. A paste under way stays one (what it held so
    // far is dropped), so its rest never turns into keys.
    void clear();
    // clear(), and when anything was waiting, everything decoded from bytes
    // that follow with no pause of burstGapMs is dropped too: the rest of a
    // paste the terminal did not mark, which must not answer what asked for
    // the discard.
    void discardBurst(std::uint64_t nowMs);

  private:
    void plainByte(std::uint8_t byte);
    void escapeByte(std::uint8_t byte);
    // Where pending_ stands once its last byte is in.
    enum class Progress { Incomplete, Complete, Broken };
    Progress progress() const;
    void finishSequence();
    // The key of a complete sequence, key::None for one no key uses.
    KeyCode sequenceKey(std::string_view sequence);
    void emit(KeyCode code);
    void emitMouse(const MouseEvent& event);
    void pasteByte(std::uint8_t byte);
    void pasteChar(char c);
    void endPaste();
    // The sequence ESC interrupted, once what followed is known.
    void settleInterrupted(bool byAnswer);

    std::uint8_t erase_;
    std::map<std::string, KeyCode, std::less<>> extra_;
    std::deque<KeyCode> keys_;
    std::deque<MouseEvent> mice_;
    std::deque<std::string> pastes_;
    MouseEvent mouse_;
    std::string paste_;
    bool pasting_ = false;
    std::string pasteText_;
    std::string pasteEscape_;  // from an ESC inside a paste: an end marker or an answer?
    bool discarding_ = false;
    std::uint64_t burstLastMs_ = 0;
    std::string pending_;  // an escape sequence being read, ESC first
    // A sequence an ESC broke into: kept in case what the ESC began is an
    // answer the terminal put in its middle.
    std::string interrupted_;
    unsigned statusReports_ = 0;
    std::uint64_t lastByteMs_ = 0;
    std::uint64_t escapeMs_ = escapeTimeoutMs;
    int utf8Left_ = 0;  // continuation bytes still to swallow
};
