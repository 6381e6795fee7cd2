// The shared timed sequences and the sound player.
#include <gtest/gtest.h>

#include <algorithm>

#include "BoardTestKit.hpp"
#include "engine/Media.hpp"
#include "game/board/SoundController.hpp"

namespace {

using namespace boardtest;
using engine::Vec2;
using engine::Vec3;

// Starts the shared move, scale and window sequences on a small runtime or a loaded match, then
// checks their effect on the object, their callback and the shared animating flag. StartSequence
// runs a sequence's first step at once, so several checks come before any frame; the later ones
// advance the virtual clock until the callback fires or a time limit passes. The last test leaves
// sequences aside and counts plays of one sound as the setting changes.
struct Host : engine::Behaviour<Host> {};

// The runtime is declared first because the references after it are initialised from objects it
// creates, in member order.
struct Stage {
    engine::Runtime runtime;
    engine::Object& owner = runtime.CreateObject("Owner");
    Host& host = owner.AddComponent<Host>();
    engine::Object& thing = runtime.CreateObject("Thing");
    bool Animating() { return BoardState::Of(runtime).gameController.animating; }
};

TEST(Animations, MoveTowardsLeavesTheScaleAloneForAZeroScale) {
    Stage s;
    s.thing.SetLocalScale({0.5f, 0.5f, 0});
    bool arrived = false;
    // The scale argument {0, 0} means "keep the current scale", which is why 0.5 must survive the
    // whole move.
    s.host.StartSequence(
        GameController::MoveTowards(&s.thing, {100, 0}, {0, 0}, 10, [&] { arrived = true; }));
    EXPECT_TRUE(s.Animating());
    // No frame has run yet: the first step of 10 towards x = 100 was made inside StartSequence.
    EXPECT_EQ(s.thing.localPosition(), (Vec3{10, 0, 0}));
    s.runtime.RunUntil([&] { return arrived; }, 5);
    EXPECT_EQ(s.thing.localPosition(), (Vec3{100, 0, 0}));
    EXPECT_EQ(s.thing.localScale(), (Vec3{0.5f, 0.5f, 0}));
    EXPECT_FALSE(s.Animating());
}

TEST(Animations, MoveTowardsSetsAGivenScaleFromTheFirstStep) {
    Stage s;
    s.host.StartSequence(GameController::MoveTowards(&s.thing, {0, 50}, {2, 2}, 10, {}));
    EXPECT_EQ(s.thing.localScale(), (Vec3{2, 2, 0}));
}

TEST(Animations, MoveTowardsAtItsTargetEndsAtOnceAndLaysOutTheCell) {
    Match match;
    match.Load(Position{});
    PieceController& piece = match.Piece("red 1");
    // The piece already stands at the target given below, so there is nothing to walk and the
    // callback must fire before StartSequence returns. The position then changes anyway, from {3,
    // 3} to {7, 0}, because the end of a move lays out the piece's cell.
    piece.object().SetLocalPosition({3, 3, 0});
    bool called = false;
    match.gc->StartSequence(
        GameController::MoveTowards(&piece.object(), {3, 3}, {0, 0}, 10, [&] { called = true; }));
    EXPECT_TRUE(called);
    EXPECT_EQ(piece.object().localPosition(), (Vec3{7, 0, 0})) << "the yard laid it out";
    EXPECT_FALSE(match.game().gameController.animating);
}

TEST(Animations, ScalesGrowToTheMedalSizeAndShrinkFromTheirStart) {
    Stage s;
    bool grown = false;
    s.thing.SetLocalScale({3.4f, 3.4f, 0});
    s.host.StartSequence(GameController::IncreaseScale(&s.thing, [&] { grown = true; }));
    EXPECT_TRUE(grown) << "already at 3.3 or more";
    // Differs from the start scale passed below on purpose: the shrink must first jump from 0.2 to
    // 3, and its first step of 0.1 then gives 2.9.
    s.thing.SetLocalScale({0.2f, 0.2f, 0});
    bool shrunk = false;
    s.host.StartSequence(
        GameController::DecreaseScale(&s.thing, {3, 3}, {0.5f, 0.5f}, [&] { shrunk = true; }));
    EXPECT_NEAR(s.thing.localScale().x, 2.9f, 1e-5) << "jumped to the start, then one step";
    s.runtime.RunUntil([&] { return shrunk; }, 5);
    EXPECT_LE(s.thing.localScale().x, 0.5f + 1e-4);
    EXPECT_FALSE(s.Animating());
}

TEST(Animations, AShrinkEndsExactlyAtItsEndScaleNeverBelow) {
    struct Case {
        const char* what;
        Vec2 start, end;
    };
    const Case cases[] = {
        {"a stamp", {3, 3}, {0.5f, 0.5f}},
        {"a closing trap", {4, 4}, {1, 1}},
        {"already at its end", {1, 1}, {1, 1}},
    };
    for (const auto& c : cases) {
        Stage s;
        int called = 0;
        // Sampled each time the condition is evaluated, so a dip below the end scale that is
        // corrected later still fails. For the case already at its end, it starts at 1 and has to
        // stay there.
        float lowest = c.start.x;
        s.host.StartSequence(
            GameController::DecreaseScale(&s.thing, c.start, c.end, [&] { ++called; }));
        s.runtime.RunUntil(
            [&] {
                lowest = std::min(lowest, s.thing.localScale().x);
                return called > 0;
            },
            5);
        EXPECT_EQ(called, 1) << c.what;
        // Compared exactly, without a tolerance: repeated float steps that land a hair off the end
        // scale would fail.
        EXPECT_EQ(s.thing.localScale().x, c.end.x) << c.what;
        EXPECT_EQ(s.thing.localScale().y, c.end.y) << c.what;
        EXPECT_EQ(lowest, c.end.x) << c.what;
        EXPECT_FALSE(s.Animating()) << c.what;
    }
}

TEST(Animations, AStoppedSequenceDoesNotLeaveEveryDieBlocked) {
    Stage s;
    // At one unit a step towards 1000 the move is far from over when it is stopped, so its normal
    // ending cannot be what clears the flag.
    s.host.StartSequence(GameController::MoveTowards(&s.thing, {1000, 0}, {0, 0}, 1, {}));
    ASSERT_TRUE(s.Animating());
    s.host.StopAllSequences();
    EXPECT_FALSE(s.Animating());
}

TEST(Animations, PopWindowOpensAndClosesWithItsParent) {
    Stage s;
    engine::Object& layer = s.runtime.CreateObject("Layer");
    engine::Object& window = layer.CreateChild("Window");
    // Both start inactive, so opening has to activate the parent as well; the window alone would
    // stay hidden under an inactive layer.
    layer.SetActive(false);
    window.SetActive(false);
    s.host.StartSequence(GameController::PopWindow(&window, true));
    EXPECT_TRUE(layer.activeSelf());
    EXPECT_TRUE(window.activeSelf());
    s.runtime.Advance(0.5);
    EXPECT_EQ(window.localScale(), (Vec3{1, 1, 0}));
    s.host.StartSequence(GameController::PopWindow(&window, false));
    s.runtime.Advance(0.5);
    EXPECT_FALSE(window.activeSelf());
    EXPECT_FALSE(layer.activeSelf());
}

TEST(Sounds, TheSoundSettingSilencesEverySound) {
    Match match;
    match.Load(Position{});
    auto& sound = *match.gc->object().GetComponent<SoundController>();
    auto& move = *sound.sounds->GetChild(SoundController::MOVE).GetComponent<engine::AudioSource>();
    ASSERT_EQ(sound.sounds->childCount(), 14u);
    sound.PlaySound(SoundController::MOVE);
    EXPECT_EQ(move.playCount(), 1);
    // The setting is inverted: 1 silences and 0 plays. It takes effect on the next PlaySound
    // without reloading the scene, so the count stays at 1 here and reaches 2 once it is back to
    // 0.
    match.runtime().settings().SetInt("sound", 1);
    sound.PlaySound(SoundController::MOVE);
    EXPECT_EQ(move.playCount(), 1);
    match.runtime().settings().SetInt("sound", 0);
    sound.PlaySound(SoundController::MOVE);
    EXPECT_EQ(move.playCount(), 2);
}

}  // namespace
