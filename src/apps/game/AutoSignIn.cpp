/*
 * Polls each frame until the sign-in scene's guest button is visible and enabled, then signs in
 * once, as a guest or through the social login panel. `done_` is set before the attempt, so a
 * missing password or a failed sign-in is not retried.
 */
#include "AutoSignIn.hpp"

#include <cstdlib>

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/account/Authentication.hpp"
#include "game/account/SocialLoginPanel.hpp"

namespace quartet::app {

void AutoSignIn::Update() {
    if (done_) return;
    engine::Object* canvas = runtime().Find("Canvas");
    auto* auth = canvas ? canvas->GetComponent<Authentication>() : nullptr;
    if (!auth || !auth->anonymousBtn || !auth->anonymousBtn->interactable ||
        !auth->anonymousBtn->object().activeInHierarchy())
        return;
    done_ = true;
    if (how == "anonymous") {
        auth->OnSigninAnonymous();
        return;
    }
    const char* password = std::getenv("QUARTET_PASSWORD");
    if (!password || !*password) {
        engine::LogError("--sign-in " + how + ": set QUARTET_PASSWORD to the account's password");
        return;
    }
    // Comes before the panel is looked up, as this call is what starts the social sign-in.
    // "social:ada" then passes on "ada".
    auth->OnFacebookSignIn();
    if (SocialLoginPanel* login = auth->socialLogin.get())
        login->LogInOrSignUp(how.substr(std::string("social:").size()), password);
}

void AddAutoSignIn(engine::Runtime& runtime, const std::string& how) {
    runtime.CreateObject("AutoSignIn").AddComponent<AutoSignIn>().how = how;
}

}  // namespace quartet::app
