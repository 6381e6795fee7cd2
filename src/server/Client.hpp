#pragma once
// One connected client as the document logic sees it: who it is and how to reach it.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace server {

/// What the service knows about a connection's sign-in.
struct ClientIdentity {
    std::optional<std::string> uid;
    std::string name;
    std::optional<std::string> facebookId;
    /// The handle of the social account signed in with; none for a guest.
    std::optional<std::string> handle = std::nullopt;
};

/// One outgoing text message: a head of its own followed by a tail that other messages may
/// share (a snapshot is encoded once for all its listeners).
struct Outgoing {
    std::string head;
    std::shared_ptr<const std::string> tail;  ///< may be null
    std::size_t tailFrom = 0;                 ///< where the message's part of `tail` starts

    /// Length of the whole message in bytes.
    std::size_t Size() const { return head.size() + (tail ? tail->size() - tailFrom : 0); }
    /// The whole message as one string.
    std::string Text() const {
        std::string text = head;
        if (tail) text.append(*tail, tailFrom);
        return text;
    }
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
    /// Queues one message that may share its bytes with others; same order as Send.
    virtual void SendShared(Outgoing message) { Send(message.Text()); }

    /// The current sign-in (a copy, safe from any thread).
    ClientIdentity Identity() const {
        std::lock_guard lock(mutex_);
        return identity_;
    }
    /// Replaces the sign-in.
    void SetIdentity(ClientIdentity identity) {
        bool signedIn = identity.uid.has_value();
        {
            std::lock_guard lock(mutex_);
            identity_ = std::move(identity);
        }
        SignedInChanged(signedIn);
    }
    /// Ends the connection: its user's tokens were revoked, by a sign-out, a password change
    /// or an administrator (any thread).
    virtual void End() {}

  protected:
    /// Told after every SetIdentity whether someone is signed in now (any thread).
    virtual void SignedInChanged(bool /*signedIn*/) {}

  private:
    const std::string address_;
    mutable std::mutex mutex_;
    ClientIdentity identity_;
};

}  // namespace server
