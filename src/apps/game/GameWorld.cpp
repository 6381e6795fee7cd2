/*
 * Picks the address of the online service and builds the world's services around it. StartServices
 * parses the address, makes the remote services, ties the turn watch to their sign-in, adds
 * advertising and notifications, and hands the whole set to the game state in one move. Both
 * failure paths return before that hand-over, so the world never receives a half-filled set.
 */
#include "GameWorld.hpp"

#include "DeviceServices.hpp"
#include "TurnWatch.hpp"

#include <thread>

#include "base/DataDirectory.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/GameState.hpp"
#include "game/online/PushedRooms.hpp"
#include "services/OnlineServices.hpp"
#include "services/ServiceUrl.hpp"

namespace quartet::app {

std::string ChooseServer(const std::optional<std::string>& option,
                         const engine::SettingsStore& settings) {
    // Returned unchecked: a bad explicit address makes StartServices fail, whereas a bad stored
    // one falls back to the default.
    if (option) return *option;
    const std::string stored = settings.GetString("server");
    if (stored.empty()) return services::kDefaultServiceUrl;
    std::string error;
    if (services::ParseServiceUrl(stored, error)) return stored;
    engine::LogError("the stored server \"" + stored + "\" is not used: " + error);
    return services::kDefaultServiceUrl;
}

bool StartServices(engine::Runtime& runtime, const std::string& url, const std::string& caFile,
                   std::chrono::milliseconds wait) {
    std::string error;
    auto options = services::ParseServiceUrl(url, error);
    if (!options) {
        engine::LogError("server " + url + ": " + error);
        return false;
    }
    options->caFile = caFile;
    services::OnlineServices made;
    try {
        made = services::MakeRemoteServices(*options, runtime.mainThread(), runtime.network(),
                                            base::DataDirectory());
    } catch (const std::exception& e) {
        engine::LogError("server " + url + ": " + e.what());  // an unreadable --ca-file
        return false;
    }
    const auto dir = base::DataDirectory();
    auto watch = std::make_shared<TurnWatch>(dir, MakeTurnTimer(dir));
    FollowSignIn(watch, made.auth, url, caFile);
    WorldServices given = WorldServices::Online(url, made);
    given.noticeRecord = watch;
    given.advertising =
        MakeAdvertising(runtime.settings(), runtime.mainThread(), HouseAdTag(*options), caFile);
    given.notifications = MakeNotifications(base::DataDirectory());
    // The set is moved away here, so every field of it must be filled in before this call.
    game::online::UseServices(GameState::Of(runtime), std::move(given));
    // Blocks the calling thread, polling every 10 ms. Running out of time is not a failure: the
    // result is still true and the services stay in place.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (!runtime.network().Reachable() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

}  // namespace quartet::app
