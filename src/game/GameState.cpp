#include "game/GameState.hpp"

namespace quartet {

WorldServices WorldServices::Online(std::string url, const services::OnlineServices& online) {
    WorldServices given;
    given.url = std::move(url);
    given.connection = online.connection;
    given.database = online.database;
    given.auth = online.auth;
    given.push = online.push;
    given.social = online.social;
    return given;
}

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
    friendsSelectDialog.checkedUsers.clear();
}

void GameState::UseServices(WorldServices given) {
    services = std::move(given);
    onlineController.database = services.database;
}

}  // namespace quartet
