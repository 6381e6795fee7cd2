#include "game/GameState.hpp"

#include "engine/MainThreadQueue.hpp"
#include "game/AppNotificationManager.hpp"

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

GameState::GameState(engine::Runtime& runtime) : BoardState(runtime), runtime_(runtime) {}

GameState::~GameState() {
    StopPushHandler();
}

void GameState::StopPushHandler() {
    if (pushHandler_ && services.push) services.push->RemoveHandler(*pushHandler_);
    pushHandler_.reset();
    if (services.notifications) services.notifications->SetActionHandler(nullptr);
}

void GameState::ResetData() {
    ResetMatch();
    currentRoomData = {};
    friendsSelectDialog.checkedUsers.clear();
}

void GameState::UseServices(WorldServices given, PushHandler onPush, NoticeHandler onNotice) {
    StopPushHandler();
    services = std::move(given);
    onlineController.database = services.database;
    // A push message can come in any scene (during sign-in, before the home screen has
    // ever been built): the channel its notice goes to is there from the start.
    if (services.notifications) {
        AppNotificationManager::RegisterGameChannel(*services.notifications);
        // The choice comes on the notifier's thread; the world acts on it in its frame.
        services.notifications->SetActionHandler(
            [poster = engine::MainQueuePoster(runtime_.mainThread()), &runtime = runtime_,
             onNotice = std::move(onNotice)](std::string action) mutable {
                if (onNotice)
                    poster.Post([&runtime, onNotice, action] { onNotice(runtime, action); });
            });
    }
    if (services.push)
        pushHandler_ = services.push->AddMessageReceived(
            [&runtime = runtime_, onPush = std::move(onPush)](
                const services::PushMessage& message) {
                if (onPush) onPush(runtime, message);
            });
}

}  // namespace quartet
