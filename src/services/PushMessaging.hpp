#pragma once
// Push messages: a registration token and incoming messages; callbacks on the main thread.
#include <functional>

#include "services/Types.hpp"

namespace services {

/// The push-messaging service of this device.
class PushMessaging {
  public:
    virtual ~PushMessaging() = default;
    /// Adds a handler for each registration token handed out; returns its id.
    virtual int AddTokenReceived(std::function<void(std::string)> handler) = 0;
    /// Adds a handler for each incoming message; returns its id.
    virtual int AddMessageReceived(std::function<void(PushMessage)> handler) = 0;
    /// Removes a handler added above.
    virtual void RemoveHandler(int id) = 0;
    /// Asks for permission to show notifications.
    virtual void RequestPermission(std::function<void(bool granted)> done) = 0;
};

}  // namespace services
