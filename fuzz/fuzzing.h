// What the fuzz targets share: a reader over the input bytes, a scratch
// directory to run in, keys drawn from bytes, and a way back to a bare screen.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/scratchdir.h"
#include "form/form.h"
#include "toolkit/keys.h"
#include "toolkit/window.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// A broken invariant is a crash: libFuzzer keeps the input, the replay fails.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// Takes bytes from the front of the input; past its end every byte is 0.
class ByteReader {
  public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    std::string text(std::size_t count) {
        if (count > size_ - at_) count = size_ - at_;
        std::string s(reinterpret_cast<const char*>(data_ + at_), count);
        at_ += count;
        return s;
    }
    std::string rest() { return text(size_ - at_); }
    bool empty() const { return at_ >= size_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A private directory in $TMPDIR (or /tmp) that the process works in, so that
// "qlconfig" and "CONFIG.HLP" are files of our own. Removed at exit.
inline void enterScratchDirectory() {
    static const ScratchDirectory dir("quenlor-fuzz");
    if (!dir.ok()) {
        std::perror("quenlor fuzz: scratch directory");
        std::abort();
    }
}

inline void writeWholeFile(const char* name, const std::string& bytes) {
    std::FILE* f = std::fopen(name, "wb");
    FUZZ_CHECK(f != nullptr);
    if (!bytes.empty()) FUZZ_CHECK(std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    FUZZ_CHECK(std::fclose(f) == 0);
}

inline std::string readWholeFile(const char* name) {
    std::string bytes;
    std::FILE* f = std::fopen(name, "rb");
    if (f == nullptr) return bytes;
    char chunk[512];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes.append(chunk, n);
    std::fclose(f);
    return bytes;
}

// A key from one byte: printable bytes type their character, the others name
// one of the keys the readers treat specially (and a few they do not).
inline KeyCode keyFromByte(std::uint8_t b) {
    static constexpr KeyCode special[] = {
        key::Esc,
        key::Enter,
        key::CtrlEnter,
        key::Tab,
        key::ShiftTab,
        key::Backspace,
        key::CtrlBackspace,
        key::Home,
        key::End,
        key::Up,
        key::Down,
        key::Left,
        key::Right,
        key::PgUp,
        key::PgDn,
        key::Ins,
        key::Del,
        key::CtrlLeft,
        key::CtrlRight,
        key::CtrlHome,
        key::CtrlEnd,
        key::CtrlR,
        key::CtrlT,
        key::CtrlU,
        key::CtrlY,
        key::KeypadPeriod,
        key::F1,
        key::F10,
        key::F2,
        0x0300,
        0x1E00,
        0xFFFF,
    };
    if (b >= 0x20 && b <= 0x7E) return keyForChar(static_cast<char>(b));
    // 0xC0 and up: a character byte the PC does not type, under a scan code.
    if (b >= 0xC0) return static_cast<KeyCode>(0x2000 | b);
    return special[b % (sizeof special / sizeof special[0])];
}

// As the process would on its way out after the key script ran dry in the
// middle of something.
inline void closeEverything() {
    formCloseAllWindows();
}
