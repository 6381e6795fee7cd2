#pragma once
// The dice-statistics window: this device's throws per face against the fair share, per side,
// and the chi-square verdict in plain words. Filled from the settings store when it opens.
#include <array>
#include <cstdint>

#include "engine/Component.hpp"
#include "engine/Ref.hpp"

namespace engine {
class Object;
class Text;
}  // namespace engine

namespace quartet {

class DiceStatsView : public engine::Behaviour<DiceStatsView> {
  public:
    /// One bar per face; its height shows the face's share of the throws.
    std::array<engine::Ref<engine::Object>, 6> bars;
    /// One label per face: the count and the share.
    std::array<engine::Ref<engine::Text>, 6> faceTexts;
    /// The line at the height of the fair share (one sixth).
    engine::Ref<engine::Object> expectedLine;
    /// Throws per side.
    engine::Ref<engine::Text> sidesText;
    /// The verdict.
    engine::Ref<engine::Text> verdictText;
    /// Height of a bar that holds every throw.
    float fullBarHeight = 1500;

    /// Fills the window on its first frame each time it is shown.
    void Update() override;
    void Refresh();

  private:
    std::uint64_t lastFrame_ = 0;
};

}  // namespace quartet
