#pragma once
// What the listener and every session share: the service, the metrics, the network rules and
// the caps on connections and queued outgoing bytes.
#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/DocumentService.hpp"
#include "server/HouseAds.hpp"
#include "server/Metrics.hpp"
#include "server/Net.hpp"

namespace server {

/// Network-level settings of the sessions.
struct NetOptions {
    /// PEM certificate chain and private key; with both, the port speaks only TLS.
    std::string tlsCert, tlsKey;
    /// Addresses besides loopback that may read /metrics.
    std::vector<std::string> metricsFrom;
    /// Open connections in total (further lowered to what the open-file limit allows).
    std::size_t maxConnections = 10000;
    /// Open connections from one address.
    std::size_t maxConnectionsPerAddress = 256;
    /// Outgoing bytes queued for one connection before it is closed.
    std::size_t maxQueuedBytesPerConnection = 16u << 20;
    /// Browser origins (scheme://host[:port]) allowed to open a WebSocket besides the
    /// server's own host and loopback.
    std::vector<std::string> allowedOrigins;
    /// Outgoing bytes queued for all connections together; a send beyond it closes its
    /// connection.
    std::size_t maxQueuedBytesTotal = 512u << 20;
    /// Open connections nobody has signed in on (HTTP requests included).
    std::size_t maxUnsignedConnections = 1000;
    /// Seconds a WebSocket may stay open without a signed-in user.
    int signInTimeoutSeconds = 30;
    /// Seconds an HTTP request (head and body) may take to arrive.
    int httpRequestTimeoutSeconds = 10;
    /// Seconds a WebSocket may stay silent: it is pinged after half of them, and closed when
    /// nothing (a pong, a request) has come back by the end.
    int idleTimeoutSeconds = 60;
    /// scheme://host[:port] clients reach this server at: the origin of its own pages and the
    /// base of the URLs it hands out. Empty: the listen address.
    std::string publicUrl;
};

class SharedState;

/// One admitted connection; gives its place back when destroyed. Moves with the socket from
/// the HTTP session to the WebSocket session.
class ConnectionSlot {
  public:
    ConnectionSlot(SharedState& state, net::ip::address address);
    ConnectionSlot(ConnectionSlot&& other) noexcept;
    ConnectionSlot& operator=(ConnectionSlot&&) = delete;
    ConnectionSlot(const ConnectionSlot&) = delete;
    ~ConnectionSlot();
    /// The peer's address.
    const net::ip::address& Address() const { return address_; }
    /// What the peer's connections and requests are counted under (see AddressKey).
    const std::string& Key() const { return key_; }
    /// Counts the connection among the signed-in ones or, when `signedIn` is false, the
    /// unsigned ones again.
    void SetSignedIn(bool signedIn);

  private:
    SharedState* state_;  // not owned; none once moved from
    net::ip::address address_;
    std::string key_;
    bool signedIn_ = false;
};

/// Shared by the listener and the sessions of one server.
class SharedState {
  public:
    /// Throws std::invalid_argument for an address in `options` that does not parse.
    /// House ads come from `adsDir` (empty: none).
    SharedState(DocumentService& service, NetOptions options,
                const std::filesystem::path& adsDir = {});
    /// The document service.
    DocumentService& Service() { return service_; }
    /// The process's metrics.
    MetricsRegistry& Metrics() { return service_.Metrics(); }
    /// The settings.
    const NetOptions& Options() const { return options_; }
    /// The house-ad source.
    HouseAds& Ads() { return ads_; }
    /// Lowers the total connection cap to `capacity` (from the open-file limit).
    void LimitConnections(std::size_t capacity);
    /// A place for a new connection from `address`, or none when a connection cap is reached.
    std::optional<ConnectionSlot> Admit(const net::ip::address& address);
    /// The TLS settings, none when the port speaks plain HTTP.
    ssl::context* Tls();
    /// Reads the certificate and key files again (after a renewal); on failure keeps the
    /// ones in use and says why.
    void ReloadTls();
    /// Whether `remote` may read /metrics: 127.0.0.1, ::1, or named by --metrics-from.
    bool MayReadMetrics(const net::ip::address& remote) const;
    /// Whether a browser request from `origin` may upgrade or post a form: no Origin (a
    /// native client), an Origin on loopback, the public URL's, or one of the allowed origins.
    /// The request's own Host proves nothing: a rebinding name points anywhere.
    bool MayComeFrom(std::string_view origin) const;
    /// The public URL (set once the listen address is known when not configured).
    const std::string& PublicUrl() const { return options_.publicUrl; }
    /// Uses `endpoint` (with "https" when serving TLS) as the public URL unless one is set.
    void DefaultPublicUrl(const tcp::endpoint& endpoint);
    /// Reserves `bytes` of the total outgoing budget; false (nothing reserved) when over it.
    bool ReserveOutgoing(std::size_t bytes);
    /// Gives back bytes reserved with ReserveOutgoing.
    void ReleaseOutgoing(std::size_t bytes);

  private:
    friend class ConnectionSlot;
    void Release(const std::string& key, bool signedIn);
    void CountSignedIn(bool signedIn);

    DocumentService& service_;
    NetOptions options_;
    std::vector<net::ip::address> metricsFrom_;
    std::mutex tlsMutex_;
    std::unique_ptr<ssl::context> tls_;
    // Contexts replaced by a reload stay alive: sessions made with them still use them.
    std::vector<std::unique_ptr<ssl::context>> retiredTls_;
    std::mutex mutex_;
    std::size_t open_ = 0;
    std::size_t unsigned_ = 0;
    std::map<std::string, std::size_t> perAddress_;
    std::atomic<std::size_t> queuedTotal_{0};
    Gauge& openGauge_;
    Gauge& queuedGauge_;
    Counter& accepted_;
    HouseAds ads_;
};

/// The address without IPv4-in-IPv6 mapping, so one peer counts as one.
net::ip::address PlainAddress(const net::ip::address& address);
/// What one peer is counted under: its IPv4 address, or its IPv6 /64 ("2001:db8:1:2::/64"),
/// since one subscriber holds a whole /64.
std::string AddressKey(const net::ip::address& address);

}  // namespace server
