// When the next frame may go out, so that frames a key overtakes on a slow
// link need not be sent. Two sources: the speed a serial line reports, and,
// where the line says nothing useful (38400 behind ssh, telnet or a
// terminal server), the terminal's own answer to a status report, which it
// sends only once it has shown everything before it. Fed the bytes written
// and the answers read with the time; it never reads, writes or sleeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

class FramePace {
  public:
    // The device status report; the terminal answers CSI 0 n (or 3 n).
    static constexpr std::string_view query = "\x1b[5n";
    // A terminal that has never answered is given this, and the time the
    // bytes ahead of the query take at 1200 bit/s, before it is asked no more.
    static constexpr std::uint64_t firstBoundMs = 1000;

    // bitsPerSecond: what the tty says (a pseudo-terminal says 38400); ask:
    // whether the terminal may be asked at all.
    void start(unsigned bitsPerSecond, bool ask);

    // Whether to send the query now, before the first frame: whether the
    // terminal answers, and how fast the link is, is known before a key.
    bool probe(std::uint64_t nowMs);
    // A frame of that many bytes goes out: whether the query should follow
    // it. Only once an answer has measured the link, while frames come
    // faster than it has been carrying them, with no query on the link
    // already, and once the link has carried a while since the last (the
    // longer while the answers bear the measure out): a single key, and any
    // key on a local terminal, costs no byte more, a held key a query now
    // and then, and a terminal that never answers never holds a frame back.
    bool frame(std::size_t bytes, std::uint64_t nowMs);
    // Bytes written, frames and queries among them.
    void wrote(std::size_t bytes, std::uint64_t nowMs);
    // The query just written (after probe or frame said so).
    void asked(std::uint64_t nowMs);
    // Answers the decoder took out of the input.
    void answered(unsigned count, std::uint64_t nowMs);

    // Milliseconds until the next frame may go; 0 now. A query not answered
    // within its bound ends the asking for the session.
    int busyFor(std::uint64_t nowMs);
    // Milliseconds until the answer awaited first is given up on; -1 when
    // none is awaited.
    int awaitedFor(std::uint64_t nowMs) const;
    // Answers awaited may never come (the terminal was someone else's while
    // stopped): nothing is awaited, and a late one counts for nothing.
    void forget() {
        queries_.clear();
        held_ = false;
    }
    bool asking() const { return asking_; }
    // Whether the terminal has answered yet.
    bool heard() const { return heard_; }

  private:
    struct Query {
        std::uint64_t sentMs;
        std::uint64_t dueMs;  // given up on after this
        double bytesAhead;    // on the link before it, as it went
        double carriedMs;     // when the link, as measured, would have carried it
    };
    std::uint64_t boundFor(double bytes) const;
    // When the awaited query given up on first is; UINT64_MAX with none.
    std::uint64_t earliestDue() const;

    unsigned bytesPerSecond_ = 0;  // a line that reports its low speed; 0 otherwise
    std::uint64_t freeAt_ = 0;     // when that line will have sent what was written
    bool asking_ = false;
    bool heard_ = false;          // the terminal has answered
    double msPerByte_ = -1;       // as the last answer measured it; -1 not yet
    std::size_t sinceQuery_ = 0;  // bytes written since the last query
    std::size_t inFlight_ = 0;    // bytes written since the link was last idle
    std::uint64_t lastAnswerMs_ = 0;
    bool framed_ = false;        // a frame has gone out
    double lineFree_ = 0;        // when the link will have carried what was written, as measured
    bool askNext_ = false;       // frame() said the query follows
    bool framing_ = false;       // frame() said the next bytes are a paced frame
    bool held_ = false;          // the last frame was paced: the next waits until it is carried
    double carried_ = 0;         // when the link, as measured, has carried that frame
    unsigned afterQuery_ = 0;    // paced frames gone since the query on the link
    double remeasureMs_ = 0;     // the link's time since the last query before the next
    std::deque<Query> queries_;  // awaited, oldest first
};
