/*
 * Checks how coroutine sequences and named delayed calls follow the runtime's clock and end with
 * the component that started them. The fixture owns one world with one host. Steps and Frames
 * append to stamps as they run, so its size tells how far a sequence has got. Tests move time with
 * Frame or Advance, in frames of 1/60 s.
 */
#include <gtest/gtest.h>

#include "TestComponents.hpp"
#include "engine/Runtime.hpp"

using engine::NextFrame;
using engine::Seconds;
using engine::Sequence;

namespace {

struct SequenceTest : ::testing::Test {
    engine::Runtime rt;
    engine::Object& owner = rt.CreateObject("owner");
    enginetest::Host& host = owner.AddComponent<enginetest::Host>();
    std::vector<double> stamps;  // game time of each step

    // The waits are taken by value so that the coroutine frame owns them; a reference to the
    // caller's list would dangle after the first suspension. N waits leave N + 1 stamps.
    Sequence Steps(std::vector<double> waits) {
        for (double wait : waits) {
            stamps.push_back(rt.time().time);
            co_await Seconds{wait};
        }
        stamps.push_back(rt.time().time);
    }
    Sequence Frames(int count) {
        for (int i = 0; i < count; ++i) {
            stamps.push_back(double(rt.time().frameCount));
            co_await NextFrame{};
        }
    }
};

}  // namespace

TEST_F(SequenceTest, RunsToItsFirstWaitAtOnceThenResumesAfterEachWait) {
    host.StartSequence(Steps({0.5, 1.0}));
    ASSERT_EQ(stamps.size(), 1u);
    rt.Advance(0.45);
    EXPECT_EQ(stamps.size(), 1u);
    // 0.45 + 0.07 = 0.52 s, just past the first wait of 0.5 s.
    rt.Advance(0.07);
    ASSERT_EQ(stamps.size(), 2u);
    EXPECT_NEAR(stamps[1], 0.5, 1.0 / 60);
    rt.Advance(1.0);
    ASSERT_EQ(stamps.size(), 3u);
    EXPECT_NEAR(stamps[2] - stamps[1], 1.0, 1.0 / 60 + 1e-9);
    EXPECT_EQ(rt.scheduler().runningCount(), 0u);
}

TEST_F(SequenceTest, TinyWaitsAndNextFrameResumeOnTheFollowingFrame) {
    host.StartSequence(Frames(3));
    rt.Frame();
    rt.Frame();
    EXPECT_EQ(stamps, (std::vector<double>{0, 1, 2}));
    stamps.clear();
    // Frames(3) is still suspended in its third wait here. It ends on the next frame without a
    // stamp, so the three stamps counted below all come from Steps.
    host.StartSequence(Steps({0.0001, 0.0001}));
    rt.Frame();
    rt.Frame();
    ASSERT_EQ(stamps.size(), 3u);
    EXPECT_NEAR(stamps[2] - stamps[0], 2.0 / 60, 1e-9);
}

TEST_F(SequenceTest, AWaitOfOneFrameLengthTakesExactlyOneFrame) {
    host.StartSequence(Steps({1.0 / 60, 1.0 / 60, 1.0 / 60}));
    for (int i = 0; i < 3; ++i) rt.Frame();
    EXPECT_EQ(stamps.size(), 4u);
}

TEST_F(SequenceTest, StopAllEndsEverySequenceOfTheComponentOnly) {
    auto& other = rt.CreateObject("other").AddComponent<enginetest::Host>();
    host.StartSequence(Frames(100));
    other.StartSequence(Frames(100));
    host.StopAllSequences();
    EXPECT_EQ(rt.scheduler().runningCount(), 1u);
}

TEST_F(SequenceTest, SequenceDoesNotOutliveItsComponent) {
    auto alive = std::make_shared<int>(0);
    // keep is a parameter and not a capture because parameters are copied into the coroutine
    // frame, while captures stay in the lambda object.
    auto body = [](std::shared_ptr<int> keep) -> Sequence {
        for (;;) co_await NextFrame{};
        (void)keep;
    };
    host.StartSequence(body(alive));
    std::weak_ptr<int> watch = alive;
    alive.reset();
    EXPECT_FALSE(watch.expired());  // held by the coroutine frame
    owner.Destroy();
    rt.Frame();
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(rt.scheduler().runningCount(), 0u);
}

