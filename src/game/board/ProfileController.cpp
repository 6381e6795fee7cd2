#include "game/board/ProfileController.hpp"

#include "engine/Graphics.hpp"
#include "engine/Object.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/Rotator.hpp"

namespace quartet {

void ProfileController::Start() {
    if (gameSetting().mode == GameSetting::LOCAL) Rotator::Rotate(object(), object().tag());
}

void ProfileController::SetPhoto(const std::string& sprite) {
    if (engine::Object* picture = object().Find("Picture"))
        if (auto* image = picture->GetComponent<engine::Image>()) image->sprite = sprite;
}

void ProfileController::SetComputer() {
    SetPhoto(alien);
}

void ProfileController::SetName(const std::string& name) {
    if (engine::Object* shadow = object().Find("Shadow"); shadow && shadow->childCount() > 0)
        if (auto* text = shadow->GetChild(0).GetComponent<engine::Text>()) text->text = name;
}

void ProfileController::SetTurn(bool isMyTurn) {
    if (!frame_)
        if (engine::Object* frame = object().Find("Frame"))
            frame_ = frame->GetComponent<engine::Image>();
    engine::Image* image = frame_.get();
    if (!image) return;
    image->color = isMyTurn ? engine::Color{0.05490196f, 1, 0.43137255f, 1} : engine::Color{};
}

}  // namespace quartet
