#pragma once
// The sign-in scene without the hosted services: the player goes on without an account.
#include "engine/Component.hpp"

namespace quartet {

class OfflineSignIn : public engine::Behaviour<OfflineSignIn> {
  public:
    /// How long the sign-in scene waits before it opens the home screen.
    static constexpr double WAIT_SECONDS = 10.0;

    /// Without network (or without a sign-in component), schedules "Home" WAIT_SECONDS
    /// after the scene starts.
    void Start() override;
};

}  // namespace quartet
