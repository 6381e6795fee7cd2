/*
 * Turns a social-network or anonymous sign-in into a user record and a move to the home scene.
 * InitializeServices subscribes to the services. After that a tapped sign-in reaches the record
 * through its own completion and CreateAccount, a remembered one through AuthStateChanged and
 * UpdateLoginTime. Both end in WriteRecord, with a completion from HomeFor that loads the home
 * scene. The signed-in user lives in the world's GameState and decides the record's path, so it
 * has to be set before a write starts. The service sign-ins' completions hold the runtime and a
 * checked Ref, so they can finish after the scene has gone.
 */
#include "game/account/Authentication.hpp"

#include "engine/Graphics.hpp"
#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/SceneController.hpp"
#include "game/account/SocialLoginPanel.hpp"
#include "game/account/VersionController.hpp"
#include "protocol/Error.hpp"

namespace quartet {
namespace {

using game::online::OnlineController;

// The one authentication instance of a world.
constexpr const char* kAppName = "[DEFAULT]";
const std::vector<std::string> kReadPermissions = {"public_profile", "email"};

// The completion of a sign-in's record write for `uid`: home, unless that user has signed
// out since (a late write must not pull the sign-in scene away from whoever uses it now).
// Only the sign-in scene leads home: one sign-in ends in several writes, and the ones that
// finish after the first home screen showed must not load it again under the player's taps.
std::function<void()> HomeFor(engine::Runtime& runtime, bool loginTime = false) {
    const auto& user = GameState::Of(runtime).authentication.user;
    // The uid is copied when the callback is built and compared when the write completes. If A
    // signs out and B signs in meanwhile, A's callback finds B's uid and does nothing.
    return [&runtime, uid = user ? user->uid : std::string(), loginTime] {
        const auto& now = GameState::Of(runtime).authentication.user;
        if (!now || now->uid != uid) return;
        if (loginTime) engine::Log("LastActive On set and supposed to go home ");
        if (runtime.sceneName() != SceneController::INTRO) return;
        if (loginTime) return SceneController::ForceGoHome(runtime);
        SceneController::MoveSceneScript(runtime, SceneController::HOME);
    };
}

}  // namespace

std::string Authentication::UserPath(engine::Runtime& runtime) {
    // Reads the user at the moment of the call. With nobody signed in the result is just "users/",
    // which names no record, so callers need a user first.
    const auto& user = GameState::Of(runtime).authentication.user;
    return "users/" + (user ? user->uid : std::string());
}

void Authentication::Awake() {
    auto& social = game().services.social;
    if (!social) return;
    if (social->IsInitialized()) {
        social->ActivateApp();
        return;
    }
    // The kit may answer after the scene has ended, so its callbacks test a Ref instead of holding
    // a bare this.
    engine::Ref<Authentication> self = this;
    social->Init(
        [self] {
            if (self) self->InitCallback();
        },
        [self](bool shown) {
            if (self) self->OnHideUnity(shown);
        });
}

void Authentication::Start() {
    if (!runtime().network().Reachable() || !game().services.auth) return;
    engine::Log("Setting up the hosted services");
    // The callback holds this Ref and not the component itself. If the object has no
    // VersionController, or it is gone by the time the answer comes, no check is made.
    engine::Ref<VersionController> version = object().GetComponent<VersionController>();
    game().services.auth->CheckDependencies([version](bool available) {
        if (!available) {
            engine::LogError("Could not set up the hosted services: Unavailable");
            return;
        }
        if (version) version->CheckVersion();
    });
}

void Authentication::OnDestroy() {
    auto& services = game().services;
    // The handler ids mean something only once InitializeServices has run to its end. The handlers
    // capture a bare this, so they must be removed before the component goes.
    if (!subscribed_) return;
    if (services.auth) services.auth->RemoveStateChanged(stateHandler_);
    if (services.push) {
        services.push->RemoveHandler(tokenHandler_);
        services.push->RemoveHandler(messageHandler_);
    }
    subscribed_ = false;
}

void Authentication::InitCallback() {
    auto& social = game().services.social;
    if (!social->IsInitialized()) {
        engine::LogError("Failed to initialize the social network kit");
        return;
    }
    engine::Log("FB Initialized");
    social->ActivateApp();
    // A log-in the kit still remembers restores only the social id and the picture here. It does
    // not start a sign-in with the authentication service.
    if (social->IsLoggedIn()) SetBasicData();
}

void Authentication::OnHideUnity(bool isGameShown) {
    // A time scale of 0 halts scaled game time while the kit covers the game, and 1 resumes it.
    runtime().time().timeScale = isGameShown ? 1.0 : 0.0;
}

void Authentication::SetBasicData() {
    auto token = game().services.social->CurrentAccessToken();
    if (!token) return;
    game().authentication.FacebookId = token->userId;
    // The picture may arrive after this scene has ended, so the callback holds the world's state,
    // which outlives the component. A failed download leaves the photo already held in place.
    GameState& state = game();
    game().services.social->DownloadPicture(
        token->userId, [&state](services::Result<std::string> picture) {
            if (!picture.Ok()) return;
            engine::Log("Received profile photo");
            state.userData.photo = std::make_shared<const std::string>(std::move(picture.value));
        });
}

void Authentication::InitializeServices() {
    auto& services = game().services;
    if (!services.auth) {
        engine::LogError("InitializeServices: this world was given no hosted services");
        return;
    }
    // The service's address goes along as the sender, which lets AuthStateChanged tell a real
    // change from the call with none below.
    stateHandler_ = services.auth->AddStateChanged(
        [this, auth = services.auth.get()] { AuthStateChanged(auth); });
    if (services.push) {
        messageHandler_ = services.push->AddMessageReceived(
            [this](const services::PushMessage& message) { OnMessageReceived(message); });
        tokenHandler_ = services.push->AddTokenReceived(
            [this](const std::string& token) { OnTokenReceived(token); });
        services.push->RequestPermission([](bool granted) {
            LogTaskCompletion(granted ? std::nullopt
                                      : std::optional<services::Error>(services::Error{
                                            "permission_denied", "notifications not allowed"}),
                              "RequestPermissionAsync");
        });
    }
    subscribed_ = true;
    // With no sender this only enables input, so the buttons work when no remembered user turns
    // up.
    AuthStateChanged(nullptr);
    // A sign-in the service remembered before we subscribed is its first state change.
    if (services.auth->CurrentUser() != game().authentication.user)
        AuthStateChanged(services.auth.get());
}

void Authentication::AuthStateChanged(const services::AuthService* sender) {
    engine::Log("AuthStateChanged");
    auto& signedIn = game().authentication;
    // Goes back to the user this component last recorded, or none on the first call, because
    // indexing the map creates an empty entry. The comparison below then still sees a change when
    // SignInWithToken has already set the shared user.
    if (sender) signedIn.user = userByAuth[kAppName];
    const services::AuthService* auth = game().services.auth.get();
    if (!sender || sender != auth || sender->CurrentUser() == signedIn.user) {
        EnableInput();
        return;
    }
    const auto current = sender->CurrentUser();
    const bool signedInNow = current.has_value();
    if (!signedInNow && signedIn.user) engine::Log("Signed out " + signedIn.user->uid);
    signedIn.user = current;
    engine::Log("Auth set: " + (current ? current->uid : std::string()));
    userByAuth[kAppName] = current;
    if (signedInNow) {
        // A sign-in the player started writes the record itself, once.
        if (!signingIn_) UpdateLoginTime(runtime(), TakeToken());
        // Input stays off because the record write under way is what leads to the home scene.
        DisableInput();
    } else {
        engine::Log("Enabling Input");
        EnableInput();
    }
}

bool Authentication::BeginSignIn() {
    if (signingIn_) return false;
    // Of the shown paths only a failed anonymous sign-in clears this. A failed social one goes
    // through SignOut, which loads the scene again with a new component, and a successful one
    // leaves for home.
    signingIn_ = true;
    pushToken_.reset();  // one handed out before belongs to an earlier session
    DisableInput();
    return true;
}

void Authentication::OnFacebookSignIn() {
    engine::Log("OnFacebookSignIn");
    if (!BeginSignIn()) return;
    SocialLoginPanel* login = socialLogin.get();
    if (!login) {
        engine::LogError("OnFacebookSignIn: the scene has no log-in panel");
        // Takes the same way out as a cancelled log-in, so input does not stay disabled with no
        // sign-in running.
        AuthCallback(false);
        return;
    }
    login->Open(
        kReadPermissions, [this](bool loggedIn) { AuthCallback(loggedIn); },
        [this](bool shown) { OnHideUnity(shown); });
}

void Authentication::AuthCallback(bool loggedIn) {
    engine::Log("AuthCallBack: ");
    auto& social = game().services.social;
    // The argument is tested first, so a call with false never touches the kit.
    if (!loggedIn || !social->IsLoggedIn()) {
        SignOut(runtime());
        engine::Log("User cancelled login");
        return;
    }
    const services::AccessToken token = *social->CurrentAccessToken();
    SetBasicData();
    SignInWithToken(token);
    engine::Log(token.userId);
    for (const auto& permission : token.permissions) engine::Log(permission);
}

void Authentication::SignInWithToken(const services::AccessToken& token) {
    engine::Runtime& rt = runtime();
    // Needed only to collect the waiting push token. The rest of the completion works through the
    // runtime, so the record is written even without the component.
    engine::Ref<Authentication> self = this;
    game().services.auth->SignInWithSocialToken(
        token.tokenString, [&rt, self, token](services::Result<services::AuthUser> result) {
            if (!result.Ok()) {
                // Logs out of the kit as well, so a refused token does not leave the player logged
                // in on one side only.
                SignOut(rt);
                engine::LogError("SignInWithCredentialAsync encountered an error: " +
                                 result.error->message);
                return;
            }
            // Must come before CreateAccount: both the record's path and the uid that HomeFor
            // remembers are read from here.
            GameState::Of(rt).authentication.user = result.value;
            engine::Log("Supposed To create FBAccount");
            CreateAccount(rt, token.userId, result.value.displayName,
                          self ? self->TakeToken() : std::nullopt);
            engine::Log("User signed in successfully: " + result.value.displayName + " (" +
                        result.value.uid + ")");
        });
}

void Authentication::CreateAccount(engine::Runtime& runtime, const std::string& facebookId,
                                   const std::string& name,
                                   const std::optional<std::string>& token) {
    // The record is read first so that an existing one keeps its CreatedOn, FacebookId and Name
    // and gets only a new LastActive. The home callback is built before the read starts, which
    // ties it to the user signed in now.
    CheckIfAccountExist(
        runtime, [&runtime, facebookId, name, token, home = HomeFor(runtime)](bool exists) {
            const auto now = OnlineController::GetCurrentTimestamp();
            protocol::Value record{{"LastActive", now}};
            if (!exists)
                record.update(protocol::Value{
                    {"CreatedOn", now}, {"FacebookId", facebookId}, {"Name", name}});
            WriteRecord(runtime, std::move(record), token, home);
        });
}

void Authentication::CheckIfAccountExist(engine::Runtime& runtime,
                                         std::function<void(bool)> callback) {
    GameState::Of(runtime).onlineController.ReadData(
        UserPath(runtime), [callback](std::optional<services::DocumentSnapshot> snapshot) {
            if (!snapshot) {
                engine::Log("excxeption!!!!");
                callback(false);
                return;
            }
            engine::Log("not excxeption!!!!");
            // Existence alone is not enough: a record may hold only a LastActive or a push token
            // from the smaller writes. Without CreatedOn it counts as new and gets the full set of
            // fields.
            const bool exists = snapshot->Exists() && snapshot->ContainsField("CreatedOn");
            engine::Log(std::string("excxeption!!!! ") + (exists ? "True" : "False"));
            callback(exists);
        });
}

void Authentication::OnSigninAnonymous() {
    if (BeginSignIn()) SigninAnonymouslyAsync();
}

void Authentication::SigninAnonymouslyAsync() {
    engine::Ref<Authentication> self = this;
    // Fetched while the component is alive, since the completion cannot ask a component that has
    // gone.
    engine::Runtime& rt = runtime();
    game().services.auth->SignInAnonymously([self, &rt](services::Result<services::AuthUser> task) {
        if (self) return self->HandleSignInWithUser(task);
        // The scene ended meanwhile: the record is still written.
        if (LogTaskCompletion(task.error, "Sign-in")) CreateAccount(rt);
    });
}

void Authentication::HandleSignInWithUser(const services::Result<services::AuthUser>& task) {
    if (!LogTaskCompletion(task.error, "Sign-in")) {
        // The player may try again.
        signingIn_ = false;
        EnableInput();
        return;
    }
    // Input went off at the tap, but an AuthStateChanged call that found no change may have
    // enabled it since.
    DisableInput();
    engine::Log(task.value.displayName + " signed in");
    // Unlike SignInWithToken, this does not set the shared user. AuthStateChanged has to have done
    // so by now for the path to name the player's record.
    CreateAccount(runtime(), nullptr, TakeToken());
}

void Authentication::CreateAccount(engine::Runtime& runtime, std::function<void()> written,
                                   const std::optional<std::string>& token) {
    const auto now = OnlineController::GetCurrentTimestamp();
    WriteRecord(runtime, protocol::Value{{"CreatedOn", now}, {"LastActive", now}}, token,
                [home = HomeFor(runtime), written = std::move(written)] {
                    // The scene changes only at the end of the frame, so `written` still runs
                    // before the switch asked for here. It also runs when the home callback
                    // decides not to move.
                    home();
                    if (written) written();
                });
}

void Authentication::UpdateLoginTime(engine::Runtime& runtime,
                                     const std::optional<std::string>& token) {
    engine::Log("Updating login time..");
    WriteRecord(runtime, protocol::Value{{"LastActive", OnlineController::GetCurrentTimestamp()}},
                token, HomeFor(runtime, true));
}

void Authentication::WriteRecord(engine::Runtime& runtime, protocol::Value fields,
                                 const std::optional<std::string>& token,
                                 std::function<void()> written) {
    // Sending the token with the other fields saves a second write. Without one the key is left
    // out, and the merge keeps the token already in the record.
    if (token) fields["NotificationToken"] = *token;
    GameState::Of(runtime).onlineController.WriteData(UserPath(runtime), fields,
                                                      std::move(written));
}

// A token that comes during a tapped sign-in without a user yet is kept, a later one replacing it.
// With a user it is written at once, and with neither it is dropped by UpdateNotificationToken.
void Authentication::OnTokenReceived(const std::string& token) {
    engine::Log("Received Registration Token: ");
    // Before the player's sign-in has its user the token waits for the sign-in's own write.
    if (signingIn_ && !game().authentication.user) {
        pushToken_ = token;
        return;
    }
    UpdateNotificationToken(runtime(), token);
}

void Authentication::UpdateNotificationToken(engine::Runtime& runtime, const std::string& token) {
    // Without a user the path would be the bare "users/".
    if (!GameState::Of(runtime).authentication.user) return;
    engine::Log("Updating notification token..");
    // The token only joins the record: the sign-in's own writes lead home.
    GameState::Of(runtime).onlineController.WriteData(
        UserPath(runtime), protocol::Value{{"NotificationToken", token}}, nullptr);
}

// Only logs the message; no state of the world changes here.
void Authentication::OnMessageReceived(const services::PushMessage& message) {
    engine::Log("Received a new message");
    if (message.title || message.body) {
        engine::Log("title: " + message.title.value_or(""));
        engine::Log("body: " + message.body.value_or(""));
    }
    if (message.link) engine::Log("link: " + *message.link);
    if (!message.data.empty()) {
        engine::Log("data:");
        for (const auto& [key, value] : message.data) engine::Log("  " + key + ": " + value);
    }
    if (!runtime().screen().focused)
        engine::Log("Push message while the window is in the background: " +
                    message.title.value_or("") + " " + message.body.value_or(""));
}

void Authentication::SignOut(engine::Runtime& runtime) {
    GameState& state = GameState::Of(runtime);
    if (state.services.social) state.services.social->LogOut();
    if (state.services.auth) state.services.auth->SignOut();
    state.authentication.FacebookId.reset();
    // Clearing the user also disarms home callbacks of writes still under way, since they find no
    // matching uid.
    state.authentication.user.reset();
    // Loaded even when it is the current scene, because the new component starts with no sign-in
    // under way.
    SceneController::MoveSceneScript(runtime, SceneController::INTRO);
}

bool Authentication::LogTaskCompletion(const std::optional<services::Error>& error,
                                       const std::string& operation) {
    if (!error) {
        engine::Log(operation + " completed");
        return true;
    }
    // A cancellation gets its own log line but still counts as not succeeded, so callers treat it
    // like a failure.
    if (error->code == "cancelled") {
        engine::Log(operation + " canceled.");
        return false;
    }
    engine::Log(operation + " encounted an error.");
    engine::Log(error->code + ": " + error->message);
    return false;
}

void Authentication::DisableInput() {
    if (loadingObject) loadingObject->SetActive(true);
    for (auto* button : {facebookBtn.get(), anonymousBtn.get()})
        if (button) button->interactable = false;
}

void Authentication::EnableInput() {
    if (loadingObject) loadingObject->SetActive(false);
    for (auto* button : {facebookBtn.get(), anonymousBtn.get()})
        if (button) {
            // DisableInput never hides the buttons, so this is for ones that were inactive for
            // another reason: enabling input also makes them appear.
            button->object().SetActive(true);
            button->interactable = true;
        }
}

}  // namespace quartet
