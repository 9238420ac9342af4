// The keyboard side of the terminal: standard input and the tty's wake pipe
// polled together, and what comes fed to the key decoder with the time.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "toolkit/decoder.h"

// Milliseconds of a clock that never goes back.
std::uint64_t monotonicMs();

class InputPump {
  public:
    // A decoder for a terminal whose Backspace sends erase, with its own key
    // sequences and the Esc delay asked for, or the default for a line of
    // speed bit/s.
    void learn(std::uint8_t erase, const std::vector<std::pair<std::string, KeyCode>>& keys,
               std::optional<std::uint64_t> escapeMs, unsigned speed);
    KeyDecoder& decoder() { return decoder_; }
    // While set, every key read is dropped (the waiting screen's); a Ctrl-L
    // among them is remembered, for the screen to be drawn again.
    void setDropping(bool dropping) { dropping_ = dropping; }
    // Whether a Ctrl-L was dropped since the last call.
    bool takeRedrawAsked() { return std::exchange(redrawAsked_, false); }

    // Waits up to timeoutMs (-1: as long as it takes) for input or a wake
    // on wakeFd (-1: none) and reads what came. False when the terminal is
    // gone (end of file, or an error other than an interruption).
    bool wait(int timeoutMs, int wakeFd);
    // Whether a whole key has come that nobody has taken yet; reads what is
    // there without waiting. False as wait when the terminal is gone.
    bool keysWaiting(bool& gone);
    // Reads and drops what was typed ahead, rather than flushing it, so that
    // the rest of a paste or a sequence cut short cannot come as keys; what
    // follows in the same burst goes too.
    void discard();

  private:
    bool readSome();
    void drop();

    KeyDecoder decoder_;
    bool dropping_ = false;
    bool redrawAsked_ = false;
};
