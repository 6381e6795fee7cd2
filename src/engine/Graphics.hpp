#pragma once
// Drawn UI models: images with a sprite and colour, and text labels. Drawing only reads them.
#include <memory>
#include <string>

#include "engine/Component.hpp"
#include "engine/Math.hpp"

namespace engine {

class Image : public Behaviour<Image> {
  public:
    Image() = default;
    explicit Image(std::string sprite, Color color = {})
        : sprite(std::move(sprite)), color(color) {}
    std::string sprite;  // sprite id; empty draws a plain rect in `color`
    Color color;
    /// An encoded picture (PNG) drawn instead of the sprite; none for the sprite.
    std::shared_ptr<const std::string> picture;
    bool raycastTarget = true;  // blocks taps to what lies below
};

enum class TextAlign { Left, Center, Right };

class Text : public Behaviour<Text> {
  public:
    Text() = default;
    explicit Text(std::string text, float fontSize = 40)
        : text(std::move(text)), fontSize(fontSize) {}
    std::string text;
    float fontSize = 40;
    Color color{0.2f, 0.22f, 0.3f, 1};
    TextAlign align = TextAlign::Center;
    bool bold = false;
    bool raycastTarget = false;
};

}  // namespace engine
