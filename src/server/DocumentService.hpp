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
};

/// Handles every request of every connection.
class DocumentService {
  public:
    DocumentService(Store& store, const TokenSigner& signer, ServiceConfig config = {});
    ~DocumentService();
    /// Handles one text message from `client`; every request gets exactly one response.
    void Handle(const std::shared_ptr<Client>& client, std::string_view text);
    /// Forgets a closed connection's listeners and push tokens.
    void Disconnected(const Client& client);
    /// A social-network identity for an entered name: {"id","name","accessToken"}.
    protocol::Value SocialLogin(const std::string& name) const;
    /// Stops the fan-out thread after delivering what is queued.
    void Stop();
    /// The process's metrics; other parts of the server add their series here.
    MetricsRegistry& Metrics() { return metrics_; }

  private:
    using Reply = std::function<void(std::variant<protocol::Value, protocol::Error>)>;
    void Dispatch(const std::shared_ptr<Client>& client, const protocol::Request& request,
                  const Reply& reply);
    void HandleAuth(const std::shared_ptr<Client>& client, const protocol::Request& request,
                    const Reply& reply);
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
    std::mutex inflightMutex_;
    std::condition_variable inflightDone_;
    int inflight_ = 0;
    SerialExecutor fanout_;
};

}  // namespace server
