#pragma once
// Signs in on the sign-in scene without taps (--sign-in): as a guest, or to a social-network
// account whose password comes from $QUARTET_PASSWORD, signing the handle up when it is new.
#include <string>

#include "engine/Component.hpp"

namespace quartet::app {

class AutoSignIn : public engine::Behaviour<AutoSignIn> {
  public:
    /// "anonymous" or "social:HANDLE".
    std::string how;

    /// Once the sign-in buttons take taps, signs in the way `how` says, once.
    void Update() override;

  private:
    bool done_ = false;
};

/// Adds an AutoSignIn for `how` to the sign-in scene being built.
void AddAutoSignIn(engine::Runtime& runtime, const std::string& how);

}  // namespace quartet::app
