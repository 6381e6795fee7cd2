/*
 * Decides who may connect, who may read metrics and which browser origins are accepted, and
 * budgets the bytes queued for sending. Admit counts a connection and returns a ConnectionSlot,
 * whose destructor reports back through Release, so the counts follow the life of the slot. mutex_
 * guards those counts, tlsMutex_ the current TLS context, and the byte total is atomic. Peer
 * addresses go through PlainAddress before they are compared or counted.
 */
#include "server/SharedState.hpp"

#include <algorithm>
#include <stdexcept>

#include "base/Log.hpp"

namespace server {
namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

// The host of "host:port", "[v6]:port" or "host".
std::string_view HostPart(std::string_view authority) {
    // "[::1]:8080" gives "::1". With no closing bracket the whole text comes back, which parses as
    // no address.
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        return close == std::string_view::npos ? authority : authority.substr(1, close - 1);
    }
    return authority.substr(0, authority.find(':'));
}

// "scheme://host[:port]" of a URL, in lower case and without a path.
std::string OriginOf(std::string_view url) {
    auto lower = Lower(url);
    auto scheme = lower.find("://");
    auto path = scheme == std::string::npos ? std::string::npos : lower.find('/', scheme + 3);
    return path == std::string::npos ? lower : lower.substr(0, path);
}

// Only address literals and "localhost" count; no other name is resolved, so
// "127.0.0.1.example.com" is not loopback.
bool IsLoopbackHost(const std::string& host) {
    if (host == "localhost") return true;
    beast::error_code ec;
    auto address = net::ip::make_address(host, ec);
    return !ec && PlainAddress(address).is_loopback();
}

}  // namespace

net::ip::address PlainAddress(const net::ip::address& a) {
    if (a.is_v6() && a.to_v6().is_v4_mapped())
        return net::ip::make_address_v4(net::ip::v4_mapped, a.to_v6());
    return a;
}

std::string AddressKey(const net::ip::address& a) {
    auto plain = PlainAddress(a);
    // ::1 keeps its own key; cut to its first 64 bits it would read "::/64".
    if (plain.is_v4() || plain.is_loopback()) return plain.to_string();
    auto bytes = plain.to_v6().to_bytes();
    std::fill(bytes.begin() + 8, bytes.end(), 0);
    return net::ip::make_address_v6(bytes).to_string() + "/64";
}

ConnectionSlot::ConnectionSlot(SharedState& state, net::ip::address address)
    : state_(&state), address_(address), key_(AddressKey(address)) {}

// Nulling the source's state_ leaves one slot to give the place back; the other's destructor then
// does nothing.
ConnectionSlot::ConnectionSlot(ConnectionSlot&& other) noexcept
    : state_(std::exchange(other.state_, nullptr)),
      address_(other.address_),
      key_(std::move(other.key_)),
      signedIn_(other.signedIn_) {}

ConnectionSlot::~ConnectionSlot() {
    if (state_) state_->Release(key_, signedIn_);
}

void ConnectionSlot::SetSignedIn(bool signedIn) {
    if (!state_ || signedIn == signedIn_) return;
    signedIn_ = signedIn;
    state_->CountSignedIn(signedIn);
}

namespace {

std::unique_ptr<ssl::context> TlsContext(const NetOptions& options) {
    auto tls = std::make_unique<ssl::context>(ssl::context::tls_server);
    tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                     ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                     ssl::context::single_dh_use);
    // These overloads throw when a file cannot be read or parsed: the constructor lets that out,
    // ReloadTls catches it.
    tls->use_certificate_chain_file(options.tlsCert);
    tls->use_private_key_file(options.tlsKey, ssl::context::pem);
    return tls;
}

}  // namespace

ssl::context* SharedState::Tls() {
    std::lock_guard lock(tlsMutex_);
    // The pointer outlives the lock, which works because ReloadTls retires a replaced context
    // instead of destroying it.
    return tls_.get();
}

void SharedState::ReloadTls() {
    if (options_.tlsCert.empty()) return;
    try {
        // Built before taking the lock, so reading the files holds up no caller of Tls, and a
        // throw leaves tls_ as it was.
        auto fresh = TlsContext(options_);
        std::lock_guard lock(tlsMutex_);
        retiredTls_.push_back(std::exchange(tls_, std::move(fresh)));
        base::Log("reloaded the TLS certificate " + options_.tlsCert);
    } catch (const std::exception& e) {
        base::LogError("kept the TLS certificate in use: cannot read " + options_.tlsCert + " or " +
                       options_.tlsKey + ": " + e.what());
    }
}

SharedState::SharedState(DocumentService& service, NetOptions options,
                         const std::filesystem::path& adsDir)
    : service_(service),
      options_(std::move(options)),
      openGauge_(Metrics().GaugeFor("quartet_connections", "Open client connections")),
      queuedGauge_(Metrics().GaugeFor("quartet_outgoing_queued_bytes",
                                      "Outgoing bytes queued for all connections")),
      accepted_(Metrics().CounterFor("quartet_connections_accepted_total",
                                     "Client connections admitted since start")),
      ads_(adsDir, Metrics()) {
    if (options_.tlsCert.empty() != options_.tlsKey.empty())
        throw std::invalid_argument("--tls-cert and --tls-key go together");
    if (!options_.tlsCert.empty()) tls_ = TlsContext(options_);
    for (auto& origin : options_.allowedOrigins) {
        origin = Lower(origin);
        if (origin.ends_with('/')) origin.pop_back();
    }
    for (const auto& text : options_.metricsFrom) {
        beast::error_code ec;
        auto address = net::ip::make_address(text, ec);
        if (ec) throw std::invalid_argument("--metrics-from: not an address: " + text);
        metricsFrom_.push_back(PlainAddress(address));
    }
}

