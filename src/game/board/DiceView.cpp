/*
 * Switches the roll animation and the face sprite of a die. StartRoll sets the animator's "fired"
 * flag and ShowFace clears it, so a roll goes on until a face is shown.
 */
#include "game/board/DiceView.hpp"

#include <algorithm>

#include "engine/Graphics.hpp"
#include "engine/Object.hpp"
#include "engine/Media.hpp"

namespace quartet {
namespace {

// The face shown beside the die: the panel's second child.
engine::Object* Face(engine::Object& die) {
    // Without a parent or a second child there is no face, and callers skip that part.
    engine::Object* panel = die.parent();
    return panel && panel->childCount() > 1 ? &panel->GetChild(1) : nullptr;
}

}  // namespace

const std::string& DiceView::GetDiceFace(int outcome) const {
    // Clamping keeps the index within 0 to 5: a throw of 0 gives index 0, and 9 gives index 5.
    return diceFaces[std::size_t(std::clamp(outcome, 1, 6) - 1)];
}

void DiceView::StartRoll(engine::Object& die) {
    if (auto* animator = die.GetComponent<engine::Animator>()) animator->SetBool("fired", true);
}

void DiceView::ShowFace(engine::Object& die, int outcome) const {
    if (auto* animator = die.GetComponent<engine::Animator>()) animator->SetBool("fired", false);
    if (engine::Object* face = Face(die)) {
        if (auto* image = face->GetComponent<engine::Image>()) image->sprite = GetDiceFace(outcome);
        face->SetActive(true);
    }
}

void DiceView::HideFace(engine::Object& die) {
    if (engine::Object* face = Face(die)) face->SetActive(false);
}

}  // namespace quartet
