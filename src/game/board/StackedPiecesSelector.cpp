#include "game/board/StackedPiecesSelector.hpp"

namespace quartet {

thread_local engine::Ref<engine::Object> StackedPiecesSelector::instance;

void StackedPiecesSelector::Activate(const std::string& color) {
    instance = &object();
    float angle = currentRotation;
    if (color == "red")
        angle = 180;
    else if (color == "green")
        angle = 90;
    else if (color == "blue")
        angle = -90;
    else if (color == "yellow")
        angle = 0;
    object().Rotate(angle - currentRotation);
    currentRotation = angle;
    object().SetActive(true);
}

void StackedPiecesSelector::Deactivate() {
    if (!instance) return;
    instance->SetActive(false);
    instance = nullptr;
}

}  // namespace quartet
