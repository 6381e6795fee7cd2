#pragma once
// A benchmark participant: a BenchClient with request/response matching and a push hook.
#include <chrono>
#include <future>
#include <map>
#include <memory>
#include <mutex>

#include "BenchClient.hpp"

namespace bench {

using Clock = std::chrono::steady_clock;

/// Requests with futures; pushes go to a callback with their arrival time.
class Agent {
  public:
    using PushHandler = std::function<void(const nlohmann::json& push, Clock::time_point arrived)>;
    Agent(net::io_context& ioc, unsigned short port);
    /// Connects; false on failure.
    bool Connect();
    /// Sends a request; the future gets the response.
    std::future<nlohmann::json> Request(nlohmann::json request);
    /// Sends a request and calls `done` with the response on an I/O thread.
    void RequestAsync(nlohmann::json request, std::function<void(const nlohmann::json&)> done);
    /// Sends and waits.
    nlohmann::json Call(nlohmann::json request) { return Request(std::move(request)).get(); }
    /// Sets the push callback (before pushes can arrive).
    void OnPush(PushHandler handler) { onPush_ = std::move(handler); }
    /// Signs in anonymously; returns the uid.
    std::string SignIn();
    /// Closes the connection.
    void Close() { client_->Close(); }

  private:
    std::shared_ptr<BenchClient> client_;
    std::mutex mutex_;
    std::int64_t nextId_ = 1;
    std::map<std::int64_t, std::function<void(const nlohmann::json&)>> pending_;
    PushHandler onPush_;
};

}  // namespace bench
