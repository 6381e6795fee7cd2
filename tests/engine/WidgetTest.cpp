/*
 * Checks the widgets through the paths a player's input takes: a tap is matched against the
 * widgets' places in the world, goes to the topmost one or up to a parent that handles it, and
 * ends in bindings and listeners. The fixture owns a world with one canvas on which tests build
 * their widgets. Bindings name a component and a method and follow a copied object, while
 * listeners are added at run time and stay with the original. Other tests cover the widgets' own
 * limits and the sound and animation components.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/Event.hpp"
#include "engine/Graphics.hpp"
#include "engine/Media.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"

using engine::Button;
using engine::Object;
using engine::Toggle;

namespace {

// A component and not a plain struct, so that Instantiate copies it along with its object and a
// binding has a counterpart to point to in the copy.
struct Counter : engine::Behaviour<Counter> {
    int clicks = 0;
    void OnClick() { ++clicks; }
};

struct WidgetTest : ::testing::Test {
    engine::Runtime rt;
    Object& canvas = rt.CreateObject("Canvas");

    // The Image gives the button something to hit and the size sets the area. Positions are
    // relative to the canvas, so turning the canvas moves the buttons too.
    Object& MakeButton(const std::string& name, engine::Vec2 at, engine::Vec2 size = {100, 100}) {
        Object& o = canvas.CreateChild(name);
        o.SetLocalPosition({at.x, at.y, 0});
        o.SetSize(size);
        o.AddComponent<engine::Image>();
        o.AddComponent<Button>();
        return o;
    }
};

}  // namespace

TEST_F(WidgetTest, ClickCallsBindingsThenListenersAndListenersCanBeRemoved) {
    Object& o = MakeButton("b", {0, 0});
    auto& button = *o.GetComponent<Button>();
    auto& counter = o.AddComponent<Counter>();
    button.Bind(counter, &Counter::OnClick);
    std::vector<int> order;
    // Records the counter instead of a constant: seeing 1 on the first click proves that the
    // binding had already run when the listener was called.
    const int first = button.onClick.AddListener([&] { order.push_back(counter.clicks); });
    button.onClick.AddListener([&] { order.push_back(-1); });
    button.Click();
    EXPECT_EQ(order, (std::vector<int>{1, -1}));
    button.onClick.RemoveListener(first);
    button.Click();
    EXPECT_EQ(order, (std::vector<int>{1, -1, -1}));
    // Removes the listeners but not the binding, so the third click still raises clicks to 3 while
    // order stays at three entries.
    button.onClick.RemoveAllListeners();
    button.Click();
    EXPECT_EQ(counter.clicks, 3);
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(WidgetTest, ATapReachesTheTopMostWidgetAndAnOverlayBlocksIt) {
    int below = 0, above = 0;
    MakeButton("below", {0, 0}).GetComponent<Button>()->onClick.AddListener([&] { ++below; });
    EXPECT_EQ(rt.Tap("below")->name(), "below");
    // Created later, so it lies on top of its sibling. Around their centres, below spans x from
    // -50 to 50 and above from -20 to 80; the point 20 used in these taps is inside both.
    Object& overlay = MakeButton("above", {30, 0});
    overlay.GetComponent<Button>()->onClick.AddListener([&] { ++above; });
    rt.TapAt({20, 0});
    EXPECT_EQ(below, 1);
    EXPECT_EQ(above, 1);
    overlay.GetComponent<Button>()->interactable = false;
    EXPECT_EQ(rt.TapAt({20, 0}), nullptr);  // a disabled button still covers what is below
    EXPECT_EQ(below, 1);
    // An inactive object, unlike a disabled button, takes no part in the hit test, so the tap now
    // reaches below.
    overlay.SetActive(false);
    rt.TapAt({20, 0});
    EXPECT_EQ(below, 2);
}

TEST_F(WidgetTest, ATapOnAChildImageBubblesToTheParentButton) {
    int clicks = 0;
    Object& cell = MakeButton("cell", {0, 0});
    cell.GetComponent<Button>()->onClick.AddListener([&] { ++clicks; });
    Object& piece = cell.CreateChild("piece");
    piece.SetSize({40, 40});
    piece.AddComponent<engine::Image>();
    // The piece has an image but no button, so the tap climbs to the parent. The result is the
    // object that handled it, not the one that was hit.
    EXPECT_EQ(rt.TapObject(piece), &cell);
    EXPECT_EQ(clicks, 1);
}

TEST_F(WidgetTest, TapUsesTheWorldTransformOfRotatedParents) {
    // Half a turn carries the local point (200, 0) to (-200, 0) in the world, so a hit test on
    // local positions would fail both checks.
    canvas.SetLocalRotation(180);
    MakeButton("b", {200, 0});
    EXPECT_EQ(rt.TapAt({200, 0}), nullptr);
    EXPECT_EQ(rt.TapAt({-200, 0})->name(), "b");
}

TEST_F(WidgetTest, ToggleGroupKeepsExactlyOneOn) {
    auto& group = canvas.AddComponent<engine::ToggleGroup>();
    std::vector<Toggle*> toggles;
    for (int i = 0; i < 3; ++i) {
        Object& o = canvas.CreateChild("t" + std::to_string(i));
        // 200 apart with a width of 100, so no toggle covers its neighbour and each tap has one
        // possible target.
        o.SetLocalPosition({float(i) * 200, 0, 0});
        o.SetSize({100, 100});
        auto& t = o.AddComponent<Toggle>();
        t.group = &group;
        toggles.push_back(&t);
    }
    toggles[0]->SetIsOn(true);
    // Turning t2 on makes the group turn t0 off.
    rt.Tap("t2");
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[2]->isOn());
    rt.Tap("t2");  // the only one on cannot be tapped off
    EXPECT_TRUE(toggles[2]->isOn());
    group.allowSwitchOff = true;
    rt.Tap("t2");
    EXPECT_FALSE(toggles[2]->isOn());
}

TEST_F(WidgetTest, ToggleReportsChangesOnly) {
    auto& t = canvas.CreateChild("t").AddComponent<Toggle>();
    std::vector<bool> seen;
    t.onValueChanged.AddListener([&](bool on) { seen.push_back(on); });
    t.SetIsOn(true);
    // Setting the value it already has is silent, so three calls give only two reports.
    t.SetIsOn(true);
    t.SetIsOn(false);
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST_F(WidgetTest, InputFieldLimitsTextAndReportsEndOfEditing) {
    Object& o = canvas.CreateChild("name");
    o.SetSize({300, 80});
    auto& field = o.AddComponent<engine::InputField>();
    field.characterLimit = 5;
    std::string ended;
    field.onEndEdit.AddListener([&](const std::string& text) { ended = text; });
    // The tap gives the field its focus, which Submit takes away again below.
    rt.Tap("name");
    EXPECT_TRUE(field.focused());
    field.SetText("Alexandra");
    EXPECT_EQ(field.text(), "Alexa");
    // The limit counts characters: none is cut in half, and "é" or "日" count once.
    field.SetText("Zoé 日本語");
    EXPECT_EQ(field.text(), "Zoé 日");
    field.SetText("Alexandra");
    // The listener hears the text as the field holds it, already shortened to five characters.
    field.Submit();
    EXPECT_EQ(ended, "Alexa");
    EXPECT_FALSE(field.focused());
}

TEST_F(WidgetTest, ScrollPositionIsClamped) {
    auto& scroll = canvas.CreateChild("s").AddComponent<engine::ScrollView>();
    scroll.SetHorizontalNormalizedPosition(1.7f);
    EXPECT_EQ(scroll.horizontalNormalizedPosition(), 1.f);
    scroll.SetHorizontalNormalizedPosition(-1);
    EXPECT_EQ(scroll.horizontalNormalizedPosition(), 0.f);
}

TEST_F(WidgetTest, CopiedButtonsKeepSceneBindingsPointedIntoTheCopyButNotRuntimeListeners) {
    Object& card = MakeButton("card", {0, 0});
    auto& counter = card.AddComponent<Counter>();
    // The binding's target lies inside the object being copied, so the copy's binding must lead to
    // the copy's own Counter. If it still led to the original, counter.clicks would be 1.
    card.GetComponent<Button>()->Bind(counter, &Counter::OnClick);
    int runtimeClicks = 0;
    card.GetComponent<Button>()->onClick.AddListener([&] { ++runtimeClicks; });
    Object& copy = Instantiate(card, &canvas);
    copy.GetComponent<Button>()->Click();
    EXPECT_EQ(copy.GetComponent<Counter>()->clicks, 1);
    EXPECT_EQ(counter.clicks, 0);
    EXPECT_EQ(runtimeClicks, 0);
}

TEST_F(WidgetTest, CopiedWidgetsDoNotCallTheOriginalsRuntimeListeners) {
    using Heard = std::function<void()>;
    // One row for each widget type. The value each change sets differs from the one a new widget
    // starts with, because setting an equal value might tell nobody.
    const struct {
        const char* widget;
        std::function<void(Object&, Heard)> listen;  // adds the widget and a listener
        std::function<void(Object&)> change;         // makes the widget tell its listeners
    } cases[] = {
        {"Button",
         [](Object& o, Heard heard) { o.AddComponent<Button>().onClick.AddListener(heard); },
         [](Object& o) { o.GetComponent<Button>()->Click(); }},
        {"Toggle",
         [](Object& o, Heard heard) {
             o.AddComponent<Toggle>().onValueChanged.AddListener([heard](bool) { heard(); });
         },
         [](Object& o) { o.GetComponent<Toggle>()->SetIsOn(true); }},
        {"InputField",
         [](Object& o, Heard heard) {
             o.AddComponent<engine::InputField>().onValueChanged.AddListener(
                 [heard](const std::string&) { heard(); });
         },
         [](Object& o) { o.GetComponent<engine::InputField>()->SetText("Ann"); }},
        {"ScrollView",
         [](Object& o, Heard heard) {
             o.AddComponent<engine::ScrollView>().onValueChanged.AddListener(
                 [heard](float) { heard(); });
         },
         [](Object& o) {
             o.GetComponent<engine::ScrollView>()->SetHorizontalNormalizedPosition(0.5f);
         }},
    };
    for (const auto& c : cases) {
        Object& original = canvas.CreateChild(c.widget);
        // The listener refers to this local, while the original stays on the canvas after the
        // iteration. No widget from an earlier row may be changed later in the loop.
        int heard = 0;
        c.listen(original, [&heard] { ++heard; });
        // Copied before any change, so both copy and original still have their starting value and
        // each change counts as one.
        Object& copy = Instantiate(original, &canvas);
        c.change(copy);
        EXPECT_EQ(heard, 0) << c.widget;
        c.change(original);
        EXPECT_EQ(heard, 1) << c.widget << ": the original keeps its listeners";
    }
}

TEST(Event, CopiesAndAssignmentsLeaveListenersWhereTheyWere) {
    std::vector<std::string> heard;
    engine::Event<> original;
    original.AddListener([&] { heard.push_back("original"); });
    // Copying brings no listeners along, and the assignment below neither adds the source's
    // listeners nor drops those the target had. Hence copy is silent and the other two are heard
    // once each.
    engine::Event<> copy = original;
    engine::Event<> assigned;
    assigned.AddListener([&] { heard.push_back("assigned"); });
    assigned = original;
    copy.Invoke();
    assigned.Invoke();
    original.Invoke();
    EXPECT_EQ(copy.Count(), 0u);
    EXPECT_EQ(heard, (std::vector<std::string>{"assigned", "original"}));
}

TEST_F(WidgetTest, AudioSourcePlaysThroughTheRuntimeOutput) {
    std::vector<std::string> played;
    // Takes the place of a real player: the runtime hands over the source, and the test notes its
    // clip name.
    rt.audioOutput = [&](const engine::AudioSource& s) { played.push_back(s.clip); };
    auto& source = canvas.AddComponent<engine::AudioSource>("dice");
    source.Play();
    EXPECT_EQ(played, std::vector<std::string>{"dice"});
    EXPECT_EQ(source.playCount(), 1);
}

TEST_F(WidgetTest, AnimatorBoolsDefaultToFalse) {
    auto& animator = canvas.AddComponent<engine::Animator>();
    EXPECT_FALSE(animator.GetBool("roll"));
    animator.SetBool("roll", true);
    EXPECT_TRUE(animator.GetBool("roll"));
}
