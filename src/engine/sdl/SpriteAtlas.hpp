#pragma once
// The sprite textures by id, painted from their recipes when the front end starts.
#include <map>
#include <optional>
#include <set>
#include <string>

#include "engine/Math.hpp"
#include "engine/paint/Art.hpp"
#include "engine/sdl/SdlContext.hpp"

namespace engine::sdl {

/// One drawable sprite.
struct Sprite {
    SDL_Texture* texture = nullptr;
    int width = 0, height = 0;
    float slicePixels = 0;       // nine-slice border in texture pixels; 0: no slicing
    float sliceCanvasUnits = 0;  // the border's drawn size in canvas units
    /// The flat colour of a sliced sprite's middle, drawn without the texture (much less
    /// work for a software rasterizer on large panels).
    std::optional<Color> solidCentre;
    /// Drawn first, untinted (see SpriteRecipe::underlay); nullptr for none.
    const Sprite* underlay = nullptr;
};

class SpriteAtlas {
  public:
    /// Paints every sprite of `art` into textures of `renderer`.
    SpriteAtlas(SDL_Renderer* renderer, const paint::Art& art);

    /// The sprite with `id`; the plain rounded rect for an empty id, and for an unknown id
    /// (logged once per id).
    const Sprite& Find(const std::string& id);
    /// The painted sprite with `id`, or nullptr (nothing logged).
    const Sprite* TryFind(const std::string& id) const {
        const auto it = sprites_.find(id);
        return it == sprites_.end() ? nullptr : &it->second;
    }
    /// Whether `id` names a painted sprite.
    bool Has(const std::string& id) const { return TryFind(id) != nullptr; }
    std::size_t size() const { return sprites_.size(); }

  private:
    std::map<std::string, Sprite> sprites_;
    std::map<std::string, TexturePtr> textures_;
    Sprite plain_;
    TexturePtr plainTexture_;
    std::set<std::string> reported_;
};

}  // namespace engine::sdl
