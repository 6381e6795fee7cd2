/*
 * Loads a scene through the current runtime: the one the caller names, or HOME.
 */
#include "game/home/SceneController.hpp"

#include "engine/Runtime.hpp"

namespace quartet {

void SceneController::MoveSceneScript(const std::string& sceneName) {
    engine::Runtime::Current().LoadScene(sceneName);
}

void SceneController::ForceGoHome() {
    engine::Runtime::Current().LoadScene(HOME);
}

}  // namespace quartet
