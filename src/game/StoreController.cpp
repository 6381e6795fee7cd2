/*
 * Holds the coin balance in two places, the world's GameState and its settings store. Awake loads
 * the stored value into memory, Update shows the value in memory, and the static methods change
 * both through the runtime alone, without a component.
 */
#include "game/StoreController.hpp"

#include <algorithm>
#include <string>

#include "engine/Graphics.hpp"
#include "engine/Runtime.hpp"
#include "engine/SettingsStore.hpp"

namespace quartet {
namespace {
constexpr const char* kCoinsKey = "coins";
}

void StoreController::Awake() {
    auto& store = runtime().settings();
    int& coins = game().storeController.coins;
    coins = StoredCoins(store);
    if (coins < 0) {
        coins = 0;
        store.SetInt(kCoinsKey, 0);
    }
}

void StoreController::Update() {
    if (coinsTxt) coinsTxt->text = std::to_string(game().storeController.coins);
}

void StoreController::AddCoins(engine::Runtime& runtime, int delta) {
    int& coins = GameState::Of(runtime).storeController.coins;
    // With 30 coins, a delta of -50 gives max(0, -20), so 0 is kept and stored.
    coins = std::max(0, coins + delta);
    runtime.settings().SetInt(kCoinsKey, coins);
}

int StoreController::StoredCoins(const engine::SettingsStore& store) {
    return store.GetInt(kCoinsKey, NEW_PLAYER_COINS);
}

bool StoreController::PaysOnlineMatch(const GameState& game) {
    return game.storeController.coins >= ONLINE_MATCH_COINS;
}

engine::Sequence StoreController::AddCoinsCountUp(engine::Runtime& runtime, int amount) {
    int& coins = GameState::Of(runtime).storeController.coins;
    // Stored before the first wait, so the full amount is kept even if the sequence stops midway.
    runtime.settings().SetInt(kCoinsKey, coins + amount);
    for (int remaining = amount; remaining > 0; remaining -= COUNT_UP_STEP) {
        // An amount of 12 arrives as 5, 5 and 2.
        coins += std::min(COUNT_UP_STEP, remaining);
        co_await engine::Seconds{0.00001};
    }
}

}  // namespace quartet
