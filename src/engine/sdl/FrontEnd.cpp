/*
 * Opens a window, or a picture in memory when there is none, and drives the runtime with it. Each
 * step drains the SDL events, advances the runtime by one frame, then draws and presents. Mouse
 * positions are first converted to output pixels, and mapping_ relates those to the canvas, so it
 * is worked out again whenever the output size changes. The sprites, texts and drawing objects are
 * built on the renderer and have to be rebuilt when it is replaced.
 */
#include "engine/sdl/FrontEnd.hpp"

#include <SDL_image.h>

#include "engine/Log.hpp"
#include "engine/Media.hpp"
#include "engine/sdl/ScrollLayout.hpp"
#include "engine/sdl/CanvasSurface.hpp"
#include "engine/sdl/WindowFit.hpp"

namespace engine::sdl {
namespace {

constexpr double kFrameSeconds = 1.0 / 60;

// Mesa's software OpenGL leaves allocations behind in modules it unloads, which the leak
// checker reports; sanitizer builds draw offscreen frames with SDL's renderer instead.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// The counter's starting point is arbitrary, so only differences between two readings mean
// anything.
double Seconds() {
    return double(SDL_GetPerformanceCounter()) / double(SDL_GetPerformanceFrequency());
}

// The window's icon: the art's icon sprite, painted small.
void SetIcon(SDL_Window* window, const paint::Art& art) {
    if (art.iconSprite.empty() || !art.sprites) return;
    for (const paint::SpriteRecipe& recipe : art.sprites()) {
        if (recipe.id != art.iconSprite) continue;
        paint::PixelCanvas canvas(64, 64);
        recipe.paint(canvas);
        // SDL copies the picture into the window, so the surface may be freed right after.
        if (SurfacePtr icon = SurfaceOf(canvas)) SDL_SetWindowIcon(window, icon.get());
    }
}

// Sizes below one are raised to one: 0 x 600 gives a picture of 1 x 600.
SurfacePtr MemoryPicture(int width, int height) {
    return SurfacePtr(SDL_CreateRGBSurfaceWithFormat(0, std::max(width, 1), std::max(height, 1), 32,
                                                     SDL_PIXELFORMAT_RGBA32));
}

}  // namespace

// The output comes first, window before memory, because the drawing objects need whichever
// renderer results.
FrontEnd::FrontEnd(Runtime& runtime, FrontEndOptions options)
    : runtime_(runtime),
      options_(std::move(options)),
      sdl_(WantsHeadless(options_.headless)),
      pointer_(runtime) {
    if (sdl_.headless() && kSanitized) options_.software = true;
    // Without a display, OpenGL through the offscreen driver (Mesa's llvmpipe) is still much
    // faster than SDL's software renderer; the memory picture is the last resort.
    if (!options_.software || !sdl_.headless()) OpenWindow(sdl_.headless());
    // There is no renderer here either because the window was skipped (software drawing without a
    // display) or because OpenWindow gave up.
    if (!renderer_) OpenMemory(options_.width, options_.height);
    MakeDrawing();
    audio_ = std::make_unique<AudioPlayer>(
        options_.art,
        options_.audio && !headless() ? AudioPlayer::Output::Device : AudioPlayer::Output::Silent);
    // The callback captures this object and uses audio_, so the destructor has to clear it before
    // audio_ goes.
    runtime_.audioOutput = [this](const AudioSource& source) {
        audio_->Play(source.clip, source.pitch, source.volume);
    };
    // SDL may start with text input switched on; UpdateTextInput turns it on again while a field
    // has the focus.
    if (window_) SDL_StopTextInput();
    SDL_RendererInfo info{};
    if (renderer_ && SDL_GetRendererInfo(renderer_.get(), &info) == 0)
        Log(std::string("drawing with ") + info.name +
            (sdl_.headless() ? " without a display" : ""));
}

// The order matters. The runtime's callback is cut before the player it calls is destroyed, draw_
// goes before the sprites and texts it was built from, and all of them go before the renderer,
// which owns their textures.
FrontEnd::~FrontEnd() {
    runtime_.audioOutput = nullptr;
    audio_.reset();
    draw_.reset();
    texts_.reset();
    sprites_.reset();
    renderer_.reset();
}

// Each failure leaves renderer_ empty, which the constructor takes as the sign to draw into
// memory. Only failures of a visible window are logged.
void FrontEnd::OpenWindow(bool offscreen) {
    if (!sdl_.videoReady()) return;
    const Uint32 flags = offscreen ? SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN
                                   : SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    // Placed from the start: a window moved once it shows may stay where it first was.
    const std::optional<ScreenRect> place =
        !offscreen && options_.fitScreen ? ScreenPlace(0, {}) : std::nullopt;
    // Without a fitted place, the window is centred at the size given in the options.
    const ScreenRect at = place.value_or(ScreenRect{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                                    options_.width, options_.height});
    window_.reset(SDL_CreateWindow(options_.title.c_str(), at.x, at.y, at.w, at.h, flags));
    if (!window_) {
        if (!offscreen) LogError("window could not be opened, drawing into memory: " + SdlError());
        return;
    }
    SDL_SetWindowMinimumSize(window_.get(), kMinWindowWidth, kMinWindowHeight);
    if (!offscreen) SetIcon(window_.get(), options_.art);
    // The first placement assumed a frame of no thickness; the real borders can be asked for only
    // now that the window exists.
    if (place) RefitToFrame();
    renderer_.reset(SDL_CreateRenderer(
        window_.get(), -1, options_.software ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED));
    if (!renderer_ && !offscreen)
        renderer_.reset(SDL_CreateRenderer(window_.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!renderer_) {
        if (!offscreen) LogError("no renderer for the window, drawing into memory: " + SdlError());
        // Other methods take a set window_ to mean that frames go to a window, so it must not
        // outlive the failed renderer.
        window_.reset();
        return;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer_.get(), &info);
    // The prefix matches SDL's OpenGL ES renderers as well. The function is looked up after the
    // renderer is made, since that creates the OpenGL context.
    if (std::string(info.name).starts_with("opengl"))
        finish_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    MapToOutput();
}

// Returns none when SDL cannot tell the usable area; the opening window then takes the size in the
// options, and a refit leaves it as it is.
std::optional<ScreenRect> FrontEnd::ScreenPlace(int display, const WindowFrame& frame) const {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(display, &usable) != 0) {
        Log("the screen's usable area is unknown (" + SdlError() + "); the window opens at " +
            std::to_string(options_.width) + "x" + std::to_string(options_.height));
        return std::nullopt;
    }
    const ScreenRect place = FitWindow({usable.x, usable.y, usable.w, usable.h}, frame);
    Log("window " + std::to_string(place.w) + "x" + std::to_string(place.h) + " at " +
        std::to_string(place.x) + "," + std::to_string(place.y) + " on a usable " +
        std::to_string(usable.w) + "x" + std::to_string(usable.h) + " area");
    return place;
}

// Borders that are unknown or all zero change nothing, since the first placement already assumed
// none.
void FrontEnd::RefitToFrame() {
    WindowFrame frame;
    if (SDL_GetWindowBordersSize(window_.get(), &frame.top, &frame.left, &frame.bottom,
                                 &frame.right) != 0 ||
        (frame.top == 0 && frame.left == 0 && frame.bottom == 0 && frame.right == 0))
        return;
    // SDL reports a failure as a negative index; the first display is used then.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_.get()));
    if (const auto place = ScreenPlace(display, frame)) {
        SDL_SetWindowSize(window_.get(), place->w, place->h);
        SDL_SetWindowPosition(window_.get(), place->x, place->y);
    }
}

void FrontEnd::OpenMemory(int width, int height) {
    renderer_.reset();
    memory_ = MemoryPicture(width, height);
    if (memory_) renderer_.reset(SDL_CreateSoftwareRenderer(memory_.get()));
    if (!renderer_) LogError("no software renderer: " + SdlError());
    mapping_ = CanvasMapping(width, height);
}

// Renderer is made last because it takes the sprites and texts by reference.
void FrontEnd::MakeDrawing() {
    sprites_ = std::make_unique<SpriteAtlas>(renderer_.get(), options_.art);
    texts_ = std::make_unique<TextCache>(renderer_.get());
    draw_ = std::make_unique<Renderer>(renderer_.get(), *sprites_, *texts_, options_.art,
                                       OutputKeepsPixels());
}

// Uses the renderer's output size, not the window's: on a high-density display a window 540 wide
// can have 1080 pixels of output.
void FrontEnd::MapToOutput() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    mapping_ = CanvasMapping(w, h);
}

