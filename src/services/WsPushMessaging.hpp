#pragma once
// PushMessaging over the service connection: the service hands out a token bound to the
// signed-in user and delivers messages for it over the same connection.
#include <memory>

#include "services/PushMessaging.hpp"
#include "services/SecretSlot.hpp"
#include "services/ServiceConnection.hpp"

namespace services {

/// The real push-messaging client.
class WsPushMessaging : public PushMessaging {
  public:
    /// Registers (or re-registers the remembered) token whenever the connection signs in.
    WsPushMessaging(std::shared_ptr<ServiceConnection> connection, SecretSlot remembered);

    int AddTokenReceived(std::function<void(std::string)> handler) override;
    int AddMessageReceived(std::function<void(PushMessage)> handler) override;
    void RemoveHandler(int id) override;
    void RequestPermission(std::function<void(bool)> done) override;

  private:
    struct State;
    /// The I/O thread's side: the token last confirmed and the request on its way.
    struct Registration {
        std::optional<std::string> token;
        bool inFlight = false;
        bool again = false;  // a session started while a request was on its way
    };
    /// Sends push.register with the current token, or for a new one (on the I/O thread).
    static void Register(const ServiceConnection::Sender& send,
                         const std::shared_ptr<Registration>& registration,
                         const std::weak_ptr<State>& weak, engine::MainQueuePoster queue);
    /// Hands a confirmed token to the token handlers on the main thread.
    static void Announce(const std::weak_ptr<State>& weak, engine::MainQueuePoster queue,
                         std::string token);
    std::shared_ptr<ServiceConnection> connection_;
    std::shared_ptr<State> state_;
};

/// Reads a push message out of its wire form.
PushMessage PushMessageFromWire(const Value& push);

}  // namespace services
