// The front end paints, animates and plays only the art it is given.
#include "RenderFixture.hpp"

#include "engine/Media.hpp"
#include "engine/paint/Shapes.hpp"

namespace engine::sdl::testing {
namespace {

paint::SpriteRecipe Swatch(const std::string& id, paint::Rgba colour) {
    return {id, 32, 32, [colour](paint::PixelCanvas& c) {
                c.Fill([](Vec2) { return -1.f; }, colour);
            }};
}

// Two flat sprites; an animator's "swap" shows the second in place of the first.
paint::Art SwatchArt() {
    paint::Art art;
    art.sprites = [] {
        return std::vector<paint::SpriteRecipe>{Swatch("first", {1, 0, 0, 1}),
                                                Swatch("second", {0, 0, 1, 1})};
    };
    art.look = [](const Animator* animator, double) {
        paint::AnimatedLook look;
        if (animator && animator->GetBool("swap")) look.sprite = "second";
        return look;
    };
    art.clipIds = {"beep"};
    art.clip = [](std::string_view id, int rate) {
        return id == "beep" ? std::vector<float>(std::size_t(rate / 10), 0.5f)
                            : std::vector<float>{};
    };
    return art;
}

struct GivenArtTest : RenderFixture {
    GivenArtTest() : RenderFixture(540, 960, SwatchArt()) {}
};

TEST_F(GivenArtTest, ItsSpritesAreDrawnAndItsLooksDecideWhatAnAnimatorShows) {
    Object& swatch = AddImage(nullptr, "swatch", "first", {1, 1, 1, 1}, {0, 0}, {300, 300});
    auto& animator = swatch.AddComponent<Animator>();
    Draw();
    EXPECT_EQ(Dominant(At({0, 0})), 'r');
    animator.SetBool("swap", true);
    Draw();
    EXPECT_EQ(Dominant(At({0, 0})), 'b');
    // The game's own names mean nothing here.
    animator.SetBool("fired", true);
    Draw();
    EXPECT_EQ(Dominant(At({0, 0})), 'b');
}

TEST_F(GivenArtTest, OnlyItsClipsArePlayed) {
    EXPECT_EQ(frontEnd.audio().ClipLength("beep"), std::size_t(AudioPlayer::kSampleRate / 10));
    EXPECT_EQ(frontEnd.audio().ClipLength("dice"), 0u);
}

}  // namespace
}  // namespace engine::sdl::testing
