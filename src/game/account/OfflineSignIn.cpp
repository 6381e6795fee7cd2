#include "game/account/OfflineSignIn.hpp"

#include "engine/Graphics.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/GameState.hpp"
#include "game/SceneController.hpp"
#include "game/account/ServiceStarter.hpp"
#include "game/text/Translation.hpp"

namespace quartet {

void OfflineSignIn::Start() {
    // Online, the sign-in component on "Canvas" leads on; without one nobody can sign in,
    // and the player goes on as if offline.
    const engine::Object* canvas = runtime().Find("Canvas");
    const bool signInHere =
        canvas && canvas->GetComponent<ServiceStarter>() && GameState::Of(runtime()).services.auth;
    if (runtime().network().Reachable() && signInHere) return;
    Invoke("GoHome", WAIT_SECONDS, [this] { Skip(); });
    if (skipButton) skipButton->interactable = true;
    if (status) status->text = Tr("Tap to start");
}

void OfflineSignIn::Skip() {
    CancelInvoke("GoHome");
    if (skipButton) skipButton->interactable = false;
    SceneController::MoveSceneScript(runtime(), SceneController::HOME);
}

}  // namespace quartet
