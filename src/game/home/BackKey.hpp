#pragma once
// Escape (or the device's back key) closes the window open on the home screen.
#include <vector>

#include "engine/Component.hpp"
#include "engine/Ref.hpp"

namespace engine {
class Object;
}

namespace quartet {

class HomeController;

class BackKey : public engine::Behaviour<BackKey> {
  public:
    engine::Ref<HomeController> home;
    /// The windows it may close, the one drawn on top last.
    std::vector<engine::Ref<engine::Object>> windows;

    /// On a press, closes the top-most open window.
    void Update() override;
};

}  // namespace quartet
