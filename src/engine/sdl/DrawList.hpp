#pragma once
// A frame as a list of textured or flat quads, and the part of the picture that differs
// between two such lists, so that a frame redraws only what changed.
#include <array>
#include <cstdint>
#include <vector>

#include <SDL.h>

namespace engine::sdl {

/// One quad of a frame, in window pixels.
struct DrawCommand {
    SDL_Texture* texture = nullptr;  // nullptr: a flat colour
    /// Tells a texture from a later one made at a freed texture's address.
    std::uint64_t textureSerial = 0;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;  // of a flat colour; textures carry their own
    SDL_Rect clip{};
    std::array<SDL_Vertex, 4> corners{};  // in order around the quad
    SDL_Rect bounds{};                    // the pixels it can touch: its box within the clip

    /// A quad with its bounds worked out; bounds are empty when no corner is finite or the
    /// quad misses the clip.
    static DrawCommand Quad(SDL_Texture* texture, std::uint64_t serial, SDL_BlendMode blend,
                            SDL_Rect clip, const std::array<SDL_Vertex, 4>& corners);
    bool visible() const { return bounds.w > 0 && bounds.h > 0; }
};

/// Same texture, blend, clip and corners: draws the same pixels.
bool operator==(const DrawCommand& a, const DrawCommand& b);

/// A few rectangles covering the changed pixels. Two are merged when their union covers
/// few pixels neither does (a frame's four sides stay four strips), and past the limit the
/// two whose union wastes least. They may overlap: each is redrawn whole.
class DirtyRegion {
  public:
    explicit DirtyRegion(std::size_t maxRects = 8) : maxRects_(maxRects) {}
    void Add(SDL_Rect rect);
    const std::vector<SDL_Rect>& rects() const { return rects_; }
    bool empty() const { return rects_.empty(); }
    /// Pixels to redraw, overlaps counted twice.
    long long area() const;

  private:
    std::size_t maxRects_;
    std::vector<SDL_Rect> rects_;
};

/// Where the picture of `after` can differ from that of `before`: the bounds of every
/// command that is not part of a common subsequence of the two lists. A pixel outside them
/// is covered by the same commands in the same order in both frames.
DirtyRegion ChangedArea(const std::vector<DrawCommand>& before,
                        const std::vector<DrawCommand>& after);

}  // namespace engine::sdl
