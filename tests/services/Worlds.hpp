#pragma once
// Test worlds for the client services: in memory, or real quartet-servers on loopback.
// A device is one simulated game process with its own main-thread queue.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/MainThreadQueue.hpp"
#include "engine/NetworkStatus.hpp"
#include "services/AuthService.hpp"
#include "services/DocumentDatabase.hpp"
#include "services/OnlineServices.hpp"
#include "services/PushMessaging.hpp"
#include "services/ServiceConnection.hpp"
#include "services/SocialKit.hpp"
#include "support/ServerProcess.hpp"

namespace testworld {

/// One simulated game process.
struct Device {
    engine::MainThreadQueue queue;
    engine::NetworkStatus network;
    std::shared_ptr<services::ServiceConnection> connection;  ///< none in memory
    std::shared_ptr<services::DocumentDatabase> db;
    std::shared_ptr<services::AuthService> auth;
    std::shared_ptr<services::PushMessaging> push;
    std::shared_ptr<services::SocialKit> social;
    /// The network context its connection runs on, run by the drains below; none: the
    /// connection's own I/O thread.
    boost::asio::io_context* context = nullptr;

    /// Drains the queue until `done()` holds or `timeout` passes; false on timeout.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Runs what the context has ready and drains the queue; the work done.
    std::size_t Drain();
    /// Drains the queue for `duration`.
    void RunFor(std::chrono::milliseconds duration);
    /// Runs `start(callback)` and waits for the callback's value.
    template <typename T>
    T Await(const std::function<void(std::function<void(T)>)>& start) {
        std::optional<T> out;
        start([&out](T value) { out = std::move(value); });
        RunUntil([&] { return out.has_value(); });
        if (!out) throw std::runtime_error("no completion within the timeout");
        return std::move(*out);
    }
    /// Signs in anonymously and returns the uid.
    std::string SignInAnonymously();
    /// Takes its services from `s`.
    void Use(services::OnlineServices s);
};

/// A set of devices sharing one service.
class World {
  public:
    virtual ~World() = default;
    /// A new device; `stateDir` keeps its remembered tokens (empty: remember nothing).
    virtual std::unique_ptr<Device> NewDevice(const std::string& stateDir = "") = 0;
    /// True when the world runs a real server.
    virtual bool Real() const = 0;
};

/// In-memory services.
std::unique_ptr<World> MakeMemoryWorld();
/// One real server on SQLite.
std::unique_ptr<World> MakeSqliteWorld();
/// One real server on PostgreSQL; none when QUARTET_TEST_PG_URL is unset.
std::unique_ptr<World> MakePostgresWorld();

}  // namespace testworld
