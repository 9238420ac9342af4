// The terminal key decoder on arbitrary byte streams with arbitrary pauses.
//
// Input: a flags byte (bit 0: the erase byte is 0x08; bit 1: terminal
// sequences follow), then, with bit 1, a count and that many sequences
// (a length byte and the bytes after ESC), then chunks: a control byte whose
// low six bits give the chunk's length, bit 6 a pause after it (its length in
// the next byte) and bit 7 a clear() after it.
#include "fuzz/fuzzing.h"
#include "toolkit/decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    const std::uint8_t flags = in.byte();
    KeyDecoder decoder(flags & 1 ? 0x08 : 0x7F);
    if (flags & 2) {
        const int count = in.byte() % 8;
        for (int i = 0; i < count; ++i) {
            const std::string bytes = in.text(in.byte() % 8);
            decoder.addSequence("\x1B" + bytes, static_cast<KeyCode>(key::F2 + (i << 8)));
        }
    }

    std::uint64_t now = 1000;
    std::size_t fed = 0;      // bytes fed since the last clear()
    std::size_t decoded = 0;  // keys taken since then
    const auto takeAll = [&] {
        while (decoder.hasKey()) {
            const KeyCode code = decoder.takeKey();
            FUZZ_CHECK(code != key::None);
            if (code == key::Mouse) {
                FUZZ_CHECK(decoder.mouse().row >= 0 && decoder.mouse().column >= 0);
            } else if (code == key::Paste) {
                // Printable ASCII only, never empty, never more than the limit.
                const std::string& text = decoder.paste();
                FUZZ_CHECK(!text.empty() && text.size() <= KeyDecoder::pasteLimit);
                for (char c : text) FUZZ_CHECK(c >= 0x20 && c <= 0x7E);
            }
            ++decoded;
        }
        FUZZ_CHECK(decoder.takeKey() == key::None);
        // A byte gives at most one key: sequences give one for all their bytes.
        FUZZ_CHECK(decoded <= fed);
    };

    while (!in.empty()) {
        const std::uint8_t control = in.byte();
        const std::string chunk = in.text(control & 0x3F);
        decoder.feed(chunk, now);
        fed += chunk.size();
        const int wait = decoder.timeoutIn(now);
        FUZZ_CHECK(wait >= -1 && wait <= static_cast<int>(KeyDecoder::pasteTimeoutMs));
        if (control & 0x40) {
            now += in.byte();
            decoder.checkTimeout(now);
            // checkTimeout leaves nothing behind that is already due.
            FUZZ_CHECK(decoder.timeoutIn(now) != 0);
        } else {
            ++now;
        }
        takeAll();
        if (control & 0x80) {
            decoder.clear();
            // A paste under way may still wait for its end; nothing else does.
            FUZZ_CHECK(!decoder.hasKey());
            fed = decoded = 0;
        }
    }
    // The end of input is a long pause: every half-read sequence and paste ends.
    now += KeyDecoder::pasteTimeoutMs;
    decoder.checkTimeout(now);
    FUZZ_CHECK(decoder.timeoutIn(now) == -1);
    takeAll();
    return 0;
}
