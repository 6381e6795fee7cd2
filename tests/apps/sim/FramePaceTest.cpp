// The pace grid of quartet-sim online: which tick a moment falls in, and when a device's
// frames are due, may run ahead, or came late.
#include <gtest/gtest.h>

#include <vector>

#include "apps/sim/FramePace.hpp"

namespace {

using quartet::DevicePace;
using quartet::PaceGrid;
using quartet::WallClock;
using std::chrono::microseconds;

// A tick lasts frameSeconds / pace. At pace 4 a 0.1 s frame gives ticks of 25 ms, so 24'999 us is
// still tick 0 and 25'000 us opens tick 1; at pace 100 a 0.2 s frame gives 2 ms, so 10 ms is tick
// 5.
TEST(PaceGrid, TicksLastAFrameOfGameTimeDividedByThePace) {
    const auto start = WallClock::now();
    struct Case {
        double pace, frameSeconds;
        microseconds after;
        std::int64_t tick;
    };
    for (const Case& c : std::vector<Case>{{1, 0.1, microseconds(0), 0},
                                           {1, 0.1, microseconds(99'999), 0},
                                           {1, 0.1, microseconds(100'000), 1},
                                           {1, 0.1, microseconds(1'050'000), 10},
                                           {4, 0.1, microseconds(25'000), 1},
                                           {4, 0.1, microseconds(24'999), 0},
                                           {100, 0.2, microseconds(10'000), 5},
                                           {1, 0.1, -microseconds(5), 0}}) {
        SCOPED_TRACE(testing::Message() << "pace " << c.pace << ", frame " << c.frameSeconds
                                        << ", after " << c.after.count() << " us");
        const PaceGrid grid(c.pace, c.frameSeconds, start);
        const auto at = start + c.after;
        EXPECT_EQ(grid.TickAt(at), c.tick);
        // A moment before the start counts as tick 0 though it lies ahead of it, so the bounds are
        // checked only from the start on. There a tick includes its own start and excludes the
        // next one's.
        if (c.after.count() >= 0) {
            EXPECT_LE(grid.StartOf(c.tick), at);
            EXPECT_GT(grid.StartOf(c.tick + 1), at);
        }
    }
}

// One step of a device's life on the grid and what it must answer.
struct Step {
    enum { Due, MayRunAhead, Waited, Ran } what;
    std::int64_t tick;
    bool expected = false;  // the answer of Due, MayRunAhead and Ran (late)
};

void Play(const std::vector<Step>& steps) {
    // One pace is carried through all the steps, so an answer depends on the steps before it.
    DevicePace pace;
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& s = steps[i];
        SCOPED_TRACE(testing::Message() << "step " << i << " at tick " << s.tick);
        switch (s.what) {
            case Step::Due: EXPECT_EQ(pace.Due(s.tick), s.expected); break;
            case Step::MayRunAhead: EXPECT_EQ(pace.MayRunAhead(s.tick), s.expected); break;
            case Step::Waited: pace.Waited(s.tick); break;
            case Step::Ran: EXPECT_EQ(pace.Ran(s.tick), s.expected); break;
        }
    }
}

TEST(DevicePace, RunsOneFramePerTick) {
    Play({{Step::Due, 0, true},
          {Step::Ran, 0, false},
          {Step::Due, 0, false},
          {Step::Due, 1, true},
          {Step::Ran, 1, false},
          {Step::Ran, 2, false},
          {Step::Due, 2, false}});
}

// Each run uses up one tick: after three runs at tick 0 the next frame belongs to tick 3. It may
// run at most two ticks ahead, so it is refused at tick 0 (3 - 0 = 3) and allowed at tick 1 (3 - 1
// = 2).
TEST(DevicePace, AWokenDeviceRunsAheadByTwoFramesAtMostAndThenWaitsForThePace) {
    Play({{Step::Ran, 0, false},
          {Step::MayRunAhead, 0, true},
          {Step::Ran, 0, false},
          {Step::MayRunAhead, 0, true},
          {Step::Ran, 0, false},
          {Step::MayRunAhead, 0, false},
          {Step::Due, 2, false},
          {Step::Due, 3, true},
          {Step::MayRunAhead, 1, true}});
}

TEST(DevicePace, AfterWaitingItGoesOnAtThePaceWithoutRushingThroughTheWait) {
    std::vector<Step> steps{{Step::Ran, 0, false}};
    // A wait uses up its tick as a run would, so after tick 9 the next frame belongs to tick 10
    // and no frames are owed for the wait.
    for (std::int64_t t = 1; t < 10; ++t) steps.push_back({Step::Waited, t});
    // Woken mid-tick, it may run at once; not late: it was waiting, not kept waiting.
    steps.insert(steps.end(), {{Step::MayRunAhead, 9, true},
                               {Step::Due, 9, false},
                               {Step::Ran, 10, false},
                               {Step::Due, 10, false},
                               {Step::Due, 11, true}});
    Play(steps);
}

// A frame is late when it runs past the tick it belonged to: after tick 1 that is 2, so running at
// 4 is late. The pace then goes on from 4, making 5 the next due tick. After Waited at 6 the frame
// belongs to 7, so 8 is late by a single tick.
TEST(DevicePace, AFrameATickOrMoreLateIsCountedAndTheDeviceDoesNotCatchUpInABurst) {
    Play({{Step::Ran, 0, false},
          {Step::Ran, 1, false},
          {Step::Ran, 4, true},
          {Step::Due, 4, false},
          {Step::Due, 5, true},
          {Step::Ran, 5, false},
          {Step::Waited, 6},
          {Step::Ran, 8, true}});
}

}  // namespace
