#include "engine/sdl/SdlContext.hpp"

#include <cstdlib>

#include <SDL_image.h>
#include <SDL_ttf.h>

#include "engine/Log.hpp"

namespace engine::sdl {

bool WantsHeadless(bool asked) {
    if (asked) return true;
    if (const char* driver = std::getenv("SDL_VIDEODRIVER"))
        if (std::string(driver) == "offscreen" || std::string(driver) == "dummy") return true;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return !(x11 && *x11) && !(wayland && *wayland);
}

SdlContext::SdlContext(bool headless) : headless_(headless) {
    if (headless_) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
        // Mesa's software OpenGL would take every core of a shared machine.
        setenv("LP_NUM_THREADS", "4", 0);
    }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    // The mouse is the touch screen: no synthetic touch or mouse events on top of it.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    if (SDL_Init(SDL_INIT_EVENTS) != 0) LogError("SDL events failed to start: " + SdlError());
    video_ = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (!video_ && !headless_) LogError("SDL video failed to start: " + SdlError());
    if (TTF_Init() != 0) LogError("SDL_ttf failed to start: " + std::string(TTF_GetError()));
    IMG_Init(IMG_INIT_PNG);
}

SdlContext::~SdlContext() {
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
}

std::string SdlError() {
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown error";
}

}  // namespace engine::sdl
