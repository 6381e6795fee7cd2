#pragma once
// Start-up and shut-down of SDL, SDL_ttf and SDL_image for one front end.
#include <memory>
#include <string>

#include <SDL.h>

namespace engine::sdl {

/// Owning handles for SDL objects.
struct SdlDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using WindowPtr = std::unique_ptr<SDL_Window, SdlDeleter>;
using RendererPtr = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using TexturePtr = std::unique_ptr<SDL_Texture, SdlDeleter>;
using SurfacePtr = std::unique_ptr<SDL_Surface, SdlDeleter>;

/// Whether this process should draw without a display: asked for, or no display around.
bool WantsHeadless(bool asked);

/// Initialises the SDL libraries on construction and shuts them down on destruction.
class SdlContext {
  public:
    /// Headless contexts use the offscreen video driver and never touch a display.
    explicit SdlContext(bool headless);
    ~SdlContext();
    SdlContext(const SdlContext&) = delete;
    SdlContext& operator=(const SdlContext&) = delete;

    bool headless() const { return headless_; }
    /// Whether video started; false means only the software surface renderer is usable.
    bool videoReady() const { return video_; }

  private:
    bool headless_;
    bool video_ = false;
};

/// SDL's last error text, for log lines.
std::string SdlError();

}  // namespace engine::sdl
