#pragma once
#include <atomic>
#include <memory>

namespace engine {

/// Network reachability as the game sees it: true while the configured service answers.
/// The services layer feeds it from its I/O thread; the game reads it on the main thread.
/// Copies share one flag, so a service thread's copy stays valid after its world is gone.
class NetworkStatus {
  public:
    bool Reachable() const { return reachable_->load(std::memory_order_relaxed); }
    void SetReachable(bool reachable) { reachable_->store(reachable, std::memory_order_relaxed); }

  private:
    std::shared_ptr<std::atomic<bool>> reachable_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace engine
