#pragma once
// Devices of online tests: each one game world (its own runtime, game state and services)
// connected to real quartet-server instances on loopback.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/Runtime.hpp"
#include "game/GameState.hpp"
#include "game/online/PushedRooms.hpp"
#include "protocol/Value.hpp"
#include "services/OnlineServices.hpp"
#include "support/Instances.hpp"

namespace onlinetest {

/// One game process: a world whose services talk to the server on `port`.
struct Device {
    engine::Runtime rt;

    explicit Device(unsigned short port) {
        services::ConnectionOptions options;
        options.port = port;
        options.offlineGrace = std::chrono::seconds(10);
        options.maxBackoff = std::chrono::milliseconds(200);
        auto s = services::MakeRemoteServices(options, rt.mainThread(), rt.network(), "");
        quartet::WorldServices given;
        given.connection = s.connection;
        given.database = s.database;
        given.auth = s.auth;
        given.push = s.push;
        given.social = s.social;
        game::online::UseServices(game(), std::move(given));
    }
    quartet::GameState& game() { return quartet::GameState::Of(rt); }
    services::DocumentDatabase& db() { return *game().services.database; }

    /// Drains this device's queue until `done()` holds; false after `timeout`.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            if (rt.mainThread().Drain() == 0)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return true;
    }
    /// Drains the queue for `duration` (to see that nothing more arrives).
    void RunFor(std::chrono::milliseconds duration) {
        RunUntil([] { return false; }, duration);
    }
    /// Signs in anonymously (the world's signed-in user), writes the user record as the
    /// sign-in scene does, and returns the uid.
    std::string SignIn() {
        std::optional<services::Result<services::AuthUser>> got;
        game().services.auth->SignInAnonymously([&](auto r) { got = r; });
        if (!RunUntil([&] { return got.has_value(); }) || !got->Ok())
            throw std::runtime_error("sign-in failed");
        game().authentication.user = got->value;
        const auto now = protocol::ServerTimestamp();
        Merge("users/" + got->value.uid, {{"CreatedOn", now}, {"LastActive", now}});
        return got->value.uid;
    }
    /// Reads one document; none when it does not exist.
    std::optional<protocol::Value> Read(const std::string& path) {
        std::optional<services::Result<services::DocumentSnapshot>> got;
        db().Get(path, [&](auto r) { got = r; });
        if (!RunUntil([&] { return got.has_value(); }) || !got->Ok())
            throw std::runtime_error("read failed: " + path);
        if (!got->value.Exists()) return std::nullopt;
        return got->value.data;
    }
    /// Writes one document with merge and waits.
    void Merge(const std::string& path, protocol::Value fields) {
        std::optional<services::Status> got;
        db().Merge(path, std::move(fields), [&](auto s) { got = s; });
        if (!RunUntil([&] { return got.has_value(); }) || *got)
            throw std::runtime_error("write failed: " + path);
    }
};

/// Server instances on one store and devices on them, alternating between the instances.
struct Service {
    testsupport::Instances instances;
    int made = 0;

    Service(const std::string& store, const std::string& name,
            const std::vector<std::string>& serverArgs = {})
        : instances(store, name, serverArgs) {}
    bool Available() const { return instances.Available(); }
    /// A signed-in device.
    std::unique_ptr<Device> NewDevice() {
        auto device = std::make_unique<Device>(made++ % 2 ? instances.PortB() : instances.PortA());
        device->SignIn();
        return device;
    }
};

}  // namespace onlinetest
