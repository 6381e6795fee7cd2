#pragma once
// Requests that mint a sign-in (a social log-in's access token, a session) carry the user's
// revocation generation as the server reads it. Sent while a sign-out is unanswered, they can
// read it before the sign-out's revocation lands and be refused later: they wait for the answer.
#include <functional>
#include <utility>
#include <vector>

namespace services {

/// Main-thread only; shared by the services of one connection.
class SignOutGate {
  public:
    void SignOutSent() { ++unanswered_; }
    void SignOutAnswered() {
        if (--unanswered_ > 0) return;
        auto waiting = std::exchange(waiting_, {});
        for (auto& send : waiting) send();
    }
    /// Runs `send` now, or once every sign-out sent so far is answered.
    void WhenClear(std::function<void()> send) {
        if (unanswered_ > 0) return waiting_.push_back(std::move(send));
        send();
    }

  private:
    int unanswered_ = 0;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace services
