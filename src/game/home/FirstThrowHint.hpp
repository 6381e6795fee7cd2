#pragma once
// The hint of a first match, "Your turn: tap your die", beside the die of a player of this
// device whose turn it is, until a player here has thrown once (kept as "throwHint" = 1).
#include "engine/Component.hpp"
#include "engine/Ref.hpp"

namespace engine {
class Object;
}

namespace quartet {

class GameController;

class FirstThrowHint : public engine::Behaviour<FirstThrowHint> {
  public:
    /// Settings-store key: 1 once a player of this device has thrown.
    static constexpr const char* KEY = "throwHint";

    /// The match whose dice the hint points at.
    engine::Ref<GameController> gameController;
    /// The hint itself (a label); hidden while it has nothing to say.
    engine::Ref<engine::Object> hint;

    void Update() override;

  private:
    void Finish();
};

}  // namespace quartet
