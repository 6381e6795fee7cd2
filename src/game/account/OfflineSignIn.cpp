#include "game/account/OfflineSignIn.hpp"

#include "engine/Runtime.hpp"
#include "game/home/SceneController.hpp"

namespace quartet {

void OfflineSignIn::Start() {
    if (runtime().network().Reachable()) return;
    Invoke("GoHome", WAIT_SECONDS, [] { SceneController::MoveSceneScript(SceneController::HOME); });
}

}  // namespace quartet
