#pragma once
// The sign-in scene "Intro": title, busy indicator, and the offline path to "Home".
namespace engine {
class Runtime;
}

namespace quartet {

/// Builds the objects of "Intro" into the runtime's current scene.
void BuildIntroScene(engine::Runtime& runtime);

}  // namespace quartet
