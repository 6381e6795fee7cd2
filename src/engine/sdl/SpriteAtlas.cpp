/*
 * Paints the sprites of an art set once, at construction, and afterwards answers lookups by id.
 * Worker threads turn recipes into memory surfaces; the constructing thread collects these,
 * uploads each one through the renderer and then links sprites to their underlays. The atlas owns
 * the textures in a map of their own, while the sprites carry plain pointers to them, so a sprite
 * must not be used after its atlas is gone. A separate plain shape stands in for ids that name no
 * sprite.
 */
#include "engine/sdl/SpriteAtlas.hpp"

#include <cmath>
#include <cstdlib>
#include <future>
#include <vector>

#include "engine/Log.hpp"
#include "engine/paint/Shapes.hpp"
#include "engine/sdl/CanvasSurface.hpp"

namespace engine::sdl {
namespace {

using paint::PixelCanvas;
using paint::Rgba;
using paint::SpriteRecipe;
namespace shapes = paint::shapes;

struct Painted {
    SpriteRecipe recipe;
    SurfacePtr surface;
};

Painted PaintRecipe(SpriteRecipe recipe) {
    PixelCanvas canvas(recipe.pixelWidth, recipe.pixelHeight);
    recipe.paint(canvas);
    return {std::move(recipe), SurfaceOf(canvas)};
}

SpriteRecipe PlainRecipe() {
    return {"",
            64,
            64,
            [](PixelCanvas& c) {
                c.Fill(shapes::RoundRect({50, 50}, {49, 49}, 30), Rgba{1, 1, 1, 1}); },
            40,
            16};
}

// The colour of the middle patch when it is flat enough to draw as one colour.
std::optional<Color> FlatCentre(const SDL_Surface& s, float border) {
    // The border is rounded up so that no border pixel counts as middle: a border of 25.6 on a
    // surface 64 wide leaves columns 26 to 37. A border that meets itself leaves no middle and
    // gives nullopt.
    const int x0 = int(std::ceil(border)), y0 = x0, x1 = s.w - x0, y1 = s.h - y0;
    if (x1 <= x0 || y1 <= y0) return std::nullopt;
    const auto* bytes = static_cast<const Uint8*>(s.pixels);
    auto at = [&](int x, int y) { return bytes + y * s.pitch + x * 4; };
    const Uint8* mid = at(s.w / 2, s.h / 2);
    // Each channel, alpha included, may differ from the middle pixel by at most 10; one pixel
    // beyond that keeps the texture in use for the middle.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            for (int k = 0; k < 4; ++k)
                if (std::abs(int(at(x, y)[k]) - int(mid[k])) > 10) return std::nullopt;
    return Color::FromBytes(mid[0], mid[1], mid[2], mid[3]);
}

Sprite Upload(SDL_Renderer* renderer, const Painted& painted, TexturePtr& owner) {
    owner.reset(SDL_CreateTextureFromSurface(renderer, painted.surface.get()));
    if (!owner) {
        LogError("sprite " + painted.recipe.id + " could not be made: " + SdlError());
        return {};
    }
    SDL_SetTextureBlendMode(owner.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(owner.get(), SDL_ScaleModeLinear);
    const SpriteRecipe& r = painted.recipe;
    // The recipe's border is in hundredths of the picture's width: 25 on a picture 128 wide is 25
    // * 1.28 = 32 pixels. The same scale serves the height.
    const float pixelsPerUnit = float(r.pixelWidth) / 100.f;
    Sprite sprite{owner.get(),        r.pixelWidth, r.pixelHeight, r.sliceBorder * pixelsPerUnit,
                  r.sliceCanvasUnits, std::nullopt, nullptr};
    if (r.sliceBorder > 0) sprite.solidCentre = FlatCentre(*painted.surface, sprite.slicePixels);
    return sprite;
}

}  // namespace

SpriteAtlas::SpriteAtlas(SDL_Renderer* renderer, const paint::Art& art) {
    // Painting is pure arithmetic on separate pictures, so a few worker threads share it.
    std::vector<SpriteRecipe> recipes = art.sprites ? art.sprites() : std::vector<SpriteRecipe>{};
    std::map<std::string, std::string> underlays;
    for (const SpriteRecipe& r : recipes)
        if (!r.underlay.empty()) underlays[r.id] = r.underlay;
    constexpr std::size_t kWorkers = 4;
    // Declared after the recipes on purpose: futures from std::async wait for their threads when
    // destroyed, so the recipes that the workers read by reference outlive them even if an
    // exception leaves this constructor.
    std::vector<std::future<std::vector<Painted>>> jobs;
    for (std::size_t w = 0; w < kWorkers; ++w)
        jobs.push_back(std::async(std::launch::async, [&recipes, w] {
            std::vector<Painted> done;
            // Worker `w` takes every fourth recipe from its own index, so no two share one: of ten
            // recipes, worker 0 paints 0, 4 and 8, and worker 3 paints 3 and 7.
            for (std::size_t i = w; i < recipes.size(); i += kWorkers)
                done.push_back(PaintRecipe(recipes[i]));
            return done;
        }));
    for (auto& job : jobs)
        for (const Painted& painted : job.get()) {
            const std::string& id = painted.recipe.id;
            if (!painted.surface) {
                LogError("sprite " + id + " could not be painted: " + SdlError());
                continue;
            }
            Sprite sprite = Upload(renderer, painted, textures_[id]);
            if (sprite.texture) sprites_[id] = sprite;
        }
    // Map nodes stay put, so sprites can point at each other.
    for (const auto& [id, under] : underlays)
        if (auto it = sprites_.find(id), u = sprites_.find(under);
            it != sprites_.end() && u != sprites_.end())
            it->second.underlay = &u->second;
    if (const Painted plain = PaintRecipe(PlainRecipe()); plain.surface)
        plain_ = Upload(renderer, plain, plainTexture_);
}

const Sprite& SpriteAtlas::Find(const std::string& id) {
    if (id.empty()) return plain_;
    if (auto it = sprites_.find(id); it != sprites_.end()) return it->second;
    if (reported_.insert(id).second) Log("no sprite named " + id + "; drawing a plain shape");
    return plain_;
}

}  // namespace engine::sdl
