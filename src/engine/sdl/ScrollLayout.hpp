#pragma once
// Places the content of each scroll view from its horizontal normalised position, so that
// drawing, taps and components reading positions all see the scrolled content.
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"

namespace engine::sdl {

/// The content's left edge meets the view's left edge at 0 and its right edge the view's
/// right edge at 1. The content's width is its size, or the span of its children's rects.
void LayOutScrollView(const ScrollView& view);
/// Lays out every active scroll view of the runtime.
void LayOutScrollViews(Runtime& runtime);
/// How far (in the content parent's units) the content is wider than the view; 0 if not.
float ScrollOverflow(const ScrollView& view);

}  // namespace engine::sdl
