#pragma once
// Online matches without taps (--play random|friends, --open-challenge, --open-friends): once
// the home screen is up with a signed-in user, starts the match through the home screen's own
// code path, opens the first invitation card when it shows, or opens the friends window.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "game/online/records/PlayerInfo.hpp"

namespace quartet::app {

/// What the automation asks for; shared by every home scene of the run, so that each
/// request is carried out once, not again when the home screen comes back after a match.
struct OnlineRequest {
    /// "random" or "friends"; empty: no match to start.
    std::string play;
    int players = 2;
    /// Handles of the friends to invite (friends mode).
    std::vector<std::string> invite;
    bool openChallenge = false;
    bool openFriends = false;
    bool started = false;
    /// The home screen would not start the match (the run ends with status 2).
    bool refused = false;
    bool challengeOpened = false;
    bool friendsOpened = false;
};

class AutoOnline : public engine::Behaviour<AutoOnline> {
  public:
    std::shared_ptr<OnlineRequest> request;

    void Update() override;

  private:
    void StartMatch();
    void LookUpFriends();
    void OpenChallenge();
    bool searching_ = false;
    std::vector<game::online::PlayerInfo> found_;
    std::size_t answers_ = 0;
    std::chrono::steady_clock::time_point retryAt_;
};

/// Adds an AutoOnline carrying out `request` to the home scene being built.
void AddAutoOnline(engine::Runtime& runtime, std::shared_ptr<OnlineRequest> request);

}  // namespace quartet::app