void FrontEnd::Resize(int width, int height) {
    if (window_) {
        SDL_SetWindowSize(window_.get(), width, height);
        // Mapped at once, so that a frame drawn before the size event arrives already uses the
        // current output size.
        MapToOutput();
        return;
    }
    // Textures belong to their renderer, so the memory picture keeps its renderer and only
    // a new, larger surface would need new textures: draw into a fresh one of the new size.
    SurfacePtr fresh = MemoryPicture(width, height);
    // Nothing has been torn down yet, so a failed allocation leaves the old picture, renderer and
    // mapping in use.
    if (!fresh) return;
    texts_.reset();
    draw_.reset();
    sprites_.reset();
    memory_ = std::move(fresh);
    renderer_.reset(SDL_CreateSoftwareRenderer(memory_.get()));
    MakeDrawing();
    mapping_ = CanvasMapping(width, height);
}

// Scales window coordinates to output pixels: with a window 540 wide and an output of 1080, x =
// 100 becomes 200. A memory picture has no such difference. The max keeps a window size of zero
// from dividing by zero.
Vec2 FrontEnd::EventPixel(int x, int y) const {
    if (!window_) return {float(x), float(y)};
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window_.get(), &ww, &wh);
    SDL_GetRendererOutputSize(renderer_.get(), &pw, &ph);
    return {float(x) * float(pw) / float(std::max(ww, 1)),
            float(y) * float(ph) / float(std::max(wh, 1))};
}

