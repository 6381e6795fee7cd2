/*
 * Checks how scenes are built, replaced and survived, and that work posted from another thread
 * waits for a frame. The fixture registers a builder under each scene name; a load runs the
 * builder and then wakes what it made. LoadSceneNow acts at once, while LoadScene waits for the
 * end of the frame, when the old scene's objects go together with their sequences and delayed
 * calls. Objects marked with DontDestroyOnLoad stay through this and are not moved by the scene
 * view.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "TestComponents.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"

namespace {

// Each scene holds one root named after the scene; "finder" looks for "marker" in Awake.
struct Finder : engine::Behaviour<Finder> {
    bool foundMarker = false;
    void Awake() override { foundMarker = runtime().Find("marker") != nullptr; }
};

struct SceneTest : ::testing::Test {
    std::vector<std::string> journal;  // outlives the runtime
    engine::Runtime rt;
    void SetUp() override {
        for (std::string name : {"Home", "GameScene"})
            rt.RegisterScene(name, [this, name](engine::Runtime& r) {
                // The builder runs at load time, long after the loop in SetUp has ended, so it
                // needs its own copy of the name.
                r.CreateObject(name).AddComponent<enginetest::Recorder>(&journal, name);
            });
        rt.RegisterScene("Ordered", [](engine::Runtime& r) {
            r.CreateObject("finder").AddComponent<Finder>();  // built before the marker
            r.CreateObject("marker");
        });
    }
};

}  // namespace

TEST_F(SceneTest, LoadReplacesTheSceneAtTheEndOfTheFrame) {
    rt.LoadSceneNow("Home");
    rt.Frame();
    rt.LoadScene("GameScene");
    // The old scene stays whole until the frame ends, so code that asks for a load can go on using
    // its objects.
    EXPECT_NE(rt.Find("Home"), nullptr);
    rt.Frame();
    EXPECT_EQ(rt.Find("Home"), nullptr);
    EXPECT_NE(rt.Find("GameScene"), nullptr);
    EXPECT_EQ(rt.sceneName(), "GameScene");
    EXPECT_NE(std::find(journal.begin(), journal.end(), "Home:OnDestroy"), journal.end());
}

TEST_F(SceneTest, AwakeRunsAfterTheWholeSceneIsBuilt) {
    rt.LoadSceneNow("Ordered");
    EXPECT_TRUE(rt.Find("finder")->GetComponent<Finder>()->foundMarker);
}

TEST_F(SceneTest, SurvivorsStayAcrossLoadsAndAreFoundFirst) {
    rt.LoadSceneNow("Home");
    auto& survivor = rt.CreateObject("AdDisplayer");
    survivor.AddComponent<enginetest::Recorder>(&journal, "ad");
    survivor.DontDestroyOnLoad();
    rt.LoadScene("GameScene");
    rt.Frame();
    EXPECT_EQ(rt.Find("AdDisplayer"), &survivor);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "ad:OnDestroy"), 0);
    EXPECT_EQ(rt.Roots().back(), &survivor);  // drawn over the scene
}

TEST_F(SceneTest, UnknownSceneKeepsTheCurrentOne) {
    rt.LoadSceneNow("Home");
    rt.LoadScene("Nowhere");
    // Goes past the point where a load takes effect, so the unknown name has had its chance to
    // replace the scene.
    rt.Frame();
    EXPECT_EQ(rt.sceneName(), "Home");
    EXPECT_NE(rt.Find("Home"), nullptr);
}

TEST_F(SceneTest, SequencesOfTheOldSceneStopWithIt) {
    rt.LoadSceneNow("Home");
    auto& host = rt.Find("Home")->AddComponent<enginetest::Host>();
    host.StartSequence([]() -> engine::Sequence {
        // The loop does not end by itself and the call below is due in 5 s, so after one short
        // frame both counts can be zero only because their host went with its scene.
        for (;;) co_await engine::NextFrame{};
    }());
    host.Invoke("later", 5, [] {});
    rt.LoadScene("GameScene");
    rt.Frame();
    EXPECT_EQ(rt.scheduler().runningCount(), 0u);
    EXPECT_EQ(rt.scheduler().pendingCalls(), 0u);
}

TEST(MainThread, PostedWorkRunsOnTheNextFrameInOrder) {
    engine::Runtime rt;
    std::vector<int> seen;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) rt.mainThread().Post([&seen, i] { seen.push_back(i); });
    });
    // Once the worker is joined all three posts are in, so an empty list shows that the work waits
    // for the frame and not for the worker.
    worker.join();
    EXPECT_TRUE(seen.empty());
    rt.Frame();
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2}));
}

TEST_F(SceneTest, TheSceneViewMovesSceneRootsButNotSurvivors) {
    rt.LoadSceneNow("Home");
    engine::Object& scene = *rt.Find("Home");
    engine::Object& child = scene.CreateChild("button");
    child.SetLocalPosition({100, 0, 0});
    child.SetSize({50, 50});
    child.AddComponent<engine::Button>();
    auto& survivor = rt.CreateObject("Banner");
    survivor.DontDestroyOnLoad();
    survivor.SetLocalPosition({0, 900, 0});

    // The view halves and then shifts by -85 in y, so the button at (100, 0) appears at (50, -85).
    rt.SetSceneView(engine::Affine2::Trs({0, -85}, 0, {0.5f, 0.5f}));
    EXPECT_FLOAT_EQ(child.position().x, 50);
    EXPECT_FLOAT_EQ(child.position().y, -85);
    EXPECT_FLOAT_EQ(survivor.position().y, 900);
    EXPECT_EQ(rt.TapAt({50, -85}), &child) << "taps follow the view";
    // The button's width of 50 shrinks to 25 around x = 50, which leaves its place without the
    // view empty.
    EXPECT_EQ(rt.TapAt({100, 0}), nullptr);
    // A world position is taken back through the view to get the local one: y = (0 + 85) / 0.5 =
    // 170.
    child.SetPosition({0, 0});
    EXPECT_FLOAT_EQ(child.localPosition().y, 170);
}

TEST(SceneWake, ARootThatSurvivesFromItsAwakeDoesNotKeepTheNextFromWaking) {
    struct Survivor : engine::Behaviour<Survivor> {
        // This takes the root out of the scene while the load is still waking the scene's roots;
        // the one after it must not be passed over on that account.
        void Awake() override { object().DontDestroyOnLoad(); }
    };
    struct Woken : engine::Behaviour<Woken> {
        bool woken = false;
        void Awake() override { woken = true; }
    };
    engine::Runtime rt;
    rt.RegisterScene("Home", [](engine::Runtime& r) {
        r.CreateObject("AdDisplayer").AddComponent<Survivor>();
        r.CreateObject("Next").AddComponent<Woken>();
    });
    rt.LoadSceneNow("Home");
    EXPECT_TRUE(rt.Find("Next")->GetComponent<Woken>()->woken);
}
