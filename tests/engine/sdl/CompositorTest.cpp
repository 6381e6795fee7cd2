// Frames drawn over the kept picture of the last one look exactly as if drawn whole.
#include <functional>
#include <string>
#include <vector>

#include "RenderFixture.hpp"

#include "engine/Widgets.hpp"
#include "engine/sdl/Compositor.hpp"

namespace engine::sdl::testing {
namespace {

// Checks the compositor at two levels. The first tests change a scene through the runtime, draw it
// over the kept picture, then compare the pixels with a forced whole redraw or count how many were
// redrawn. The later ones hand quad lists straight to a compositor whose output is a surface in
// memory, where the bytes can be read or spoiled between frames. In both, a first frame must be
// shown before a later one can be incremental.
const Color kRed{0.9f, 0.15f, 0.15f, 1};
const Color kBlue{0.15f, 0.25f, 0.9f, 1};

// Every pixel of a frame, as read through the front end.
std::vector<Color> Pixels(FrontEnd& frontEnd, int width, int height) {
    std::vector<Color> out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) out.push_back(frontEnd.PixelAt(x, y));
    return out;
}

// Compares exactly, without a tolerance, and leaves alpha out. Both lists must have the same
// length, since only the first one's size bounds the loop.
int Differences(const std::vector<Color>& a, const std::vector<Color>& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        n += a[i].r != b[i].r || a[i].g != b[i].g || a[i].b != b[i].b;
    return n;
}

class IncrementalFrames : public RenderFixture {
  public:
    IncrementalFrames() : RenderFixture(kWidth, kHeight) {}
    static constexpr int kWidth = 216, kHeight = 384;
};

TEST_F(IncrementalFrames, MatchAWholeRedrawAfterEveryKindOfChange) {
    Object& board = runtime.CreateObject("board");
    AddImage(&board, "cell", "", kBlue, {-200, 0}, {300, 300});
    Object& pawn = AddImage(&board, "pawn", "pawn", kRed, {-200, 0}, {160, 160});
    Object& other = AddImage(&board, "other", "pawn", kBlue, {-150, 40}, {160, 160});
    Object& label = runtime.CreateObject("label");
    label.SetLocalPosition({0, 600, 0});
    auto& text = label.AddComponent<Text>("one", 90);
    Object& view = runtime.CreateObject("view");
    view.SetLocalPosition({0, -500, 0});
    view.SetSize({400, 200});
    auto& scroll = view.AddComponent<ScrollView>();
    Object& content = view.CreateChild("content");
    content.SetSize({1200, 150});
    scroll.content = Ref<Object>(&content);
    // The strip is one flat colour, so scrolling it alone would change no pixel inside the view.
    // The spot on it moves: at position 0 it shows 100 units right of the view's middle, and at
    // 0.7 it has shifted by 0.7 * 800 = 560 units and is out of sight.
    AddImage(&content, "strip", "", kRed, {0, 0}, {1200, 150});
    AddImage(&content, "spot", "coin", kBlue, {-300, 0}, {120, 120});

    // The changes add up: each one starts from the scene that those before it left, so their order
    // is part of the test.
    const std::vector<std::pair<std::string, std::function<void()>>> changes = {
        {"a pawn walks",
         [&] {
             pawn.SetLocalPosition({100, 0, 0});
         }},
        {"a pawn goes behind its cell", [&] { pawn.SetAsFirstSibling(); }},
        {"a pawn fades", [&] { other.GetComponent<Image>()->color.a = 0.4f; }},
        {"a text changes", [&] { text.text = "two words"; }},
        {"the board turns", [&] { board.SetLocalRotation(90); }},
        {"a pawn is hidden", [&] { other.SetActive(false); }},
        {"the list scrolls", [&] { scroll.SetHorizontalNormalizedPosition(0.7f); }},
        {"a pawn grows",
         [&] {
             pawn.SetLocalScale({1.5f, 1.5f, 1});
         }},
    };
    // Gives the first change a kept picture to be drawn over.
    Draw();
    for (const auto& [what, change] : changes) {
        change();
        Draw();
        const std::vector<Color> incremental = Pixels(frontEnd, kWidth, kHeight);
        // Drops the kept picture, so the same scene is now drawn whole as the reference. That
        // frame is also the correct base for the next change, which keeps an error in one step
        // from spreading to the following ones.
        frontEnd.renderer().Invalidate();
        Draw();
        EXPECT_EQ(Differences(incremental, Pixels(frontEnd, kWidth, kHeight)), 0) << what;
    }
}

TEST_F(IncrementalFrames, RedrawOnlyAroundASmallChange) {
    AddImage(nullptr, "panel", "", kBlue, {0, 0}, {1000, 1800});
    Object& pawn = AddImage(nullptr, "pawn", "pawn", kRed, {-200, 0}, {100, 100});
    Draw();
    EXPECT_EQ(frontEnd.renderer().compositor().redrawnPixels(), kWidth * kHeight);
    pawn.SetLocalPosition({-180, 0, 0});
    Draw();
    const long long redrawn = frontEnd.renderer().compositor().redrawnPixels();
    EXPECT_GT(redrawn, 0);
    // The window shows 0.2 pixels per canvas unit, so the pawn is 20 pixels wide and moves by 4.
    // Its old and new places together cover about 24 * 20 = 480 pixels, while the limit is 216 *
    // 384 / 20 = 4147, which leaves room for margins and rounding.
    EXPECT_LT(redrawn, kWidth * kHeight / 20);
    Draw();
    EXPECT_EQ(frontEnd.renderer().compositor().redrawnPixels(), 0) << "nothing changed";
}

// A 64 x 64 memory picture, and opaque red quads as wide as it starting at x.
class CompositorOnMemory : public ::testing::Test {
  protected:
    // A fatal failure here keeps the test body from running with a null renderer.
    void SetUp() override { ASSERT_TRUE(renderer); }
    static DrawCommand Quad(float x, Uint8 red) {
        auto v = [&](float px, float py) { return SDL_Vertex{{px, py}, {red, 0, 0, 255}, {}}; };
        // The clip is the whole picture, so a quad at x = 32 runs on to 96 but paints only the
        // right half.
        return DrawCommand::Quad(nullptr, 0, SDL_BLENDMODE_NONE, {0, 0, 64, 64},
                                 {v(x, 0), v(x + 64, 0), v(x + 64, 64), v(x, 64)});
    }
    // Must be declared before the renderer, which draws into this surface: members are built in
    // order and destroyed in reverse, so the surface outlives it.
    SurfacePtr surface{SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32)};
    RendererPtr renderer{SDL_CreateSoftwareRenderer(surface.get())};
};

