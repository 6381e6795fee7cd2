#pragma once
// The sign-in scene without the hosted services: the player goes on without an account,
// after the wait or at once with a tap.
#include "engine/Component.hpp"
#include "engine/Ref.hpp"

namespace engine {
class Button;
class Text;
}  // namespace engine

namespace quartet {

class OfflineSignIn : public engine::Behaviour<OfflineSignIn> {
  public:
    /// How long the sign-in scene waits before it opens the home screen.
    static constexpr double WAIT_SECONDS = 10.0;

    /// Catches a tap anywhere on the scene; tappable only while the wait runs.
    engine::Ref<engine::Button> skipButton;
    /// Tells the player that a tap skips the wait.
    engine::Ref<engine::Text> status;

    /// Without network (or without a sign-in component), schedules "Home" WAIT_SECONDS
    /// after the scene starts, and lets a tap skip the wait.
    void Start() override;
    /// Opens the home screen now (the skip button's handler).
    void Skip();
};

}  // namespace quartet
