/*
 * Turns objects by an angle chosen from a colour name: its own object at start-up, or one handed
 * to the static method.
 */
#include "game/board/Rotator.hpp"

#include "engine/Object.hpp"
#include "game/board/GameSetting.hpp"

namespace quartet {

void Rotator::Awake() {
    if (gameSetting().thisUserColor == "red")
        rotationValue = 180;
    else if (gameSetting().thisUserColor == "green")
        rotationValue = -180;
    object().Rotate(float(rotationValue));
}

std::optional<int> Rotator::AngleOf(const std::string& color) {
    if (color == "red") return 180;
    if (color == "yellow") return 0;
    if (color == "green") return 90;
    if (color == "blue") return -90;
    return std::nullopt;
}

// Yellow's angle is also 0, so only AngleOf tells yellow from an unknown colour.
int Rotator::Rotate(engine::Object& transform, const std::string& color) {
    const std::optional<int> angle = AngleOf(color);
    if (!angle) return 0;
    transform.Rotate(float(*angle));
    return *angle;
}

}  // namespace quartet
