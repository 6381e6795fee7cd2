/*
 * Simulates sign-in, push messaging and the social network on a shared backend. Outcomes are
 * decided during the call, while completions are posted to the main queue and run when it is
 * drained. The social kit's Answer builds an access token holding the account's id and name, and
 * SignInWithSocialToken takes that token apart to form the user. Handler lists are copied before
 * they are called, so a handler may register or remove others.
 */
#include "services/InMemoryIdentity.hpp"

namespace services {
namespace {

// Answer writes this prefix and SignInWithSocialToken requires it, so both must keep using the
// same constant.
constexpr const char* kSocialPrefix = "memory-social:";

}  // namespace

InMemoryAuthService::InMemoryAuthService(std::shared_ptr<InMemoryBackend> backend,
                                         engine::MainQueuePoster queue)
    : backend_(std::move(backend)), queue_(queue) {}

int InMemoryAuthService::AddStateChanged(std::function<void()> handler) {
    // Ids only count up, so an id that was removed is not given to a later handler.
    handlers_[nextId_] = std::move(handler);
    return nextId_++;
}

void InMemoryAuthService::CheckDependencies(std::function<void(bool)> done) {
    // The offline state is captured now; a change before the queue drains does not alter this
    // answer.
    queue_.Post([done, ok = !backend_->Offline()] { done(ok); });
}

void InMemoryAuthService::SetUser(std::optional<AuthUser> user) {
    // Setting an equal user is silent: signing out twice notifies the handlers once.
    if (user == user_) return;
    user_ = std::move(user);
    // Iterating over a copy keeps the loop valid when a handler edits handlers_. A handler removed
    // during the round is still called in it, and one added waits for the next change.
    auto copy = handlers_;
    for (auto& [id, handler] : copy) handler();
}

void InMemoryAuthService::SignInAnonymously(SignInCallback done) {
    Result<AuthUser> result;
    if (backend_->Offline()) result.error = Unavailable();
    // The "a" here and the "f" for social users keep the two kinds of user id from colliding.
    if (result.Ok()) result.value = AuthUser{"a" + backend_->NewId(26), "", std::nullopt};
    // The state change and the completion arrive together, as with the real service.
    queue_.Post([this, alive = std::weak_ptr<bool>(alive_), done, result] {
        // The user is set before done runs, so done already sees it in CurrentUser. If the service
        // is gone by then, done still gets the result but no state is touched.
        if (result.Ok() && alive.lock()) SetUser(result.value);
        if (done) done(result);
    });
}

void InMemoryAuthService::SignInWithSocialToken(const std::string& accessToken,
                                                SignInCallback done) {
    Result<AuthUser> result;
    if (backend_->Failing(InMemoryOperation::SocialTokenSignIn)) result.error = Unavailable();
    std::string_view token = accessToken;
    // rfind with position 0 can match only at the start, which makes this a starts-with test.
    if (result.Ok() && token.rfind(kSocialPrefix, 0) != 0)
        result.error = Error{protocol::codes::kInvalidToken, "token is not valid"};
    if (result.Ok()) {
        token.remove_prefix(std::char_traits<char>::length(kSocialPrefix));
        // Splits at the first colon only: "memory-social:42:Ann:B" leaves "42:Ann:B", giving id
        // "42", name "Ann:B" and user id "f42". Without a colon the whole rest is the id and the
        // name is empty.
        auto colon = token.find(':');
        std::string id(token.substr(0, colon));
        std::string name(colon == std::string_view::npos ? "" : token.substr(colon + 1));
        result.value = AuthUser{"f" + id, name, id};
    }
    queue_.Post([this, alive = std::weak_ptr<bool>(alive_), done, result] {
        if (result.Ok() && alive.lock()) SetUser(result.value);
        if (done) done(result);
    });
}

void InMemoryAuthService::SignOut() {
    SetUser(std::nullopt);
}

InMemoryPushMessaging::InMemoryPushMessaging(std::shared_ptr<InMemoryBackend> backend,
                                             engine::MainQueuePoster queue)
    : backend_(std::move(backend)), queue_(queue) {
    std::string token = backend_->NewId(32);
    // The callbacks hold the handler lists weakly instead of capturing this, so they do nothing
    // once the messaging object is gone, even if the backend still has them.
    std::weak_ptr<Handlers> weak = handlers_;
    auto q = queue_;
    backend_->RegisterPushToken(token, [weak, q](PushMessage message) {
        q.Post([weak, message] {
            auto h = weak.lock();
            if (!h) return;
            auto copy = h->messages;
            for (auto& [id, handler] : copy) handler(message);
        });
    });
    // Posted because no handler can be registered while the constructor runs. Handlers added after
    // this task has run do not receive the token.
    queue_.Post([weak, token] {
        auto h = weak.lock();
        if (!h) return;
        auto copy = h->tokens;
        for (auto& [id, handler] : copy) handler(token);
    });
}

int InMemoryPushMessaging::AddTokenReceived(std::function<void(std::string)> handler) {
    handlers_->tokens[nextId_] = std::move(handler);
    return nextId_++;
}

int InMemoryPushMessaging::AddMessageReceived(std::function<void(PushMessage)> handler) {
    handlers_->messages[nextId_] = std::move(handler);
    return nextId_++;
}

void InMemoryPushMessaging::RemoveHandler(int id) {
    // Both maps draw their ids from nextId_, so an id is in at most one of them and the other
    // erase does nothing.
    handlers_->tokens.erase(id);
    handlers_->messages.erase(id);
}

void InMemoryPushMessaging::RequestPermission(std::function<void(bool)> done) {
    queue_.Post([done] { done(true); });
}

void InMemorySocialKit::Init(std::function<void()> onInit, std::function<void(bool)>) {
    // Takes effect at once, before onInit runs. onInit is called on failure too, so callers learn
    // the outcome from IsInitialized.
    initialized_ = !backend_->Failing(InMemoryOperation::SocialInit);
    queue_.Post([onInit] {
        if (onInit) onInit();
    });
}

void InMemorySocialKit::LogIn(const std::string& handle, const std::string& password,
                              std::vector<std::string> permissions, TokenCallback done) {
    // Capturing by reference works because Answer runs the lambda before it returns and does not
    // store it.
    Answer([&] { return backend_->UseAccount(handle, password, std::nullopt); },
           std::move(permissions), std::move(done));
}

void InMemorySocialKit::SignUp(const std::string& handle, const std::string& displayName,
                               const std::string& password, TokenCallback done) {
    Answer([&] { return backend_->CreateAccount(handle, displayName, password); }, {},
           std::move(done));
}

void InMemorySocialKit::ChangePassword(const std::string& handle, const std::string& password,
                                       const std::string& newPassword, TokenCallback done) {
    // The new token keeps the permissions of the current one, or has none when nobody is logged
    // in.
    auto permissions = token_ ? token_->permissions : std::vector<std::string>{};
    Answer([&] { return backend_->UseAccount(handle, password, newPassword); },
           std::move(permissions), std::move(done));
}

void InMemorySocialKit::Answer(const std::function<Result<InMemoryAccount>()>& use,
                               std::vector<std::string> permissions, TokenCallback done) {
    // Starts as the offline error and is replaced only when online, so an offline call neither
    // creates an account nor changes a password.
    Result<InMemoryAccount> account{Unavailable(), {}};
    if (!backend_->Offline()) account = use();
    Result<AccessToken> result{account.error, {}};
    if (result.Ok()) {
        const auto& a = account.value;
        result.value = AccessToken{a.socialId, kSocialPrefix + a.socialId + ":" + a.name,
                                   std::move(permissions), a.name, a.handle};
        // Stored before done is queued, so IsLoggedIn is already true when the call returns. A
        // failed attempt leaves an earlier token in place.
        token_ = result.value;
    }
    queue_.Post([done, result] { done(result); });
}

void InMemorySocialKit::DownloadPicture(const std::string& userId,
                                        std::function<void(Result<std::string>)> done) {
    // A recognisable stand-in: the picture bytes name the id they belong to.
    Result<std::string> result{std::nullopt, "\x89PNG in-memory picture of " + userId};
    queue_.Post([done, result] { done(result); });
}

}  // namespace services
