#pragma once
// Draws the object tree: active objects in tree order (later siblings on top), each with its
// world transform, its image, its text and the look of its widget.
#include <vector>

#include "engine/Graphics.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "engine/paint/Art.hpp"
#include "engine/sdl/CanvasMapping.hpp"
#include "engine/sdl/Compositor.hpp"
#include "engine/sdl/PictureCache.hpp"
#include "engine/sdl/SpriteAtlas.hpp"
#include "engine/sdl/TextCache.hpp"

namespace engine::sdl {

class Renderer {
  public:
    /// Colour of the canvas behind every object, and of the letterbox around it.
    static constexpr Color kCanvasColor{0.906f, 0.925f, 0.953f, 1};
    static constexpr Color kLetterboxColor{0.78f, 0.81f, 0.86f, 1};

    /// `outputKeepsPixels`: see Compositor.
    Renderer(SDL_Renderer* renderer, SpriteAtlas& sprites, TextCache& texts,
             const paint::Art& art, bool outputKeepsPixels);

    /// Draws every root of `runtime` over the canvas colour; `seconds` drives the caret
    /// blink. Only what changed since the last Draw is drawn again.
    void Draw(Runtime& runtime, const CanvasMapping& mapping, double seconds);
    /// The next Draw draws the whole window (its kept picture was lost).
    void Invalidate() { compositor_.Invalidate(); }
    const Compositor& compositor() const { return compositor_; }

  private:
    void DrawObject(Object& object, const Affine2& parentWorld);
    void DrawImage(const Object& object, const Image* image, const Affine2& m);
    void DrawToggle(const Object& object, const Toggle& toggle, const Image* image,
                    const Affine2& m);
    void DrawText(const Text& text, Vec2 size, const Affine2& m);
    void DrawInputField(const Object& object, const InputField& field, const Affine2& m);
    /// The sprite stretched over the local rect `size` centred at `centre`.
    void DrawSprite(const Sprite& sprite, const Affine2& m, Vec2 size, Color color,
                    Vec2 centre = {});
    /// A texture (nullptr: flat colour) over the local rect with corners (x0, y0) top-left
    /// and (x1, y1) bottom-right.
    void DrawQuad(SDL_Texture* texture, std::uint64_t serial, const Affine2& m, Vec2 topLeft,
                  Vec2 bottomRight, Color color, SDL_FPoint uv0 = {0, 0}, SDL_FPoint uv1 = {1, 1});
    /// A window-pixel rect in a flat colour.
    void Fill(const SDL_Rect& rect, Color color);
    void PushClip(const Affine2& m, Vec2 size);
    void PopClip();

    SDL_Renderer* renderer_;
    SpriteAtlas* sprites_;
    TextCache* texts_;
    const paint::Art* art_;
    Affine2 canvasToWindow_;
    double seconds_ = 0;
    std::vector<SDL_Rect> clips_;
    std::vector<DrawCommand> frame_;
    Compositor compositor_;
    PictureCache pictures_;
};

}  // namespace engine::sdl
