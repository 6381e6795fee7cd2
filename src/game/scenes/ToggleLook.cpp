/*
 * Reads the toggle on each update instead of listening for changes, so a sprite or colour set on
 * the image from elsewhere is soon overwritten.
 */
#include "game/scenes/ToggleLook.hpp"

#include "engine/Graphics.hpp"
#include "engine/Object.hpp"
#include "engine/Widgets.hpp"

namespace quartet::ui {

void ToggleLook::Update() {
    auto* toggle = object().GetComponent<engine::Toggle>();
    if (!toggle) return;
    const bool on = toggle->isOn();
    if (auto* image = object().GetComponent<engine::Image>()) {
        image->sprite = on ? onSprite : offSprite;
        image->color = on ? onColor : offColor;
    }
    if (marker) marker->SetActive(on);
}

}  // namespace quartet::ui
