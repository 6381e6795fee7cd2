// The keyboard's focus: Tab and the arrows walk the widgets a tap could reach, Enter taps the
// focused one, and the ring lies over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/FocusNavigator.hpp"
#include "engine/Graphics.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"

namespace {

using engine::Key;
using engine::Object;

// Three buttons in a row at the top, two below, and a ring.
//   A  B  C
//   D     E
struct FocusTest : ::testing::Test {
    engine::Runtime rt;
    Object& canvas = rt.CreateObject("Canvas");
    std::vector<std::string> clicked;
    engine::FocusNavigator* focus = nullptr;
    Object* ring = nullptr;

    void SetUp() override {
        // Tree order differs from reading order on purpose.
        for (auto [name, x, y] : {std::tuple{"E", 300.f, 0.f}, std::tuple{"B", 0.f, 300.f},
                                  std::tuple{"D", -300.f, 10.f}, std::tuple{"C", 300.f, 290.f},
                                  std::tuple{"A", -300.f, 300.f}})
            MakeButton(canvas, name, {x, y});
        Object& focusObject = rt.CreateObject("Focus");
        ring = &focusObject.CreateChild("Ring");
        // The ring lies over the focused widget, so an image that took raycasts would catch the
        // very taps meant for that widget.
        ring->AddComponent<engine::Image>().raycastTarget = false;
        ring->SetActive(false);
        focus = &focusObject.AddComponent<engine::FocusNavigator>();
        focus->ring = ring;
        rt.Frame();
    }
    Object& MakeButton(Object& parent, const std::string& name, engine::Vec2 at) {
        Object& o = parent.CreateChild(name);
        o.SetLocalPosition({at.x, at.y, 0});
        o.SetSize({100, 60});
        o.AddComponent<engine::Image>();
        // The name is captured by value: the parameter may refer to a temporary made from a
        // literal, which is gone long before a click runs the listener.
        o.AddComponent<engine::Button>().onClick.AddListener(
            [this, name] { clicked.push_back(name); });
        return o;
    }
    // Plays one key press through one whole frame. Shift is taken out again afterwards, because a
    // Shift left in keysHeld would turn the next plain Tab into a walk backwards.
    void Press(Key key, bool shift = false) {
        if (shift) rt.input().keysHeld.insert(Key::Shift);
        rt.input().keysDown.insert(key);
        rt.Frame();
        rt.input().keysHeld.erase(Key::Shift);
    }
    // No focus reads as an empty string, so tests can compare and join the results without a null
    // check.
    std::string Focused() const {
        return focus->focused() ? focus->focused()->object().name() : "";
    }
};

}  // namespace

TEST_F(FocusTest, TabWalksTheWidgetsInReadingOrderAndShiftTabWalksBack) {
    EXPECT_EQ(Focused(), "") << "nothing has the focus before a key";
    std::string forth, back;
    // Six presses on five widgets show the wrap: the sixth goes from E back to A. The backward
    // walk then starts at A, so its first step wraps to E.
    for (int i = 0; i < 6; ++i) {
        Press(Key::Tab);
        forth += Focused();
    }
    EXPECT_EQ(forth, "ABCDEA") << "rows a little apart in height read as one";
    for (int i = 0; i < 6; ++i) {
        Press(Key::Tab, true);
        back += Focused();
    }
    EXPECT_EQ(back, "EDCBAE");
}

TEST_F(FocusTest, ArrowsGoToTheNearestWidgetInTheirDirection) {
    struct Case {
        const char* from;
        Key key;
        const char* to;
    };
    // C has nothing to its right and keeps the focus, so arrows do not wrap as Tab does. B lies
    // midway between D and E, 300 to either side, but D is 290 below it and E 300, so Down picks
    // D. From C, E is straight below, while D is 600 to the side.
    for (const Case& c :
         {Case{"A", Key::Right, "B"}, Case{"B", Key::Right, "C"}, Case{"C", Key::Right, "C"},
          Case{"A", Key::Down, "D"}, Case{"D", Key::Up, "A"}, Case{"B", Key::Down, "D"},
          Case{"E", Key::Left, "D"}, Case{"C", Key::Down, "E"}}) {
        // The focus is set directly, so each case starts from its own widget whatever the case
        // before it left.
        focus->Focus(rt.Find(c.from)->GetComponent<engine::Button>());
        Press(c.key);
        EXPECT_EQ(Focused(), c.to) << c.from;
    }
}

TEST_F(FocusTest, EnterTapsTheFocusedWidgetAndOnlyIt) {
    Press(Key::Enter);
    EXPECT_TRUE(clicked.empty()) << "no focus, no tap";
    Press(Key::Tab);
    Press(Key::Tab);
    Press(Key::Enter);
    // The first Enter had no target and left no entry, and the two Tabs tapped nothing on their
    // way past A, so the list holds exactly one click.
    EXPECT_EQ(clicked, std::vector<std::string>{"B"});
}

TEST_F(FocusTest, TheFocusSkipsWhatATapCouldNotReach) {
    // Each of the other four widgets drops out for a different reason: B is not interactable, C is
    // not focusable, D is inactive and E is covered. That leaves A alone.
    rt.Find("B")->GetComponent<engine::Button>()->interactable = false;
    rt.Find("C")->GetComponent<engine::Button>()->focusable = false;
    rt.Find("D")->SetActive(false);
    // A panel over E takes its taps.
    Object& cover = canvas.CreateChild("Cover");
    // Centred on E and 200 by 200, the panel hides all of the 100 by 60 button, and as the
    // canvas's last child it lies above it.
    cover.SetLocalPosition({300, 0, 0});
    cover.SetSize({200, 200});
    cover.AddComponent<engine::Image>();
    std::string order;
    for (int i = 0; i < 3; ++i) {
        Press(Key::Tab);
        order += Focused();
    }
    // With one widget left, Tab wraps from A to A and does not lose the focus.
    EXPECT_EQ(order, "AAA");
}

TEST_F(FocusTest, TheRingLiesOverTheFocusedWidgetAndHidesWithTheFocus) {
    Press(Key::Tab);
    ASSERT_TRUE(ring->activeSelf());
    EXPECT_EQ(ring->position().x, -300);
    EXPECT_EQ(ring->position().y, 300);
    // The margin counts twice because the ring reaches past the widget on both sides while sharing
    // its centre.
    EXPECT_EQ(ring->size().x, 100 + 2 * focus->ringMargin);
    EXPECT_EQ(ring->size().y, 60 + 2 * focus->ringMargin);
    EXPECT_EQ(rt.HitTest({-300, 300}), rt.Find("A")) << "the ring takes no taps";
    rt.Find("A")->SetActive(false);
    // The navigator gets a frame to notice that its widget is gone before the ring and the focus
    // are checked.
    rt.Frame();
    EXPECT_FALSE(ring->activeSelf()) << "a widget gone takes the focus with it";
    EXPECT_EQ(Focused(), "");
}
