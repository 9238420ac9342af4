// On a serial line the bytes are still on their way long after write
// returns: when they will have gone, at the line's speed, so that frames a
// key overtakes meanwhile need not be sent.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

class LinePace {
  public:
    // A pseudo-terminal says 38400 and is as fast as memory: only a slower
    // line is worth pacing frames for.
    void setSpeed(unsigned bitsPerSecond) {
        bytesPerSecond_ = bitsPerSecond > 0 && bitsPerSecond < 38400 ? bitsPerSecond / 10 : 0;
        freeAt_ = 0;
    }
    void wrote(std::size_t bytes, std::uint64_t nowMs) {
        if (bytesPerSecond_ == 0) return;
        freeAt_ = std::max(freeAt_, nowMs) + bytes * 1000 / bytesPerSecond_;
    }
    // Milliseconds the line needs yet for what was written; 0 on a fast one.
    int busyFor(std::uint64_t nowMs) const {
        if (bytesPerSecond_ == 0) return 0;
        return freeAt_ > nowMs ? static_cast<int>(freeAt_ - nowMs) : 0;
    }

  private:
    unsigned bytesPerSecond_ = 0;  // 0 when fast
    std::uint64_t freeAt_ = 0;     // when it will have sent what was written
};
