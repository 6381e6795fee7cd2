#pragma once
// The coin balance: kept on the device under "coins", shown by the component's text.
#include "engine/Component.hpp"
#include "engine/Ref.hpp"
#include "engine/Sequence.hpp"
#include "game/GameBehaviour.hpp"
#include "game/text/Translation.hpp"

namespace engine {
class SettingsStore;
class Text;
}  // namespace engine

namespace quartet {

class StoreController : public GameBehaviour<StoreController> {
  public:
    /// Balance of a player who never stored one.
    static constexpr int NEW_PLAYER_COINS = 100;
    /// What a rewarded advertisement watched to the end earns.
    static constexpr int REWARDED_AD_COINS = 100;
    /// What a new online match costs; the home screen refuses online play below it.
    static constexpr int ONLINE_MATCH_COINS = 50;
    /// What the player is told when the balance does not pay for a new online match.
    static constexpr const char* NOT_ENOUGH_COINS =
        TrNoop("You do not have enough coins to play online!\nWatch a video to get coins");
    /// The step of the visible count-up.
    static constexpr int COUNT_UP_STEP = 5;

    /// Shows the balance.
    engine::Ref<engine::Text> coinsTxt;

    /// Reloads the balance from the settings store.
    void Awake() override;
    /// Shows the balance.
    void Update() override;

    /// Adds `delta` (negative to spend) at once, in memory and in the store; the balance
    /// never goes below 0.
    static void AddCoins(engine::Runtime& runtime, int delta);
    /// The balance kept in `store`.
    static int StoredCoins(const engine::SettingsStore& store);
    /// Whether the balance pays for a new online match: the guard of every way into one.
    static bool PaysOnlineMatch(const GameState& game);
    /// Stores the final total at once, then raises the shown balance by 5 a frame.
    static engine::Sequence AddCoinsCountUp(engine::Runtime& runtime, int amount);
};

}  // namespace quartet
