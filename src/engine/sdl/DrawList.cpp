#include "engine/sdl/DrawList.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace engine::sdl {
namespace {

// How far ahead the diff looks for a command that moved within the list (a sibling brought
// to the front); a longer move only costs a larger redraw.
constexpr std::size_t kLookahead = 48;

bool SameVertex(const SDL_Vertex& a, const SDL_Vertex& b) {
    return a.position.x == b.position.x && a.position.y == b.position.y && a.color.r == b.color.r &&
           a.color.g == b.color.g && a.color.b == b.color.b && a.color.a == b.color.a &&
           a.tex_coord.x == b.tex_coord.x && a.tex_coord.y == b.tex_coord.y;
}

long long Area(const SDL_Rect& r) {
    return (long long)r.w * r.h;
}

SDL_Rect Union(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect u{};
    SDL_UnionRect(&a, &b, &u);
    return u;
}

// Pixels the union of two rects covers that neither of them does.
long long Waste(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect both{};
    const long long overlap = SDL_IntersectRect(&a, &b, &both) ? Area(both) : 0;
    return Area(Union(a, b)) - (Area(a) + Area(b) - overlap);
}

// Merging costs the wasted pixels; keeping both costs their overlap and a second pass over
// the commands. Small or nearly redundant wastes are worth it; a frame's four sides are not.
bool WorthMerging(const SDL_Rect& a, const SDL_Rect& b) {
    constexpr long long kSmallWaste = 512;
    const long long waste = Waste(a, b);
    return waste <= kSmallWaste || waste * 4 <= Area(a) + Area(b);
}

std::optional<std::size_t> NextMatch(const std::vector<DrawCommand>& list, std::size_t from,
                                     const DrawCommand& c) {
    const std::size_t end = std::min(list.size(), from + kLookahead);
    for (std::size_t k = from; k < end; ++k)
        if (list[k] == c) return k;
    return std::nullopt;
}

}  // namespace

DrawCommand DrawCommand::Quad(SDL_Texture* texture, std::uint64_t serial, SDL_BlendMode blend,
                              SDL_Rect clip, const std::array<SDL_Vertex, 4>& corners) {
    DrawCommand c{texture, serial, blend, clip, corners, {}};
    float x0 = std::numeric_limits<float>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const SDL_Vertex& v : corners) {
        if (!std::isfinite(v.position.x) || !std::isfinite(v.position.y)) return c;
        x0 = std::min(x0, v.position.x), x1 = std::max(x1, v.position.x);
        y0 = std::min(y0, v.position.y), y1 = std::max(y1, v.position.y);
    }
    // Far off-screen quads would overflow int; nothing beyond the clip is drawn anyway.
    const float limit = 1e7f;
    if (x1 < -limit || y1 < -limit || x0 > limit || y0 > limit) return c;
    x0 = std::max(x0, -limit), y0 = std::max(y0, -limit);
    x1 = std::min(x1, limit), y1 = std::min(y1, limit);
    // One pixel of margin for the edge pixels a rasterizer rounds either way.
    const int left = int(std::floor(x0)) - 1, top = int(std::floor(y0)) - 1;
    const SDL_Rect box{left, top, int(std::ceil(x1)) + 1 - left, int(std::ceil(y1)) + 1 - top};
    if (!SDL_IntersectRect(&box, &clip, &c.bounds)) c.bounds = {};
    return c;
}

bool operator==(const DrawCommand& a, const DrawCommand& b) {
    if (a.texture != b.texture || a.textureSerial != b.textureSerial || a.blend != b.blend ||
        a.clip.x != b.clip.x || a.clip.y != b.clip.y || a.clip.w != b.clip.w ||
        a.clip.h != b.clip.h)
        return false;
    for (std::size_t k = 0; k < a.corners.size(); ++k)
        if (!SameVertex(a.corners[k], b.corners[k])) return false;
    return true;
}

void DirtyRegion::Add(SDL_Rect rect) {
    if (rect.w <= 0 || rect.h <= 0) return;
    for (auto it = rects_.begin(); it != rects_.end();) {
        if (!WorthMerging(*it, rect)) {
            ++it;
            continue;
        }
        rect = Union(rect, *it);
        rects_.erase(it);
        it = rects_.begin();  // the grown rect may now be worth merging with an earlier one
    }
    rects_.push_back(rect);
    if (rects_.size() <= maxRects_) return;
    std::size_t bi = 0, bj = 1;
    long long bestWaste = std::numeric_limits<long long>::max();
    for (std::size_t i = 0; i < rects_.size(); ++i)
        for (std::size_t j = i + 1; j < rects_.size(); ++j)
            if (const long long waste = Waste(rects_[i], rects_[j]); waste < bestWaste)
                bestWaste = waste, bi = i, bj = j;
    const SDL_Rect merged = Union(rects_[bi], rects_[bj]);
    rects_.erase(rects_.begin() + std::ptrdiff_t(bj));
    rects_.erase(rects_.begin() + std::ptrdiff_t(bi));
    Add(merged);
}

long long DirtyRegion::area() const {
    long long sum = 0;
    for (const SDL_Rect& r : rects_) sum += Area(r);
    return sum;
}

DirtyRegion ChangedArea(const std::vector<DrawCommand>& before,
                        const std::vector<DrawCommand>& after) {
    DirtyRegion region;
    std::size_t i = 0, j = 0;
    auto markBefore = [&] { region.Add(before[i++].bounds); };
    auto markAfter = [&] { region.Add(after[j++].bounds); };
    while (i < before.size() && j < after.size()) {
        if (before[i] == after[j]) {
            ++i, ++j;
            continue;
        }
        // Skip the shorter run of commands that are only in one of the lists.
        const auto inAfter = NextMatch(after, j + 1, before[i]);
        const auto inBefore = NextMatch(before, i + 1, after[j]);
        if (inAfter && (!inBefore || *inAfter - j <= *inBefore - i)) {
            while (j < *inAfter) markAfter();
        } else if (inBefore) {
            while (i < *inBefore) markBefore();
        } else {
            markBefore();
            markAfter();
        }
    }
    while (i < before.size()) markBefore();
    while (j < after.size()) markAfter();
    return region;
}

}  // namespace engine::sdl
