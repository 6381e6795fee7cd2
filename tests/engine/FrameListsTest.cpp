// The frame loop's bookkeeping: only components with frame hooks are visited, and of those
// only the ones that want their visits, in the order they registered; components start once
// they can; the activity of objects in the hierarchy follows every change, and delayed calls
// keep their order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"

namespace {

struct Counts {
    int starts = 0, updates = 0, fixed = 0;
};

struct StartOnly : engine::Behaviour<StartOnly> {
    // Set right after AddComponent; Start waits for a frame, so the pointer is in place before its
    // first use.
    Counts* counts = nullptr;
    void Start() override { ++counts->starts; }
};

struct Updater : engine::Behaviour<Updater> {
    Counts* counts = nullptr;
    void Update() override { ++counts->updates; }
};

struct Stepper : engine::Behaviour<Stepper> {
    Counts* counts = nullptr;
    void FixedUpdate() override { ++counts->fixed; }
};

struct TickingButton : engine::SelectableOf<TickingButton> {
    Counts* counts = nullptr;
    void OnTap() override {}
    void Update() override { ++counts->updates; }
};

TEST(FrameLists, HooksAreFoundFromTheClassAndStillCalled) {
    // Start is no frame hook, so a class with Start alone has an empty mask. It must get its Start
    // all the same, which the count of starts below checks.
    EXPECT_EQ(engine::Component::HooksOf<StartOnly>(), 0u);
    EXPECT_EQ(engine::Component::HooksOf<Updater>(), engine::Component::kUpdateHook);
    EXPECT_EQ(engine::Component::HooksOf<Stepper>(), engine::Component::kFixedUpdateHook);
    engine::Runtime runtime;
    Counts counts;
    engine::Object& o = runtime.CreateObject("o");
    o.AddComponent<StartOnly>().counts = &counts;
    o.AddComponent<Updater>().counts = &counts;
    o.AddComponent<Stepper>().counts = &counts;
    o.AddComponent<TickingButton>().counts = &counts;
    runtime.Advance(0.1);
    EXPECT_EQ(counts.starts, 1);
    // 0.1 s is six frames, and both Updater and TickingButton count into updates. The same time
    // holds five fixed steps of 0.02 s, which Stepper alone counts.
    EXPECT_EQ(counts.updates, 2 * 6);
    EXPECT_EQ(counts.fixed, 5);
    // A copy keeps its hooks.
    Counts copied;
    engine::Object& copy = engine::Instantiate(o, nullptr);
    // The copies get counters of their own before any frame runs, so the calls of the originals,
    // which go on into counts, are not mixed with theirs.
    for (auto& c : copy.components()) {
        if (auto* u = dynamic_cast<Updater*>(c.get())) u->counts = &copied;
        if (auto* s = dynamic_cast<Stepper*>(c.get())) s->counts = &copied;
        if (auto* b = dynamic_cast<TickingButton*>(c.get())) b->counts = &copied;
        if (auto* s = dynamic_cast<StartOnly*>(c.get())) s->counts = &copied;
    }
    runtime.Advance(0.1);
    EXPECT_EQ(copied.updates, 2 * 6);
    EXPECT_EQ(copied.fixed, 5);
}

TEST(FrameLists, DestroyedComponentsLeaveTheListsCleanly) {
    engine::Runtime runtime;
    Counts counts;
    std::vector<engine::Object*> objects;
    for (int i = 0; i < 5; ++i) {
        objects.push_back(&runtime.CreateObject("o" + std::to_string(i)));
        objects.back()->AddComponent<Updater>().counts = &counts;
    }
    runtime.Frame();
    objects[1]->Destroy();
    objects[3]->Destroy();
    runtime.Frame();
    // Destruction takes effect at the end of a frame, so the frame just run may still have visited
    // the two objects. Counting afresh, the next one shows 5 - 2 = 3 visits.
    counts.updates = 0;
    runtime.Frame();
    EXPECT_EQ(counts.updates, 3);
}

// Appends its name to a shared trace at each fixed step; `onStep` runs after.
struct Tracer : engine::Behaviour<Tracer> {
    std::string* trace = nullptr;
    char name = '?';
    // Empty unless a test sets it, which it does to switch visits while a pass is under way or to
    // note the time of a step.
    std::function<void()> onStep;
    void FixedUpdate() override {
        *trace += name;
        if (onStep) onStep();
    }
};

// Frames of one fixed step each.
struct Tracers {
    // The clock's step equals the fixed step, so a visited tracer leaves its name exactly once per
    // frame.
    engine::Runtime runtime{std::make_unique<engine::VirtualClock>(0.02)};
    std::string trace;
    // The runtime owns these components. An entry dangles once its object has been destroyed and a
    // frame has ended, so a test must not touch it after that.
    std::vector<Tracer*> tracers;
    explicit Tracers(const std::string& names) {
        for (char name : names) {
            // Tracers register in the order of the names, and that order is what the trace shows.
            auto& t = runtime.CreateObject(std::string(1, name)).AddComponent<Tracer>();
            t.trace = &trace;
            t.name = name;
            tracers.push_back(&t);
        }
        runtime.Frame();  // start them
        trace.clear();
    }
    // The trace of the next frame's fixed step.
    std::string Step() {
        trace.clear();
        runtime.Frame();
        return trace;
    }
};

TEST(FrameLists, ComponentsThatTurnTheirVisitsOffAreSkippedAndKeepTheirPlace) {
    Tracers t("abcd");
    EXPECT_EQ(t.Step(), "abcd");
    t.tracers[1]->WantFixedUpdate(false);
    t.tracers[3]->WantFixedUpdate(false);
    EXPECT_EQ(t.Step(), "ac");
    // Turned on in reverse order: a list that merely appended them would now give "acdb".
    t.tracers[3]->WantFixedUpdate(true);
    t.tracers[1]->WantFixedUpdate(true);
    EXPECT_EQ(t.Step(), "abcd");
    // Places stay right when emptied ones are closed at the end of a frame.
    t.tracers[1]->WantFixedUpdate(false);
    // With b off and a destroyed, this frame's end has two empty places to deal with. The place of
    // a goes for good, but b must still come back ahead of c, and the newcomer e must stand last.
    t.tracers[0]->object().Destroy();
    t.runtime.Frame();
    auto& late = t.runtime.CreateObject("e").AddComponent<Tracer>();
    late.trace = &t.trace;
    late.name = 'e';
    t.runtime.Frame();
    t.tracers[1]->WantFixedUpdate(true);
    EXPECT_EQ(t.Step(), "bcde");
}

TEST(FrameLists, ATurnOnDuringAPassCountsInItOnlyAheadOfThePassesPlace) {
    Tracers t("abc");
    t.tracers[0]->WantFixedUpdate(false);
    t.tracers[2]->WantFixedUpdate(false);
    // The pass stands at b when all three switches change. The place of a lies behind it, so a
    // waits for the next step; c lies ahead and is still visited in this one. b has already had
    // its call, so its own switch-off shows in the next step.
    t.tracers[1]->onStep = [&] {
        t.tracers[0]->WantFixedUpdate(true);
        t.tracers[2]->WantFixedUpdate(true);
        t.tracers[1]->WantFixedUpdate(false);
    };
    EXPECT_EQ(t.Step(), "bc");
    EXPECT_EQ(t.Step(), "ac");
}

TEST(FrameLists, AWakeUpTurnsTheFixedStepsOnAtTheFirstStepAtOrAfterItsTime) {
    Tracers t("ab");
    Tracer& sleeper = *t.tracers[1];
    sleeper.WantFixedUpdate(false);
    const double wakeAt = t.runtime.time().time + 0.1;
    // With its visits off, b has nothing but this wake-up to bring it back.
    sleeper.WakeFixedUpdateAt(wakeAt);
    std::vector<double> seen;
    sleeper.onStep = [&] { seen.push_back(t.runtime.time().time); };
    t.runtime.Advance(0.3);
    ASSERT_FALSE(seen.empty());
    // Together the two bounds say that the first visit is the first step at or after wakeAt. The
    // 1e-9 allows for rounding in times added up from steps of 0.02.
    EXPECT_GE(seen.front() + 1e-9, wakeAt);
    EXPECT_LT(seen.front(), wakeAt + t.runtime.time().fixedDeltaTime);
    EXPECT_EQ(t.Step(), "ab") << "woken, it stays on";
    // A wake-up of a destroyed component is dropped with it.
    t.tracers[0]->WantFixedUpdate(false);
    t.tracers[0]->WakeFixedUpdateAt(t.runtime.time().time + 0.05);
    // Destroyed while its wake-up is still 0.05 s away. Advancing by 0.2 s goes past that time, so
    // a wake-up left behind would reach a component that no longer exists.
    t.tracers[0]->object().Destroy();
    t.runtime.Advance(0.2);
    EXPECT_EQ(t.Step(), "b");
}

// A start is held back in three ways here: the object is off, its parent is off, or the component
// is disabled. Each is lifted on its own and followed by one frame, so a count that rises by one
// belongs to that change.
TEST(FrameLists, ComponentsStartOnceTheyCanWhateverMadeThemAble) {
    engine::Runtime runtime;
    Counts counts;
    engine::Object& off = runtime.CreateObject("off");
    off.SetActive(false);
    off.AddComponent<StartOnly>().counts = &counts;
    engine::Object& parked = runtime.CreateObject("parked");
    parked.SetActive(false);
    engine::Object& moved = parked.CreateChild("moved");
    moved.AddComponent<StartOnly>().counts = &counts;
    auto& disabled = runtime.CreateObject("disabled").AddComponent<StartOnly>();
    disabled.counts = &counts;
    disabled.SetEnabled(false);
    runtime.Advance(0.1);
    EXPECT_EQ(counts.starts, 0);
    off.SetActive(true);
    runtime.Frame();
    EXPECT_EQ(counts.starts, 1) << "activated";
    // The object itself was active throughout; leaving its inactive parent is enough to let its
    // component start.
    moved.SetParent(nullptr);
    runtime.Frame();
    EXPECT_EQ(counts.starts, 2) << "moved under an active parent";
    disabled.SetEnabled(true);
    runtime.Frame();
    EXPECT_EQ(counts.starts, 3) << "enabled";
    // Six more frames leave the count at 3, since a component that has started does not start
    // again.
    runtime.Advance(0.1);
    EXPECT_EQ(counts.starts, 3);
}

TEST(FrameLists, ActivityInTheHierarchyFollowsEveryChange) {
    engine::Runtime runtime;
    engine::Object& root = runtime.CreateObject("root");
    engine::Object& child = root.CreateChild("child");
    engine::Object& leaf = child.CreateChild("leaf");
    engine::Object& other = runtime.CreateObject("other");
    EXPECT_TRUE(leaf.activeInHierarchy());
    root.SetActive(false);
    EXPECT_FALSE(leaf.activeInHierarchy());
    EXPECT_FALSE(root.CreateChild("late").activeInHierarchy());
    // The whole branch moves, so leaf becomes active through other although root is still off.
    child.SetParent(&other);
    EXPECT_TRUE(leaf.activeInHierarchy());
    leaf.SetParent(&root);
    EXPECT_FALSE(leaf.activeInHierarchy());
    root.SetActive(true);
    EXPECT_TRUE(leaf.activeInHierarchy());
    other.SetActive(false);
    // By now leaf is active itself, so the state of a copy depends on where it is put: inactive
    // under other, active under root.
    EXPECT_FALSE(engine::Instantiate(leaf, &other).activeInHierarchy());
    EXPECT_TRUE(engine::Instantiate(leaf, &root).activeInHierarchy());
    engine::Object& holder = runtime.CreateObject("holder");
    holder.CreateChild("off").SetActive(false);
    engine::Object& copy = engine::Instantiate(holder, nullptr);
    EXPECT_TRUE(copy.activeInHierarchy());
    EXPECT_FALSE(copy.GetChild(0).activeInHierarchy()) << "an inactive object copied";
}

struct Host : engine::Behaviour<Host> {};

TEST(FrameLists, DelayedCallsRunInDueThenScheduledOrder) {
    engine::Runtime runtime;
    Host& host = runtime.CreateObject("h").AddComponent<Host>();
    Host& other = runtime.CreateObject("g").AddComponent<Host>();
    std::string order;
    // The due time decides first: a at 0.1, x at 0.15, b and c at 0.2, d at 0.25. The tie goes to
    // b, scheduled before c, and x shows that calls of different components share one order.
    host.Invoke("b", 0.2, [&] { order += "b"; });
    host.Invoke("a", 0.1, [&] { order += "a"; });
    host.Invoke("c", 0.2, [&] { order += "c"; });
    other.Invoke("x", 0.15, [&] { order += "x"; });
    host.Invoke("gone", 0.1, [&] { order += "!"; });
    host.Invoke("gone", 0.3, [&] { order += "!"; });
    // One cancel drops both calls of that name. Without it the call due at 0.3 would still be
    // pending when the count is checked below, after about 0.27 s.
    host.CancelInvoke("gone");
    EXPECT_FALSE(host.IsInvoking("gone"));
    EXPECT_TRUE(host.IsInvoking("a"));
    host.Invoke("d", 0.25, [&] {
        order += "d";
        host.Invoke("e", 0, [&] { order += "e"; });
    });
    runtime.Advance(0.25);
    EXPECT_EQ(order, "axbcd") << "a call made while calling waits for the next frame";
    runtime.Frame();
    EXPECT_EQ(order, "axbcde");
    EXPECT_EQ(runtime.scheduler().pendingCalls(), 0u);
    // Slots are reused: many rounds of calls do not grow the pending count.
    int fired = 0;
    for (int round = 0; round < 50; ++round) {
        // A delay of 0.01 s is shorter than a frame of 1/60 s, so the 20 calls of a round fire in
        // that round's frame, 50 * 20 = 1000 in all.
        for (int i = 0; i < 20; ++i) host.Invoke("n", 0.01, [&] { ++fired; });
        runtime.Frame();
    }
    EXPECT_EQ(fired, 1000);
    EXPECT_EQ(runtime.scheduler().pendingCalls(), 0u);
}

}  // namespace
