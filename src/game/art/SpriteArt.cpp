/*
 * Gathers the sprite recipes into one list, board first, and provides the shared relief effects
 * that draw shapes as raised, hollow or engraved.
 */
#include "game/art/SpriteArt.hpp"

namespace quartet::art {

std::vector<SpriteRecipe> AllSpriteRecipes() {
    std::vector<SpriteRecipe> all = BoardSpriteRecipes();
    for (auto* more : {&PieceSpriteRecipes, &UiSpriteRecipes})
        for (auto& recipe : more()) all.push_back(std::move(recipe));
    return all;
}


void Raised(PixelCanvas& c, const Sdf& body, float depth, Rgba light, Rgba dark) {
    using namespace shapes;
    // Both outer shadows come before the fill, which covers the part under the body and leaves
    // only their rims.
    c.Shadow(body, kShadow, depth * 1.4f, {depth * 0.8f, depth * 0.8f});
    c.Shadow(body, kHighlight, depth * 1.4f, {-depth * 0.7f, -depth * 0.7f});
    c.Fill(body, Diagonal(light, dark, {0, 0}, {100, c.designHeight()}));
    c.InnerShadow(body, Hex(0xFFFFFF, 0.7f), depth * 0.5f, {depth * 0.35f, depth * 0.35f});
    c.InnerShadow(body, Hex(0xA7B3C8, 0.35f), depth * 0.5f, {-depth * 0.3f, -depth * 0.3f});
}

void Inset(PixelCanvas& c, const Sdf& hollow, float depth, Rgba fill) {
    c.Fill(hollow, fill);
    // Dark and light sit on opposite sides from Raised, so the shape reads as pressed in.
    c.InnerShadow(hollow, Hex(0x8E9BB4, 0.6f), depth, {depth * 0.7f, depth * 0.7f});
    c.InnerShadow(hollow, Hex(0xFFFFFF, 0.9f), depth, {-depth * 0.6f, -depth * 0.6f});
}

void Glyph(PixelCanvas& c, const Sdf& glyph, Rgba ink) {
    // Drawn first, so the ink leaves only a thin light edge visible.
    c.Shadow(glyph, Hex(0xFFFFFF, 0.8f), 1.2f, {0.8f, 1.0f});
    c.Fill(glyph, ink);
}

}  // namespace quartet::art
