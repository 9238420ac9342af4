#include "toolkit/pace.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// A pseudo-terminal says 38400 and is as fast as memory: only a slower
// line is worth pacing frames for by its speed.
constexpr unsigned fastLine = 38400;
// A frame that takes this long on the link is asked about even alone: keys
// held down come faster.
constexpr double longFrameMs = 40;
// Once the link is measured, it is asked again when it has carried this
// long since the last query: soon while answers find the measure off,
// so that a link that slows is followed, and each time twice as late, up
// to the longest, while they bear it out, so that a held key's frames are
// not lengthened by queries the measure does not need.
constexpr double soonestRemeasureMs = 150, latestRemeasureMs = 600;
// An answer bears the measure out when it comes within this much of the
// time the measure had the link carry its query, and a tenth of that time.
constexpr double agreeingMs = 3;
// The slowest link a terminal that has not answered yet is assumed to be.
constexpr double slowestMsPerByte = 1000.0 / 120;

}  // namespace

void FramePace::start(unsigned bitsPerSecond, bool ask) {
    *this = FramePace{};
    remeasureMs_ = soonestRemeasureMs;
    bytesPerSecond_ = bitsPerSecond > 0 && bitsPerSecond < fastLine ? bitsPerSecond / 10 : 0;
    // A line that tells its real speed is paced by it alone.
    asking_ = ask && bytesPerSecond_ == 0;
}

bool FramePace::probe(std::uint64_t) {
    askNext_ = asking_;
    return askNext_;
}

bool FramePace::frame(std::size_t bytes, std::uint64_t nowMs) {
    // The link still carries what went before, or did until about two
    // frames' time ago, or this frame alone takes longer on it than keys
    // held down come apart: the frame after it should wait until the link
    // has carried it.
    const double frameMs = static_cast<double>(bytes) * msPerByte_;
    const bool paced =
        asking_ && framed_ && heard_ &&
        (static_cast<double>(nowMs) < lineFree_ + 2 * frameMs || frameMs >= longFrameMs);
    framed_ = true;
    held_ = paced;
    framing_ = paced;
    // One query on the link at a time, and only once the link has carried a
    // while since the last: meanwhile the measure alone paces the frames.
    const double sinceMs = static_cast<double>(sinceQuery_ + bytes) * msPerByte_;
    askNext_ = paced && queries_.empty() && sinceMs >= remeasureMs_;
    if (paced && !askNext_) ++afterQuery_;
    return askNext_;
}

void FramePace::wrote(std::size_t bytes, std::uint64_t nowMs) {
    sinceQuery_ += bytes;
    // What the link has still to carry: from when it was last idle, as far
    // as the measure tells.
    if (heard_ && static_cast<double>(nowMs) >= lineFree_) inFlight_ = 0;
    inFlight_ += bytes;
    if (heard_)
        lineFree_ = std::max(lineFree_, static_cast<double>(nowMs)) +
                    static_cast<double>(bytes) * msPerByte_;
    // The frame's bytes, and the query after it if any: the next frame
    // need not wait for the query's few bytes.
    if (std::exchange(framing_, false))
        carried_ = lineFree_ - (askNext_ ? static_cast<double>(query.size()) * msPerByte_ : 0);
    if (bytesPerSecond_ == 0) return;
    freeAt_ = std::max(freeAt_, nowMs) + bytes * 1000 / bytesPerSecond_;
}

std::uint64_t FramePace::boundFor(double bytes) const {
    const double msPerByte = heard_ ? 2 * msPerByte_ : slowestMsPerByte;
    return firstBoundMs + static_cast<std::uint64_t>(bytes * msPerByte);
}

void FramePace::asked(std::uint64_t nowMs) {
    if (!askNext_) return;
    askNext_ = false;
    double ahead = static_cast<double>(sinceQuery_);
    for (const Query& q : queries_) ahead += q.bytesAhead;
    // Ahead of it on the link: what was written since the query before, or
    // less, what the measure has still on the link; before any measure,
    // what was written since the link was last idle.
    double onLink = static_cast<double>(std::min(sinceQuery_, inFlight_));
    if (heard_ && msPerByte_ > 0)
        onLink = std::min(static_cast<double>(sinceQuery_),
                          std::max(lineFree_ - static_cast<double>(nowMs), 0.0) / msPerByte_);
    queries_.push_back(Query{nowMs, nowMs + boundFor(ahead), onLink, lineFree_});
    sinceQuery_ = 0;
    afterQuery_ = 0;
}

void FramePace::answered(unsigned count, std::uint64_t nowMs) {
    if (queries_.empty()) return;  // late, for a query forgotten or given up on
    const bool first = !heard_;
    double early = 0;
    for (; count > 0 && !queries_.empty(); --count) {
        const Query q = queries_.front();
        queries_.pop_front();
        // The terminal got to this query's bytes once it had answered the one before.
        const std::uint64_t from = std::max(q.sentMs, lastAnswerMs_);
        msPerByte_ =
            static_cast<double>(nowMs - std::min(from, nowMs)) / std::max(q.bytesAhead, 1.0);
        // An answer back before the measure had the link carry its query:
        // the link is ahead of the measure by that much at least. One later
        // may only have had a long way back.
        if (heard_) {
            const double off = static_cast<double>(nowMs) - q.carriedMs;
            early = std::max(early, -off);
            const double took = q.carriedMs - static_cast<double>(q.sentMs);
            remeasureMs_ = std::abs(off) <= agreeingMs + took / 10
                               ? std::min(2 * remeasureMs_, latestRemeasureMs)
                               : soonestRemeasureMs;
        }
        heard_ = true;
        lastAnswerMs_ = nowMs;
    }
    if (!queries_.empty()) return;
    if (first) {
        // Only what was written after the query is still on its way.
        lineFree_ = static_cast<double>(nowMs) + static_cast<double>(sinceQuery_) * msPerByte_;
        return;
    }
    lineFree_ = std::max(lineFree_ - early, static_cast<double>(nowMs));
    carried_ -= early;
}

std::uint64_t FramePace::earliestDue() const {
    std::uint64_t due = UINT64_MAX;
    for (const Query& q : queries_) due = std::min(due, q.dueMs);
    return due;
}

int FramePace::busyFor(std::uint64_t nowMs) {
    const std::uint64_t due = earliestDue();
    if (due <= nowMs) {
        // No answer within the bound: the terminal does not answer, or
        // lost one; either way it is asked no more, and runs unpaced.
        asking_ = false;
        queries_.clear();
    }
    std::uint64_t busy = freeAt_ > nowMs ? freeAt_ - nowMs : 0;
    if (asking_ && held_) {
        // With the link measured, a frame goes once the one before is
        // carried, as on a line of known speed; never more than one frame
        // ahead of the answers, though.
        std::uint64_t until = static_cast<std::uint64_t>(std::max(carried_, 0.0));
        if (!queries_.empty())
            until = afterQuery_ > 0 ? std::max(until, due) : std::min(until, due);
        if (until > nowMs) busy = std::max(busy, until - nowMs);
    }
    return static_cast<int>(std::min<std::uint64_t>(busy, INT32_MAX));
}

int FramePace::awaitedFor(std::uint64_t nowMs) const {
    if (queries_.empty()) return -1;
    const std::uint64_t due = earliestDue();
    return due > nowMs ? static_cast<int>(std::min<std::uint64_t>(due - nowMs, INT32_MAX)) : 0;
}