// A window's back buffer holds anything after presenting: the kept picture must cover it.
TEST_F(CompositorOnMemory, RefillsAnUndefinedBackBufferFromTheKeptPicture) {
    Compositor compositor(renderer.get(), /*outputKeepsPixels=*/false);
    compositor.Show({Quad(0, 200)});
    // Stands in for a back buffer with undefined content: green is in none of the quads, so any
    // green left over shows a pixel that was not refilled.
    SDL_FillRect(surface.get(), nullptr, SDL_MapRGBA(surface->format, 0, 255, 0, 255));
    // The first quad is unchanged and only the right half differs from the last frame. The left
    // half can therefore turn red again only if it is copied from the kept picture.
    compositor.Show({Quad(0, 200), Quad(32, 100)});
    const auto* px = static_cast<const Uint8*>(surface->pixels);
    auto red = [&](int x, int y) { return px[y * surface->pitch + x * 4]; };
    auto green = [&](int x, int y) { return px[y * surface->pitch + x * 4 + 1]; };
    EXPECT_EQ(red(5, 5), 200);
    EXPECT_EQ(green(5, 5), 0) << "the unchanged half came from the kept picture";
    EXPECT_EQ(red(50, 50), 100);
}

// Each frame's commands go into storage a past frame already grew, not a new allocation.
TEST_F(CompositorOnMemory, HandsBackTheStorageOfTheFrameItNoLongerKeeps) {
    Compositor compositor(renderer.get(), /*outputKeepsPixels=*/true);
    std::vector<DrawCommand> frame{Quad(0, 200), Quad(32, 100)};
    // Moving a vector hands over its buffer, so this address still identifies the storage after
    // the frame is given away.
    const DrawCommand* firstStorage = frame.data();
    std::vector<DrawCommand> spent = compositor.Show(std::move(frame));
    EXPECT_TRUE(spent.empty());
    spent.push_back(Quad(0, 50));
    // The second frame replaces the first as the kept one, which frees the first frame's storage
    // to be returned, emptied but still allocated.
    spent = compositor.Show(std::move(spent));
    EXPECT_TRUE(spent.empty());
    EXPECT_EQ(spent.data(), firstStorage) << "the first frame's storage comes back";
    // SDL may still hold queued draw commands; they have to run before the surface's bytes are
    // read.
    SDL_RenderFlush(renderer.get());
    const auto* px = static_cast<const Uint8*>(surface->pixels);
    EXPECT_EQ(px[50 * surface->pitch + 50 * 4], 50) << "the second frame was drawn";
}

}  // namespace
}  // namespace engine::sdl::testing
