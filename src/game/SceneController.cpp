/*
 * Static calls that pass a scene name to the runtime, with a shortcut for the home scene.
 */
#include "game/SceneController.hpp"

#include "engine/Runtime.hpp"

namespace quartet {

void SceneController::MoveSceneScript(engine::Runtime& runtime, const std::string& sceneName) {
    runtime.LoadScene(sceneName);
}

void SceneController::ForceGoHome(engine::Runtime& runtime) {
    runtime.LoadScene(HOME);
}

}  // namespace quartet
