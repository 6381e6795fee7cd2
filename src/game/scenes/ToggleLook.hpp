#pragma once
// How a toggle looks: its image and an optional marker child follow the toggle's state.
#include <string>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Ref.hpp"

namespace engine {
class Object;
}

namespace quartet::ui {

class ToggleLook : public engine::Behaviour<ToggleLook> {
  public:
    /// Sprite and colour of the image while on and while off.
    std::string onSprite = "button";
    std::string offSprite = "button";
    engine::Color onColor{1, 1, 1, 1};
    engine::Color offColor{1, 1, 1, 1};
    /// Shown while the toggle is on.
    engine::Ref<engine::Object> marker;

    /// Copies the toggle's state into the image and the marker.
    void Update() override;
};

}  // namespace quartet::ui
