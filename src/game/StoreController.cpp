#include "game/StoreController.hpp"

#include <algorithm>
#include <string>

#include "engine/Graphics.hpp"
#include "engine/Runtime.hpp"

namespace quartet {
namespace {
constexpr const char* kCoinsKey = "coins";
}

void StoreController::Awake() {
    auto& store = runtime().settings();
    coins = store.GetInt(kCoinsKey, NEW_PLAYER_COINS);
    if (coins < 0) {
        coins = 0;
        store.SetInt(kCoinsKey, 0);
    }
}

void StoreController::Update() {
    if (coinsTxt) coinsTxt->text = std::to_string(coins);
}

void StoreController::AddCoins(int delta) {
    const int total = coins + delta;
    engine::Runtime::Current().settings().SetInt(kCoinsKey, total);
    coins = total;
}

engine::Sequence StoreController::AddCoinsCountUp(int amount) {
    engine::Runtime::Current().settings().SetInt(kCoinsKey, coins + amount);
    for (int remaining = amount; remaining > 0; remaining -= COUNT_UP_STEP) {
        coins += std::min(COUNT_UP_STEP, remaining);
        co_await engine::Seconds{0.00001};
    }
}

}  // namespace quartet
