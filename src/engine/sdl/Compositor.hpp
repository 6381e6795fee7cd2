#pragma once
// Keeps the last frame's picture and redraws only the parts of it that a new frame changes.
// Most frames of a match move a piece or a die; on a CPU rasterizer redrawing the whole
// window for that is most of a frame's time.
#include <vector>

#include "engine/sdl/DrawList.hpp"
#include "engine/sdl/SdlContext.hpp"

namespace engine::sdl {

class Compositor {
  public:
    /// `outputKeepsPixels`: the renderer's output still holds the last frame when the next
    /// one starts (a memory picture, an offscreen pixel buffer), so changes are drawn straight
    /// into it. A window's back buffer does not: the picture is kept in a target texture and
    /// copied to the window each frame.
    Compositor(SDL_Renderer* renderer, bool outputKeepsPixels)
        : renderer_(renderer), outputKeepsPixels_(outputKeepsPixels) {}

    /// Draws `frame` to the renderer's output, redrawing only where it differs from the last
    /// frame shown. The whole frame is drawn when nothing is kept yet (the first frame, a new
    /// output size, a renderer without target textures). Returns an empty vector that keeps
    /// a spent frame's storage, for the next frame's commands.
    std::vector<DrawCommand> Show(std::vector<DrawCommand> frame);
    /// Forgets the kept picture; the next frame is drawn whole (the renderer lost its targets).
    void Invalidate();
    /// Pixels redrawn by the last Show.
    long long redrawnPixels() const { return redrawnPixels_; }

  private:
    SDL_Texture* Picture();
    DirtyRegion Changes(const std::vector<DrawCommand>& frame, const SDL_Rect& whole) const;
    void Redraw(const std::vector<DrawCommand>& frame, const SDL_Rect& area);
    void Submit(const DrawCommand& command, const SDL_Rect& area);

    SDL_Renderer* renderer_;
    bool outputKeepsPixels_;
    TexturePtr picture_;
    bool pictureFailed_ = false;
    int width_ = 0, height_ = 0;
    std::vector<DrawCommand> shown_;  // empty: nothing kept
    long long redrawnPixels_ = 0;
};

}  // namespace engine::sdl
