#include "engine/sdl/WindowFit.hpp"

#include <algorithm>

#include "engine/sdl/CanvasMapping.hpp"

namespace engine::sdl {

ScreenRect FitWindow(const ScreenRect& usable, const WindowFrame& frame) {
    const int roomW = usable.w - frame.left - frame.right;
    const int roomH = usable.h - frame.top - frame.bottom;
    constexpr float aspect = CanvasMapping::kCanvasWidth / CanvasMapping::kCanvasHeight;
    int h = std::min(roomH, int(float(roomW) / aspect));
    int w = int(float(h) * aspect);
    if (h < kMinWindowHeight) {
        h = kMinWindowHeight;
        w = kMinWindowWidth;
    }
    // Centred with its frame; a window larger than the area keeps its top-left corner in it.
    const int x = usable.x + frame.left + std::max(0, (roomW - w) / 2);
    const int y = usable.y + frame.top + std::max(0, (roomH - h) / 2);
    return {x, y, w, h};
}

}  // namespace engine::sdl
