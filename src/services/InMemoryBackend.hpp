#pragma once
// The document tree of the in-memory services: one per test world, shared by every
// simulated device, with the service's write, query and listener semantics.
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/MainThreadQueue.hpp"
#include "protocol/Mutation.hpp"
#include "protocol/Query.hpp"
#include "services/Types.hpp"

namespace services {

/// An account of the in-memory social network.
struct InMemoryAccount {
    std::string socialId;
    std::string handle;
    std::string name;
    std::string password;
};

/// An operation of the in-memory services that a test can make fail on its own.
enum class InMemoryOperation { SocialInit, SocialTokenSignIn, DocumentRead, DocumentWrite };

/// Documents, listeners, push tokens and social accounts in memory.
class InMemoryBackend {
  public:
    /// Called with a document (exists, data, version) or a collection (docs) message.
    using Delivery = std::function<void(const Value& snapshot)>;

    /// Reads a document as a response message ({"exists","data","version"}).
    Value Get(const protocol::Path& path) const;
    /// Runs a query, as a response message ({"docs"}).
    Value Query(const protocol::Query& query) const;
    /// Applies writes atomically; none on success.
    Status Commit(const std::vector<protocol::Mutation>& writes);
    /// Registers a listener; its first snapshot is delivered at once. Returns its id.
    std::int64_t Listen(const protocol::Path& path, Delivery deliver);
    /// Removes a listener.
    void Unlisten(std::int64_t id);
    /// Binds a push token to a message handler.
    void RegisterPushToken(const std::string& token, std::function<void(PushMessage)> deliver);
    /// A new account, with the server's checks; already_exists when the handle is taken.
    Result<InMemoryAccount> CreateAccount(const std::string& handle, const std::string& name,
                                          const std::string& password);
    /// The account of `handle` when `password` is its password (or `newPassword`, when
    /// given, replaces it); invalid_credentials otherwise.
    Result<InMemoryAccount> UseAccount(const std::string& handle, const std::string& password,
                                       const std::optional<std::string>& newPassword);
    /// A fresh random-looking id (document ids, user ids, tokens).
    std::string NewId(std::size_t length = 20);
    /// Makes every later operation fail with unavailable (or succeed again).
    void SetOffline(bool offline) { offline_ = offline; }
    /// True while offline.
    bool Offline() const { return offline_; }
    /// Makes `operation` fail (unavailable; the kit stays uninitialised), or work again.
    void SetFailing(InMemoryOperation operation, bool failing);
    /// True while `operation` fails: made to, or (when it needs the server) offline.
    bool Failing(InMemoryOperation operation) const;

  private:
    struct Listener {
        protocol::Path path;
        Delivery deliver;
    };
    Value SnapshotOf(const protocol::Path& path) const;
    /// The handle of the account whose social id a user record holds (as `written` over
    /// `current`), if any.
    std::optional<std::string> HandleOf(const Value& written,
                                        const std::optional<Value>& current) const;
    void Notify(const std::vector<protocol::Path>& changed,
                std::vector<std::pair<Delivery, Value>>& out) const;

    mutable std::recursive_mutex mutex_;
    std::map<std::string, std::map<std::string, protocol::DocumentEntry>> collections_;
    std::map<std::int64_t, Listener> listeners_;
    std::map<std::string, std::function<void(PushMessage)>> pushTokens_;
    std::map<std::string, InMemoryAccount> accounts_;
    std::int64_t seq_ = 0, nextListener_ = 1;
    std::uint64_t idState_ = 0x9e3779b97f4a7c15ull;
    bool offline_ = false;
    std::set<InMemoryOperation> failing_;
};

}  // namespace services
