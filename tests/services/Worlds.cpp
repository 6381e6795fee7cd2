/*
 * Pumps a simulated device from the test's own thread and builds the worlds such devices come
 * from. Callbacks run inside Drain, which the waiting helpers repeat until a condition or a time
 * limit, so a test that stops draining gets no further completions from the queue. A world owns
 * the shared backend or server process, and NewDevice wires a fresh Device to it through Use.
 */
#include "Worlds.hpp"

#include <utility>  // before Asio: its coroutine header in Boost 1.74 forgets it

#include <boost/asio/io_context.hpp>
#include <thread>

namespace testworld {

// Polls the context before the queue, so work a handler posts to the queue runs in the same pass.
// The sum matters to the callers: zero means idle, and only then do they sleep.
std::size_t Device::Drain() {
    const std::size_t handlers = context ? context->poll() : 0;
    return handlers + queue.Drain();
}

bool Device::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // zero timeout.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        if (Drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Device::RunFor(std::chrono::milliseconds duration) {
    auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Drain() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string Device::SignInAnonymously() {
    auto result = Await<services::Result<services::AuthUser>>(
        [&](auto done) { auth->SignInAnonymously(done); });
    // A sign-in that never completes has already thrown inside Await; this covers one answered
    // with an error.
    if (!result.Ok()) throw std::runtime_error("sign-in failed: " + result.error->message);
    return result.value.uid;
}

void Device::Use(services::OnlineServices s) {
    connection = std::move(s.connection);
    db = std::move(s.database);
    auth = std::move(s.auth);
    push = std::move(s.push);
    social = std::move(s.social);
}

namespace {

class MemoryWorld : public World {
  public:
    // Each device gets its own queue over the one backend, which is how they see each other's
    // data. The state directory is ignored here.
    std::unique_ptr<Device> NewDevice(const std::string&) override {
        auto d = std::make_unique<Device>();
        d->Use(services::MakeInMemoryServices(backend_, d->queue));
        return d;
    }
    bool Real() const override { return false; }

  private:
    std::shared_ptr<services::InMemoryBackend> backend_ =
        std::make_shared<services::InMemoryBackend>();
};

class ServerWorld : public World {
  public:
    explicit ServerWorld(std::string db)
        : server_(db.empty() ? "sqlite:" + (dir_.Path() / "db").string() : db,
                  dir_.Path() / "secret") {}
    std::unique_ptr<Device> NewDevice(const std::string& stateDir) override {
        auto d = std::make_unique<Device>();
        services::ConnectionOptions options;
        options.port = server_.Port();
        options.offlineGrace = std::chrono::seconds(10);
        options.maxBackoff = std::chrono::milliseconds(200);
        d->Use(services::MakeRemoteServices(options, d->queue, d->network, stateDir));
        return d;
    }
    bool Real() const override { return true; }

  private:
    // Must stay declared before the server: its path is used to start the server, and reverse
    // destruction removes it only after the server object is gone.
    testsupport::TempDir dir_;
    testsupport::ServerProcess server_;
};

}  // namespace

std::unique_ptr<World> MakeMemoryWorld() {
    return std::make_unique<MemoryWorld>();
}

std::unique_ptr<World> MakeSqliteWorld() {
    return std::make_unique<ServerWorld>("");
}

std::unique_ptr<World> MakePostgresWorld() {
    static int counter = 0;
    // Process id plus counter keeps names apart between parallel test processes and between worlds
    // of one process: pid 4711 gives quartet_client_4711_0, then quartet_client_4711_1.
    auto url = testsupport::FreshPostgresDatabase("quartet_client_" + std::to_string(getpid()) +
                                                  "_" + std::to_string(counter++));
    if (url.empty()) return nullptr;
    return std::make_unique<ServerWorld>(url);
}

}  // namespace testworld
