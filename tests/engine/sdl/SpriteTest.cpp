// Every sprite id the scenes use is painted and shows up where it is drawn.
#include "RenderFixture.hpp"

namespace engine::sdl::testing {
namespace {

// Checks sprites by id in the front end's sprite store and by the pixels they leave in a drawn
// frame. The sheet test walks this list twice with the same position formula, first to place the
// images and then, after one Draw, to sample them, so both loops must stay in step. The dice test
// draws one face at a time at the same spot.
const char* const kSceneSprites[] = {"cell",          "star",          "yard",
                                     "prison",        "final",         "board",
                                     "keypress-up",   "keypress-left", "keypress-upleft",
                                     "pawn",          "signal",        "trap",
                                     "dice-1",        "dice-2",        "dice-3",
                                     "dice-4",        "dice-5",        "dice-6",
                                     "dice-blank",    "medal-1",       "medal-2",
                                     "medal-3",       "medal-4",       "avatar-computer",
                                     "avatar-person", "panel",         "button",
                                     "button-round",  "card",          "window",
                                     "toggle-on",     "toggle-off",    "coin",
                                     "stamp",         "icon-home",     "icon-settings",
                                     "icon-add",      "icon-sound",    "icon-chat",
                                     "icon-play"};

using SpriteTest = RenderFixture;

TEST_F(SpriteTest, TryFindGivesPaintedSpritesOnly) {
    const Sprite* pawn = frontEnd.sprites().TryFind("pawn");
    ASSERT_NE(pawn, nullptr);
    // Comparing addresses shows that both lookups give the same stored sprite, not equal copies.
    EXPECT_EQ(pawn, &frontEnd.sprites().Find("pawn"));
    EXPECT_NE(pawn->texture, nullptr);
    EXPECT_EQ(frontEnd.sprites().TryFind("no-such-sprite"), nullptr);
    EXPECT_EQ(frontEnd.sprites().TryFind(""), nullptr) << "the plain shape is no painted sprite";
}

TEST_F(SpriteTest, EverySceneSpriteIsPaintedAndVisible) {
    // A sheet of every sprite, 6 to a row; each must change pixels inside its own cell.
    constexpr float kCell = 170;
    int index = 0;
    for (const char* id : kSceneSprites) {
        EXPECT_TRUE(frontEnd.sprites().Has(id)) << id;
        // Index 7 gives column 1 and row 1, so its centre is (-255, 680). The images are 150 wide
        // at a spacing of 170, which leaves a gap of 20 between neighbours.
        const Vec2 at{-425 + kCell * float(index % 6), 850 - kCell * float(index / 6)};
        AddImage(nullptr, id, id, {1, 1, 1, 1}, at, {150, 150});
        ++index;
    }
    // A dark backdrop, so white-on-transparent sprites (signal, stamp) show too.
    AddImage(nullptr, "dark", "", {0.3f, 0.35f, 0.45f, 1}, {0, 0}, {1080, 1920})
        .SetAsFirstSibling();
    Draw();
    index = 0;
    for (const char* id : kSceneSprites) {
        const Vec2 at{-425 + kCell * float(index % 6), 850 - kCell * float(index / 6)};
        int changed = 0;
        // Steps of 6 from -60 to 60 give 21 by 21, or 441, samples. They stay inside the image's
        // half size of 75, so a neighbour cannot add to the count.
        for (float y = -60; y <= 60; y += 6)
            for (float x = -60; x <= 60; x += 6)
                changed += !Near(At(at + Vec2{x, y}), {0.3f, 0.35f, 0.45f, 1}, 0.03f);
        EXPECT_GT(changed, 8) << id;
        ++index;
    }
    // The variable's value is handed over as the path of the image to write; unset, nothing is
    // saved.
    if (const char* dir = std::getenv("QUARTET_SPRITE_SHEET")) frontEnd.SaveScreenshot(dir);
}

TEST_F(SpriteTest, DiceFacesDiffer) {
    // Each face shows its own pips: the centre pip only on odd faces.
    for (int face = 1; face <= 6; ++face) {
        Object& die = AddImage(nullptr, "die", "dice-" + std::to_string(face), {1, 1, 1, 1}, {0, 0},
                               {300, 300});
        Draw();
        const bool centrePip = face % 2 == 1;
        const Color centre = At({0, 0});
        // Pips are dark, so a red value below 0.5 at the centre means a pip: expected for 1, 3 and
        // 5, not for 2, 4 and 6.
        EXPECT_EQ(centre.r < 0.5f, centrePip) << "face " << face;
        die.Destroy();
        // The frame after Destroy lets the old die go before the next face is drawn in its place.
        runtime.Frame();
    }
}

}  // namespace
}  // namespace engine::sdl::testing
