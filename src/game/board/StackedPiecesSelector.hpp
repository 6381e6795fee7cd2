#pragma once
// The two-button choice between the top piece and a trapped piece of the same colour below
// it on a star cell.
#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"

namespace quartet {

class StackedPiecesSelector : public engine::Behaviour<StackedPiecesSelector> {
  public:
    float currentRotation = 0;
    /// The selector currently shown, if any.
    static thread_local engine::Ref<engine::Object> instance;

    /// Turns the selector to face the player of `color` and shows it.
    void Activate(const std::string& color);
    /// Hides the selector that is shown, if any.
    static void Deactivate();
};

}  // namespace quartet
