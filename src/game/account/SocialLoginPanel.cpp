/*
 * Runs the log-in and sign-up form. Open stores the callbacks and shows the form, Submit or
 * LogInOrSignUp sends a request to the social service, and the reply comes back through Answered.
 * A failed request leaves the form open with a message, while success and Cancel both end in
 * Close, which hides the form, brings the game back and reports the outcome. signingUp_ decides
 * the captions, the required fields and the request that Submit sends.
 */
#include "game/account/SocialLoginPanel.hpp"

#include "engine/Graphics.hpp"
#include "engine/Object.hpp"
#include "engine/Widgets.hpp"
#include "game/text/Translation.hpp"
#include "protocol/Account.hpp"
#include "protocol/Error.hpp"

namespace quartet {

void SocialLoginPanel::Open(std::vector<std::string> permissions, Done done, HideShow hideShow) {
    permissions_ = std::move(permissions);
    done_ = std::move(done);
    hideShow_ = std::move(hideShow);
    signingUp_ = false;
    // Only the password and the old message are cleared; a handle typed earlier stays in its
    // field.
    if (passwordField) passwordField->SetText("");
    if (message) message->text = "";
    ShowMode();
    // Cancelling during a request leaves the buttons disabled, so each opening enables them again.
    SetBusy(false);
    object().SetActive(true);
    if (hideShow_) hideShow_(false);
}

void SocialLoginPanel::ShowMode() {
    if (title) title->text = signingUp_ ? Tr("New account") : Tr("Log in");
    if (nameField) nameField->object().SetActive(signingUp_);
    if (submitButton)
        if (auto* caption = submitButton->object().GetComponentInChildren<engine::Text>())
            caption->text = signingUp_ ? Tr("Sign up") : Tr("Log in");
    if (switchButton)
        if (auto* caption = switchButton->object().GetComponentInChildren<engine::Text>())
            caption->text = signingUp_ ? Tr("I have an account") : Tr("New account");
}

void SocialLoginPanel::SwitchMode() {
    signingUp_ = !signingUp_;
    if (message) message->text = "";
    ShowMode();
}

void SocialLoginPanel::SetBusy(bool busy) {
    // Cancel has no busy check, so the player can still leave while a request runs.
    for (auto* button : {submitButton.get(), switchButton.get()})
        if (button) button->interactable = !busy;
}

void SocialLoginPanel::Submit() {
    auto& social = game().services.social;
    const std::string handle = handleField ? handleField->text() : "";
    const std::string password = passwordField ? passwordField->text() : "";
    const std::string name = nameField ? nameField->text() : "";
    std::string missing;
    // The first failing check wins; the name is checked only when signing up.
    if (handle.empty())
        missing = Tr("Enter your handle");
    else if (password.empty())
        missing = Tr("Enter your password");
    else if (signingUp_ && name.empty())
        missing = Tr("Enter the name others will see");
    else if (signingUp_ && !protocol::CleanDisplayName(name))
        missing = protocol::BadDisplayName(name).message;
    // A missing service outranks a missing entry: with no service, an empty handle still gives
    // "The service cannot be reached".
    if (!missing.empty() || !social) {
        if (message) message->text = social ? missing : Tr("The service cannot be reached");
        return;
    }
    if (message) message->text = signingUp_ ? Tr("Signing up...") : Tr("Logging in...");
    SetBusy(true);
    // The reply may come after the panel is gone, so the callback tests self before using it.
    engine::Ref<SocialLoginPanel> self = this;
    auto answered = [self](services::Result<services::AccessToken> result) {
        if (self) self->Answered(result);
    };
    if (signingUp_)
        social->SignUp(handle, name, password, answered);
    else
        social->LogIn(handle, password, permissions_, answered);
}

void SocialLoginPanel::LogInOrSignUp(const std::string& handle, const std::string& password) {
    auto& social = game().services.social;
    if (!social) return;
    SetBusy(true);
    engine::Ref<SocialLoginPanel> self = this;
    auto answered = [self](services::Result<services::AccessToken> result) {
        if (self) self->Answered(result);
    };
    social->LogIn(handle, password, permissions_,
                  [self, handle, password, answered](services::Result<services::AccessToken> r) {
                      if (!self) return;
                      // Only refused credentials lead on to a sign-up. Success and other errors,
                      // such as an unreachable service, go straight to Answered.
                      if (!r.error || r.error->code != protocol::codes::kInvalidCredentials)
                          return answered(r);
                      self->game().services.social->SignUp(handle, handle, password, answered);
                  });
}

std::string SocialLoginPanel::MessageFor(const services::Error& error, bool signingUp) {
    namespace codes = protocol::codes;
    if (error.code == codes::kInvalidCredentials) return Tr("Wrong handle or password");
    if (error.code == codes::kAlreadyExists) return Tr("That handle is taken; choose another");
    // Here the service's own text is shown, since it describes the input it refused.
    if (error.code == codes::kInvalidArgument) return error.message;
    if (error.code == codes::kUnavailable) return Tr("The service cannot be reached; try again");
    return signingUp ? Tr("Signing up failed; try again") : Tr("Logging in failed; try again");
}

void SocialLoginPanel::Answered(const services::Result<services::AccessToken>& result) {
    SetBusy(false);
    if (!result.Ok()) {
        // signingUp_ is left as it was, so the player can correct the entry and submit again in
        // the same mode.
        if (message) message->text = MessageFor(*result.error, signingUp_);
        return;
    }
    Close(true);
}

void SocialLoginPanel::Cancel() {
    Close(false);
}

void SocialLoginPanel::Close(bool loggedIn) {
    if (passwordField) passwordField->SetText("");
    object().SetActive(false);
    if (hideShow_) hideShow_(true);
    // done_ is emptied before the call, so it runs once per opening, and a handler that calls Open
    // again keeps its new callback.
    if (auto done = std::exchange(done_, {})) done(loggedIn);
}

}  // namespace quartet
