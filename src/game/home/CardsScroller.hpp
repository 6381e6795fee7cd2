#pragma once
// A horizontal carousel of cards: free while touched, then it snaps to the nearest card and
// enlarges the card in the middle.
#include <cstdint>

#include "engine/Component.hpp"
#include "engine/Ref.hpp"

namespace engine {
class ScrollView;
}

namespace quartet {

class CardsScroller : public engine::Behaviour<CardsScroller> {
  public:
    /// The scroll view it drives, on the same object.
    engine::Ref<engine::ScrollView> myScrollRect;
    /// True while a snap runs or is done and no new touch has come.
    bool normalized = false;
    /// Tick count (ms) of the last frame with a touch.
    std::int64_t lastTouch = 0;
    /// Cards in the carousel: the active children of its content, counted each frame.
    int numOfCards = 4;
    /// numOfCards - 1.
    float spaces = 3;

    /// Takes the scroll view on this object.
    void Awake() override;
    /// Snaps when released and scales the cards by their distance from the middle.
    void Update() override;
    /// Frees the carousel: a running snap ends.
    void Listen();
    /// The card stop nearest to `position`.
    float GetNormalized(float position) const;
    /// Moves the scroll position to `x` in steps of 0.01.
    engine::Sequence MoveTo(float x);

    /// Rounds to `decimals` places, halves to even.
    static double Round(double value, int decimals);

  private:
    void CountCards();
    void ScaleCards();
};

}  // namespace quartet
