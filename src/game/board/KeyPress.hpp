#pragma once
// The inner shadow along the top and left edges of an occupied grid cell.
#include <string>

#include "engine/Component.hpp"

namespace quartet {

class KeyPress : public engine::Behaviour<KeyPress> {
  public:
    std::string upShadow = "keypress-up";
    std::string leftShadow = "keypress-left";
    std::string upLeftShadow = "keypress-upleft";

    /// Shows the shadow for the edges whose neighbour is empty; hides it when both are full.
    void SetPressed(bool upPress, bool lefPress);
};

}  // namespace quartet
