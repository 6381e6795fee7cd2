/*
 * Loads the stored rule into a new world's settings, and empties the match state, leaving no side
 * on turn.
 */
#include "game/board/BoardState.hpp"

namespace quartet {

BoardState::BoardState(engine::Runtime& runtime) {
    gameSetting.ReadStoredRule(runtime.settings());
}

void BoardState::ResetMatch() {
    gameSetting.rankingList = {};
    gameController.animating = false;
    gameSetting.playingMap = {};
    gameSetting.currentGameData = std::nullopt;
    diceController.turn = "";
}

}  // namespace quartet
