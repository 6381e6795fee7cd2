/*
 * Copies a painted canvas into a newly made SDL surface, turning each colour channel into one
 * byte.
 */
#include "engine/sdl/CanvasSurface.hpp"

#include <cstdint>

namespace engine::sdl {

SurfacePtr SurfaceOf(const paint::PixelCanvas& canvas) {
    const int width = canvas.width(), height = canvas.height();
    // When SDL fails to make the surface, the empty pointer goes back to the caller, who must test
    // it.
    SurfacePtr surface(SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32));
    if (!surface) return surface;
    const std::vector<paint::Rgba> pixels = canvas.Bled();
    auto* bytes = static_cast<std::uint8_t*>(surface->pixels);
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by pitch, a length in bytes, because SDL may pad a row beyond width *
        // 4.
        std::uint8_t* row = bytes + y * surface->pitch;
        for (int x = 0; x < width; ++x) {
            const paint::Rgba p = pixels[std::size_t(y * width + x)];
            row[x * 4 + 0] = paint::ChannelByte(p.r);
            row[x * 4 + 1] = paint::ChannelByte(p.g);
            row[x * 4 + 2] = paint::ChannelByte(p.b);
            row[x * 4 + 3] = paint::ChannelByte(p.a);
        }
    }
    return surface;
}

}  // namespace engine::sdl
