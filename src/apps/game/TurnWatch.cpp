#include "TurnWatch.hpp"

#include <thread>

#include <nlohmann/json.hpp>

#include "base/DataDirectory.hpp"
#include "engine/Log.hpp"
#include "engine/MainThreadQueue.hpp"
#include "game/AppNotificationManager.hpp"
#include "game/online/RoomTurns.hpp"
#include "services/OnlineServices.hpp"
#include "services/SecretSlot.hpp"
#include "services/ServiceUrl.hpp"

namespace quartet::app {
namespace {

constexpr const char* kWatchFile = "turns.json";
constexpr const char* kSessionFile = "session.token";

// Drains `queue` until `done()` holds; false when `patience` ran out first.
bool PumpUntil(engine::MainThreadQueue& queue, const std::function<bool()>& done,
               std::chrono::milliseconds patience) {
    const auto until = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        if (queue.Drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

TurnWatch::TurnWatch(std::filesystem::path dataDir, std::optional<services::SystemdUserTimer> timer)
    : dataDir_(std::move(dataDir)), timer_(std::move(timer)) {}

void TurnWatch::Start(const std::string& server, const std::string& caFile) {
    State state = Load().value_or(State{});
    if (state.server != server) state.told.clear();
    state.server = server;
    // The timer's run starts elsewhere: a relative path would name another file there.
    state.caFile = caFile.empty() ? caFile : std::filesystem::absolute(caFile).string();
    Save(state);
    if (timer_) timer_->ArmRepeating(kTurnCheckInterval);
}

void TurnWatch::Stop() {
    services::SecretSlot(dataDir_ / kWatchFile, "the turns told of").Clear();
    if (timer_) timer_->Arm(std::nullopt);
}

TurnCheck TurnWatch::Check(services::DesktopNotifications& notifications,
                           std::chrono::milliseconds patience) {
    auto state = Load();
    if (!state) return TurnCheck::NotWatching;
    // Only a look at the lock: holding it through the check would turn a game started
    // meanwhile away.
    std::string error;
    if (!base::DataDirectoryLock::Acquire(dataDir_, error)) return TurnCheck::GameRunning;
    if (!services::SecretSlot(dataDir_ / kSessionFile, "sign-in").Load()) {
        Stop();
        return TurnCheck::NotWatching;
    }
    return Look(std::move(*state), notifications, patience);
}

TurnCheck TurnWatch::Look(State state, services::DesktopNotifications& notifications,
                          std::chrono::milliseconds patience) {
    std::string error;
    auto options = services::ParseServiceUrl(state.server, error);
    if (!options) {
        engine::LogError("turns: the service " + state.server + " is not usable: " + error);
        Stop();
        return TurnCheck::NotWatching;
    }
    options->caFile = state.caFile;
    options->offlineGrace = patience;
    engine::MainThreadQueue queue;
    engine::NetworkStatus network;
    services::OnlineServices online;
    try {
        online = services::MakeRemoteServices(*options, queue, network, dataDir_);
    } catch (const std::exception& e) {
        engine::LogError("turns: " + std::string(e.what()));
        return TurnCheck::Unreachable;
    }
    const services::SecretSlot session(dataDir_ / kSessionFile, "sign-in");
    // The remembered session is resumed as the game would; a refused one is forgotten.
    const auto answered = [&] { return online.auth->CurrentUser() || !session.Load(); };
    if (!PumpUntil(queue, answered, patience)) return TurnCheck::Unreachable;
    const auto user = online.auth->CurrentUser();
    if (!user) {
        Stop();
        return TurnCheck::NotWatching;
    }
    std::optional<std::optional<std::vector<game::online::RoomTurn>>> rooms;
    game::online::ReadRoomTurns(*online.database, user->uid,
                                [&](auto read) { rooms = std::move(read); });
    const auto read = [&] { return rooms.has_value(); };
    if (!PumpUntil(queue, read, patience) || !*rooms) return TurnCheck::Unreachable;
    const auto notices = game::online::DecideTurnNotices(**rooms, state.told);
    if (notices.notify) {
        notifications.Initialize({AppNotificationManager::GameChannel()});
        AppNotificationManager::SendNow(notifications,
                                        AppNotificationManager::TURN_NOTIFICATION_TITLE,
                                        AppNotificationManager::TURN_NOTIFICATION_BODY);
        notifications.DeliverDue();
    }
    state.told = notices.told;
    Save(state);
    if (!notices.unfinished && timer_) timer_->Arm(std::nullopt);
    return TurnCheck::Looked;
}

void FollowSignIn(std::shared_ptr<TurnWatch> watch,
                  const std::shared_ptr<services::AuthService>& auth, const std::string& server,
                  const std::string& caFile) {
    std::weak_ptr<services::AuthService> weak = auth;
    // The timer's commands take a moment each: they run beside the main thread, one sign-in
    // or sign-out after the other (a new one joins the one before).
    auto worker = std::make_shared<std::jthread>();
    auth->AddStateChanged([watch, weak, server, caFile, worker] {
        const auto signedIn = weak.lock();
        if (!signedIn) return;
        const bool in = signedIn->CurrentUser().has_value();
        *worker = std::jthread([watch, in, server, caFile] {
            if (in)
                watch->Start(server, caFile);
            else
                watch->Stop();
        });
    });
}

std::optional<TurnWatch::State> TurnWatch::Load() const {
    const auto text = services::SecretSlot(dataDir_ / kWatchFile, "the turns told of").Load();
    if (!text) return std::nullopt;
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object() || !json.value("server", nlohmann::json()).is_string()) {
        engine::LogError("turns: " + (dataDir_ / kWatchFile).string() + " is damaged; ignored");
        return std::nullopt;
    }
    State state;
    state.server = json["server"].get<std::string>();
    if (const auto ca = json.value("caFile", nlohmann::json()); ca.is_string())
        state.caFile = ca.get<std::string>();
    if (const auto told = json.value("told", nlohmann::json()); told.is_object())
        for (const auto& [room, snapshot] : told.items())
            if (snapshot.is_string()) state.told[room] = snapshot.get<std::string>();
    return state;
}

void TurnWatch::Save(const State& state) const {
    const nlohmann::json json{
        {"server", state.server}, {"caFile", state.caFile}, {"told", state.told}};
    services::SecretSlot(dataDir_ / kWatchFile, "the turns told of").Save(json.dump());
}

}  // namespace quartet::app
