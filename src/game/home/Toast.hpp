#pragma once
// A short message over the screen that fades out two seconds after it is shown.
#include <string>

#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace quartet {

/// 8-bit RGBA; only the alpha channel changes at run time.
struct Color32 {
    int r = 0, g = 0, b = 0, a = 0;
    engine::Color ToColor() const { return engine::Color::FromBytes(r, g, b, a); }
};

class Toast : public engine::Behaviour<Toast> {
  public:
    /// Background opacity at which a toast starts.
    static constexpr int maxAlpha = 127;
    /// Colour of the toast's own image.
    Color32 backgroundColor{0, 0, 0, 0};
    /// Colour of the message text.
    Color32 textColor{255, 255, 255, 0};

    /// Shows `message` and schedules its fade two seconds from now.
    void Show(const std::string& message);
    /// Shows the world's pending messages, then pushes both colours to the message text
    /// (first child) and the toast's image.
    void Update() override;

  private:
    engine::Sequence Fade();
};

}  // namespace quartet
