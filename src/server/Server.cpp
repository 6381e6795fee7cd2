/*
 * Assembles the server process in the constructor and runs it in Run. Construction follows the
 * dependencies: the store is opened and locked, the signer takes its secret from it, stored
 * records are brought up to date, and then the service, the shared state and the listener are
 * built on top. Run attaches the signal handlers to the first io_context, serves with one thread
 * for each context, and after a stop signal joins the threads before it closes the store and stops
 * the service.
 */
#include "server/Server.hpp"

#include <sys/resource.h>
#include <systemd/sd-daemon.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <iostream>
#include <map>
#include <thread>

#include "base/DataDirectory.hpp"
#include "base/Log.hpp"
#include "base/Version.hpp"
#include "protocol/Limits.hpp"
#include "server/FileLock.hpp"
#include "server/KeptUserFields.hpp"
#include "server/ListenAddress.hpp"
#include "server/Listener.hpp"
#include "server/ProcessMetrics.hpp"
#include "server/SecretBinding.hpp"

namespace server {
namespace {

// Descriptors kept back from clients: storage files, database connections, the log.
constexpr std::size_t kReservedDescriptors = 64;

// Raises the soft open-file limit to the hard one; returns the resulting soft limit.
std::size_t RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 1024;
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        // If raising fails, `limit` keeps the old soft value, so the result is the limit in force
        // and not the one asked for.
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
    }
    // An unlimited value becomes 1048576, which keeps the connection capacity a finite number.
    return limit.rlim_cur == RLIM_INFINITY ? std::size_t(1) << 20 : std::size_t(limit.rlim_cur);
}

// Seeds the version document, and replaces it when the operator announces a higher code.
void SeedVersion(Store& store, const ServerOptions& options, const std::string& path) {
    auto where = *protocol::Path::Parse(path);
    auto stored = store.Get(where);
    if (stored) {
        auto code = stored->fields.find("Code");
        // A stored code that is equal or higher stays: with 5 stored, a setting of 3 or 5 changes
        // nothing and 6 replaces the document. A missing or non-integer code is replaced too.
        if (code != stored->fields.end() && code->is_number_integer() &&
            code->get<std::int64_t>() >= options.versionCode)
            return;
    }
    std::promise<void> done;
    // Conditional on the version just read, or on 0 when there was no document.
    protocol::Mutation m{protocol::MutationKind::Set,
                         where,
                         {{"Name", options.versionName}, {"Code", options.versionCode}},
                         stored ? std::optional<std::int64_t>(stored->version) : 0};
    store.Commit({m}, {}, [&](CommitResult) { done.set_value(); });
    done.get_future().wait();
    base::Log("app/version is now " + options.versionName + " (code " +
              std::to_string(options.versionCode) + ")");
}

std::unique_ptr<TokenSigner> MakeSigner(const ServerOptions& options, Store& store) {
    // Serves twice: BoundSecret recognises a rotation by it, and the signer goes on accepting its
    // tokens.
    std::optional<std::string> previous;
    if (!options.previousSecretFile.empty()) previous = ReadSecret(options.previousSecretFile);
    auto signer = std::make_unique<TokenSigner>(
        BoundSecret(store, options.secretFile, options.newSecret, previous), previous);
    base::Log("signing tokens with key " + signer->KeyId() +
              (previous ? "; also accepting key " + *signer->PreviousKeyId() : ""));
    return signer;
}

// The rooms of the store by state, read at each scrape.
std::string RoomsText(Store& store) {
    // Starts with zeros, so a state without rooms still gets its line.
    std::map<std::string, int> rooms{{"waiting", 0}, {"in_play", 0}, {"over", 0}};
    try {
        for (const auto& room : store.List(*protocol::Path::Parse("allPlayRooms"))) {
            auto state = room.fields.find("State");
            // A missing or non-integer state reads as 0, and codes other than 1 and 2 count as
            // waiting.
            int code = state != room.fields.end() && state->is_number_integer() ? int(*state) : 0;
            ++rooms[code == 1 ? "in_play" : code == 2 ? "over" : "waiting"];
        }
    } catch (const std::exception&) {
        return "";  // /ready tells that the store is away
    }
    std::string out =
        "# HELP quartet_rooms Rooms by state: waiting for players, in play, over\n"
        "# TYPE quartet_rooms gauge\n";
    for (const auto& [state, count] : rooms)
        out += "quartet_rooms{state=\"" + state + "\"} " + std::to_string(count) + "\n";
    return out;
}

void AddMetrics(MetricsRegistry& metrics, Store& store) {
    metrics
        .GaugeFor("quartet_build_info", "The version of this server (always 1)",
                  {{"version", base::Version()},
                   {"protocol", std::to_string(protocol::kProtocolVersion)}})
        .Set(1);
    metrics.AddCollector(ProcessMetricsText);
    // The collector keeps a reference to the store, which therefore has to outlive the service's
    // metrics; the member order in Impl sees to that.
    metrics.AddCollector([&store] { return RoomsText(store); });
}

}  // namespace

// The directory is created only when one of the two defaults is needed, so giving both options
// asks for no new directory.
ServerOptions WithDefaultFiles(ServerOptions options) {
    auto dataDir = base::DataDirectory();
    if (options.db.empty() || options.secretFile.empty())
        std::filesystem::create_directories(dataDir);
    if (options.db.empty()) options.db = "sqlite:" + (dataDir / "server.db").string();
    if (options.secretFile.empty()) options.secretFile = (dataDir / "server.secret").string();
    return options;
}

