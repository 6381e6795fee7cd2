#pragma once
#include <atomic>
#include <memory>

namespace engine {

/// Why the service could not be reached, as far as the last attempt could tell.
enum class Unreachable {
    Unknown,             // no attempt has failed, or it failed in no way told apart here
    NameUnknown,         // the server's name does not resolve
    ConnectionRefused,   // nothing listens at that address and port
    CertificateRefused,  // TLS: the server's certificate could not be verified for its name
    NoAnswer,            // no route, or no answer in time
    NotTheService,       // something answered, but not a Quartet service
};

/// Network reachability as the game sees it: true while the configured service answers.
/// The services layer feeds it from its I/O thread; the game reads it on the main thread.
/// Copies share one state, so a service thread's copy stays valid after its world is gone.
class NetworkStatus {
  public:
    bool Reachable() const { return state_->reachable.load(std::memory_order_relaxed); }
    void SetReachable(bool reachable) {
        state_->reachable.store(reachable, std::memory_order_relaxed);
    }
    /// Why the last failed attempt failed.
    Unreachable Why() const { return state_->why.load(std::memory_order_relaxed); }
    void SetWhy(Unreachable why) { state_->why.store(why, std::memory_order_relaxed); }

  private:
    struct State {
        std::atomic<bool> reachable{false};
        std::atomic<Unreachable> why{Unreachable::Unknown};
    };
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace engine
