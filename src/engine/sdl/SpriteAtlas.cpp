#include "engine/sdl/SpriteAtlas.hpp"

#include <future>
#include <vector>

#include "engine/Log.hpp"
#include "engine/sdl/SpriteArt.hpp"

namespace engine::sdl {
namespace {

struct Painted {
    SpriteRecipe recipe;
    SurfacePtr surface;
};

Painted PaintRecipe(SpriteRecipe recipe) {
    PixelCanvas canvas(recipe.pixelWidth, recipe.pixelHeight);
    recipe.paint(canvas);
    return {std::move(recipe), canvas.ToSurface()};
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

Sprite Upload(SDL_Renderer* renderer, const Painted& painted, TexturePtr& owner) {
    owner.reset(SDL_CreateTextureFromSurface(renderer, painted.surface.get()));
    if (!owner) {
        LogError("sprite " + painted.recipe.id + " could not be made: " + SdlError());
        return {};
    }
    SDL_SetTextureBlendMode(owner.get(), SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(owner.get(), SDL_ScaleModeLinear);
    const SpriteRecipe& r = painted.recipe;
    const float pixelsPerUnit = float(r.pixelWidth) / 100.f;
    return {owner.get(), r.pixelWidth, r.pixelHeight, r.sliceBorder * pixelsPerUnit,
            r.sliceCanvasUnits};
}

}  // namespace

SpriteAtlas::SpriteAtlas(SDL_Renderer* renderer) {
    // Painting is pure arithmetic on separate pictures, so a few worker threads share it.
    std::vector<SpriteRecipe> recipes = AllSpriteRecipes();
    constexpr std::size_t kWorkers = 4;
    std::vector<std::future<std::vector<Painted>>> jobs;
    for (std::size_t w = 0; w < kWorkers; ++w)
        jobs.push_back(std::async(std::launch::async, [&recipes, w] {
            std::vector<Painted> done;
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
