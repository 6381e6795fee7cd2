#pragma once
// PushMessaging over the service connection: the service hands out the token and delivers
// messages for it over the same connection.
#include <memory>

#include "services/PushMessaging.hpp"
#include "services/SecretSlot.hpp"
#include "services/ServiceConnection.hpp"

namespace services {

/// The real push-messaging client.
class WsPushMessaging : public PushMessaging {
  public:
    /// Registers (or re-registers the remembered) token on every connection.
    WsPushMessaging(std::shared_ptr<ServiceConnection> connection, SecretSlot remembered);

    int AddTokenReceived(std::function<void(std::string)> handler) override;
    int AddMessageReceived(std::function<void(PushMessage)> handler) override;
    void RemoveHandler(int id) override;
    void RequestPermission(std::function<void(bool)> done) override;

  private:
    struct State;
    std::shared_ptr<ServiceConnection> connection_;
    std::shared_ptr<State> state_;
};

/// Reads a push message out of its wire form.
PushMessage PushMessageFromWire(const Value& push);

}  // namespace services