// The order of members matters, as they are destroyed in reverse: the listener and the contexts,
// with handlers still queued, go before the state and service, these before the signer and store,
// and the lock is released after the store is gone.
struct Server::Impl {
    ServerOptions options;
    std::optional<FileLock> storeLock;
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
    d.options = WithDefaultFiles(std::move(options));
    auto descriptors = RaiseFileLimit();
    // Opened before it is locked: the lock must not leave an empty file where the store
    // checks for a damaged one.
    d.store = OpenStore(d.options.db);
    d.storeLock = LockSqliteFile(d.options.db);
    d.signer = MakeSigner(d.options, *d.store);
    // Both passes run before the listener exists, so no client request comes in while records are
    // being filled in.
    if (auto recorded = RecordDerivedUserIds(*d.store, *d.signer))
        base::Log("recorded the user id of " + std::to_string(recorded) + " accounts");
    if (auto filled = FillKeptUserFields(*d.store))
        base::Log("filled in the name keys and handles of " + std::to_string(filled) +
                  " user records");
    ServiceConfig config;
    config.scryptLogN = d.options.scryptCost;
    config.rates = d.options.rates;
    config.quota = d.options.quota;
    config.maxListenersPerConnection = d.options.maxListenersPerConnection;
    config.maxConnectionsPerUser = d.options.maxConnectionsPerUser;
    config.maxQueuedHashes = d.options.maxQueuedHashes;
    SeedVersion(*d.store, d.options, config.versionPath);
    d.service = std::make_unique<DocumentService>(*d.store, *d.signer, config);
    AddMetrics(d.service->Metrics(), *d.store);
    // hardware_concurrency may return 0 when the number is unknown, which the clamp turns into 1,
    // while 16 cores give 4. A positive setting is taken as it is, without this cap.
    int threads = d.options.threads > 0
                      ? d.options.threads
                      : int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    // The hint 1 tells Asio to expect a single thread in the context, and Run keeps to that.
    for (int i = 0; i < threads; ++i) d.contexts.push_back(std::make_unique<net::io_context>(1));
    // Hands out the contexts in turn: with three of them 0, 1, 2, then 0 again.
    auto pick = [&d]() -> net::io_context& { return *d.contexts[d.next++ % d.contexts.size()]; };
    d.state = std::make_unique<SharedState>(*d.service, d.options.net, d.options.adsDir);
    // The reserve is taken off only when more than twice as much is there: 1024 descriptors leave
    // 960, while 100 are not above 128 and give 50.
    d.state->LimitConnections(descriptors > kReservedDescriptors * 2
                                  ? descriptors - kReservedDescriptors
                                  : descriptors / 2);
    base::Log("connection capacity " + std::to_string(d.state->Options().maxConnections) +
              " (open-file limit " + std::to_string(descriptors) + ")");
    d.listener = std::make_shared<Listener>(*d.contexts[0], pick,
                                            ParseListenAddress(d.options.listen), *d.state);
}

Server::~Server() = default;

void Server::Run() {
    auto& d = *impl_;
    net::signal_set stops(*d.contexts[0], SIGINT, SIGTERM);
    stops.async_wait([&](beast::error_code, int) {
        sd_notify(0, "STOPPING=1");
        base::Log("quartet-server stopping");
        d.listener->Stop();
        // stop() makes run() return despite the work guards and leaves queued handlers unrun, so
        // the joins in Run can finish.
        for (auto& c : d.contexts) c->stop();
    });
    net::signal_set reloads(*d.contexts[0], SIGHUP);
    // A wait on a signal set fires once, so the handler arms itself again at its end; an error,
    // such as a cancelled wait, ends the chain. It is a named std::function because it has to
    // refer to itself.
    std::function<void(beast::error_code, int)> reload = [&](beast::error_code ec, int) {
        if (ec) return;
        // systemd takes the reload as finished when READY=1 follows.
        sd_notify(0, "RELOADING=1");
        base::Logger::ReopenFile();
        d.state->ReloadTls();
        sd_notify(0, "READY=1");
        reloads.async_wait(reload);
    };
    reloads.async_wait(reload);
    d.listener->Run();
    // Asks the listener instead of the options, because with port 0 the system chooses the number.
    auto endpoint = d.listener->Endpoint();
    d.state->DefaultPublicUrl(endpoint);
    // Tests and scripts read the real port from this line.
    std::cout << "listening on " << endpoint.address().to_string() << ":" << endpoint.port()
              << std::endl;
    base::Log("quartet-server listening on " + endpoint.address().to_string() + ":" +
              std::to_string(endpoint.port()) + (d.state->Tls() ? " (TLS)" : ""));
    sd_notify(0, "READY=1");
    if (!endpoint.address().is_loopback() && !d.state->Tls())
        base::LogError(
            "warning: serving beyond loopback without TLS: tokens and passwords travel in "
            "clear text (use --tls-cert and --tls-key)");
    std::vector<std::thread> pool;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepAlive;
    // Without a guard, run() returns as soon as its context has no work, and a thread without
    // connections would end at once.
    for (auto& c : d.contexts) keepAlive.push_back(net::make_work_guard(*c));
    // Starts at 1 because the calling thread runs the first context itself; with one context the
    // pool stays empty.
    for (std::size_t i = 1; i < d.contexts.size(); ++i)
        pool.emplace_back([&, i] { d.contexts[i]->run(); });
    d.contexts[0]->run();
    // Has to come before the store is closed, so that no handler on these threads still uses it.
    for (auto& t : pool) t.join();
    // Acknowledgements follow commits, so closing the store only settles writes in flight.
    d.store->Close();
    d.service->Stop();
    base::Log("quartet-server stopped");
}

}  // namespace server
