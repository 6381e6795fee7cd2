#pragma once
// "It's your turn!" while the game is not running. Signed in, the game leaves in the data
// directory which service its remembered sign-in belongs to ("turns.json", mode 0600; the
// session token stays in the game's own "session.token") and keeps a systemd user timer
// that runs `quartet --deliver-notifications` every few minutes. Each run that finds the
// game not running signs in with the remembered session, reads the user's rooms and says
// "It's your turn!" once for each new turn; the timer stops once no match is unfinished.
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "services/AuthService.hpp"
#include "services/DesktopNotifications.hpp"
#include "services/SystemdUserTimer.hpp"

namespace quartet::app {

/// How often the rooms are looked at while the game is not running.
inline constexpr std::chrono::minutes kTurnCheckInterval{5};

/// What one check found.
enum class TurnCheck {
    NotWatching,  ///< nobody is signed in here (or the watch file is unusable)
    GameRunning,  ///< the game runs and tells of turns itself
    Unreachable,  ///< the service did not answer; the next run tries again
    Looked,       ///< the rooms were read (and a notice shown if one was due)
};

class TurnWatch {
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

  private:
    struct State {
        std::string server;
        std::string caFile;
        std::map<std::string, std::string> told;  // room id -> fingerprint of the turn told of
    };
    std::optional<State> Load() const;
    void Save(const State& state) const;
    TurnCheck Look(State state, services::DesktopNotifications& notifications,
                   std::chrono::milliseconds patience);

    std::filesystem::path dataDir_;
    std::optional<services::SystemdUserTimer> timer_;
};

/// Starts `watch` for `server` whenever a user signs in to `auth`, and stops it at sign-out,
/// on a thread of its own.
void FollowSignIn(std::shared_ptr<TurnWatch> watch,
                  const std::shared_ptr<services::AuthService>& auth, const std::string& server,
                  const std::string& caFile);

}  // namespace quartet::app
