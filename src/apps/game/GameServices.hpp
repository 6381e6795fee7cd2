#pragma once
// What the match asks of the rest of the game: here, the coins. Advertising and online play
// keep the base's nothing until they exist.
#include "game/StoreController.hpp"
#include "game/board/MatchServices.hpp"

namespace quartet::app {

class GameServices : public MatchServices {
  public:
    /// Coins go through the store, in memory and in the settings.
    void AddCoins(int amount) override { StoreController::AddCoins(amount); }
};

}  // namespace quartet::app
