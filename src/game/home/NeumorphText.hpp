#pragma once
// A soft, raised label: one text element and its layer children all show the same string.
#include <string>

#include "engine/Component.hpp"

namespace quartet {

class NeumorphText : public engine::Behaviour<NeumorphText> {
  public:
    std::string text;

    /// Sets the label and every layer at once.
    void SetText(const std::string& value);
    /// Re-applies `text`, so writing the field alone shows on the next frame.
    void Update() override { SetText(text); }
};

}  // namespace quartet
