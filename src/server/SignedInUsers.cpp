/*
 * Keeps weak references to the signed-in connections of each user id, so being listed here keeps
 * no client alive. Change moves a client between users and updates the gauge; End closes what a
 * user holds at that moment.
 */
#include "server/SignedInUsers.hpp"

#include <algorithm>

namespace server {

SignedInUsers::SignedInUsers(MetricsRegistry& metrics)
    : gauge_(metrics.GaugeFor("quartet_users_signed_in",
                              "Users with at least one signed-in connection")) {}

void SignedInUsers::Change(const std::shared_ptr<Client>& client,
                           const std::optional<std::string>& before,
                           const std::optional<std::string>& after) {
    if (before == after) return;
    std::lock_guard lock(mutex_);
    if (before) {
        auto it = connections_.find(*before);
        if (it != connections_.end()) {
            // The client itself, and any connection already gone.
            std::erase_if(it->second, [&](const std::weak_ptr<Client>& c) {
                auto held = c.lock();
                return !held || held == client;
            });
            // The gauge is the number of map entries, so a user without connections must not keep
            // one.
            if (it->second.empty()) connections_.erase(it);
        }
    }
    if (after) connections_[*after].push_back(client);
    gauge_.Set(std::int64_t(connections_.size()));
}

void SignedInUsers::End(const std::string& uid) {
    std::vector<std::shared_ptr<Client>> ending;
    {
        std::lock_guard lock(mutex_);
        auto it = connections_.find(uid);
        if (it == connections_.end()) return;
        for (const auto& c : it->second)
            if (auto held = c.lock()) ending.push_back(held);
    }
    // Called with mutex_ released, so a client that gets back to Change from here does not
    // deadlock; the shared pointers keep each client alive meanwhile.
    for (const auto& client : ending) client->End();
}

}  // namespace server
