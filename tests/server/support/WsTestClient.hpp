#pragma once
// A raw, synchronous WebSocket client for protocol tests: send a request, wait for its
// response; pushes are kept in arrival order.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

namespace testsupport {

/// "ok" for a successful response, else its error code.
inline std::string ResultCode(const nlohmann::json& response) {
    return response.value("ok", false) ? "ok" : response["error"]["code"].get<std::string>();
}

/// One connection to a test server.
class WsTestClient {
  public:
    /// Connects to 127.0.0.1:`port`; throws on failure.
    explicit WsTestClient(unsigned short port);
    ~WsTestClient();
    /// Sends a request (an "id" is added when missing) and returns its response.
    nlohmann::json Call(nlohmann::json request,
                        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// Sends raw text and returns the next non-push message.
    nlohmann::json CallRaw(const std::string& text,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10));
    /// The next push message, or none within `timeout`.
    std::optional<nlohmann::json> NextPush(
        std::chrono::milliseconds timeout = std::chrono::seconds(5));
    /// True while the connection is open.
    bool Open() const;
    /// Signs in anonymously and returns the uid.
    std::string SignInAnonymously();

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::int64_t nextId_ = 1;
};

}  // namespace testsupport
