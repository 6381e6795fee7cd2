/*
 * Copies one string into the object's own text element and those of its direct children, passing
 * over any without one.
 */
#include "game/home/NeumorphText.hpp"

#include "engine/Graphics.hpp"
#include "engine/Object.hpp"

namespace quartet {

void NeumorphText::SetText(const std::string& value) {
    text = value;
    if (auto* own = object().GetComponent<engine::Text>()) own->text = text;
    for (auto& child : object().children())
        if (auto* layer = child->GetComponent<engine::Text>()) layer->text = text;
}

}  // namespace quartet
