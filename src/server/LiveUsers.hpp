#pragma once
// The signed-in connections of each user on this instance: capped per user, and found
// together when the user's earlier tokens are revoked.
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/Client.hpp"

namespace server {

/// Connections by user; thread-safe.
class LiveUsers {
  public:
    /// A user holds at most `maxPerUser` connections.
    explicit LiveUsers(std::size_t maxPerUser) : maxPerUser_(maxPerUser) {}
    /// Counts `client` as signed in as `uid`. When `uid` holds its share already, its oldest
    /// connection is forgotten and returned, to be ended: a phone that lost its connections
    /// without closing them is never locked out by them.
    std::shared_ptr<Client> Add(const std::shared_ptr<Client>& client, const std::string& uid);
    /// Forgets whom `client` was signed in as.
    void Remove(const Client& client);
    /// Forgets every connection signed in as `uid` and returns them.
    std::vector<std::shared_ptr<Client>> TakeAll(const std::string& uid);

  private:
    void RemoveLocked(const Client& client);

    std::size_t maxPerUser_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::vector<std::weak_ptr<Client>>> byUid_;
    std::unordered_map<const Client*, std::string> uidOf_;
};

}  // namespace server
