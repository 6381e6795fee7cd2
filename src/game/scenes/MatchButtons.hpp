#pragma once
// Adds the match screen's buttons and settings window to a built match scene.
namespace engine {
class Runtime;
}

namespace quartet {

/// Call right after the match scene is built; false (and logged) without a match controller.
bool AddMatchButtons(engine::Runtime& runtime);

}  // namespace quartet
