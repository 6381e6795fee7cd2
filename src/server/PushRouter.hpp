#pragma once
// Push-message tokens held by this instance's connections, and the invitation messages.
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/Client.hpp"
#include "server/Store.hpp"

namespace server {

/// Delivers push messages to the connections that registered a token.
class PushRouter {
  public:
    explicit PushRouter(Store& store);
    /// Binds `token` to `client`, replacing the connection's earlier token (a token may be
    /// held by several connections of its user).
    void Register(const std::shared_ptr<Client>& client, const std::string& token);
    /// Drops every token binding of `client`.
    void Unregister(const Client& client);
    /// Sends one message to every live connection holding `token`; false when none does.
    bool Deliver(const std::string& token, const protocol::Value& notification,
                 const protocol::Value& data);
    /// Sends the invitation messages that challenge writes among `changes` call for.
    void OnChanges(const std::vector<Change>& changes);

  private:
    void DropLocked(const Client& client);
    Store& store_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::vector<std::weak_ptr<Client>>> byToken_;
    std::unordered_map<const Client*, std::string> tokenOf_;
};

}  // namespace server
