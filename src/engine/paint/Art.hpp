#pragma once
// What a game hands its front end: the sprites to paint, what its animator parameters do to a
// drawing, and its sounds. The front end draws and plays these and knows nothing else of them.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.hpp"
#include "engine/Media.hpp"
#include "engine/paint/PixelCanvas.hpp"

namespace engine::paint {

/// How to paint one sprite.
struct SpriteRecipe {
    std::string id;
    int pixelWidth = 128;
    int pixelHeight = 128;
    std::function<void(PixelCanvas&)> paint;  // design units: 100 across
    /// Nine-slice border in design units (0: the picture stretches as a whole); the border
    /// keeps this size in canvas units when drawn, so corners stay round on any rect.
    float sliceBorder = 0;
    float sliceCanvasUnits = 0;
    /// A sprite drawn first, untinted, under this one (shadows and rims that keep their
    /// colour whatever the image colour is).
    std::string underlay{};
};

/// What an object's animator makes of its drawing at a moment.
struct AnimatedLook {
    Affine2 motion;                     // applied inside the object's own transform
    std::optional<std::string> sprite;  // replaces the image's sprite
    float glow = 0;                     // opacity of the highlight around the rect
};

struct Art {
    /// Every sprite, painted once at start-up.
    std::function<std::vector<SpriteRecipe>()> sprites;
    /// The sprite of the window's icon ("" for none).
    std::string iconSprite;
    /// The look of an object with `animator` (or none) at `seconds`; none: animators change
    /// nothing.
    std::function<AnimatedLook(const Animator* animator, double seconds)> look;
    /// The sound clips' ids: the sound ids in their order, then clips objects play themselves.
    std::vector<std::string> clipIds;
    /// Mono samples in -1..1 of clip `id` at `sampleRate`; empty for an unknown id.
    std::function<std::vector<float>(std::string_view id, int sampleRate)> clip;
};

}  // namespace engine::paint
