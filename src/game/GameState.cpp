#include "game/GameState.hpp"

namespace quartet {

GameState::GameState(engine::Runtime& runtime) {
    gameSetting.ReadStoredRule(runtime.settings());
}

void GameState::ResetData() {
    gameSetting.rankingList = {};
    gameController.animating = false;
    gameSetting.playingMap = {};
    gameSetting.currentGameData = std::nullopt;
    diceController.turn = "";
    gameSetting.currentRoomData = {};
}

void GameState::UseServices(WorldServices given) {
    services = std::move(given);
    onlineController.database = services.database;
}

}  // namespace quartet
