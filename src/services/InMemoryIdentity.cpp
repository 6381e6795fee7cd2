#include "services/InMemoryIdentity.hpp"

#include <algorithm>

namespace services {
namespace {

constexpr const char* kSocialPrefix = "memory-social:";

}  // namespace

InMemoryAuthService::InMemoryAuthService(std::shared_ptr<InMemoryBackend> backend,
                                         engine::MainThreadQueue& queue)
    : backend_(std::move(backend)), queue_(queue) {}

int InMemoryAuthService::AddStateChanged(std::function<void()> handler) {
    handlers_[nextId_] = std::move(handler);
    return nextId_++;
}

void InMemoryAuthService::CheckDependencies(std::function<void(bool)> done) {
    queue_.Post([done, ok = !backend_->Offline()] { done(ok); });
}

void InMemoryAuthService::SetUser(std::optional<AuthUser> user) {
    if (user == user_) return;
    user_ = std::move(user);
    auto copy = handlers_;
    for (auto& [id, handler] : copy) handler();
}

void InMemoryAuthService::SignInAnonymously(SignInCallback done) {
    Result<AuthUser> result;
    if (backend_->Offline()) result.error = Unavailable();
    if (result.Ok()) result.value = AuthUser{"a" + backend_->NewId(26), "", std::nullopt};
    // The state change and the completion arrive together, as with the real service.
    queue_.Post([this, alive = std::weak_ptr<bool>(alive_), done, result] {
        if (result.Ok() && alive.lock()) SetUser(result.value);
        if (done) done(result);
    });
}

void InMemoryAuthService::SignInWithSocialToken(const std::string& accessToken,
                                                SignInCallback done) {
    Result<AuthUser> result;
    if (backend_->Offline()) result.error = Unavailable();
    std::string_view token = accessToken;
    if (result.Ok() && token.rfind(kSocialPrefix, 0) != 0)
        result.error = Error{protocol::codes::kInvalidToken, "token is not valid"};
    if (result.Ok()) {
        token.remove_prefix(std::char_traits<char>::length(kSocialPrefix));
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
                                             engine::MainThreadQueue& queue)
    : backend_(std::move(backend)), queue_(queue) {
    std::string token = backend_->NewId(32);
    std::weak_ptr<Handlers> weak = handlers_;
    auto& q = queue_;
    backend_->RegisterPushToken(token, [weak, &q](PushMessage message) {
        q.Post([weak, message] {
            auto h = weak.lock();
            if (!h) return;
            auto copy = h->messages;
            for (auto& [id, handler] : copy) handler(message);
        });
    });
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
    handlers_->tokens.erase(id);
    handlers_->messages.erase(id);
}

void InMemoryPushMessaging::RequestPermission(std::function<void(bool)> done) {
    queue_.Post([done] { done(true); });
}

std::string InMemorySocialKit::SocialIdFor(const std::string& name) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a: stable across runs and devices
    for (unsigned char c : key) h = (h ^ c) * 1099511628211ull;
    return std::to_string(h % 100000000000000000ull);
}

void InMemorySocialKit::Init(std::function<void()> onInit, std::function<void(bool)>) {
    initialized_ = true;
    queue_.Post([onInit] {
        if (onInit) onInit();
    });
}

void InMemorySocialKit::LogIn(const std::string& name, std::vector<std::string> permissions,
                              std::function<void(Result<AccessToken>)> done) {
    Result<AccessToken> result;
    if (name.empty() || name.size() > 64) {
        result.error =
            Error{protocol::codes::kInvalidArgument, "a name of 1 to 64 printable characters"};
    } else {
        std::string id = SocialIdFor(name);
        result.value =
            AccessToken{id, kSocialPrefix + id + ":" + name, std::move(permissions), name};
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
