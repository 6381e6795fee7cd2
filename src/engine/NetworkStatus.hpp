#pragma once
#include <atomic>

namespace engine {

/// Network reachability as the game sees it: true while the configured service answers.
/// The services layer feeds it from its I/O thread; the game reads it on the main thread.
class NetworkStatus {
  public:
    bool Reachable() const { return reachable_.load(std::memory_order_relaxed); }
    void SetReachable(bool reachable) { reachable_.store(reachable, std::memory_order_relaxed); }

  private:
    std::atomic<bool> reachable_{false};
};

}  // namespace engine
