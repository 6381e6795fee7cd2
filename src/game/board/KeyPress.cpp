/*
 * Picks the sprite of a grid cell's inner shadow from whether its upper and left neighbours are
 * occupied.
 */
#include "game/board/KeyPress.hpp"

#include "engine/Graphics.hpp"
#include "engine/Object.hpp"

namespace quartet {

void KeyPress::SetPressed(bool upPress, bool lefPress) {
    object().SetActive(true);
    auto* image = object().GetComponent<engine::Image>();
    if (upPress && lefPress) {
        object().SetActive(false);
        return;
    }
    if (!image) return;
    // An occupied upper side leaves only the left edge shaded.
    if (upPress)
        image->sprite = leftShadow;
    else if (lefPress)
        image->sprite = upShadow;
    else
        image->sprite = upLeftShadow;
}

}  // namespace quartet
