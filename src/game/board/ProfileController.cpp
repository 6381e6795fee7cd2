/*
 * Fills a side's panel by finding its child objects by name and setting their image, text or
 * colour. A missing child makes the call do nothing, or makes Name return an empty string, so a
 * panel may lack any of them.
 */
#include "game/board/ProfileController.hpp"

#include "engine/Graphics.hpp"
#include "engine/Object.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/Rotator.hpp"

namespace quartet {

void ProfileController::Start() {
    if (gameSetting().mode == GameSetting::LOCAL) Rotator::Rotate(object(), object().tag());
}

engine::Image* ProfileController::PictureImage() {
    engine::Object* picture = object().Find("Picture");
    return picture ? picture->GetComponent<engine::Image>() : nullptr;
}

void ProfileController::SetPhoto(const std::string& sprite) {
    if (engine::Image* image = PictureImage()) {
        image->sprite = sprite;
        // Drops a picture set earlier, so that the sprite is what remains.
        image->picture.reset();
    }
}

void ProfileController::SetPicture(std::shared_ptr<const std::string> picture) {
    if (engine::Image* image = PictureImage()) {
        // The sprite stays beneath: a picture that cannot be decoded shows it.
        image->sprite = person;
        // A null picture is allowed and leaves the `person` sprite showing.
        image->picture = std::move(picture);
    }
}

void ProfileController::SetComputer() {
    SetPhoto(alien);
}

engine::Text* ProfileController::NameText() {
    engine::Object* shadow = object().Find("Shadow");
    // The label is the first child of "Shadow", not "Shadow" itself.
    return shadow && shadow->childCount() > 0 ? shadow->GetChild(0).GetComponent<engine::Text>()
                                              : nullptr;
}

void ProfileController::SetName(const std::string& name) {
    if (engine::Text* text = NameText()) text->text = name;
}

std::string ProfileController::Name() {
    engine::Text* text = NameText();
    return text ? text->text : "";
}

void ProfileController::SetTurn(bool isMyTurn) {
    // The search repeats on each call until a frame image is found.
    if (!frame_)
        if (engine::Object* frame = object().Find("Frame"))
            frame_ = frame->GetComponent<engine::Image>();
    engine::Image* image = frame_.get();
    if (!image) return;
    // The turn colour is 14, 255, 110 in bytes: 14/255 gives 0.0549 and 110/255 gives 0.4314.
    image->color = isMyTurn ? engine::Color{0.05490196f, 1, 0.43137255f, 1} : engine::Color{};
}

}  // namespace quartet
