#pragma once
// Signed distance shapes for the sprite painters (design units, negative inside).
#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/paint/PixelCanvas.hpp"

namespace engine::paint::shapes {

inline constexpr float kPi = 3.14159265358979f;

inline float Length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

/// Disc of radius `r` around `c`.
inline Sdf Circle(Vec2 c, float r) {
    return [=](Vec2 p) { return Length(p - c) - r; };
}

/// Rectangle centred on `c` with half extents `h` and corner radius `r`.
inline Sdf RoundRect(Vec2 c, Vec2 h, float r) {
    return [=](Vec2 p) {
        const float qx = std::fabs(p.x - c.x) - h.x + r, qy = std::fabs(p.y - c.y) - h.y + r;
        const float outside = Length({std::max(qx, 0.f), std::max(qy, 0.f)});
        return outside + std::min(std::max(qx, qy), 0.f) - r;
    };
}

/// Capsule around the segment a-b with radius `r`.
inline Sdf Segment(Vec2 a, Vec2 b, float r) {
    return [=](Vec2 p) {
        const Vec2 pa = p - a, ba = b - a;
        const float t = std::clamp((pa.x * ba.x + pa.y * ba.y) / ba.SqrMagnitude(), 0.f, 1.f);
        return Length(pa - ba * t) - r;
    };
}

/// Closed polygon through `points` (exact distance; either winding).
inline Sdf Polygon(std::vector<Vec2> points) {
    return [pts = std::move(points)](Vec2 p) {
        float d = (p - pts[0]).SqrMagnitude();
        float s = 1;
        for (std::size_t i = 0, j = pts.size() - 1; i < pts.size(); j = i, ++i) {
            const Vec2 e = pts[j] - pts[i], w = p - pts[i];
            const float t = std::clamp((w.x * e.x + w.y * e.y) / e.SqrMagnitude(), 0.f, 1.f);
            d = std::min(d, (w - e * t).SqrMagnitude());
            const bool c1 = p.y >= pts[i].y, c2 = p.y<pts[j].y, c3 = e.x * w.y> e.y * w.x;
            if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) s = -s;
        }
        return s * std::sqrt(d);
    };
}

/// Star with `n` points between radii `inner` and `outer`, one point straight up.
inline Sdf Star(Vec2 c, float outer, float inner, int n) {
    std::vector<Vec2> pts;
    for (int i = 0; i < 2 * n; ++i) {
        const float a = -kPi / 2 + float(i) * kPi / float(n);
        const float r = i % 2 ? inner : outer;
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return Polygon(std::move(pts));
}

/// Regular polygon with `n` corners, one straight up.
inline Sdf Regular(Vec2 c, float r, int n, float turn = 0) {
    std::vector<Vec2> pts;
    for (int i = 0; i < n; ++i) {
        const float a = -kPi / 2 + turn + float(i) * 2 * kPi / float(n);
        pts.push_back({c.x + r * std::cos(a), c.y + r * std::sin(a)});
    }
    return Polygon(std::move(pts));
}

/// The band of width `w` along the edge of `s`.
inline Sdf Outline(Sdf s, float w) {
    return [=](Vec2 p) { return std::fabs(s(p)) - w / 2; };
}
inline Sdf Union(Sdf a, Sdf b) {
    return [=](Vec2 p) { return std::min(a(p), b(p)); };
}
/// Union with a smooth seam of size `k`.
inline Sdf SmoothUnion(Sdf a, Sdf b, float k) {
    return [=](Vec2 p) {
        const float da = a(p), db = b(p);
        const float h = std::clamp(0.5f + 0.5f * (db - da) / k, 0.f, 1.f);
        return db + (da - db) * h - k * h * (1 - h);
    };
}
inline Sdf Subtract(Sdf a, Sdf b) {
    return [=](Vec2 p) { return std::max(a(p), -b(p)); };
}
inline Sdf Intersect(Sdf a, Sdf b) {
    return [=](Vec2 p) { return std::max(a(p), b(p)); };
}
/// The shape grown by `r` (rounded).
inline Sdf Grow(Sdf s, float r) {
    return [=](Vec2 p) { return s(p) - r; };
}

/// Vertical gradient from `top` at y0 to `bottom` at y1.
inline Paint Vertical(Rgba top, Rgba bottom, float y0, float y1) {
    return [=](Vec2 p) { return Mix(top, bottom, std::clamp((p.y - y0) / (y1 - y0), 0.f, 1.f)); };
}
/// Radial gradient from `inner` at `c` to `outer` at distance r.
inline Paint Radial(Vec2 c, float r, Rgba inner, Rgba outer) {
    return [=](Vec2 p) { return Mix(inner, outer, std::clamp(Length(p - c) / r, 0.f, 1.f)); };
}
/// Diagonal gradient, light from the top-left as the whole look assumes.
inline Paint Diagonal(Rgba topLeft, Rgba bottomRight, Vec2 from, Vec2 to) {
    return [=](Vec2 p) {
        const Vec2 d = to - from, w = p - from;
        return Mix(topLeft, bottomRight,
                   std::clamp((w.x * d.x + w.y * d.y) / d.SqrMagnitude(), 0.f, 1.f));
    };
}

}  // namespace engine::paint::shapes
