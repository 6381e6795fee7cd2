/*
 * Measures how far a scroll view's content reaches past the view and moves the content to match
 * the normalised position. Measure brings both widths into the units of the content's parent, and
 * the layout and ScrollOverflow share its result, so drags and placement agree on the travel.
 */
#include "engine/sdl/ScrollLayout.hpp"

#include <algorithm>

namespace engine::sdl {
namespace {

struct Span {
    float left = 0, right = 0;
};

// The content's extent in its own units.
Span ContentSpan(const Object& content) {
    if (content.size().x > 0) return {-content.size().x / 2, content.size().x / 2};
    Span span;
    // The first active child sets the span, because starting from 0 would pull in the origin: a
    // lone child from 100 to 200 must give 100, not 0, as its left edge. Without active children
    // the span is empty.
    bool any = false;
    for (const auto& child : content.children()) {
        if (!child->activeSelf()) continue;
        const float x = child->localPosition().x, half = child->size().x / 2;
        span.left = any ? std::min(span.left, x - half) : x - half;
        span.right = any ? std::max(span.right, x + half) : x + half;
        any = true;
    }
    return span;
}

// The view's left and right edges in the content parent's units.
Span ViewSpan(const ScrollView& view, const Object& content) {
    const Object& v = view.object();
    // Goes from the view through the world into the content parent's space; content without a
    // parent is in world units already.
    const Affine2 toParent =
        (content.parent() ? content.parent()->WorldMatrix() : Affine2{}).Inverse() *
        v.WorldMatrix();
    return {toParent.Apply({-v.size().x / 2, 0}).x, toParent.Apply({v.size().x / 2, 0}).x};
}

struct Geometry {
    float start = 0;     // content x at position 0
    float overflow = 0;  // travel from position 0 to 1
};

Geometry Measure(const ScrollView& view, const Object& content) {
    const Span c = ContentSpan(content);
    const Span v = ViewSpan(view, content);
    const float scale = content.localScale().x;
    const float width = (c.right - c.left) * scale;
    // Content from -200 to 200 in a view from -50 to 50 gives start 150 and overflow 300. Position
    // 1 then puts it at -150, with its right edge at 50.
    return {v.left - c.left * scale, std::max(0.f, width - (v.right - v.left))};
}

}  // namespace

void LayOutScrollView(const ScrollView& view) {
    Object* content = view.content.get();
    if (!content || !view.horizontal) return;
    const Geometry g = Measure(view, *content);
    Vec3 p = content->localPosition();
    p.x = g.start - view.horizontalNormalizedPosition() * g.overflow;
    content->SetLocalPosition(p);
}

void LayOutScrollViews(Runtime& runtime) {
    for (Object* root : runtime.Roots())
        root->Walk([](Object& o) {
            if (!o.activeInHierarchy()) return;
            if (auto* view = o.GetComponent<ScrollView>()) LayOutScrollView(*view);
        });
}

float ScrollOverflow(const ScrollView& view) {
    const Object* content = view.content.get();
    return content ? Measure(view, *content).overflow : 0;
}

}  // namespace engine::sdl
