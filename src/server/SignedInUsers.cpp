#include "server/SignedInUsers.hpp"

namespace server {

SignedInUsers::SignedInUsers(MetricsRegistry& metrics)
    : gauge_(metrics.GaugeFor("quartet_users_signed_in",
                              "Users with at least one signed-in connection")) {}

void SignedInUsers::Change(const std::optional<std::string>& before,
                           const std::optional<std::string>& after) {
    if (before == after) return;
    std::lock_guard lock(mutex_);
    if (before) {
        auto it = connections_.find(*before);
        if (it != connections_.end() && --it->second == 0) connections_.erase(it);
    }
    if (after) ++connections_[*after];
    gauge_.Set(std::int64_t(connections_.size()));
}

}  // namespace server
