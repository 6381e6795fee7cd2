#pragma once
// One connected client as the document logic sees it: who it is and how to reach it.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace server {

/// What the service knows about a connection's sign-in.
struct ClientIdentity {
    std::optional<std::string> uid;
    std::string name;
    std::optional<std::string> facebookId;
};

/// A connection; sessions implement Send, tests collect the messages.
class Client {
  public:
    /// `address`: the peer's address; empty for callers inside the process.
    explicit Client(std::string address = {}) : address_(std::move(address)) {}
    virtual ~Client() = default;
    /// The peer's address, empty when there is none.
    const std::string& Address() const { return address_; }
    /// Queues one text message; thread-safe and in call order.
    virtual void Send(std::string message) = 0;

    /// The current sign-in (a copy, safe from any thread).
    ClientIdentity Identity() const {
        std::lock_guard lock(mutex_);
        return identity_;
    }
    /// Replaces the sign-in.
    void SetIdentity(ClientIdentity identity) {
        std::lock_guard lock(mutex_);
        identity_ = std::move(identity);
    }

  private:
    const std::string address_;
    mutable std::mutex mutex_;
    ClientIdentity identity_;
};

}  // namespace server
