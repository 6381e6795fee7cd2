#pragma once
// Small builders for the home and sign-in scenes: the objects an editor would place.
#include <string>

#include "engine/FocusNavigator.hpp"
#include "engine/Graphics.hpp"
#include "engine/Object.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"

namespace quartet::ui {

/// The shared palette of the soft, raised look.
struct Palette {
    static constexpr engine::Color background{0.91f, 0.93f, 0.97f, 1};
    static constexpr engine::Color surface{0.95f, 0.96f, 0.99f, 1};
    static constexpr engine::Color ink{0.20f, 0.23f, 0.33f, 1};
    static constexpr engine::Color mutedInk{0.45f, 0.49f, 0.60f, 1};
    static constexpr engine::Color accent{0.25f, 0.45f, 0.95f, 1};
    static constexpr engine::Color backdrop{0.10f, 0.12f, 0.20f, 0.55f};
};

/// The colour of a side, by its name.
engine::Color SideColor(const std::string& colour);

/// A child with a position and a rect size.
engine::Object& AddNode(engine::Object& parent, std::string name, engine::Vec2 position,
                        engine::Vec2 size = {});
/// A child showing `sprite` in `color`.
engine::Object& AddImage(engine::Object& parent, std::string name, const std::string& sprite,
                         engine::Color color, engine::Vec2 position, engine::Vec2 size);
/// A child text label.
engine::Object& AddLabel(engine::Object& parent, std::string name, const std::string& text,
                         float fontSize, engine::Color color, engine::Vec2 position,
                         engine::Vec2 size, bool bold = false);
/// A raised button with a centred caption; its Button is on the returned object.
engine::Object& AddButton(engine::Object& parent, std::string name, const std::string& caption,
                          engine::Vec2 position, engine::Vec2 size,
                          const std::string& sprite = "button");
/// A text input on a card; `placeholder` shows while it is empty.
engine::InputField& AddInput(engine::Object& parent, std::string name,
                             const std::string& placeholder, engine::Vec2 position,
                             engine::Vec2 size);
/// A toggle drawn as a card whose "Check" child shows while it is on.
engine::Object& AddToggle(engine::Object& parent, std::string name, engine::Vec2 position,
                          engine::Vec2 size, bool on);
/// The screen's "Toast" strip at the bottom of `canvas`, hidden until it shows a message.
engine::Object& AddToast(engine::Object& canvas);

/// The name of the object that carries a scene's keyboard focus.
inline constexpr const char* kKeyboardFocus = "KeyboardFocus";
/// The scene's keyboard focus and its ring (a root drawn over the scene once it shows).
engine::FocusNavigator& AddKeyboardFocus(engine::Runtime& runtime);

}  // namespace quartet::ui
