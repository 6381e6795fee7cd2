// The mouse as touch and the keyboard: taps through the letterbox, drags, keys and typing.
#include "RenderFixture.hpp"
#include "engine/Widgets.hpp"

namespace engine::sdl::testing {
namespace {

// Feeds presses, moves, wheel turns, keys, text and SDL events to a front end that draws into
// memory, then checks what the widgets, the runtime's input state and the drawn pixels make of
// them. Scenes are laid out in canvas units with the origin in the middle and y upwards, while
// PointerDown, PointerMove and PointerUp take window pixels, so the tests convert between the two.
// A click is a press and a release at one pixel. The last two tests push events into SDL's own
// queue and let Step or Run pick them up.
class PointerTest : public RenderFixture {
  protected:
    Button& AddButton(const std::string& name, Vec2 at, Vec2 size, int* taps) {
        Object& o = AddImage(nullptr, name, "button", {1, 1, 1, 1}, at, size);
        auto& button = o.AddComponent<Button>();
        // The listener keeps the raw pointer, so the counter must outlive every click on the
        // button.
        button.onClick.AddListener([taps] { ++*taps; });
        return button;
    }
    void Click(Vec2 pixel) {
        frontEnd.PointerDown(pixel);
        frontEnd.PointerUp(pixel);
    }
};

TEST_F(PointerTest, ATapAtAWindowPixelReachesTheWidgetThroughTheLetterbox) {
    int left = 0, right = 0, backdrop = 0;
    // The backdrop fills the canvas and is added first, so the two buttons lie over it. Its count
    // must still be 0 after both are tapped: the upper widget takes the tap alone.
    AddButton("backdrop", {0, 0}, {1080, 1920}, &backdrop);
    AddButton("left", {-300, 500}, {200, 120}, &left);
    AddButton("right", {300, 500}, {200, 120}, &right);
    // A square window: the canvas is scaled to the height and centred across.
    frontEnd.Resize(1000, 1000);
    // The mapping is worked out by hand here as a check on the front end's own. The scale is 1000
    // / 1920 = 0.521, the canvas becomes 562.5 pixels wide, and a bar of 218.75 pixels is left on
    // each side. Canvas point (300, 500) lands at about (656, 240).
    const float scale = 1000.f / 1920.f;
    const float offsetX = (1000.f - 1080.f * scale) / 2;
    auto pixel = [&](Vec2 canvas) {
        return Vec2{offsetX + (canvas.x + 540) * scale, (960 - canvas.y) * scale};
    };
    Click(pixel({300, 500}));
    EXPECT_EQ(right, 1);
    EXPECT_EQ(left, 0);
    Click(pixel({-300, 520}));
    EXPECT_EQ(left, 1);
    // Half of offsetX is about pixel 109, in the middle of the left bar, where even the full-size
    // backdrop must not be hit.
    Click({offsetX / 2, 500});
    EXPECT_EQ(backdrop, 0) << "the letterbox is not the canvas";
    Click(pixel({0, -900}));
    EXPECT_EQ(backdrop, 1);
}

TEST_F(PointerTest, APressSetsTouchUntilRelease) {
    frontEnd.PointerDown({100, 100});
    EXPECT_EQ(runtime.input().touchCount, 1);
    EXPECT_TRUE(runtime.input().mouseHeld);
    frontEnd.PointerUp({100, 100});
    EXPECT_EQ(runtime.input().touchCount, 0);
    EXPECT_FALSE(runtime.input().mouseHeld);
}

TEST_F(PointerTest, ADragScrollsAScrollViewAndIsNoTap) {
    Object& view = runtime.CreateObject("view");
    view.SetSize({1000, 400});
    auto& scroll = view.AddComponent<ScrollView>();
    Object& content = view.CreateChild("content");
    content.SetSize({3000, 400});
    scroll.content = Ref<Object>(&content);
    int taps = 0;
    Object& card = content.CreateChild("card");
    card.SetSize({3000, 400});
    card.AddComponent<Button>().onClick.AddListener([&taps] { ++taps; });
    frontEnd.Draw();
    // Drag 500 canvas units to the left: a quarter of the 2000 units of travel.
    const Vec2 start = frontEnd.mapping().ToWindow({250, 0});
    const Vec2 end = frontEnd.mapping().ToWindow({-250, 0});
    frontEnd.PointerDown(start);
    // The window has half the canvas scale, so the 500 units are 250 pixels, sent as ten moves of
    // 25. The last move already reaches the end point, so the release adds no travel.
    for (int i = 1; i <= 10; ++i) frontEnd.PointerMove(start + (end - start) * (float(i) / 10));
    frontEnd.PointerUp(end);
    EXPECT_NEAR(scroll.horizontalNormalizedPosition(), 0.25f, 0.01f);
    EXPECT_EQ(taps, 0);
    Click(end);
    EXPECT_EQ(taps, 1) << "a press without travel is a tap";
    // A wheel notch moves 120 units of the 2000.
    frontEnd.pointer().Wheel({0, 0}, 2);
    EXPECT_NEAR(scroll.horizontalNormalizedPosition(), 0.25f + 0.12f, 0.01f);
    frontEnd.pointer().Wheel({0, 800}, 2);
    EXPECT_NEAR(scroll.horizontalNormalizedPosition(), 0.37f, 0.01f) << "not over the view";
}

TEST_F(PointerTest, GameKeysAreHeldAndPressedForOneFrame) {
    struct Case {
        SDL_Keycode sdl;
        Key key;
    };
    for (const Case& c :
         {Case{SDLK_SPACE, Key::Space}, Case{SDLK_RETURN, Key::Enter},
          Case{SDLK_ESCAPE, Key::Escape}, Case{SDLK_TAB, Key::Tab}, Case{SDLK_LEFT, Key::Left},
          Case{SDLK_RIGHT, Key::Right}, Case{SDLK_UP, Key::Up}, Case{SDLK_DOWN, Key::Down},
          Case{SDLK_LSHIFT, Key::Shift}, Case{SDLK_RSHIFT, Key::Shift}}) {
        frontEnd.pointer().KeyEvent(c.sdl, true, false);
        EXPECT_TRUE(runtime.input().GetKeyDown(c.key));
        EXPECT_TRUE(runtime.input().GetKey(c.key));
        // A frame ends the "down" state but not the "held" one, so the repeat that follows meets a
        // key that is still held.
        runtime.Frame();
        EXPECT_FALSE(runtime.input().GetKeyDown(c.key)) << "pressed only in its frame";
        frontEnd.pointer().KeyEvent(c.sdl, true, true);
        EXPECT_FALSE(runtime.input().GetKeyDown(c.key)) << "a repeat is no new press";
        // The release also readies the next case: both shift keys map to Key::Shift, and the
        // second must start from a key that is up.
        frontEnd.pointer().KeyEvent(c.sdl, false, false);
        EXPECT_FALSE(runtime.input().GetKey(c.key));
    }
}

TEST_F(PointerTest, TypingGoesToTheFocusedFieldUntilATapElsewhere) {
    Object& box = AddImage(nullptr, "input", "panel", {1, 1, 1, 1}, {0, 300}, {600, 100});
    auto& field = box.AddComponent<InputField>();
    std::string ended;
    field.onEndEdit.AddListener([&ended](const std::string& text) { ended = text; });
    Click(frontEnd.mapping().ToWindow({0, 300}));
    ASSERT_TRUE(field.focused());
    // The two bytes C3 A9 are one UTF-8 character. The text becomes five characters, three
    // backspaces take the "k", the "o" and the space, and the fourth must take both bytes at once.
    frontEnd.pointer().TextEntered("h\xC3\xA9");
    frontEnd.pointer().TextEntered(" ok");
    frontEnd.pointer().KeyEvent(SDLK_SPACE, true, false);
    EXPECT_FALSE(runtime.input().GetKeyDown(Key::Space)) << "keys type, they do not play";
    frontEnd.pointer().KeyEvent(SDLK_BACKSPACE, true, false);
    frontEnd.pointer().KeyEvent(SDLK_BACKSPACE, true, false);
    frontEnd.pointer().KeyEvent(SDLK_BACKSPACE, true, false);
    EXPECT_EQ(field.text(), "h\xC3\xA9") << "backspace removes whole characters";
    frontEnd.pointer().KeyEvent(SDLK_BACKSPACE, true, false);
    EXPECT_EQ(field.text(), "h");
    // The box spans y 250 to 350, so this tap misses it. Losing the focus must report the final
    // text through onEndEdit.
    Click(frontEnd.mapping().ToWindow({0, -500}));
    EXPECT_FALSE(field.focused());
    EXPECT_EQ(ended, "h");
    frontEnd.pointer().TextEntered("x");
    EXPECT_EQ(field.text(), "h") << "no field, no typing";
}

TEST_F(PointerTest, EnterEndsEditing) {
    Object& box = runtime.CreateObject("input");
    box.SetSize({600, 100});
    auto& field = box.AddComponent<InputField>();
    int ends = 0;
    field.onEndEdit.AddListener([&ends](const std::string&) { ++ends; });
    Click(frontEnd.mapping().ToWindow({0, 0}));
    frontEnd.pointer().TextEntered("hi");
    frontEnd.pointer().KeyEvent(SDLK_RETURN, true, false);
    EXPECT_FALSE(field.focused());
    EXPECT_EQ(ends, 1);
    // The Enter that ends the editing is used up by the field and must not also reach the game as
    // a key press.
    EXPECT_FALSE(runtime.input().GetKeyDown(Key::Enter));
}

TEST_F(PointerTest, AClickFromTheEventQueueIsOnScreenInTheSameStep) {
    // The button moves a marker when tapped; one step later the marker is drawn there.
    Object& marker = AddImage(nullptr, "marker", "", {0.9f, 0.1f, 0.1f, 1}, {-300, 0}, {100, 100});
    Object& button = AddImage(nullptr, "go", "button", {1, 1, 1, 1}, {0, -600}, {300, 150});
    button.AddComponent<Button>().onClick.AddListener([&marker] {
        marker.SetLocalPosition({300, 0, 0});
    });
    frontEnd.Step();
    EXPECT_EQ(Dominant(At({-300, 0})), 'r');
    const Vec2 pixel = frontEnd.mapping().ToWindow({0, -600});
    // Press and release are both queued before the next Step, so that one step has to handle the
    // whole tap and then draw its result.
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = int(pixel.x);
        e.button.y = int(pixel.y);
        SDL_PushEvent(&e);
    }
    ASSERT_TRUE(frontEnd.Step());
    EXPECT_EQ(Dominant(At({300, 0})), 'r');
    EXPECT_TRUE(Near(At({-300, 0}), Canvas()));
}

TEST_F(PointerTest, ClosingTheWindowEndsTheLoop) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    int frames = 0;
    // The limit of 1000 only keeps the test from hanging if the quit event were missed.
    frontEnd.Run([&] { return ++frames < 1000; });
    EXPECT_EQ(frames, 1);
    EXPECT_FALSE(frontEnd.Step());
}

}  // namespace
}  // namespace engine::sdl::testing
