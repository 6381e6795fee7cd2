#pragma once
// The document service without sockets: parses requests, checks access, reads, commits,
// answers, and fans changes out to listeners and push tokens.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "protocol/Limits.hpp"
#include "protocol/Message.hpp"
#include "server/AccessRules.hpp"
#include "server/Accounts.hpp"
#include "server/ListenerHub.hpp"
#include "server/LiveUsers.hpp"
#include "server/Metrics.hpp"
#include "server/PushRouter.hpp"
#include "server/RateLimiter.hpp"
#include "server/ReadLanes.hpp"
#include "server/SerialExecutor.hpp"
#include "server/SignedInUsers.hpp"
#include "server/StorageQuota.hpp"
#include "server/Store.hpp"
#include "server/TokenSigner.hpp"

namespace server {

/// Settings of the service.
struct ServiceConfig {
    std::string versionPath = "app/version";
    std::int64_t sessionTtlSeconds = 30 * 24 * 3600;
    std::int64_t socialTtlSeconds = 60 * 24 * 3600;
    RateLimits rates = RateLimits();
    StorageQuota quota = StorageQuota();
    /// Live listeners one connection may hold.
    std::size_t maxListenersPerConnection = protocol::kMaxListenersPerConnection;
    /// scrypt cost of new password hashes, as log2 N.
    int scryptLogN = 15;
    /// Log-ins and sign-ups that may wait for password hashing at once.
    std::size_t maxQueuedHashes = 32;
    /// Connections one signed-in user may hold on this instance.
    std::size_t maxConnectionsPerUser = 16;
};

/// Handles every request of every connection.
class DocumentService {
  public:
    using Reply = std::function<void(std::variant<protocol::Value, protocol::Error>)>;
    DocumentService(Store& store, const TokenSigner& signer, ServiceConfig config = {});
    ~DocumentService();
    /// Handles one text message from `client`; every request gets exactly one response.
    void Handle(const std::shared_ptr<Client>& client, std::string_view text);
    /// Forgets a closed connection's listeners and push tokens (after its requests still
    /// being handled).
    void Disconnected(const std::shared_ptr<Client>& client);
    /// One of the social network's account ops ("social.signUp", "social.login",
    /// "social.changePassword") with its string arguments, from the peer `address` (empty:
    /// inside the process); shared by WebSocket and HTTP. Rate-limited per address, and
    /// failed log-ins per account.
    void SocialRequest(const std::string& op, const protocol::Value& args,
                       const std::string& address, const Reply& reply);
    /// Stops the fan-out thread after delivering what is queued.
    void Stop();
    /// The process's metrics; other parts of the server add their series here.
    MetricsRegistry& Metrics() { return metrics_; }
    /// Whether the store answers a read just now (what readiness means).
    bool StoreAnswers();
    /// Takes one token of `limit` for `key` (an address, uid or account; empty: not limited);
    /// a `rate_limited` error with the retry delay when the bucket is empty.
    std::optional<protocol::Error> Limit(RateLimit limit, const std::string& key);

  private:
    /// Runs `handle`; a storage failure it throws answers `reply` with an error.
    static void Guarded(const Reply& reply, const std::function<void()>& handle);
    void Dispatch(const std::shared_ptr<Client>& client, const protocol::Request& request,
                  const Reply& reply);
    void HandleAuth(const std::shared_ptr<Client>& client, const protocol::Request& request,
                    const Reply& reply);
    void HandlePushRegister(const std::shared_ptr<Client>& client, const protocol::Request& request,
                            const Reply& reply);
    /// Signs `client` in as `identity`, ending its user's oldest connection when the user
    /// holds its share of connections already.
    void SignIn(const std::shared_ptr<Client>& client, ClientIdentity identity);
    /// Signs `client` out and closes it, with nothing it was granted left behind.
    void EndSession(const std::shared_ptr<Client>& client);
    /// Ends the live connections of the users whose tokens `changes` revoke.
    void EndRevokedSessions(const std::vector<Change>& changes);
    /// A push token bound to `uid`: the nonce and a keyed digest of both.
    std::string PushToken(const std::string& uid, const std::string& nonce) const;
    /// Commits `batch` checked by `guard`, counted among the completions Stop waits for.
    void CommitTracked(const Caller& caller, std::vector<protocol::Mutation> batch,
                       CommitGuard guard, std::function<void(CommitResult)> done);
    /// Reads the store, for the access rules.
    DocumentReader Reader() const;
    void HandleRead(const Caller& caller, const protocol::Request& request, const Reply& reply);
    void HandleWrite(const Caller& caller, const protocol::Request& request, const Reply& reply);
    void HandleListen(const std::shared_ptr<Client>& client, const protocol::Request& request,
                      const Reply& reply);
    void CommitChecked(const Caller& caller, std::vector<protocol::Mutation> batch,
                       protocol::Value extra, const Reply& reply);
    // Listeners are served at once, in commit order, with no hand-off; `beforeSend` runs
    // once their collections hold the changes.
    void Serve(const std::vector<Change>& changes, const std::function<void()>& beforeSend);
    // Push delivery reads the store, so it goes to the fan-out thread.
    void Fanout(std::vector<Change> changes);
    // Closes the connections of users an administrator revoked or banned in `changes`.
    void EndRevokedConnections(const std::vector<Change>& changes);
    // The key of per-user limits: the uid, or the address before sign-in.
    static std::string UserKey(const Client& client);
    static protocol::Error UnknownOp(const std::string& op);
    protocol::Error RateLimited(RateLimit limit, std::chrono::milliseconds wait);

    // Marks one commit completion as finished when it goes out of scope.
    struct Settled {
        DocumentService& service;
        ~Settled();
    };

    MetricsRegistry metrics_;
    Histogram& commitLatency_;
    SignedInUsers signedIn_{metrics_};
    Store& store_;
    const TokenSigner& signer_;
    ServiceConfig config_;
    AccessRules rules_;
    RateLimiter limiter_;
    ListenerHub hub_;
    PushRouter push_;
    LiveUsers live_;
    Accounts accounts_;
    std::mutex inflightMutex_;
    std::condition_variable inflightDone_;
    int inflight_ = 0;
    SerialExecutor fanout_;
    // Last: stopped first, while everything its tasks use is still there.
    ReadLanes lanes_;
};

}  // namespace server
