#pragma once
// Turns the board container so the user's own colour sits at the bottom of the screen.
#include <optional>
#include <string>

#include "engine/Component.hpp"
#include "game/board/BoardBehaviour.hpp"

namespace engine {
class Object;
}

namespace quartet {

class Rotator : public BoardBehaviour<Rotator> {
  public:
    /// Degrees about the screen axis; may be preset, replaced for "red" and "green".
    int rotationValue = 0;

    /// Turns the board by the user's colour.
    void Awake() override;
    /// Turns `transform` by the angle of `color` and returns the angle (0 for other text).
    static int Rotate(engine::Object& transform, const std::string& color);
    /// The angle that brings `color`'s corner to the bottom; none for other text.
    static std::optional<int> AngleOf(const std::string& color);
};

}  // namespace quartet
