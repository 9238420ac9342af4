#include "toolkit/pace.h"

#include <algorithm>

namespace {

// A pseudo-terminal says 38400 and is as fast as memory: only a slower
// line is worth pacing frames for by its speed.
constexpr unsigned fastLine = 38400;
// A frame that takes this long on the link is asked about even alone: keys
// held down come faster.
constexpr double longFrameMs = 40;
// The slowest link a terminal that has not answered yet is assumed to be.
constexpr double slowestMsPerByte = 1000.0 / 120;

}  // namespace

void FramePace::start(unsigned bitsPerSecond, bool ask) {
    *this = FramePace{};
    bytesPerSecond_ = bitsPerSecond > 0 && bitsPerSecond < fastLine ? bitsPerSecond / 10 : 0;
    // A line that tells its real speed is paced by it alone.
    asking_ = ask && bytesPerSecond_ == 0;
}

bool FramePace::probe(std::uint64_t) {
    askNext_ = asking_;
    holdNext_ = false;
    return askNext_;
}

bool FramePace::frame(std::size_t bytes, std::uint64_t nowMs) {
    // The link still carries what went before, or did until about two
    // frames' time ago, or this frame alone takes longer on it than keys
    // held down come apart: the frame after it should wait for the answer.
    const double frameMs = static_cast<double>(bytes) * msPerByte_;
    const bool ask =
        asking_ && framed_ && heard_ &&
        (static_cast<double>(nowMs) < lineFree_ + 2 * frameMs || frameMs >= longFrameMs);
    framed_ = true;
    askNext_ = ask;
    holdNext_ = true;
    return ask;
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
    if (bytesPerSecond_ == 0) return;
    freeAt_ = std::max(freeAt_, nowMs) + bytes * 1000 / bytesPerSecond_;
}

std::uint64_t FramePace::boundFor(std::size_t bytes) const {
    const double msPerByte = heard_ ? 2 * msPerByte_ : slowestMsPerByte;
    return firstBoundMs + static_cast<std::uint64_t>(static_cast<double>(bytes) * msPerByte);
}

void FramePace::asked(std::uint64_t nowMs) {
    if (!askNext_) return;
    askNext_ = false;
    std::size_t ahead = sinceQuery_;
    for (const Query& q : queries_) ahead += q.bytesAhead;
    // Ahead of it on the link: what was written since the query before, or,
    // when that was answered already, since the link was last idle.
    const std::size_t onLink = std::min(sinceQuery_, inFlight_);
    const std::uint64_t dueMs = nowMs + boundFor(ahead);
    // The frame before the query, as the measure has the link carrying it.
    const double carried = lineFree_ - static_cast<double>(query.size()) * msPerByte_;
    const std::uint64_t carriedMs =
        heard_ ? std::min(dueMs, static_cast<std::uint64_t>(std::max(carried, 0.0))) : dueMs;
    queries_.push_back(Query{nowMs, dueMs, onLink, holdNext_, carriedMs});
    sinceQuery_ = 0;
}

void FramePace::answered(unsigned count, std::uint64_t nowMs) {
    if (queries_.empty()) return;  // late, for a query forgotten or given up on
    for (; count > 0 && !queries_.empty(); --count) {
        const Query q = queries_.front();
        queries_.pop_front();
        // The terminal got to this query's bytes once it had answered the one before.
        const std::uint64_t from = std::max(q.sentMs, lastAnswerMs_);
        msPerByte_ = static_cast<double>(nowMs - std::min(from, nowMs)) /
                     static_cast<double>(std::max<std::size_t>(q.bytesAhead, 1));
        heard_ = true;
        lastAnswerMs_ = nowMs;
    }
    // Once the last query is answered, only what was written after it is
    // still on its way.
    if (queries_.empty())
        lineFree_ = static_cast<double>(nowMs) + static_cast<double>(sinceQuery_) * msPerByte_;
}

int FramePace::busyFor(std::uint64_t nowMs) {
    std::uint64_t due = UINT64_MAX;
    for (const Query& q : queries_) due = std::min(due, q.dueMs);
    if (due <= nowMs) {
        // No answer within the bound: the terminal does not answer, or
        // lost one; either way it is asked no more, and runs unpaced.
        asking_ = false;
        queries_.clear();
    }
    std::uint64_t busy = freeAt_ > nowMs ? freeAt_ - nowMs : 0;
    if (!queries_.empty() && queries_.back().holds) {
        // With the link measured, a frame goes once the one before is
        // carried, as on a line of known speed, and its answer only measures
        // again: waiting for it too would add the way back to every frame.
        // Never more than one frame ahead of the answers, though.
        const std::uint64_t until =
            queries_.size() == 1 ? std::min(due, queries_.back().carriedMs) : due;
        if (until > nowMs) busy = std::max(busy, until - nowMs);
    }
    return static_cast<int>(std::min<std::uint64_t>(busy, INT32_MAX));
}

int FramePace::awaitedFor(std::uint64_t nowMs) const {
    if (queries_.empty()) return -1;
    std::uint64_t due = UINT64_MAX;
    for (const Query& q : queries_) due = std::min(due, q.dueMs);
    return due > nowMs ? static_cast<int>(std::min<std::uint64_t>(due - nowMs, INT32_MAX)) : 0;
}
