#pragma once
// The home scene "Home": mode choice, match set-up, saved-match cards, coins and settings.
namespace engine {
class Runtime;
}

namespace quartet {

/// Builds the objects of "Home" into the runtime's current scene.
void BuildHomeScene(engine::Runtime& runtime);

}  // namespace quartet
