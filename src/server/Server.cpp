#include "server/Server.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <iostream>
#include <thread>

#include "base/DataDirectory.hpp"
#include "base/Log.hpp"
#include "server/Listener.hpp"
#include "server/SecretBinding.hpp"

namespace server {
namespace {

tcp::endpoint ParseEndpoint(const std::string& text) {
    auto colon = text.rfind(':');
    if (colon == std::string::npos) throw std::runtime_error("--listen wants ADDR:PORT");
    auto address = net::ip::make_address(text.substr(0, colon));
    int port = std::stoi(text.substr(colon + 1));
    if (port < 0 || port > 65535) throw std::runtime_error("port out of range");
    return tcp::endpoint(address, static_cast<unsigned short>(port));
}

// Descriptors kept back from clients: storage files, database connections, the log.
constexpr std::size_t kReservedDescriptors = 64;

// Raises the soft open-file limit to the hard one; returns the resulting soft limit.
std::size_t RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    return limit.rlim_cur == RLIM_INFINITY ? std::size_t(1) << 20 : std::size_t(limit.rlim_cur);
}

void SeedVersion(Store& store, const ServerOptions& options, const std::string& path) {
    auto where = *protocol::Path::Parse(path);
    if (store.Get(where)) return;
    std::promise<void> done;
    protocol::Mutation m{protocol::MutationKind::Set,
                         where,
                         {{"Name", options.versionName}, {"Code", options.versionCode}},
                         0};
    store.Commit({m}, {}, [&](CommitResult) { done.set_value(); });
    done.get_future().wait();
}

}  // namespace

struct Server::Impl {
    ServerOptions options;
    std::unique_ptr<Store> store;
    std::unique_ptr<TokenSigner> signer;
    std::unique_ptr<DocumentService> service;
    std::unique_ptr<SharedState> state;
    std::vector<std::unique_ptr<net::io_context>> contexts;
    std::size_t next = 0;
    std::shared_ptr<Listener> listener;
};

Server::Server(ServerOptions options) : impl_(std::make_unique<Impl>()) {
    auto& d = *impl_;
    d.options = std::move(options);
    auto descriptors = RaiseFileLimit();
    auto dataDir = base::DataDirectory();
    if (d.options.db.empty() || d.options.secretFile.empty())
        std::filesystem::create_directories(dataDir);
    if (d.options.db.empty()) d.options.db = "sqlite:" + (dataDir / "server.db").string();
    if (d.options.secretFile.empty()) d.options.secretFile = (dataDir / "server.secret").string();
    d.store = OpenStore(d.options.db);
    d.signer = std::make_unique<TokenSigner>(
        BoundSecret(*d.store, d.options.secretFile, d.options.newSecret));
    ServiceConfig config;
    config.scryptLogN = d.options.scryptCost;
    config.rates = d.options.rates;
    config.quota = d.options.quota;
    config.maxListenersPerConnection = d.options.maxListenersPerConnection;
    config.maxConnectionsPerUser = d.options.maxConnectionsPerUser;
    config.maxQueuedHashes = d.options.maxQueuedHashes;
    SeedVersion(*d.store, d.options, config.versionPath);
    d.service = std::make_unique<DocumentService>(*d.store, *d.signer, config);
    int threads = d.options.threads > 0
                      ? d.options.threads
                      : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    for (int i = 0; i < threads; ++i) d.contexts.push_back(std::make_unique<net::io_context>(1));
    auto pick = [&d]() -> net::io_context& { return *d.contexts[d.next++ % d.contexts.size()]; };
    d.state = std::make_unique<SharedState>(*d.service, d.options.net, d.options.adsDir);
    d.state->LimitConnections(descriptors > kReservedDescriptors * 2
                                  ? descriptors - kReservedDescriptors
                                  : descriptors / 2);
    base::Log("connection capacity " + std::to_string(d.state->Options().maxConnections) +
                " (open-file limit " + std::to_string(descriptors) + ")");
    d.listener =
        std::make_shared<Listener>(*d.contexts[0], pick, ParseEndpoint(d.options.listen), *d.state);
}

Server::~Server() = default;

void Server::Run() {
    auto& d = *impl_;
    net::signal_set signals(*d.contexts[0], SIGINT, SIGTERM);
    signals.async_wait([&](beast::error_code, int) {
        d.listener->Stop();
        for (auto& c : d.contexts) c->stop();
    });
    d.listener->Run();
    auto endpoint = d.listener->Endpoint();
    d.state->DefaultPublicUrl(endpoint);
    // Tests and scripts read the real port from this line.
    std::cout << "listening on " << endpoint.address().to_string() << ":" << endpoint.port()
              << std::endl;
    base::Log("quartet-server listening on " + endpoint.address().to_string() + ":" +
              std::to_string(endpoint.port()) + (d.state->Tls() ? " (TLS)" : ""));
    if (!endpoint.address().is_loopback() && !d.state->Tls())
        base::LogError(
            "warning: serving beyond loopback without TLS: tokens and passwords travel in "
            "clear text (use --tls-cert and --tls-key)");
    std::vector<std::thread> pool;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepAlive;
    for (auto& c : d.contexts) keepAlive.push_back(net::make_work_guard(*c));
    for (std::size_t i = 1; i < d.contexts.size(); ++i)
        pool.emplace_back([&, i] { d.contexts[i]->run(); });
    d.contexts[0]->run();
    for (auto& t : pool) t.join();
    // Acknowledgements follow commits, so closing the store only settles writes in flight.
    d.store->Close();
    d.service->Stop();
    base::Log("quartet-server stopped");
}

}  // namespace server