// Empties the whole queue, even after a quit event, and returns whether the front end is still
// open. Nothing here sets open_ back to true, so a quit holds for later calls too.
bool FrontEnd::PollEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT:
                open_ = false;
                break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED && renderer_) MapToOutput();
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                    e.window.event == SDL_WINDOWEVENT_RESTORED)
                    runtime_.screen().focused = true;
                if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                    e.window.event == SDL_WINDOWEVENT_MINIMIZED)
                    runtime_.screen().focused = false;
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                // The kept picture may have lost its contents, so redrawing only the changes on
                // top of it would show wrong pixels.
                if (draw_) draw_->Invalidate();
                break;
            case SDL_MOUSEBUTTONDOWN:
                if (e.button.button == SDL_BUTTON_LEFT)
                    PointerDown(EventPixel(e.button.x, e.button.y));
                break;
            case SDL_MOUSEMOTION:
                PointerMove(EventPixel(e.motion.x, e.motion.y));
                break;
            case SDL_MOUSEBUTTONUP:
                if (e.button.button == SDL_BUTTON_LEFT)
                    PointerUp(EventPixel(e.button.x, e.button.y));
                break;
            case SDL_MOUSEWHEEL: {
                int x = 0, y = 0;
                // The position comes from the current mouse state, in window coordinates like
                // those of the other mouse events.
                SDL_GetMouseState(&x, &y);
                // Horizontal scrolling wins when there is any; otherwise the vertical amount is
                // negated. A wheel turned up by 1 gives -1, while 2 sideways with 1 up gives 2.
                const float notches = e.wheel.preciseX != 0 ? e.wheel.preciseX : -e.wheel.preciseY;
                pointer_.Wheel(mapping_.ToCanvas(EventPixel(x, y)), notches);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                pointer_.KeyEvent(e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.repeat != 0);
                break;
            case SDL_TEXTINPUT:
                pointer_.TextEntered(e.text.text);
                break;
            default:
                break;
        }
    }
    // Done once after the queue is empty, when the events of this round have had their effect on
    // the focus.
    UpdateTextInput();
    return open_;
}

