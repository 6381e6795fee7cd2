#pragma once
// The mouse as a touch screen and the keyboard, turned into the engine's input: taps routed
// to widgets, drags that scroll scroll views, held and pressed keys, text for input fields.
#include <optional>
#include <string>

#include <SDL.h>

#include "engine/Ref.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"

namespace engine::sdl {

class PointerInput {
  public:
    /// A press that travels further than this (canvas units) is a drag, not a tap.
    static constexpr float kDragDistance = 18;

    explicit PointerInput(Runtime& runtime) : runtime_(&runtime) {}

    /// Pointer pressed, moved and released at canvas points.
    void Down(Vec2 canvas);
    void Move(Vec2 canvas);
    void Up(Vec2 canvas);
    /// A mouse wheel turned by `notches` (positive: towards the end) over a canvas point.
    void Wheel(Vec2 canvas, float notches);
    /// A key went down (`down`) or up; repeats do not count as new presses.
    void KeyEvent(SDL_Keycode key, bool down, bool repeat);
    /// Typed text (UTF-8) for the focused input field.
    void TextEntered(const std::string& text);
    /// The input field being edited, if any.
    InputField* FocusedField() const;

  private:
    void Tap(Vec2 canvas);
    void EditKey(InputField& field, SDL_Keycode key);

    Runtime* runtime_;
    std::optional<Vec2> pressed_;
    Vec2 last_{};
    bool dragging_ = false;
    Ref<ScrollView> dragged_;
};

}  // namespace engine::sdl
