#pragma once
// What the sign-in scene's loading object starts when the device is online: the component
// on "Canvas" that registers with the hosted services implements this.
#include "engine/Component.hpp"

namespace quartet {

class ServiceStarter : public engine::Component {
  public:
    /// Registers with the hosted authentication and push-messaging services.
    virtual void InitializeServices() = 0;

  protected:
    ServiceStarter() = default;
    ServiceStarter(const ServiceStarter&) = default;
};

}  // namespace quartet
