#pragma once
// The sign-in scene's loading object: starts the hosted services when the device is online.
#include "engine/Component.hpp"

namespace quartet {

class LoadingController : public engine::Behaviour<LoadingController> {
  public:
    /// Online: InitializeServices on the "Canvas" object's service starter. Offline: nothing.
    void Awake() override;
};

}  // namespace quartet
