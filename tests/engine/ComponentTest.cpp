/*
 * Checks when the engine calls a component's hooks and which component a lookup finds. Many of the
 * tests build objects on a fresh runtime, let game time pass with Frame or Advance, and read the
 * journal in which Recorder components note their calls. Awake comes at once on an active object,
 * or when the whole scene or copy is built; Start waits for a frame in which the component can
 * take part and comes ahead of its Update.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "TestComponents.hpp"
#include "engine/Runtime.hpp"

using enginetest::Recorder;
using Journal = std::vector<std::string>;

namespace {

int Count(const Journal& journal, const std::string& entry) {
    return int(std::count(journal.begin(), journal.end(), entry));
}

}  // namespace

TEST(Component, HooksRunAwakeAtOnceThenStartBeforeTheFirstFrame) {
    Journal journal;  // outlives the runtime, which records OnDestroy into it
    engine::Runtime rt;
    rt.CreateObject("o").AddComponent<Recorder>(&journal, "o");
    EXPECT_EQ(journal, Journal{"o:Awake"});
    rt.Frame();  // 1/60 s: no fixed step yet
    EXPECT_EQ(journal, (Journal{"o:Awake", "o:Start", "o:Update"}));
}

TEST(Component, FixedStepsFollowGameTimeNotFrames) {
    Journal journal;  // outlives the runtime, which records OnDestroy into it
    engine::Runtime rt;
    rt.CreateObject("o").AddComponent<Recorder>(&journal, "o");
    // One second holds 50 fixed steps of 0.02 s but 60 frames of 1/60 s, so some frames run no
    // fixed step.
    rt.Advance(1.0);
    EXPECT_EQ(Count(journal, "o:FixedUpdate"), 50);
    EXPECT_EQ(Count(journal, "o:Update"), 60);
}

TEST(Component, FixedStepReportsTheFixedDeltaTime) {
    struct Probe : engine::Behaviour<Probe> {
        double seen = 0;
        // deltaTime holds the fixed step while FixedUpdate runs and the frame's own 1/60 s again
        // afterwards, which the last check of the test reads.
        void FixedUpdate() override { seen = runtime().time().deltaTime; }
    };
    engine::Runtime rt;
    auto& probe = rt.CreateObject("o").AddComponent<Probe>();
    rt.Advance(0.1);
    EXPECT_DOUBLE_EQ(probe.seen, 0.02);
    EXPECT_NEAR(rt.time().deltaTime, 1.0 / 60, 1e-12);
}

TEST(Component, InactiveObjectsGetNoFrameCallsAndWakeWhenActivated) {
    Journal journal;  // outlives the runtime, which records OnDestroy into it
    engine::Runtime rt;
    auto& parent = rt.CreateObject("parent");
    // Switched off before the child exists, so the child is inactive from the outset and even its
    // Awake is held back.
    parent.SetActive(false);
    parent.CreateChild("child").AddComponent<Recorder>(&journal, "child");
    rt.Advance(0.5);
    EXPECT_TRUE(journal.empty());
    parent.SetActive(true);
    // Awake runs inside SetActive, while Start and Update wait for the frame.
    EXPECT_EQ(journal, Journal{"child:Awake"});
    rt.Frame();
    EXPECT_EQ(Count(journal, "child:Start"), 1);
    EXPECT_EQ(Count(journal, "child:Update"), 1);
}

TEST(Component, DisabledComponentGetsNoFrameCalls) {
    Journal journal;  // outlives the runtime, which records OnDestroy into it
    engine::Runtime rt;
    auto& recorder = rt.CreateObject("o").AddComponent<Recorder>(&journal, "o");
    // AddComponent has already run Awake by now, so that entry stays; Start is held back along
    // with the frame calls.
    recorder.SetEnabled(false);
    rt.Advance(0.2);
    EXPECT_EQ(journal, Journal{"o:Awake"});
}

TEST(Component, TypedLookupFindsTheFirstMatchingComponent) {
    Journal journal;  // outlives the runtime, which records OnDestroy into it
    engine::Runtime rt;
    auto& o = rt.CreateObject("o");
    auto& host = o.AddComponent<enginetest::Host>();
    auto& recorder = o.AddComponent<Recorder>(&journal, "o");
    EXPECT_EQ(o.GetComponent<enginetest::Host>(), &host);
    EXPECT_EQ(o.GetComponent<Recorder>(), &recorder);
    EXPECT_EQ(o.GetComponent<enginetest::Linker>(), nullptr);
    auto& child = o.CreateChild("c");
    auto& link = child.AddComponent<enginetest::Linker>();
    // The Linker sits on the child, so it takes the search down the tree to find it from the
    // parent.
    EXPECT_EQ(o.GetComponentInChildren<enginetest::Linker>(), &link);
    // Lookups are remembered; a component added after a miss is still found.
    auto& late = o.AddComponent<enginetest::Linker>();
    EXPECT_EQ(o.GetComponent<enginetest::Linker>(), &late);
    EXPECT_EQ(o.GetComponent<engine::Component>(), &host) << "a base finds the first";
}

TEST(Component, AHookThatThrowsIsLoggedAndOthersStillRun) {
    struct Thrower : engine::Behaviour<Thrower> {
        void Update() override { throw std::runtime_error("boom"); }
    };
    Journal journal;  // outlives the runtime, which records OnDestroy into it
    engine::Runtime rt;
    // Made first, so that its exception comes before the good object's turn in the same frame.
    rt.CreateObject("bad").AddComponent<Thrower>();
    rt.CreateObject("good").AddComponent<Recorder>(&journal, "good");
    rt.Frame();
    EXPECT_EQ(Count(journal, "good:Update"), 1);
}

TEST(Component, ComponentAddedDuringAFrameStartsOnTheNextFrame) {
    struct Spawner : engine::Behaviour<Spawner> {
        Journal* journal;
        bool done = false;
        explicit Spawner(Journal* j) : journal(j) {}
        void Update() override {
            // Without this guard each frame would add another child, and the journal's last entry
            // would no longer belong to a known one.
            if (done) return;
            done = true;
            object().CreateChild("late").AddComponent<Recorder>(journal, "late");
        }
    };
    Journal journal;  // outlives the runtime, which records OnDestroy into it
    engine::Runtime rt;
    rt.CreateObject("o").AddComponent<Spawner>(&journal);
    rt.Frame();
    EXPECT_EQ(journal, Journal{"late:Awake"});
    rt.Frame();
    // After two frames 2/60 s have passed, more than a fixed step of 0.02 s, so a FixedUpdate may
    // stand between Start and Update. That is why the size is only bounded and the last entry is
    // read from the back.
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal[1], "late:Start");
    EXPECT_EQ(journal.back(), "late:Update");
}

TEST(Component, AwakeSeesSiblingsAddedAfterItWhenBuiltOrCopied) {
    // Looks in Awake for a component added to its object after it.
    struct Seeker : engine::Behaviour<Seeker> {
        bool foundSibling = false;
        void Awake() override {
            foundSibling = object().GetComponent<enginetest::Host>() != nullptr;
        }
    };
    const auto build = [](engine::Object& o) {
        o.AddComponent<Seeker>();
        o.AddComponent<enginetest::Host>();
    };
    engine::Runtime rt;
    rt.RegisterScene("s", [&](engine::Runtime& r) { build(r.CreateObject("built")); });
    rt.LoadSceneNow("s");
    engine::Object& built = *rt.Find("built");
    engine::Object& added = rt.CreateObject("added");  // each component wakes as it is added
    build(added);
    // A scene load and Instantiate wake components after all of them are in place, so Seeker sees
    // the Host that follows it. On a live object AddComponent wakes Seeker before Host exists. A
    // copy of that object runs Awake anew, so its flag turns true although the source's stayed
    // false.
    const struct {
        const char* how;
        engine::Object& object;
        bool found;
    } cases[] = {
        {"built with the scene", built, true},
        {"copied from a built object", engine::Instantiate(built, nullptr), true},
        {"added one by one at run time", added, false},
        {"copied from an object added at run time", engine::Instantiate(added, nullptr), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.object.GetComponent<Seeker>()->foundSibling, c.found) << c.how;
}
