// What is drawn where: tints, tree order, transforms, texts, clipping and widget looks.
#include <set>
#include "RenderFixture.hpp"

#include "engine/Media.hpp"
#include "engine/Widgets.hpp"
#include "engine/sdl/ScrollLayout.hpp"
#include "support/ErrorLog.hpp"

namespace engine::sdl::testing {
namespace {

using RenderTest = RenderFixture;

// Builds small scenes, draws them into memory and reads single pixels back at canvas points,
// judging them by strongest channel, by closeness to a colour or by how many differ from the
// background. Many tests change one property of a live object and draw again, so they also show
// that the change is noticed. Sample points are chosen from the sizes in the scene, so changing a
// position or size means working out the points again. The default window has half a pixel per
// canvas unit.
const Color kRed{0.9f, 0.15f, 0.15f, 1};
const Color kGreen{0.15f, 0.8f, 0.2f, 1};
const Color kBlue{0.15f, 0.25f, 0.9f, 1};

TEST_F(RenderTest, APawnTakesItsImageColourAtItsPosition) {
    struct Case {
        Color tint;
        char dominant;
        Vec2 at;
    };
    for (const Case& c :
         {Case{kRed, 'r', {-300, 400}}, Case{kGreen, 'g', {0, 0}}, Case{kBlue, 'b', {250, -600}}}) {
        Object& pawn = AddImage(nullptr, "pawn", "pawn", c.tint, c.at, {160, 160});
        Draw();
        // The body of the pawn lies a little below the middle of its picture.
        EXPECT_EQ(Dominant(At(c.at + Vec2{0, -20})), c.dominant);
        // The rect ends 80 units above its middle, so 200 is clear of it.
        EXPECT_TRUE(Near(At(c.at + Vec2{0, 200}), Canvas())) << "nothing drawn above the rect";
        // The pawn has to be out of the scene before the next case draws; destroying it is
        // followed by a frame for that.
        pawn.Destroy();
        runtime.Frame();
    }
}

TEST_F(RenderTest, APawnOnACellOfItsColourKeepsAPaleRim) {
    AddImage(nullptr, "cell", "", kRed, {0, 0}, {300, 300});
    AddImage(nullptr, "pawn", "pawn", kRed, {0, 0}, {160, 160});
    Draw();
    // Just beside the head (radius 16 of 100, centred 29 above the middle) lies the rim.
    const Color rim = At({27.5f, 46.4f});
    // Both the cell and the tint have a green of only 0.15, so a value above 0.5 can come from
    // neither.
    EXPECT_GT(rim.g, 0.5f) << "the rim is not tinted";
    EXPECT_EQ(Dominant(At({0, 46.4f})), 'r') << "the head is";
}

TEST_F(RenderTest, ALaterSiblingCoversAnEarlierOne) {
    Object& parent = runtime.CreateObject("parent");
    AddImage(&parent, "under", "", kRed, {0, 0}, {200, 200});
    Object& over = AddImage(&parent, "over", "", kBlue, {0, 0}, {200, 200});
    Draw();
    EXPECT_EQ(Dominant(At({0, 0})), 'b');
    // Nothing moves or changes colour here; the order among the siblings alone decides which one
    // is seen.
    over.SetAsFirstSibling();
    Draw();
    EXPECT_EQ(Dominant(At({0, 0})), 'r');
}

TEST_F(RenderTest, AParentsTransformMovesItsChild) {
    struct Case {
        float rotation;
        float scale;
        Vec2 expected;
    };
    // Positive angles turn counterclockwise with y up, so 300, 0 goes to 0, 300 at 90 degrees. The
    // last case also halves the distance: turned by -90 and scaled by 0.5, it ends at 0, -150.
    for (const Case& c : {Case{0, 1, {300, 0}}, Case{90, 1, {0, 300}}, Case{180, 1, {-300, 0}},
                          Case{-90, 0.5f, {0, -150}}}) {
        Object& parent = runtime.CreateObject("turned");
        parent.SetLocalRotation(c.rotation);
        parent.SetLocalScale({c.scale, c.scale, 1});
        AddImage(&parent, "child", "", kGreen, {300, 0}, {80, 80});
        Draw();
        EXPECT_EQ(Dominant(At(c.expected)), 'g') << "rotation " << c.rotation;
        // Without rotation the child belongs at 300, 0, so only turned parents must leave that
        // place bare.
        if (c.rotation != 0) {
            EXPECT_TRUE(Near(At({300, 0}), Canvas()));
        }
        parent.Destroy();
        runtime.Frame();
    }
}

// Counts pixels that differ from the canvas in a canvas rect.
int InkIn(RenderFixture& f, Vec2 from, Vec2 to) {
    int ink = 0;
    // Steps of 4 units are 2 pixels in the default window, so about a quarter of the pixels are
    // sampled. The counts compare amounts of ink and are not areas.
    for (float y = from.y; y <= to.y; y += 4)
        for (float x = from.x; x <= to.x; x += 4)
            ink += !RenderFixture::Near(f.At({x, y}), Canvas());
    return ink;
}

TEST_F(RenderTest, TextDrawsInsideItsRectOnItsAlignedSide) {
    Object& label = runtime.CreateObject("label");
    label.SetSize({800, 120});
    auto& text = label.AddComponent<Text>("Quartet", 80);
    // A dark colour, so that the letters stand out from the canvas when ink is counted.
    text.color = {0.1f, 0.1f, 0.15f, 1};
    struct Case {
        TextAlign align;
        float inkFromX, inkToX;    // where ink must be
        float bareFromX, bareToX;  // where it must not
    };
    for (const Case& c : {Case{TextAlign::Left, -400, -250, 150, 400},
                          Case{TextAlign::Center, -100, 100, -400, -300},
                          Case{TextAlign::Right, 250, 400, -400, -150}}) {
        // The same component is aligned anew each time, so nothing of the previous layout may stay
        // on screen.
        text.align = c.align;
        Draw();
        EXPECT_GT(InkIn(*this, {c.inkFromX, -40}, {c.inkToX, 40}), 20) << int(c.align);
        EXPECT_EQ(InkIn(*this, {c.bareFromX, -40}, {c.bareToX, 40}), 0) << int(c.align);
        // The label is 120 high and ends 60 above its middle, so this band starts 40 units above
        // it.
        EXPECT_EQ(InkIn(*this, {-400, 100}, {400, 200}), 0) << "above the rect";
    }
    text.color.a = 0;
    Draw();
    EXPECT_EQ(InkIn(*this, {-400, -40}, {400, 40}), 0) << "transparent text";
}

TEST_F(RenderTest, AGrowingTextMakesFewerPicturesThanItHasSizes) {
    Object& label = runtime.CreateObject("label");
    label.SetSize({1000, 300});
    label.AddComponent<Text>("Gold", 120);
    std::set<int> sizes;
    for (int step = 0; step <= 100; ++step) {
        const float scale = 0.5f + float(step) / 50;  // a medal growing to 2.5 times
        label.SetLocalScale({scale, scale, 1});
        Draw();
        // The pixel size a picture made exactly to measure would have. It runs from 30 to 150 in
        // steps of 1.2, so the 101 steps give 101 different sizes and fewer than 50 pictures may
        // exist.
        sizes.insert(int(std::lround(120 * scale * frontEnd.mapping().scale())));
    }
    EXPECT_LT(frontEnd.texts().size(), sizes.size() / 2);
    // Guards against passing the count by drawing no text at all.
    EXPECT_GT(InkIn(*this, {-300, -50}, {300, 50}), 50) << "still drawn at the last size";
}

TEST_F(RenderTest, InactiveObjectsAndTheirChildrenAreNotDrawn) {
    Object& parent = AddImage(nullptr, "parent", "", kRed, {-200, 0}, {150, 150});
    // The position is relative to the parent, so the child is centred at -200 + 400 = 200 and does
    // not overlap it. Each can be checked by itself.
    AddImage(&parent, "child", "", kBlue, {400, 0}, {150, 150});
    Draw();
    EXPECT_EQ(Dominant(At({-200, 0})), 'r');
    EXPECT_EQ(Dominant(At({200, 0})), 'b');
    parent.SetActive(false);
    Draw();
    EXPECT_TRUE(Near(At({-200, 0}), Canvas()));
    EXPECT_TRUE(Near(At({200, 0}), Canvas()));
}

TEST_F(RenderTest, ImageAlphaBlendsWithWhatLiesBelow) {
    AddImage(nullptr, "white", "", {1, 1, 1, 1}, {0, 0}, {300, 300});
    Object& veil = AddImage(nullptr, "veil", "", {0, 0, 0, 0.5f}, {0, 0}, {300, 300});
    Draw();
    // Black at half strength over white gives 0.5 * 0 + 0.5 * 1 = 0.5 in each channel.
    EXPECT_TRUE(Near(At({0, 0}), {0.5f, 0.5f, 0.5f, 1}));
    veil.GetComponent<Image>()->color.a = 0;
    Draw();
    EXPECT_TRUE(Near(At({0, 0}), {1, 1, 1, 1}));
}

TEST_F(RenderTest, AnUnknownSpriteIsARoundedRectInItsColour) {
    AddImage(nullptr, "mystery", "no-such-sprite", kBlue, {0, 0}, {400, 200});
    Draw();
    EXPECT_TRUE(Near(At({0, 0}), kBlue));
    EXPECT_TRUE(Near(At({190, 0}), kBlue)) << "straight edge reaches the side";
    // Only 2 units in from both sides of the corner: a square corner would be filled here, a
    // rounded one leaves the canvas showing.
    EXPECT_TRUE(Near(At({198, 98}), Canvas())) << "corner is round";
}

TEST_F(RenderTest, AScrollViewClipsAndShiftsItsContent) {
    Object& view = runtime.CreateObject("view");
    view.SetSize({400, 200});
    auto& scroll = view.AddComponent<ScrollView>();
    Object& content = view.CreateChild("content");
    // The content is 800 units wider than the view. At position 0 the left edges meet, which puts
    // the first image in the middle; position 1 shifts by 800 and brings the last there, and 0.5
    // shifts by 400 for the middle one.
    content.SetSize({1200, 150});
    scroll.content = Ref<Object>(&content);
    AddImage(&content, "first", "", kRed, {-400, 0}, {400, 150});
    AddImage(&content, "middle", "", kGreen, {0, 0}, {400, 150});
    AddImage(&content, "last", "", kBlue, {400, 0}, {400, 150});
    Draw();
    EXPECT_EQ(Dominant(At({0, 0})), 'r') << "position 0 shows the start";
    // The view ends at x = 200, but the middle image would reach from 200 to 600 at this position,
    // so without clipping this point would be green.
    EXPECT_TRUE(Near(At({300, 0}), Canvas())) << "clipped outside the view";
    scroll.SetHorizontalNormalizedPosition(1);
    Draw();
    EXPECT_EQ(Dominant(At({0, 0})), 'b') << "position 1 shows the end";
    // Hit testing has to apply the same shift as drawing, or taps would land on the image that was
    // there before scrolling.
    EXPECT_EQ(runtime.HitTest({0, 0}), content.Find("last")) << "taps follow the scroll";
    scroll.SetHorizontalNormalizedPosition(0.5f);
    Draw();
    EXPECT_EQ(Dominant(At({0, 0})), 'g');
    EXPECT_FLOAT_EQ(ScrollOverflow(scroll), 800);
}

TEST_F(RenderTest, AToggleShowsWhetherItIsOn) {
    Object& sw = runtime.CreateObject("switch");
    sw.SetSize({400, 200});
    auto& toggle = sw.AddComponent<Toggle>();
    Draw();
    // The track is the accent colour only when on; the knob sits on the left when off.
    auto accent = [](Color c) { return c.b - c.r > 0.25f; };
    EXPECT_FALSE(accent(At({-120, 0})));
    toggle.SetIsOn(true);
    Draw();
    EXPECT_TRUE(accent(At({-120, 0})));

    // A raised button is pressed in while on: its middle turns darker.
    Object& key = AddImage(nullptr, "key", "button-round", {1, 1, 1, 1}, {-300, 500}, {200, 200});
    auto& keyToggle = key.AddComponent<Toggle>();
    Draw();
    const Color raised = At({-300, 500});
    keyToggle.SetIsOn(true);
    Draw();
    // The margin of 0.02 is about five steps of an 8-bit channel, more than rounding could cause.
    EXPECT_LT(At({-300, 500}).r, raised.r - 0.02f);

    // A plain colour chip keeps its colour and gets an accent frame while on.
    Object& chip = AddImage(nullptr, "chip", "", kRed, {-300, -500}, {200, 200});
    auto& chipToggle = chip.AddComponent<Toggle>();
    Draw();
    EXPECT_EQ(Dominant(At({-300, -500})), 'r');
    // The chip's top edge is at -400, so this point is 9 units outside it, where the frame is
    // expected.
    EXPECT_FALSE(accent(At({-300, -391})));
    chipToggle.SetIsOn(true);
    Draw();
    EXPECT_EQ(Dominant(At({-300, -500})), 'r');
    EXPECT_TRUE(accent(At({-300, -391})));

    // A picture without a pressed look gets an accent ring around it.
    Object& pawn = AddImage(nullptr, "pawn", "pawn", {1, 1, 1, 1}, {200, 500}, {200, 200});
    auto& pick = pawn.AddComponent<Toggle>();
    Draw();
    EXPECT_FALSE(accent(At({200, 588}))) << "no ring while off";
    pick.SetIsOn(true);
    Draw();
    EXPECT_TRUE(accent(At({200, 588}))) << "accent ring while on";
}

TEST_F(RenderTest, AnInputFieldShowsItsTextOrPlaceholder) {
    Object& box = runtime.CreateObject("input");
    box.SetSize({600, 100});
    auto& field = box.AddComponent<InputField>();
    Draw();
    EXPECT_EQ(InkIn(*this, {-300, -40}, {300, 40}), 0) << "no text, no placeholder";
    field.placeholder = "Say hello";
    Draw();
    // Kept as a measure: the text set below has 20 characters against 9, so it must leave more ink
    // in the same area.
    const int placeholder = InkIn(*this, {-300, -40}, {300, 40});
    EXPECT_GT(placeholder, 10);
    field.SetText("Hello there, friends");
    Draw();
    EXPECT_GT(InkIn(*this, {-300, -40}, {300, 40}), placeholder);
}

TEST_F(RenderTest, ARollingDieTumblesThroughItsFacesAndStopsOnItsOwn) {
    Object& die = AddImage(nullptr, "die", "dice-1", {1, 1, 1, 1}, {0, 0}, {300, 300});
    auto& animator = die.AddComponent<Animator>();
    // The top-left pip is dark on every face but 1.
    auto topLeftPip = [&] { return At({-57, 57}).r < 0.5f; };
    Draw();
    EXPECT_FALSE(topLeftPip());
    animator.SetBool("fired", true);
    int withPip = 0;
    // Only whether another face ever shows is checked, not which faces come or in what order.
    for (int frame = 0; frame < 30; ++frame) {
        runtime.Frame();
        Draw();
        withPip += topLeftPip();
    }
    EXPECT_GT(withPip, 0) << "other faces show while rolling";
    animator.SetBool("fired", false);
    // There is no runtime frame in between, so the very next drawing must already show the image's
    // own face.
    Draw();
    EXPECT_FALSE(topLeftPip()) << "the image's own face once the roll ends";
}

TEST_F(RenderTest, ASideOnTurnGlows) {
    Object& panel = AddImage(nullptr, "panel", "card", {1, 1, 1, 1}, {0, 0}, {500, 200});
    auto& animator = panel.AddComponent<Animator>();
    auto accent = [](Color c) { return c.b - c.r > 0.2f; };
    Draw();
    // The panel ends 100 units above its middle, so the sample at 112 is outside the card and can
    // only pick up the glow.
    EXPECT_FALSE(accent(At({0, 112})));
    animator.SetBool("turn", true);
    Draw();
    EXPECT_TRUE(accent(At({0, 112})));
}

TEST_F(RenderTest, TheTurnGlowBreathesOnlyWhileTheDieWaitsForItsThrow) {
    Object& panel = AddImage(nullptr, "panel", "card", {1, 1, 1, 1}, {0, 0}, {500, 200});
    auto& animator = panel.AddComponent<Animator>();
    animator.SetBool("turn", true);
    auto glowOverTime = [&] {
        // A set keeps each distinct blue value once, so its size tells a steady glow, exactly 1,
        // from a changing one.
        std::set<float> seen;
        for (int i = 0; i < 8; ++i) {
            // Moves the runtime's clock on before each drawing, eight times by 0.1 seconds. If
            // time stood still, a breathing glow would look steady as well.
            runtime.Advance(0.1);
            Draw();
            seen.insert(At({0, 112}).b);
        }
        return seen.size();
    };
    EXPECT_EQ(glowOverTime(), 1u) << "steady while the side chooses or walks";
    // The turn flag is still set, so the glow stays on and only its breathing is added.
    animator.SetBool("ready", true);
    EXPECT_GT(glowOverTime(), 1u) << "breathing while the die can be thrown";
}

TEST_F(RenderTest, APictureThatIsNotAnImageShowsTheSpriteAndSaysWhy) {
    // Has to exist before the drawing below, which is when the picture is decoded and the error
    // reported.
    testsupport::ErrorLog errors;
    Object& avatar = AddImage(nullptr, "avatar", "", kRed, {0, 0}, {200, 200});
    // A picture is given as the raw bytes of an image file; these are plain markup, which no image
    // decoder accepts.
    avatar.GetComponent<engine::Image>()->picture =
        std::make_shared<const std::string>("<html>not a picture</html>");
    Draw();
    EXPECT_EQ(Dominant(At({0, 0})), 'r') << "the image's own look, as without a picture";
    // Fatal, because calling front on an empty list in the next check would be undefined.
    ASSERT_FALSE(errors.lines.empty());
    EXPECT_NE(errors.lines.front().find("could not be decoded"), std::string::npos);
}

}  // namespace
}  // namespace engine::sdl::testing
