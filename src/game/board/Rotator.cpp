#include "game/board/Rotator.hpp"

#include "engine/Object.hpp"
#include "game/board/GameSetting.hpp"

namespace quartet {

void Rotator::Awake() {
    if (GameSetting::thisUserColor == "red")
        rotationValue = 180;
    else if (GameSetting::thisUserColor == "green")
        rotationValue = -180;
    object().Rotate(float(rotationValue));
}

int Rotator::Rotate(engine::Object& transform, const std::string& color) {
    int angle = 0;
    if (color == "red")
        angle = 180;
    else if (color == "yellow")
        angle = 0;
    else if (color == "green")
        angle = 90;
    else if (color == "blue")
        angle = -90;
    else
        return 0;
    transform.Rotate(float(angle));
    return angle;
}

}  // namespace quartet
