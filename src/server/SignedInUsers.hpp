#pragma once
// The signed-in connections of each user: counted as the gauge quartet_users_signed_in, and
// ended together when an administrator revokes or bans the user.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/Client.hpp"
#include "server/Metrics.hpp"

namespace server {

/// Users with at least one signed-in connection.
class SignedInUsers {
  public:
    explicit SignedInUsers(MetricsRegistry& metrics);
    /// `client`'s user changes from `before` to `after` (none: signed out or gone).
    void Change(const std::shared_ptr<Client>& client, const std::optional<std::string>& before,
                const std::optional<std::string>& after);
    /// Closes every connection signed in as `uid`.
    void End(const std::string& uid);

  private:
    std::mutex mutex_;
    std::map<std::string, std::vector<std::weak_ptr<Client>>> connections_;  // by uid
    Gauge& gauge_;
};

}  // namespace server
