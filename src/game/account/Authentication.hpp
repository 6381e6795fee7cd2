#pragma once
// The sign-in scene's component on "Canvas": starts the hosted services, signs the player in
// with the social network's account or anonymously, writes the user record, keeps the push
// token and the room of a push message, and leads to the home screen. Signing out lives here.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "engine/Ref.hpp"
#include "game/GameBehaviour.hpp"
#include "game/account/ServiceStarter.hpp"
#include "protocol/Value.hpp"
#include "services/Types.hpp"

namespace engine {
class Button;
class Object;
}  // namespace engine

namespace quartet {

class SocialLoginPanel;

class Authentication : public GameBehaviour<Authentication, ServiceStarter> {
  public:
    engine::Ref<engine::Button> facebookBtn;
    engine::Ref<engine::Button> anonymousBtn;
    /// Shown while input is disabled.
    engine::Ref<engine::Object> loadingObject;
    /// The social network's log-in and sign-up screen.
    engine::Ref<SocialLoginPanel> socialLogin;
    /// The user last seen per authentication instance (there is one, the world's).
    std::map<std::string, std::optional<services::AuthUser>> userByAuth;

    /// The social kit: activated, or initialised with InitCallback and the hide/show callback.
    void Awake() override;
    /// The dependency check, then the version check.
    void Start() override;
    /// Unsubscribes from the services.
    void OnDestroy() override;

    void InitializeServices() override;
    /// facebookBtn's handler: the social network's log-in.
    void OnFacebookSignIn();
    /// anonymousBtn's handler; a tap while a sign-in is under way does nothing.
    void OnSigninAnonymous();
    /// Starts the anonymous sign-in; input stays disabled until it has failed or gone home.
    void SigninAnonymouslyAsync();
    /// Signs out of the kit and the service, forgets the user and loads "Intro".
    static void SignOut(engine::Runtime& runtime);
    void OnMessageReceived(const services::PushMessage& message);
    void OnTokenReceived(const std::string& token);

    /// The kit's initialisation finished.
    void InitCallback();
    /// The kit covers (false) or uncovers (true) the game.
    void OnHideUnity(bool isGameShown);
    /// The social id and the player's own picture from the kit's access token.
    void SetBasicData();
    /// A change of the signed-in user; `sender` is the world's service, or none for this.
    void AuthStateChanged(const services::AuthService* sender);
    /// The social network's log-in ended: `loggedIn` false when the player cancelled.
    void AuthCallback(bool loggedIn);
    void HandleSignInWithUser(const services::Result<services::AuthUser>& task);
    // The record writes run on, and lead home, even when the scene has ended meanwhile:
    // they take the world, not the component.
    // Each sign-in writes the record once, with the push token when one came with it.
    /// The record of a social-network user: written in full unless it exists, else its
    /// LastActive; then "Home".
    static void CreateAccount(engine::Runtime& runtime, const std::string& facebookId,
                              const std::string& name,
                              const std::optional<std::string>& token = std::nullopt);
    /// Reports whether the user's record exists (it holds "CreatedOn").
    static void CheckIfAccountExist(engine::Runtime& runtime, std::function<void(bool)> callback);
    /// The record of an anonymous user: CreatedOn and LastActive, then "Home" and `written`.
    static void CreateAccount(engine::Runtime& runtime, std::function<void()> written = nullptr,
                              const std::optional<std::string>& token = std::nullopt);
    /// A sign-in the service remembered: LastActive, then "Home".
    static void UpdateLoginTime(engine::Runtime& runtime,
                                const std::optional<std::string>& token = std::nullopt);
    /// Saves `token` in the signed-in user's record and leaves the scene as it is; drops it
    /// while nobody is signed in.
    static void UpdateNotificationToken(engine::Runtime& runtime, const std::string& token);
    /// Logs the outcome of `task` under `operation`; whether it succeeded.
    static bool LogTaskCompletion(const std::optional<services::Error>& error,
                                  const std::string& operation);
    void DisableInput();
    void EnableInput();

  private:
    void SignInWithToken(const services::AccessToken& token);
    /// Marks a sign-in by tap as under way; false when one already is.
    bool BeginSignIn();
    /// The push token kept for the sign-in's record write, taken.
    std::optional<std::string> TakeToken() { return std::exchange(pushToken_, std::nullopt); }
    bool signingIn_ = false;                // a sign-in the player started is under way
    std::optional<std::string> pushToken_;  // came during that sign-in, before its user
    static std::string UserPath(engine::Runtime& runtime);
    /// Merges `fields` (and the push token, if any) into the user's record; then `written`.
    static void WriteRecord(engine::Runtime& runtime, protocol::Value fields,
                            const std::optional<std::string>& token, std::function<void()> written);
    int stateHandler_ = 0, tokenHandler_ = 0, messageHandler_ = 0;
    bool subscribed_ = false;
};

}  // namespace quartet
