#pragma once
// The one way scenes change: the three scene names and the switch between them.
#include <string>

#include "engine/Component.hpp"

namespace engine {
class Runtime;
}

namespace quartet {

class SceneController : public engine::Behaviour<SceneController> {
  public:
    static constexpr const char* INTRO = "Intro";
    static constexpr const char* HOME = "Home";
    static constexpr const char* GAME_SCENE = "GameScene";

    /// Loads the named scene of `runtime`'s world at the end of this frame, replacing the
    /// current one.
    static void MoveSceneScript(engine::Runtime& runtime, const std::string& sceneName);
    /// Loads "Home".
    static void ForceGoHome(engine::Runtime& runtime);
    /// The same as MoveSceneScript, for buttons.
    void MoveScene(const std::string& sceneName) { MoveSceneScript(runtime(), sceneName); }
};

}  // namespace quartet
