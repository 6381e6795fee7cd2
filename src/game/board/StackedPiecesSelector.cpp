#include "game/board/StackedPiecesSelector.hpp"

#include "game/board/Rotator.hpp"

namespace quartet {

thread_local engine::Ref<engine::Object> StackedPiecesSelector::instance;

void StackedPiecesSelector::Activate(const std::string& color) {
    instance = &object();
    const std::optional<int> known = Rotator::AngleOf(color);
    const float angle = known ? float(*known) : currentRotation;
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
