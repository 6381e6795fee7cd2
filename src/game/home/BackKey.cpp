/*
 * On a press, walks the windows from last to first, passing over those gone or hidden, and hands
 * the first open one to OnOptions, so one press reaches at most one window.
 */
#include "game/home/BackKey.hpp"

#include "engine/Runtime.hpp"
#include "game/home/HomeController.hpp"

namespace quartet {

void BackKey::Update() {
    const auto& input = runtime().input();
    if (!home || !(input.GetKeyDown(engine::Key::Escape) || input.GetKeyDown(engine::Key::Back)))
        return;
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        engine::Object* window = it->get();
        if (!window || !window->activeInHierarchy()) continue;
        home->OnOptions(*window);
        return;
    }
}

}  // namespace quartet