// Compares the focus with SDL's own state, so text input is started or stopped only when the two
// disagree.
void FrontEnd::UpdateTextInput() {
    if (!window_) return;
    const bool wanted = pointer_.FocusedField() != nullptr;
    if (wanted && !SDL_IsTextInputActive()) SDL_StartTextInput();
    if (!wanted && SDL_IsTextInputActive()) SDL_StopTextInput();
}

// Draws without presenting, so that ReadFrame can read the pixels before they are handed over.
// Scroll views are laid out first, so the frame shows their current positions.
void FrontEnd::Render() {
    if (!renderer_) return;
    LayOutScrollViews(runtime_);
    draw_->Draw(runtime_, mapping_, runtime_.time().unscaledTime);
}

void FrontEnd::Draw() {
    Render();
    if (!renderer_) return;
    SDL_RenderPresent(renderer_.get());
    // Waits until OpenGL has done its work, so the time recorded in Step includes the drawing and
    // not just the queuing of it.
    if (finish_) finish_();
}

// The recorded time covers events, the runtime's frame and drawing, but not the pause in Run.
// After a quit, no frame is run or recorded.
bool FrontEnd::Step() {
    const double start = Seconds();
    const bool open = PollEvents();
    if (open) {
        runtime_.Frame();
        Draw();
        stats_.Record((Seconds() - start) * 1000.0);
    }
    return open;
}

// An empty `keepGoing` means running until a quit event; otherwise it is asked before each step.
void FrontEnd::Run(const std::function<bool()>& keepGoing) {
    double next = Seconds();
    while (!keepGoing || keepGoing()) {
        if (!Step()) return;
        if (!options_.pace) continue;
        // The deadline advances from the previous deadline, not from now, so rounding does not add
        // up. With a deadline of 10.0167 s at 10.005 s, the 11.7 ms left become a delay of 11 ms,
        // and the next deadline is still 10.0333 s.
        next += kFrameSeconds;
        const double now = Seconds();
        if (next > now)
            SDL_Delay(Uint32((next - now) * 1000.0));
        else
            next = now;  // behind: do not try to catch up with a burst of frames
    }
}

// Returns an empty pointer when there is no renderer, no surface can be made or the pixels cannot
// be read.
SurfacePtr FrontEnd::ReadFrame() {
    if (!renderer_) return {};
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_.get(), &w, &h);
    SurfacePtr frame(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32));
    if (!frame) return frame;
    // A window's back buffer is undefined after presenting, so draw the frame again first.
    Render();
    if (SDL_RenderReadPixels(renderer_.get(), nullptr, SDL_PIXELFORMAT_RGBA32, frame->pixels,
                             frame->pitch) != 0) {
        LogError("frame could not be read: " + SdlError());
        return {};
    }
    // Presented only after reading, because presenting leaves the back buffer undefined.
    if (window_) SDL_RenderPresent(renderer_.get());
    return frame;
}

bool FrontEnd::SaveScreenshot(const std::filesystem::path& file) {
    SurfacePtr frame = ReadFrame();
    if (!frame) return false;
    if (IMG_SavePNG(frame.get(), file.string().c_str()) != 0) {
        LogError("screenshot " + file.string() + " could not be saved: " + IMG_GetError());
        return false;
    }
    Log("screenshot saved to " + file.string());
    return true;
}

// A memory picture is read as it stands, without drawing. With a window, each call draws and reads
// back a whole frame, so to sample many pixels it is cheaper to call ReadFrame once.
Color FrontEnd::PixelAt(int x, int y) {
    SDL_Surface* s = memory_.get();
    SurfacePtr read;
    if (!memory_) {
        read = ReadFrame();
        s = read.get();
    }
    // A failed read or a point outside the picture gives transparent black.
    if (!s || x < 0 || y < 0 || x >= s->w || y >= s->h) return {0, 0, 0, 0};
    // RGBA32 stores red, green, blue and alpha in that byte order on any machine. With a pitch of
    // 4320, the pixel at x = 3, y = 2 starts at byte 2 * 4320 + 3 * 4 = 8652.
    const auto* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
    return Color::FromBytes(p[0], p[1], p[2], p[3]);
}

}  // namespace engine::sdl
