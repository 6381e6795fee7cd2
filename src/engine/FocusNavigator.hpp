#pragma once
// The keyboard's way to the widgets of a scene: Tab and Shift+Tab walk the widgets that a tap
// could reach in reading order, the arrows go to the nearest one in their direction, and
// Enter taps the focused one. A ring object is laid over the focused widget.
#include <vector>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Ref.hpp"

namespace engine {

class Object;
class Selectable;

class FocusNavigator : public Behaviour<FocusNavigator> {
  public:
    /// Laid over the focused widget, a little larger; hidden while nothing has the focus.
    Ref<Object> ring;
    /// How far the ring reaches beyond the widget on each side, in world units.
    float ringMargin = 10;

    /// The focused widget, or nullptr.
    Selectable* focused() const;
    /// Focuses `widget` (nullptr: nothing).
    void Focus(Selectable* widget);
    /// Focuses the next widget in reading order, or the previous one when `backwards`.
    void Next(bool backwards);
    /// Focuses the nearest widget in `direction` (y up) from the focused one.
    void Move(Vec2 direction);
    /// Taps the focused widget as a tap at its centre would; false when nothing has the focus.
    bool Choose();
    /// The widgets the focus may rest on: active, interactable, focusable and not covered,
    /// in reading order (rows from the top, each from the left).
    std::vector<Selectable*> Candidates() const;

    /// Reads the keys and lays the ring over the focused widget.
    void Update() override;

  private:
    bool Reachable(const Selectable& widget) const;
    void PlaceRing();
    Ref<Selectable> focused_;
};

}  // namespace engine
