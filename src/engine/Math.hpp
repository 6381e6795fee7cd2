#pragma once
// Small value types for 2D scenes: vectors, colours and the affine transform of an object.
#include <cmath>

namespace engine {

struct Vec2 {
    float x = 0, y = 0;
    friend Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
    friend Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
    friend Vec2 operator*(Vec2 a, float s) { return {a.x * s, a.y * s}; }
    friend bool operator==(Vec2, Vec2) = default;
    float SqrMagnitude() const { return x * x + y * y; }
};

struct Vec3 {
    float x = 0, y = 0, z = 0;
    friend bool operator==(Vec3, Vec3) = default;
    Vec2 xy() const { return {x, y}; }
};

/// RGBA with channels in 0..1.
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    friend bool operator==(Color, Color) = default;
    static Color FromBytes(int r, int g, int b, int a = 255) {
        return {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    }
};

/// Row-major 2x3 affine map: (x, y) -> (a x + b y + tx, c x + d y + ty).
struct Affine2 {
    float a = 1, b = 0, tx = 0;
    float c = 0, d = 1, ty = 0;
    friend bool operator==(const Affine2&, const Affine2&) = default;

    static Affine2 Trs(Vec2 t, float degrees, Vec2 s) {
        const float r = degrees * 3.14159265358979f / 180.f;
        // Most objects are not turned: no trigonometry then (cos(±0) is 1, sin(±0) is ±0).
        const float cs = r == 0 ? 1.f : std::cos(r), sn = r == 0 ? r : std::sin(r);
        return {cs * s.x, -sn * s.y, t.x, sn * s.x, cs * s.y, t.y};
    }
    Vec2 Apply(Vec2 p) const { return {a * p.x + b * p.y + tx, c * p.x + d * p.y + ty}; }
    friend Affine2 operator*(const Affine2& m, const Affine2& n) {
        return {m.a * n.a + m.b * n.c, m.a * n.b + m.b * n.d, m.a * n.tx + m.b * n.ty + m.tx,
                m.c * n.a + m.d * n.c, m.c * n.b + m.d * n.d, m.c * n.tx + m.d * n.ty + m.ty};
    }
    Affine2 Inverse() const {
        const float det = a * d - b * c;
        if (std::fabs(det) < 1e-12f) return {};
        const float ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, -(ia * tx + ib * ty), ic, id, -(ic * tx + id * ty)};
    }
    /// Rotation in degrees of the x axis.
    float Rotation() const { return std::atan2(c, a) * 180.f / 3.14159265358979f; }
    /// Lengths of the transformed axes (exact without shear).
    Vec2 Scale() const {
        const float sx = std::sqrt(a * a + c * c);
        const float det = a * d - b * c;
        return {sx, sx > 0 ? det / sx : 0};
    }
};

}  // namespace engine
