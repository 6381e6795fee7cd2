#pragma once
// Where the game's window opens: the largest portrait window of the canvas's shape that
// fits a display's usable area, frame included, centred in it.
namespace engine::sdl {

/// A rectangle in screen pixels.
struct ScreenRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const ScreenRect&) const = default;
};

/// What the window manager draws around a window's contents (title bar, edges).
struct WindowFrame {
    int top = 0, left = 0, bottom = 0, right = 0;
};

/// The smallest window the game allows; a smaller usable area still gets this.
inline constexpr int kMinWindowWidth = 180;
inline constexpr int kMinWindowHeight = 320;

/// The contents' rectangle of the window for the usable area `usable`.
ScreenRect FitWindow(const ScreenRect& usable, const WindowFrame& frame = {});

}  // namespace engine::sdl
