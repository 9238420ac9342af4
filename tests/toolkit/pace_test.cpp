// When frames may go: by the speed a serial line reports, or by the
// terminal's answers where it reports none. The pace is fed the time, so
// every case runs without a clock.
#include "toolkit/pace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

namespace {

constexpr std::size_t modes = 40;  // the alternate screen and the like, before the probe
constexpr std::size_t screen = 1425, barMove = 46;

// Starts as the backend does: the modes written, then the probe.
FramePace started(unsigned bitsPerSecond, bool ask = true) {
    FramePace pace;
    pace.start(bitsPerSecond, ask);
    pace.wrote(modes, 0);
    if (pace.probe(0)) {
        pace.wrote(FramePace::query.size(), 0);
        pace.asked(0);
    }
    return pace;
}

// A frame as the backend draws it: the query after it when the pace asks.
bool drawFrame(FramePace& pace, std::size_t bytes, std::uint64_t nowMs) {
    const bool ask = pace.frame(bytes, nowMs);
    pace.wrote(bytes + (ask ? FramePace::query.size() : 0), nowMs);
    if (ask) pace.asked(nowMs);
    return ask;
}

// Who is asked at all: a line that reports its low speed is paced by it,
// and a terminal that is not to be asked never is.
TEST(FramePace, WhoIsAsked) {
    const struct {
        unsigned bits;
        bool ask;
        bool asked;
    } cases[] = {
        {38400, true, true}, {0, true, true},     {115200, true, true},
        {9600, true, false}, {2400, true, false}, {38400, false, false},
    };
    for (const auto& c : cases) {
        FramePace pace;
        pace.start(c.bits, c.ask);
        EXPECT_EQ(pace.probe(0), c.asked) << c.bits << (c.ask ? " ask" : " never");
        EXPECT_EQ(pace.asking(), c.asked) << c.bits;
    }
}

TEST(FramePace, AReportedLowSpeedPacesByTheLine) {
    FramePace pace;
    pace.start(2400, true);
    EXPECT_FALSE(drawFrame(pace, 240, 0));
    EXPECT_EQ(pace.busyFor(0), 1000);
    EXPECT_EQ(pace.busyFor(600), 400);
    EXPECT_FALSE(drawFrame(pace, barMove, 1000));
    EXPECT_EQ(pace.busyFor(1000), 191);
    EXPECT_EQ(pace.busyFor(2000), 0);
}

// A terminal that never answers holds no frame back, and once its bound
// has passed it is asked no more: a late answer changes nothing.
TEST(FramePace, ATerminalThatDoesNotAnswerIsNotAskedAgain) {
    FramePace pace = started(38400);
    EXPECT_FALSE(drawFrame(pace, screen, 2));
    for (std::uint64_t now = 100; now < 400; now += 30) {
        EXPECT_FALSE(drawFrame(pace, barMove, now));
        EXPECT_EQ(pace.busyFor(now), 0);
    }
    const int bound = pace.awaitedFor(0);
    EXPECT_GE(bound, static_cast<int>(FramePace::firstBoundMs));
    EXPECT_LE(bound, 2000);
    EXPECT_TRUE(pace.asking());
    EXPECT_EQ(pace.busyFor(static_cast<std::uint64_t>(bound)), 0);
    EXPECT_FALSE(pace.asking());
    EXPECT_EQ(pace.awaitedFor(5000), -1);
    pace.answered(1, 5000);
    EXPECT_FALSE(drawFrame(pace, barMove, 5010));
    EXPECT_FALSE(drawFrame(pace, barMove, 5020));
    EXPECT_FALSE(pace.probe(5030));
}

// On a local terminal the answer is back at once: no frame is asked about,
// held keys included, so no byte is added and none held.
TEST(FramePace, ALocalTerminalIsNeverAskedAboutAFrame) {
    FramePace pace = started(38400);
    pace.answered(1, 0);
    EXPECT_TRUE(pace.heard());
    EXPECT_FALSE(drawFrame(pace, screen, 1));
    for (std::uint64_t now = 300; now < 900; now += 30) {
        EXPECT_FALSE(drawFrame(pace, barMove, now)) << now;
        EXPECT_EQ(pace.busyFor(now), 0);
    }
}

// A link of so many bytes a second behind a tty that says 38400, its
// speed measured by the probe's answer; at(bytes) is how long they take on it.
struct Link {
    explicit Link(unsigned bytesPerSecond) : msPerByte(1000.0 / bytesPerSecond) {
        pace.answered(1, at(modes + FramePace::query.size()));
    }
    std::uint64_t at(std::size_t bytes) const {
        return static_cast<std::uint64_t>(static_cast<double>(bytes) * msPerByte);
    }
    double msPerByte;
    FramePace pace = started(38400);
};

// 2400 bit/s: while frames outrun the link each one waits for the answer
// to the one before, and so does the one after a lone frame this long.
TEST(FramePace, ASlowLinkIsPacedByItsAnswers) {
    Link link(240);
    FramePace& pace = link.pace;
    const auto at = [&](std::size_t bytes) { return link.at(bytes); };
    std::uint64_t now = 200;
    EXPECT_FALSE(drawFrame(pace, screen, now));  // the first: nothing before it
    now = 300;
    EXPECT_TRUE(drawFrame(pace, barMove, now));  // the screen is still on its way
    EXPECT_GT(pace.busyFor(now + 30), 0);
    EXPECT_GT(pace.busyFor(now + 5000), 0);  // within the bound the measure gives
    const std::uint64_t answer = 200 + at(screen + barMove + FramePace::query.size());
    pace.answered(1, answer);
    EXPECT_EQ(pace.busyFor(answer), 0);
    // Held keys: the next frame goes at the answer, paced by the measure
    // the answer bore out, with no query after it.
    EXPECT_FALSE(drawFrame(pace, barMove, answer));
    EXPECT_GT(pace.busyFor(answer + 30), 0);
    // A key long after: the line is idle, but the frame alone takes longer
    // on it than held keys come apart, so the next waits for its answer.
    EXPECT_TRUE(drawFrame(pace, barMove, answer + 60000));
    EXPECT_GT(pace.busyFor(answer + 60001), 0);
}

// 9600 bit/s: a frame asked about long after an unasked one measures the
// link by its own bytes, not by those the link carried meanwhile, so the
// held key's frames after it, 47 ms each there, are paced too.
TEST(FramePace, TheMeasureIsOfTheBytesStillOnTheLink) {
    Link link(960);
    FramePace& pace = link.pace;
    EXPECT_FALSE(drawFrame(pace, screen, 10));
    const std::uint64_t enter = 10 + link.at(screen) + 2000;
    ASSERT_TRUE(drawFrame(pace, 315, enter));
    const std::uint64_t answer = enter + link.at(315 + FramePace::query.size());
    pace.answered(1, answer);
    drawFrame(pace, barMove, answer + 200);
    EXPECT_GT(pace.busyFor(answer + 201), 0);
}

// 9600 bit/s, a key held: once answers have measured the link, the next
// frame goes when the link has carried the one before, as on a line that
// reports its speed, not once the answer is back as well; but a frame
// after that waits for the answer to the first, so no more than one frame
// is ever ahead of the answers.
TEST(FramePace, AMeasuredLinkPacesFramesByItsSpeed) {
    Link link(960);
    FramePace& pace = link.pace;
    const std::size_t asked = barMove + FramePace::query.size();
    EXPECT_FALSE(drawFrame(pace, screen, 10));
    const std::uint64_t now = 10 + link.at(screen) + 2000;
    ASSERT_TRUE(drawFrame(pace, barMove, now));
    const int first = pace.busyFor(now);
    EXPECT_GT(first, 0);
    EXPECT_LE(first, static_cast<int>(link.at(barMove)) + 1);  // before the answer could be back
    const std::uint64_t next = now + static_cast<std::uint64_t>(first);
    EXPECT_EQ(pace.busyFor(next), 0);
    ASSERT_FALSE(drawFrame(pace, barMove, next));  // the first query is still out
    // Both carried, the first not yet answered: the third waits.
    EXPECT_GT(pace.busyFor(now + 2 * link.at(asked) + 20), 0);
    const std::uint64_t answer = now + link.at(asked) + 5;  // the way back
    pace.answered(1, answer);
    EXPECT_GT(pace.busyFor(answer), 0);
    EXPECT_EQ(pace.busyFor(now + 2 * link.at(asked)), 0);
}

// A key held on a 9600 bit/s link that later slows to half: the frames
// keep step with the link, the queries thin out while the answers bear
// the measure out, and come again soon once one finds the link slower.
TEST(FramePace, AHeldKeyFollowsALinkThatSlows) {
    Link link(960);
    FramePace& pace = link.pace;
    double msPerByte = link.msPerByte;
    double linkFree = 0;         // when the link has carried what was written
    std::deque<double> answers;  // when it has carried each query
    std::uint64_t now = 100;
    const auto send = [&](std::size_t bytes) {
        const bool ask = drawFrame(pace, bytes, now);
        linkFree = std::max(linkFree, static_cast<double>(now)) +
                   static_cast<double>(bytes + (ask ? FramePace::query.size() : 0)) * msPerByte;
        if (ask) answers.push_back(linkFree);
        return ask;
    };
    // Frames as fast as the pace lets them go: how many were asked about,
    // and the most the link was behind after one.
    const auto holdKey = [&](int frames, unsigned& asked) {
        asked = 0;
        double behind = 0;
        for (int i = 0; i < frames; ++i) {
            for (;;) {
                while (!answers.empty() && answers.front() <= static_cast<double>(now)) {
                    pace.answered(1, now);
                    answers.pop_front();
                }
                const int wait = pace.busyFor(now);
                if (wait == 0) break;
                now += static_cast<std::uint64_t>(wait);
                if (!answers.empty())
                    now = std::min(now, static_cast<std::uint64_t>(std::ceil(answers.front())));
            }
            asked += send(barMove) ? 1 : 0;
            behind = std::max(behind, linkFree - static_cast<double>(now));
        }
        return behind;
    };
    // The first frame after the screen goes at once, the rest in step with
    // the link: never more than about a frame behind, nor far ahead.
    send(screen);
    unsigned asked = 0;
    holdKey(1, asked);
    const double frameMs = barMove * msPerByte;
    double from = linkFree;
    EXPECT_LE(holdKey(80, asked), 2 * frameMs);
    EXPECT_LE(static_cast<double>(now) - from, 1.05 * 80 * frameMs);
    EXPECT_GE(asked, 2u);
    EXPECT_LE(asked, 12u);  // asking about every other frame would be 40
    // Half the speed: behind, until an answer tells, by no more than the
    // link carries between queries at the longest.
    msPerByte *= 2;
    from = linkFree;
    EXPECT_LE(holdKey(60, asked), 700);
    EXPECT_LE(static_cast<double>(now) - from, 1.05 * 60 * 2 * frameMs);
}

// 38400 bit/s behind a tty that says so too, or ssh on a fast network: a
// lone frame is short on the link and goes unasked; frames that come
// while the link still carries the one before are asked about.
TEST(FramePace, AFastLinkIsAskedOnlyWhileFramesOutrunIt) {
    Link link(3840);
    FramePace& pace = link.pace;
    EXPECT_FALSE(drawFrame(pace, screen, 20));
    EXPECT_FALSE(drawFrame(pace, barMove, 2000));  // 12 ms on the link, long after
    EXPECT_TRUE(drawFrame(pace, barMove, 2005));   // while that one is on its way
    EXPECT_GT(pace.busyFor(2006), 0);
}

// An answer that may be lost (the program was stopped meanwhile) holds
// nothing after forget, and one that is never answered holds a frame only
// until its bound: then the terminal is asked no more.
TEST(FramePace, NoFrameWaitsForeverForAnAnswer) {
    for (const bool forgotten : {true, false}) {
        FramePace pace = started(38400);
        pace.answered(1, 180);
        drawFrame(pace, screen, 200);
        ASSERT_TRUE(drawFrame(pace, barMove, 300));
        const int left = pace.busyFor(300);
        ASSERT_GT(left, 0);
        if (forgotten) {
            pace.forget();
            EXPECT_EQ(pace.busyFor(301), 0);
            EXPECT_EQ(pace.awaitedFor(301), -1);
            pace.answered(1, 400);  // late: counts for nothing
            EXPECT_TRUE(pace.asking());
        } else {
            const int bound = pace.awaitedFor(300);
            ASSERT_GE(bound, left);
            EXPECT_EQ(pace.busyFor(300 + static_cast<std::uint64_t>(bound)), 0);
            EXPECT_FALSE(pace.asking());
        }
    }
}

}  // namespace
