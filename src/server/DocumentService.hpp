#pragma once
// The document service without sockets: parses requests, checks access, reads, commits,
// answers, and fans changes out to listeners and push tokens.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "protocol/Message.hpp"
#include "server/AccessRules.hpp"
#include "server/Accounts.hpp"
#include "server/ListenerHub.hpp"
#include "server/Metrics.hpp"
#include "server/PushRouter.hpp"
#include "server/SerialExecutor.hpp"
#include "server/Store.hpp"
#include "server/TokenSigner.hpp"

namespace server {

/// Settings of the service.
struct ServiceConfig {
    std::string versionPath = "app/version";
    std::int64_t sessionTtlSeconds = 30 * 24 * 3600;
    std::int64_t socialTtlSeconds = 60 * 24 * 3600;
    /// scrypt cost of new password hashes, as log2 N.
    int scryptLogN = 15;
};

/// Handles every request of every connection.
class DocumentService {
  public:
    using Reply = std::function<void(std::variant<protocol::Value, protocol::Error>)>;
    DocumentService(Store& store, const TokenSigner& signer, ServiceConfig config = {});
    ~DocumentService();
    /// Handles one text message from `client`; every request gets exactly one response.
    void Handle(const std::shared_ptr<Client>& client, std::string_view text);
    /// Forgets a closed connection's listeners and push tokens.
    void Disconnected(const Client& client);
    /// One of the social network's account ops ("social.signUp", "social.login",
    /// "social.changePassword") with its string arguments; shared by WebSocket and HTTP.
    void SocialRequest(const std::string& op, const protocol::Value& args, const Reply& reply);
    /// Stops the fan-out thread after delivering what is queued.
    void Stop();
    /// The process's metrics; other parts of the server add their series here.
    MetricsRegistry& Metrics() { return metrics_; }

  private:
    void Dispatch(const std::shared_ptr<Client>& client, const protocol::Request& request,
                  const Reply& reply);
    void HandleAuth(const std::shared_ptr<Client>& client, const protocol::Request& request,
                    const Reply& reply);
    void HandlePushRegister(const std::shared_ptr<Client>& client, const protocol::Request& request,
                            const Reply& reply);
    void SignIn(const std::shared_ptr<Client>& client, ClientIdentity identity);
    /// A push token bound to `uid`: the nonce and a keyed digest of both.
    std::string PushToken(const std::string& uid, const std::string& nonce) const;
    /// Commits `batch` as-is, counted among the completions Stop waits for.
    void CommitTracked(std::vector<protocol::Mutation> batch,
                       std::function<void(CommitResult)> done);
    void HandleRead(const Caller& caller, const protocol::Request& request, const Reply& reply);
    void HandleWrite(const Caller& caller, const protocol::Request& request, const Reply& reply);
    void HandleListen(const std::shared_ptr<Client>& client, const protocol::Request& request,
                      const Reply& reply);
    void CommitChecked(const Caller& caller, std::vector<protocol::Mutation> batch,
                       protocol::Value extra, const Reply& reply);
    void Fanout(std::vector<Change> changes, bool listeners);

    // Marks one commit completion as finished when it goes out of scope.
    struct Settled {
        DocumentService& service;
        ~Settled();
    };

    MetricsRegistry metrics_;
    Histogram& commitLatency_;
    Store& store_;
    const TokenSigner& signer_;
    ServiceConfig config_;
    AccessRules rules_;
    ListenerHub hub_;
    PushRouter push_;
    Accounts accounts_;
    std::mutex inflightMutex_;
    std::condition_variable inflightDone_;
    int inflight_ = 0;
    SerialExecutor fanout_;
};

}  // namespace server
