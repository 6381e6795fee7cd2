#pragma once
// Starts the advertising service when it is created; nothing else.
#include <memory>

#include "engine/Component.hpp"
#include "services/Advertising.hpp"

namespace quartet {

class AdsInitializer : public engine::Behaviour<AdsInitializer> {
  public:
    /// The advertising service of this world; none: nothing to start.
    std::shared_ptr<services::Advertising> advertising;
    /// Starts the service with a completion that does nothing.
    void Awake() override {
        if (advertising) advertising->Initialize([] {});
    }
};

}  // namespace quartet
