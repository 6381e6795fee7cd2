#pragma once
// The coin balance: kept on the device under "coins", shown by the component's text.
#include "engine/Component.hpp"
#include "engine/Ref.hpp"
#include "engine/Sequence.hpp"

namespace engine {
class Text;
}

namespace quartet {

class StoreController : public engine::Behaviour<StoreController> {
  public:
    /// Balance of a player who never stored one.
    static constexpr int NEW_PLAYER_COINS = 100;
    /// The step of the visible count-up.
    static constexpr int COUNT_UP_STEP = 5;

    /// Shows the balance.
    engine::Ref<engine::Text> coinsTxt;
    /// The balance in memory; every scene reads it here.
    static inline thread_local int coins = 0;

    /// Reloads the balance from the settings store.
    void Awake() override;
    /// Shows the balance.
    void Update() override;

    /// Adds `delta` (negative to spend) at once, in memory and in the store.
    static void AddCoins(int delta);
    /// Stores the final total at once, then raises the shown balance by 5 a frame.
    static engine::Sequence AddCoinsCountUp(int amount);
};

}  // namespace quartet
