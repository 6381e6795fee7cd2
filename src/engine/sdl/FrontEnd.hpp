#pragma once
// The game's window: shows the engine's object tree on the 1080 x 1920 canvas scaled into a
// portrait window, turns the mouse and keys into touches and key presses, plays the sounds,
// and saves screenshots. Without a display it draws offscreen, exactly the same way.
//
//   engine::Runtime runtime(std::make_unique<engine::RealClock>());  // VirtualClock: --fast
//   engine::sdl::FrontEnd frontEnd(runtime, {.pace = true});          // pace false: --fast
//   runtime.LoadSceneNow("Intro");
//   frontEnd.Run([&] { return runtime.time().time < until; });  // or Run() until closed
//   frontEnd.SaveScreenshot("shot.png");
//   std::cout << frontEnd.FrameTimes().ToString() << "\n";
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/Runtime.hpp"
#include "engine/sdl/AudioPlayer.hpp"
#include "engine/sdl/CanvasMapping.hpp"
#include "engine/sdl/FrameStats.hpp"
#include "engine/sdl/PointerInput.hpp"
#include "engine/sdl/Renderer.hpp"
#include "engine/sdl/SdlContext.hpp"
#include "engine/sdl/SpriteAtlas.hpp"
#include "engine/sdl/TextCache.hpp"
#include "engine/sdl/WindowFit.hpp"

namespace engine::sdl {

struct FrontEndOptions {
    // Size in pixels of the picture without a display, and of a window that is not fitted.
    int width = 540;
    int height = 960;
    bool fitScreen = true;  // a window opens at the largest portrait size its screen has room for
    bool headless = false;  // draw into memory; also chosen when there is no display
    bool audio = true;      // open the audio device (never when headless)
    bool pace = true;       // Run holds about 60 frames a second; false: as fast as it can
    bool software = false;  // SDL's software renderer into memory even when OpenGL is there
    std::string title = "Quartet";
    paint::Art art;  // what the game draws and plays
};

class FrontEnd {
  public:
    /// Opens the window (or the in-memory picture), paints the sprites, synthesizes the
    /// sounds and becomes the runtime's audio output.
    explicit FrontEnd(Runtime& runtime, FrontEndOptions options = {});
    ~FrontEnd();
    FrontEnd(const FrontEnd&) = delete;
    FrontEnd& operator=(const FrontEnd&) = delete;

    bool headless() const { return sdl_.headless(); }
    /// Handles pending window, pointer and key events; false once the window was closed.
    bool PollEvents();
    /// Draws the object tree and shows it.
    void Draw();
    /// One turn of the loop: events, one runtime frame, drawing. Records the turn's duration;
    /// false once the window was closed.
    bool Step();
    /// Steps until `keepGoing` says no (checked before each step) or the window is closed.
    void Run(const std::function<bool()>& keepGoing = {});
    /// Saves the current frame as PNG; false (and a log line) on failure.
    bool SaveScreenshot(const std::filesystem::path& file);
    /// Frame-time percentiles of the steps so far.
    FrameSummary FrameTimes() const { return stats_.Summary(); }

    /// Window size in pixels; resizing keeps the canvas letterboxed.
    void Resize(int width, int height);
    const CanvasMapping& mapping() const { return mapping_; }
    /// Pointer pressed, moved and released at a window pixel (what a mouse does).
    void PointerDown(Vec2 pixel) { pointer_.Down(mapping_.ToCanvas(pixel)); }
    void PointerMove(Vec2 pixel) { pointer_.Move(mapping_.ToCanvas(pixel)); }
    void PointerUp(Vec2 pixel) { pointer_.Up(mapping_.ToCanvas(pixel)); }
    PointerInput& pointer() { return pointer_; }
    /// A pixel of the frame last drawn (8-bit channels as 0..1).
    Color PixelAt(int x, int y);
    AudioPlayer& audio() { return *audio_; }
    SpriteAtlas& sprites() { return *sprites_; }
    TextCache& texts() { return *texts_; }
    Renderer& renderer() { return *draw_; }

  private:
    void OpenWindow(bool offscreen);
    /// The window's place on `display` for a window manager's frame; none when the display's
    /// usable area is unknown.
    std::optional<ScreenRect> ScreenPlace(int display, const WindowFrame& frame) const;
    /// Places the window again once its frame is known, so that the frame fits as well.
    void RefitToFrame();
    void OpenMemory(int width, int height);
    /// Sprites, text pictures and the drawing of the tree for the current renderer.
    void MakeDrawing();
    /// The canvas mapped into the renderer's output as it is now.
    void MapToOutput();
    /// A memory picture keeps its pixels, and so does the offscreen driver's pixel buffer
    /// (presenting one changes nothing); a window's back buffer does not.
    bool OutputKeepsPixels() const { return memory_ || sdl_.headless(); }
    void Render();
    SurfacePtr ReadFrame();
    void UpdateTextInput();
    Vec2 EventPixel(int x, int y) const;

    Runtime& runtime_;
    FrontEndOptions options_;
    SdlContext sdl_;
    WindowPtr window_;
    SurfacePtr memory_;
    RendererPtr renderer_;
    std::unique_ptr<SpriteAtlas> sprites_;
    std::unique_ptr<TextCache> texts_;
    std::unique_ptr<Renderer> draw_;
    std::unique_ptr<AudioPlayer> audio_;
    CanvasMapping mapping_;
    PointerInput pointer_;
    FrameStats stats_;
    void (*finish_)() = nullptr;  // glFinish, so a frame's time includes its drawing
    bool open_ = true;
};

}  // namespace engine::sdl
