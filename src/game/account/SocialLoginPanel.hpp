#pragma once
// The social network's own screens, drawn by the game: log in to an account with its handle
// and password, or sign up with a handle, a display name and a password. While it shows, the
// game behind it is hidden (time stands still).
#include <functional>
#include <string>
#include <vector>

#include "engine/Ref.hpp"
#include "game/GameBehaviour.hpp"
#include "services/Types.hpp"

namespace engine {
class Button;
class InputField;
class Object;
class Text;
}  // namespace engine

namespace quartet {

class SocialLoginPanel : public GameBehaviour<SocialLoginPanel> {
  public:
    using Done = std::function<void(bool loggedIn)>;
    using HideShow = std::function<void(bool gameShown)>;

    engine::Ref<engine::Text> title;
    engine::Ref<engine::InputField> handleField;
    engine::Ref<engine::InputField> passwordField;
    /// Shown only to sign up.
    engine::Ref<engine::InputField> nameField;
    /// What went wrong, or what is under way.
    engine::Ref<engine::Text> message;
    engine::Ref<engine::Button> submitButton;
    /// Switches between logging in and signing up.
    engine::Ref<engine::Button> switchButton;

    /// Shows the log-in screen; `done` gets whether the kit now holds an access token.
    void Open(std::vector<std::string> permissions, Done done, HideShow hideShow);
    /// The submit button: logs in or signs up with what was entered.
    void Submit();
    /// The switch button: from logging in to signing up and back.
    void SwitchMode();
    /// The cancel button: closes without logging in.
    void Cancel();
    /// On the open screen: logs in to `handle`, or signs it up with `handle` as its display
    /// name when the log-in is refused (for automated runs); ends as the screen's buttons do.
    void LogInOrSignUp(const std::string& handle, const std::string& password);
    /// Whether the screen shows sign-up rather than log-in.
    bool signingUp() const { return signingUp_; }
    /// The text shown for a failed log-in or sign-up.
    static std::string MessageFor(const services::Error& error, bool signingUp);

  private:
    void ShowMode();
    void SetBusy(bool busy);
    void Answered(const services::Result<services::AccessToken>& result);
    void Close(bool loggedIn);
    std::vector<std::string> permissions_;
    Done done_;
    HideShow hideShow_;
    bool signingUp_ = false;
};

}  // namespace quartet
