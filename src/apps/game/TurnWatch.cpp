/*
 * Keeps a record on disk of the signed-in service and the notices already told, and uses it to
 * look for news while the game is closed. In the running game FollowSignIn calls Start and Stop as
 * the sign-in changes, and TurnTold and InvitationTold add to the record. Check loads the record,
 * sees that the game is not running and passes it to Look, which signs in, reads the rooms, shows
 * notices and saves the result. The file is the state these processes share; mutex_ orders Start,
 * Stop and Update within one process. A missing file means that nothing is watched.
 */
#include "TurnWatch.hpp"

#include <thread>

#include <nlohmann/json.hpp>

#include "base/DataDirectory.hpp"
#include "engine/Log.hpp"
#include "engine/MainThreadQueue.hpp"
#include "game/AppNotificationManager.hpp"
#include "protocol/Push.hpp"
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
        // The condition is tested before the clock, so an answer brought by the last drain still
        // counts even if the time has just run out.
        if (std::chrono::steady_clock::now() > until) return false;
        // The pause is taken when the queue was empty; while work keeps arriving it is drained
        // without delay.
        if (queue.Drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

TurnWatch::TurnWatch(std::filesystem::path dataDir, std::optional<services::SystemdUserTimer> timer)
    : dataDir_(std::move(dataDir)), timer_(std::move(timer)) {}

void TurnWatch::Start(const std::string& server, const std::string& caFile) {
    {
        std::lock_guard lock(mutex_);
        State state = Load().value_or(State{});
        // What was told belongs to one server's rooms, so another address starts with an empty
        // record. Signing in again to the same address keeps it, and old notices are not repeated.
        if (state.server != server) state.told = {};
        state.server = server;
        // The timer's run starts elsewhere: a relative path would name another file there.
        state.caFile = caFile.empty() ? caFile : std::filesystem::absolute(caFile).string();
        // This must equal the interval armed below: KeepCadence compares against the stored value
        // and leaves the timer alone when they match.
        state.every = kTurnCheckInterval;
        Save(state);
    }
    // The timer is armed after the lock is released, because its commands take a moment and
    // TurnTold or InvitationTold would otherwise wait for them.
    if (timer_) timer_->ArmRepeating(kTurnCheckInterval);
}

void TurnWatch::Stop() {
    {
        std::lock_guard lock(mutex_);
        // Clearing the file is what ends the watch: Update then finds no state to change and Check
        // returns NotWatching. The session file is not touched here.
        WatchFile().Clear();
    }
    if (timer_) timer_->Arm(std::nullopt);
}

void TurnWatch::TurnTold(const std::string& roomId, const std::string& fingerprint) {
    Update([&](State& state) { state.told.turns[roomId] = fingerprint; });
}

void TurnWatch::InvitationTold(const std::string& roomId) {
    Update([&](State& state) { state.told.invitations.insert(roomId); });
}

void TurnWatch::Update(const std::function<void(State&)>& change) {
    std::lock_guard lock(mutex_);
    auto state = Load();
    if (!state) return;  // nobody signed in: nothing is watched
    const State before = *state;
    change(*state);
    // The file is written when the told record really changed, so telling the same turn again
    // costs a read and no write. A change to another field of State would not be saved through
    // here.
    if (state->told != before.told) Save(*state);
}

TurnCheck TurnWatch::Check(services::DesktopNotifications& notifications,
                           std::chrono::milliseconds patience) {
    auto state = Load();
    if (!state) return TurnCheck::NotWatching;
    // Only a look at the lock: holding it through the check would turn a game started
    // meanwhile away.
    std::string error;
    if (!base::DataDirectoryLock::Acquire(dataDir_, error)) return TurnCheck::GameRunning;
    // A watch without a remembered session has nothing to sign in with, so it is ended rather than
    // tried again at each timer run.
    if (!SessionFile().Load()) {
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
        // An address that does not parse would fail the same way next time, so the watch ends. The
        // Unreachable results below leave the file and timer in place for another try.
        Stop();
        return TurnCheck::NotWatching;
    }
    options->caFile = state.caFile;
    options->offlineGrace = patience;
    // No game loop runs here, so the services answer on this local queue and PumpUntil drains it.
    // The queue and the network status are declared before the services and therefore outlive
    // them.
    engine::MainThreadQueue queue;
    engine::NetworkStatus network;
    services::OnlineServices online;
    try {
        online = services::MakeRemoteServices(*options, queue, network, dataDir_);
    } catch (const std::exception& e) {
        engine::LogError("turns: " + std::string(e.what()));
        return TurnCheck::Unreachable;
    }
    const services::SecretSlot session = SessionFile();
    // The remembered session is resumed as the game would; a refused one is forgotten.
    const auto answered = [&] { return online.auth->CurrentUser() || !session.Load(); };
    // Two things count as an answer: a signed-in user, or a session file that has become empty
    // because the session was refused. Running out of patience is neither, and keeps the watch.
    if (!PumpUntil(queue, answered, patience)) return TurnCheck::Unreachable;
    const auto user = online.auth->CurrentUser();
    if (!user) {
        Stop();
        return TurnCheck::NotWatching;
    }
    // The outer optional says whether the callback has run, the inner one whether the read gave
    // rooms. An empty list is a valid answer and goes on to the decision; an empty inner optional
    // is treated as Unreachable.
    std::optional<std::optional<std::vector<game::online::RoomTurn>>> rooms;
    game::online::ReadRoomTurns(*online.database, user->uid,
                                [&](auto read) { rooms = std::move(read); });
    const auto read = [&] { return rooms.has_value(); };
    if (!PumpUntil(queue, read, patience) || !*rooms) return TurnCheck::Unreachable;
    const auto notices = game::online::DecideTurnNotices(**rooms, state.told);
    if (notices.notify || notices.invitation) {
        notifications.Initialize({AppNotificationManager::GameChannel()});
        if (notices.notify)
            AppNotificationManager::SendNow(notifications,
                                            AppNotificationManager::TURN_NOTIFICATION_TITLE,
                                            AppNotificationManager::TURN_NOTIFICATION_BODY);
        if (notices.invitation)
            AppNotificationManager::SendNow(notifications, protocol::kChallengeTitle,
                                            protocol::kChallengeBody);
        // One delivery after both sends covers a run that has a turn and an invitation to tell.
        notifications.DeliverDue();
    }
    // The record is updated after delivery, so a run cut short before the save tells its notices
    // again instead of losing them.
    state.told = notices.told;
    // This may change state.every and so has to come before the save; otherwise the next run would
    // compare with an outdated interval.
    KeepCadence(state, notices.unfinished);
    Save(state);
    return TurnCheck::Looked;
}

void TurnWatch::KeepCadence(State& state, bool matchWaits) {
    // Signed in, the user can still be invited: the timer slows down but goes on.
    const std::chrono::seconds every = matchWaits ? kTurnCheckInterval : kIdleTurnCheckInterval;
    // While a match stays unfinished, 300 seconds equals 300 and no timer command runs. When the
    // last one ends, 900 differs from 300 and the timer is armed anew. A record without an
    // interval holds 0, which equals neither, so it gets armed too.
    if (state.every == every) return;
    state.every = every;
    if (timer_) timer_->ArmRepeating(every);
}

void FollowSignIn(std::shared_ptr<TurnWatch> watch,
                  const std::shared_ptr<services::AuthService>& auth, const std::string& server,
                  const std::string& caFile) {
    // The listener is held by the auth service itself; capturing a shared pointer would let the
    // service keep itself alive.
    std::weak_ptr<services::AuthService> weak = auth;
    // The timer's commands take a moment each: they run beside the main thread, one sign-in
    // or sign-out after the other (a new one joins the one before).
    auto worker = std::make_shared<std::jthread>();
    auth->AddStateChanged([watch, weak, server, caFile, worker] {
        const auto signedIn = weak.lock();
        if (!signedIn) return;
        // The sign-in state is read during the notification and copied into the thread, so the
        // worker does not touch the auth service.
        const bool in = signedIn->CurrentUser().has_value();
        *worker = std::jthread([watch, in, server, caFile] {
            if (in)
                watch->Start(server, caFile);
            else
                watch->Stop();
        });
    });
}

services::SecretSlot TurnWatch::WatchFile() const {
    return services::SecretSlot(dataDir_ / kWatchFile, "the turns told of");
}

services::SecretSlot TurnWatch::SessionFile() const {
    return services::SecretSlot(dataDir_ / kSessionFile, "sign-in");
}

std::optional<TurnWatch::State> TurnWatch::Load() const {
    const auto text = WatchFile().Load();
    if (!text) return std::nullopt;
    // With exceptions switched off, broken text yields a discarded value, which is not an object
    // and fails the next test. That test asks is_object() first because value() throws on other
    // types.
    const auto json = nlohmann::json::parse(*text, nullptr, false);
    if (!json.is_object() || !json.value("server", nlohmann::json()).is_string()) {
        engine::LogError("turns: " + (dataDir_ / kWatchFile).string() + " is damaged; ignored");
        return std::nullopt;
    }
    State state;
    state.server = json["server"].get<std::string>();
    // From here on a missing or mistyped field keeps its default, and a bad entry in a list is
    // skipped alone. Losing one mark can repeat one notice, while rejecting the file would end the
    // watch.
    if (const auto ca = json.value("caFile", nlohmann::json()); ca.is_string())
        state.caFile = ca.get<std::string>();
    if (const auto told = json.value("told", nlohmann::json()); told.is_object())
        for (const auto& [room, mark] : told.items())
            if (mark.is_string()) state.told.turns[room] = mark.get<std::string>();
    if (const auto invited = json.value("invited", nlohmann::json()); invited.is_array())
        for (const auto& room : invited)
            if (room.is_string()) state.told.invitations.insert(room.get<std::string>());
    if (const auto every = json.value("every", nlohmann::json()); every.is_number_integer())
        state.every = std::chrono::seconds(every.get<std::int64_t>());
    return state;
}

void TurnWatch::Save(const State& state) const {
    // These keys and types must stay in step with Load: turns are an object from room to
    // fingerprint, invitations an array of rooms, and the interval a whole number of seconds, such
    // as 300 for five minutes.
    const nlohmann::json json{{"server", state.server},
                              {"caFile", state.caFile},
                              {"told", state.told.turns},
                              {"invited", state.told.invitations},
                              {"every", state.every.count()}};
    WatchFile().Save(json.dump());
}

}  // namespace quartet::app
