#pragma once
// How many distinct users have a signed-in connection, as the gauge quartet_users_signed_in.
#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "server/Metrics.hpp"

namespace server {

/// Users with at least one signed-in connection.
class SignedInUsers {
  public:
    explicit SignedInUsers(MetricsRegistry& metrics);
    /// One connection's user changes from `before` to `after` (none: signed out or gone).
    void Change(const std::optional<std::string>& before, const std::optional<std::string>& after);

  private:
    std::mutex mutex_;
    std::map<std::string, int> connections_;  // by uid
    Gauge& gauge_;
};

}  // namespace server
