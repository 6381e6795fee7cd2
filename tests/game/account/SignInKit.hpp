#pragma once
// Devices for sign-in tests: a world with the sign-in and home scenes and its services, in
// memory or on a real quartet-server on loopback, and the log lines it writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/GameState.hpp"
#include "game/account/Authentication.hpp"
#include "game/account/SocialLoginPanel.hpp"
#include "game/scenes/HomeScene.hpp"
#include "game/scenes/IntroScene.hpp"
#include "game/online/PushedRooms.hpp"
#include "services/InMemoryBackend.hpp"
#include "services/OnlineServices.hpp"
#include "support/ServerProcess.hpp"

namespace signin {

/// Every log line (level, text) written while it lives.
class LogLines {
  public:
    LogLines() { engine::Logger::SetHook(&LogLines::Take, this); }
    ~LogLines() { engine::Logger::SetHook(nullptr, nullptr); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::vector<std::string> lines;
    bool Has(const std::string& text) const {
        for (const auto& l : lines)
            if (l == text) return true;
        return false;
    }
    long Count(const std::string& text) const { return std::ranges::count(lines, text); }
    bool Mentions(const std::string& part) const {
        for (const auto& l : lines)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

  private:
    static void Take(engine::LogLevel, std::string_view text, void* self) {
        static_cast<LogLines*>(self)->lines.emplace_back(text);
    }
};

/// One game process: its world with the two scenes (its services come from a Service).
struct Device {
    engine::Runtime rt;
    Device() {
        rt.RegisterScene("Intro", quartet::BuildIntroScene);
        rt.RegisterScene("Home", quartet::BuildHomeScene);
    }
    quartet::GameState& game() { return quartet::GameState::Of(rt); }
    /// Runs frames (and lets real time pass for a real service) until `done` or a timeout.
    bool RunUntil(const std::function<bool()>& done,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            rt.Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void RunFor(std::chrono::milliseconds duration) {
        const auto deadline = std::chrono::steady_clock::now() + duration;
        RunUntil([&] { return std::chrono::steady_clock::now() > deadline; }, duration * 2);
    }
    /// Opens the sign-in scene and waits for its buttons.
    bool OpenIntro() {
        rt.LoadSceneNow("Intro");
        return RunUntil([&] { return ButtonsReady(); });
    }
    /// Waits for the sign-in scene that a sign-out (or a cancel) loads, and its buttons.
    bool AwaitIntro() {
        return RunUntil([&] { return rt.sceneName() == "Intro" && ButtonsReady(); });
    }
    quartet::Authentication& Auth() {
        return *rt.Find("Canvas")->GetComponent<quartet::Authentication>();
    }
    bool ButtonsReady() {
        engine::Object* canvas = rt.Find("Canvas");
        auto* auth = canvas ? canvas->GetComponent<quartet::Authentication>() : nullptr;
        return auth && auth->anonymousBtn && auth->anonymousBtn->interactable &&
               auth->anonymousBtn->object().activeInHierarchy() && auth->facebookBtn->interactable;
    }
    bool AtHome() { return rt.sceneName() == "Home"; }
    /// The log-in panel while it shows.
    quartet::SocialLoginPanel* Panel() {
        quartet::SocialLoginPanel* panel = Auth().socialLogin.get();
        return panel && panel->object().activeInHierarchy() ? panel : nullptr;
    }
    /// Types into the open login panel and submits it.
    void Enter(const std::string& handle, const std::string& password,
               const std::string& name = "") {
        ASSERT_NE(Panel(), nullptr) << "the log-in panel is not shown";
        quartet::SocialLoginPanel& panel = *Panel();
        if (!name.empty() != panel.signingUp()) rt.Tap("SwitchBtn");
        panel.handleField->SetText(handle);
        panel.passwordField->SetText(password);
        if (!name.empty()) panel.nameField->SetText(name);
        rt.Tap("SubmitBtn");
    }
    /// The signed-in user's record as the service holds it.
    protocol::Value Record() {
        const auto& user = game().authentication.user;
        return user ? RecordOf(user->uid) : protocol::Value();
    }
    /// The record of the user `uid` as the service holds it.
    protocol::Value RecordOf(const std::string& uid) {
        std::optional<protocol::Value> out;
        game().services.database->Get(
            "users/" + uid,
            [&](services::Result<services::DocumentSnapshot> r) { out = r.value.data; });
        RunUntil([&] { return out.has_value(); });
        return out.value_or(protocol::Value());
    }
};

/// A service that devices share: in memory, or one real quartet-server.
class Service {
  public:
    virtual ~Service() = default;
    /// A new device; `stateDir` keeps its remembered tokens (real service only).
    virtual std::unique_ptr<Device> NewDevice(const std::filesystem::path& stateDir = {}) = 0;
    virtual bool Real() const = 0;
};

class MemoryService : public Service {
  public:
    std::unique_ptr<Device> NewDevice(const std::filesystem::path& = {}) override {
        auto d = std::make_unique<Device>();
        auto s = services::MakeInMemoryServices(backend, d->rt.mainThread());
        game::online::UseServices(d->game(), quartet::WorldServices::Online("memory", s));
        d->rt.network().SetReachable(true);
        return d;
    }
    bool Real() const override { return false; }
    std::shared_ptr<services::InMemoryBackend> backend =
        std::make_shared<services::InMemoryBackend>();
};

class ServerService : public Service {
  public:
    ServerService() : server_(std::make_unique<testsupport::ServerProcess>(Db(), Secret())) {}
    std::unique_ptr<Device> NewDevice(const std::filesystem::path& stateDir = {}) override {
        auto d = std::make_unique<Device>();
        services::ConnectionOptions options;
        options.port = port_ ? port_ : server_->Port();
        port_ = options.port;
        options.offlineGrace = std::chrono::seconds(5);
        options.maxBackoff = std::chrono::milliseconds(200);
        auto s =
            services::MakeRemoteServices(options, d->rt.mainThread(), d->rt.network(), stateDir);
        game::online::UseServices(d->game(), 
            quartet::WorldServices::Online("ws://127.0.0.1:" + std::to_string(options.port), s));
        d->RunUntil([&] { return d->rt.network().Reachable(); });
        return d;
    }
    bool Real() const override { return true; }
    /// Stops the server, or starts it again on the same port and database.
    void Stop() { server_.reset(); }
    void Restart() {
        server_ = std::make_unique<testsupport::ServerProcess>(Db(), Secret(), port_);
    }
    std::filesystem::path Dir() const { return dir_.Path(); }

  private:
    std::string Db() const { return "sqlite:" + (dir_.Path() / "db").string(); }
    std::filesystem::path Secret() const { return dir_.Path() / "secret"; }
    testsupport::TempDir dir_;
    std::unique_ptr<testsupport::ServerProcess> server_;
    unsigned short port_ = 0;
};

}  // namespace signin
