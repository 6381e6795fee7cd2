/*
 * Holds one world's game state, from reading the stored rule at construction to clearing match
 * data between matches. UseServices installs the hosted services and registers a push handler
 * whose id is kept, so it can be removed when services are replaced or the state is destroyed.
 */
#include "game/GameState.hpp"

#include "game/AppNotificationManager.hpp"
#include "game/online/PushedRooms.hpp"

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

GameState::GameState(engine::Runtime& runtime) : runtime_(runtime) {
    gameSetting.ReadStoredRule(runtime.settings());
}

GameState::~GameState() {
    StopPushHandler();
}

void GameState::StopPushHandler() {
    // The id belongs to the push service that issued it, so removal must happen while that service
    // is still in place.
    if (pushHandler_ && services.push) services.push->RemoveHandler(*pushHandler_);
    pushHandler_.reset();
}

// Run-long values such as coins, counters and the signed-in user are kept, and so is onGame.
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
    // Must precede the assignment below, or the old handler's id would be given to the new push
    // service.
    StopPushHandler();
    services = std::move(given);
    onlineController.database = services.database;
    // A push message can come in any scene (during sign-in, before the home screen has
    // ever been built): the channel its notice goes to is there from the start.
    if (services.notifications)
        AppNotificationManager::RegisterGameChannel(*services.notifications);
    if (services.push)
        pushHandler_ = services.push->AddMessageReceived(
            [&runtime = runtime_](const services::PushMessage& message) {
                game::online::OnPushMessage(runtime, message);
            });
}

}  // namespace quartet
