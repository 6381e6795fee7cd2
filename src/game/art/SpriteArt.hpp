#pragma once
// The game's procedural artwork: one recipe per sprite id, painted at start-up in one soft,
// raised style (light from the top-left, pale surfaces, soft twin shadows).
#include <functional>
#include <string>
#include <vector>

#include "engine/paint/Art.hpp"
#include "engine/paint/PixelCanvas.hpp"
#include "engine/paint/Shapes.hpp"

namespace quartet::art {

using engine::Vec2;
using engine::paint::Hex;
using engine::paint::Mix;
using engine::paint::Paint;
using engine::paint::PixelCanvas;
using engine::paint::Rgba;
using engine::paint::Sdf;
using engine::paint::SpriteRecipe;
namespace shapes = engine::paint::shapes;

/// Every sprite the front end paints, in no particular order.
std::vector<SpriteRecipe> AllSpriteRecipes();
std::vector<SpriteRecipe> BoardSpriteRecipes();
std::vector<SpriteRecipe> PieceSpriteRecipes();
std::vector<SpriteRecipe> UiSpriteRecipes();

// The palette of the whole look.
inline const Rgba kSurfaceLight = Hex(0xFFFFFF);
inline const Rgba kSurfaceDark = Hex(0xE6EBF2);
inline const Rgba kShadow = Hex(0x8E9BB4, 0.55f);
inline const Rgba kHighlight = Hex(0xFFFFFF, 0.95f);
inline const Rgba kInk = Hex(0x4A5670);
inline const Rgba kAccent = Hex(0x5B7CFA);

/// A raised surface: twin soft shadows, a pale body lit from the top-left and a faint rim.
void Raised(PixelCanvas& c, const Sdf& body, float depth, Rgba light = kSurfaceLight,
            Rgba dark = kSurfaceDark);
/// A surface pressed into its background: shading inside along the top-left edges.
void Inset(PixelCanvas& c, const Sdf& hollow, float depth, Rgba fill = kSurfaceDark);
/// A glyph in ink with a soft engraved edge, for icons.
void Glyph(PixelCanvas& c, const Sdf& glyph, Rgba ink = kInk);

/// The shape marks that tell the sides apart without colour, by name; a sprite `id` has a
/// marked twin `id` + "-" + name for each.
inline const char* const kMarkNames[] = {"triangle", "square", "circle", "diamond"};
/// Paints mark `mark` (an index into kMarkNames) of radius `r` at `centre`: dark ink on a pale
/// rim, readable on a pawn or a cell of any colour, tinted or not.
void PaintMark(PixelCanvas& c, int mark, Vec2 centre, float r);
/// Each of `recipes` with its four marked twins, the mark of radius `r` at `centre`.
std::vector<SpriteRecipe> WithMarks(std::vector<SpriteRecipe> recipes, Vec2 centre, float r);

}  // namespace quartet::art
