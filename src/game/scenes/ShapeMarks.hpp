#pragma once
// The shape marks that tell the sides apart without their colours (red a triangle, green a
// square, yellow a circle, blue a diamond), on pieces and coloured cells. On unless the
// settings store's "shapeMarks" is 1; the settings window switches it.
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Ref.hpp"

namespace engine {
class Image;
}

namespace quartet {

class ShapeMarks : public engine::Behaviour<ShapeMarks> {
  public:
    /// Settings-store key: 0 (or missing) shows the marks, 1 hides them.
    static constexpr const char* KEY = "shapeMarks";

    /// The mark of a side ("triangle" ...), "" for anything else.
    static std::string MarkOf(const std::string& colour);

    /// Shows `colour`'s mark on `image` while marks are on; the image's sprite is the plain one.
    void Add(engine::Image& image, const std::string& colour);
    /// Puts the marks as the setting says, and again whenever it changes.
    void Awake() override;
    void OnDestroy() override;

  private:
    struct Marked {
        engine::Ref<engine::Image> image;
        std::string plain, marked;
    };
    void Show(bool on);
    void Apply(const Marked& m) const;
    bool SettingOn() const;
    std::vector<Marked> images_;
    bool on_ = false;
    int listener_ = 0;  // on the settings store's changes
};

}  // namespace quartet