void SharedState::LimitConnections(std::size_t capacity) {
    std::lock_guard lock(mutex_);
    options_.maxConnections = std::min(options_.maxConnections, capacity);
}

std::optional<ConnectionSlot> SharedState::Admit(const net::ip::address& address) {
    auto peer = PlainAddress(address);
    auto key = AddressKey(peer);
    const char* refused = nullptr;
    {
        // Checking and counting under one lock keeps two simultaneous connections from both taking
        // the last place. With a per-address cap of 256, a peer's 256th connection finds 255 and
        // passes that check; the 257th is refused.
        std::lock_guard lock(mutex_);
        auto known = perAddress_.find(key);
        std::size_t fromPeer = known == perAddress_.end() ? 0 : known->second;
        if (open_ >= options_.maxConnections)
            refused = "connections";
        else if (unsigned_ >= options_.maxUnsignedConnections)
            refused = "unsigned_connections";
        else if (fromPeer >= options_.maxConnectionsPerAddress)
            refused = "connections_per_address";
        if (!refused) {
            ++open_;
            ++unsigned_;
            ++perAddress_[key];
            openGauge_.Add(1);
            accepted_.Add();
            // The temporary is moved into the optional and destroyed while mutex_ is still held.
            // Since the move cleared its state_, it does not call Release, which would lock the
            // same mutex again.
            return ConnectionSlot(*this, peer);
        }
    }
    // Reached only with refused set, and with the lock already released, so reporting does not
    // hold up other connections.
    std::string limit = refused;
    if (limit == "connections")
        Metrics().LimitHit(limit, "connection cap of " + std::to_string(options_.maxConnections));
    else if (limit == "unsigned_connections")
        Metrics().LimitHit(limit, "cap of " + std::to_string(options_.maxUnsignedConnections) +
                                      " connections nobody signed in on");
    else
        Metrics().LimitHit(limit, "connection cap of " +
                                      std::to_string(options_.maxConnectionsPerAddress) +
                                      " per address, first by " + key);
    return std::nullopt;
}

void SharedState::Release(const std::string& key, bool signedIn) {
    std::lock_guard lock(mutex_);
    --open_;
    if (!signedIn) --unsigned_;
    openGauge_.Add(-1);
    auto it = perAddress_.find(key);
    // Dropping the entry at zero keeps the map to peers with open connections.
    if (it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
}

void SharedState::CountSignedIn(bool signedIn) {
    std::lock_guard lock(mutex_);
    if (signedIn)
        --unsigned_;
    else
        ++unsigned_;
}

bool SharedState::MayReadMetrics(const net::ip::address& remote) const {
    auto peer = PlainAddress(remote);
    // Not all of 127.0.0.0/8: other local users and containers can bind those.
    return peer == net::ip::address(net::ip::address_v4::loopback()) ||
           peer == net::ip::address(net::ip::address_v6::loopback()) ||
           std::find(metricsFrom_.begin(), metricsFrom_.end(), peer) != metricsFrom_.end();
}

bool SharedState::MayComeFrom(std::string_view origin) const {
    if (origin.empty()) return true;
    auto lower = Lower(origin);
    if (std::find(options_.allowedOrigins.begin(), options_.allowedOrigins.end(), lower) !=
        options_.allowedOrigins.end())
        return true;
    if (!options_.publicUrl.empty() && lower == OriginOf(options_.publicUrl)) return true;
    auto scheme = lower.find("://");
    // The opaque origin "null" ends here unless it is listed.
    if (scheme == std::string::npos) return false;
    std::string_view authority = std::string_view(lower).substr(scheme + 3);
    authority = authority.substr(0, authority.find('/'));
    auto originHost = std::string(HostPart(authority));
    return !originHost.empty() && IsLoopbackHost(originHost);
}

void SharedState::DefaultPublicUrl(const tcp::endpoint& endpoint) {
    if (!options_.publicUrl.empty()) return;
    auto address = endpoint.address();
    // A wildcard listen address names no host a client could use.
    if (address.is_unspecified()) address = net::ip::address_v4::loopback();
    std::string host = address.is_v6() ? "[" + address.to_string() + "]" : address.to_string();
    options_.publicUrl =
        (tls_ ? "https://" : "http://") + host + ":" + std::to_string(endpoint.port());
}

bool SharedState::ReserveOutgoing(std::size_t bytes) {
    // Adding first and judging by the previous total keeps two threads from both claiming the last
    // bytes. With a budget of 100 and 90 queued, 20 more make 110, so they are taken off again and
    // refused; 10 would fit exactly.
    auto before = queuedTotal_.fetch_add(bytes);
    if (before + bytes > options_.maxQueuedBytesTotal) {
        queuedTotal_.fetch_sub(bytes);
        Metrics().LimitHit(
            "outgoing_total",
            "total outgoing queue of " + std::to_string(options_.maxQueuedBytesTotal) + " bytes");
        return false;
    }
    queuedGauge_.Add(std::int64_t(bytes));
    return true;
}

// Expects the same number that was reserved, and only after ReserveOutgoing returned true; more
// would wrap the unsigned total.
void SharedState::ReleaseOutgoing(std::size_t bytes) {
    queuedTotal_.fetch_sub(bytes);
    queuedGauge_.Add(-std::int64_t(bytes));
}

}  // namespace server
