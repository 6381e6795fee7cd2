#pragma once
// "It's your turn!" and "New challenge" while the game is not running. Signed in, the game
// leaves in the data directory which service its remembered sign-in belongs to
// ("turns.json", mode 0600; the session token stays in the game's own "session.token") and
// keeps a systemd user timer that runs `quartet --deliver-notifications` every few minutes
// while a match is unfinished, and less often while none is. Each run that finds the game
// not running signs in with the remembered session, reads the user's rooms and tells each
// new turn and each new invitation once; what the running game told of counts as told.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "game/online/RoomTurns.hpp"
#include "services/AuthService.hpp"
#include "services/DesktopNotifications.hpp"
#include "services/SecretSlot.hpp"
#include "services/SystemdUserTimer.hpp"

namespace quartet::app {

/// How often the rooms are looked at while the game is not running and a match waits.
inline constexpr std::chrono::minutes kTurnCheckInterval{5};
/// How often while no match is unfinished: only an invitation can come then.
inline constexpr std::chrono::minutes kIdleTurnCheckInterval{15};

/// What one check found.
enum class TurnCheck {
    NotWatching,  ///< nobody is signed in here (or the watch file is unusable)
    GameRunning,  ///< the game runs and tells of turns itself
    Unreachable,  ///< the service did not answer; the next run tries again
    Looked,       ///< the rooms were read (and a notice shown if one was due)
};

class TurnWatch : public game::online::NoticeRecord {
  public:
    /// The watch of `dataDir`, woken by `timer` (none: nothing wakes it).
    TurnWatch(std::filesystem::path dataDir, std::optional<services::SystemdUserTimer> timer);

    /// The user signed in to `server` (trusting `caFile`): watch their matches.
    void Start(const std::string& server, const std::string& caFile);
    /// The user signed out: forget the service and stop the timer.
    void Stop();
    /// One look at the rooms, unless the game runs; waits at most `patience` for each answer.
    TurnCheck Check(services::DesktopNotifications& notifications,
                    std::chrono::milliseconds patience = std::chrono::seconds(10));

    void TurnTold(const std::string& roomId, const std::string& fingerprint) override;
    void InvitationTold(const std::string& roomId) override;

  private:
    struct State {
        std::string server;
        std::string caFile;
        game::online::Told told;
        std::chrono::seconds every{0};  // how often the timer was armed to run
    };
    services::SecretSlot WatchFile() const;
    services::SecretSlot SessionFile() const;
    std::optional<State> Load() const;
    void Save(const State& state) const;
    // Changes the stored state, if there is one, under the lock of this process's writers.
    void Update(const std::function<void(State&)>& change);
    TurnCheck Look(State state, services::DesktopNotifications& notifications,
                   std::chrono::milliseconds patience);
    void KeepCadence(State& state, bool matchWaits);

    std::filesystem::path dataDir_;
    std::optional<services::SystemdUserTimer> timer_;
    std::mutex mutex_;  // the sign-in thread and the main thread both write the file
};

/// Starts `watch` for `server` whenever a user signs in to `auth`, and stops it at sign-out,
/// on a thread of its own.
void FollowSignIn(std::shared_ptr<TurnWatch> watch,
                  const std::shared_ptr<services::AuthService>& auth, const std::string& server,
                  const std::string& caFile);

}  // namespace quartet::app
