#pragma once
// Values the client services hand to the game: results, snapshots, users, registrations.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/Error.hpp"
#include "protocol/Value.hpp"

namespace services {

using protocol::Error;
using protocol::Value;

/// An operation's outcome: the value, or the error that ended it.
template <typename T>
struct Result {
    std::optional<Error> error;
    T value{};
    /// True when the operation succeeded.
    bool Ok() const { return !error; }
};

/// The outcome of a write: none on success.
using Status = std::optional<Error>;

/// The error of an operation made while the service cannot be reached.
Error Unavailable();

/// One document as read or as delivered to a listener.
struct DocumentSnapshot {
    std::string id;
    bool exists = false;
    Value data = Value::object();
    std::int64_t version = 0;
    /// True when the document exists.
    bool Exists() const { return exists; }
    /// True when the document holds `field`.
    bool ContainsField(const std::string& field) const { return exists && data.contains(field); }
    /// All fields as a map (empty for a missing document).
    const Value& ToDictionary() const { return data; }
};

/// The documents of a collection or query, in result order.
struct QuerySnapshot {
    std::vector<DocumentSnapshot> documents;
};

/// A live listener; Stop ends it, and stopping twice does nothing.
class ListenerRegistration {
  public:
    ListenerRegistration() = default;
    /// Wraps the stop action of a listener.
    explicit ListenerRegistration(std::function<void()> stop);
    /// Stops the listener: no callback runs after this returns (on the main thread).
    void Stop() const;
    /// True until stopped.
    bool Active() const;

  private:
    struct State {
        std::function<void()> stop;
        std::shared_ptr<std::atomic<bool>> stopped = std::make_shared<std::atomic<bool>>(false);
    };
    std::shared_ptr<State> state_;
};

/// A signed-in user of the authentication service.
struct AuthUser {
    std::string uid;
    std::string displayName;
    std::optional<std::string> facebookId;
    friend bool operator==(const AuthUser&, const AuthUser&) = default;
};

/// A push message as delivered: notification, link and data.
struct PushMessage {
    std::optional<std::string> title;
    std::optional<std::string> body;
    std::optional<std::string> link;
    std::map<std::string, std::string> data;
};

/// The social network's access token for the logged-in player.
struct AccessToken {
    std::string userId;
    std::string tokenString;
    std::vector<std::string> permissions;
    std::string name;
    /// The account's handle (what the player logs in with).
    std::string handle;
};

}  // namespace services
