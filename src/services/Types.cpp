/*
 * Supplies the ready-made error for an unreachable service and a stop handle whose copies share
 * one state, so stopping through one copy stops them all.
 */
#include "services/Types.hpp"

namespace services {

Error Unavailable() {
    return {protocol::codes::kUnavailable, "the service cannot be reached"};
}

ListenerRegistration::ListenerRegistration(std::function<void()> stop)
    : state_(std::make_shared<State>()) {
    state_->stop = std::move(stop);
}

void ListenerRegistration::Stop() const {
    // The atomic exchange lets just the first call through to the stop action.
    if (!state_ || state_->stopped->exchange(true)) return;
    if (state_->stop) state_->stop();
}

bool ListenerRegistration::Active() const {
    return state_ && !*state_->stopped;
}

}  // namespace services