TEST_F(SequenceTest, DeactivatingTheObjectStopsItsSequencesAndRefusesNewOnes) {
    host.StartSequence(Frames(100));
    owner.SetActive(false);
    EXPECT_EQ(rt.scheduler().runningCount(), 0u);
    host.StartSequence(Frames(100));
    EXPECT_EQ(rt.scheduler().runningCount(), 0u);
}

TEST_F(SequenceTest, ASequenceMayStopItselfAndStartAnother) {
    // The coroutine reaches this through the closure, so selfStopping must stay alive until the
    // sequence has ended.
    auto selfStopping = [this]() -> Sequence {
        stamps.push_back(1);
        co_await NextFrame{};
        host.StopAllSequences();
        // Frames(1) stamps at once, which gives the second of the two stamps. The stopped sequence
        // still runs on to its next co_await and is not resumed from there.
        host.StartSequence(Frames(1));
        co_await NextFrame{};
        stamps.push_back(99);  // never reached
    };
    host.StartSequence(selfStopping());
    rt.Advance(0.2);
    EXPECT_EQ(stamps.size(), 2u);
    EXPECT_EQ(stamps[0], 1);
}

TEST_F(SequenceTest, TimeScaleStretchesSequenceWaits) {
    rt.time().timeScale = 0.5;
    host.StartSequence(Steps({1.0}));
    rt.Advance(0.9);  // 0.9 s of scaled time: 1.8 s real
    EXPECT_EQ(stamps.size(), 1u);
    rt.Advance(0.2);
    EXPECT_EQ(stamps.size(), 2u);
}

TEST_F(SequenceTest, DelayedCallsRunInDueOrderAndCanBeCancelledByName) {
    std::vector<std::string> calls;
    host.Invoke("late", 1.0, [&] { calls.push_back("late"); });
    host.Invoke("early", 0.5, [&] { calls.push_back("early"); });
    host.Invoke("cancelled", 0.7, [&] { calls.push_back("cancelled"); });
    EXPECT_TRUE(host.IsInvoking("cancelled"));
    host.CancelInvoke("cancelled");
    EXPECT_FALSE(host.IsInvoking("cancelled"));
    rt.Advance(0.6);
    EXPECT_EQ(calls, std::vector<std::string>{"early"});
    // 1.1 s in total, past both 0.7 and 1.0, so a call that was not really cancelled would show up
    // between the two.
    rt.Advance(0.5);
    EXPECT_EQ(calls, (std::vector<std::string>{"early", "late"}));
}

TEST_F(SequenceTest, DelayedCallsDieWithTheirComponent) {
    int calls = 0;
    host.Invoke("x", 0.1, [&] { ++calls; });
    owner.Destroy();
    rt.Advance(1.0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(rt.scheduler().pendingCalls(), 0u);
}

TEST_F(SequenceTest, ADelayedCallThatSchedulesItselfRunsOncePerDelay) {
    int calls = 0;
    std::function<void()> again = [&] {
        ++calls;
        // A zero delay set from inside the call waits for the next frame, so two frames give two
        // calls.
        host.Invoke("again", 0, again);
    };
    host.Invoke("again", 0, again);
    rt.Frame();
    rt.Frame();
    EXPECT_EQ(calls, 2);
}

TEST(Time, VirtualClockRunsMinutesOfGameTimeAndCountsTicks) {
    engine::Runtime rt;
    // 600 s at 60 frames per second makes 36000 frames. Ticks count milliseconds, and the margin
    // of 20 is a little more than one frame.
    rt.Advance(600);
    EXPECT_NEAR(rt.time().time, 600, 1.0 / 60);
    EXPECT_NEAR(double(rt.time().TickCount()), 600000, 20);
    EXPECT_EQ(rt.time().frameCount, 36000u);
}
