#pragma once
// In-memory AuthService, PushMessaging and SocialKit over one InMemoryBackend.
#include <map>
#include <memory>

#include "services/AuthService.hpp"
#include "services/InMemoryBackend.hpp"
#include "services/PushMessaging.hpp"
#include "services/SocialKit.hpp"

namespace services {

/// Sign-in without a server; social tokens come from InMemorySocialKit.
class InMemoryAuthService : public AuthService {
  public:
    InMemoryAuthService(std::shared_ptr<InMemoryBackend> backend, engine::MainThreadQueue& queue);
    std::optional<AuthUser> CurrentUser() const override { return user_; }
    int AddStateChanged(std::function<void()> handler) override;
    void RemoveStateChanged(int id) override { handlers_.erase(id); }
    void CheckDependencies(std::function<void(bool)> done) override;
    void SignInAnonymously(SignInCallback done) override;
    void SignInWithSocialToken(const std::string& accessToken, SignInCallback done) override;
    void SignOut() override;

  private:
    void SetUser(std::optional<AuthUser> user);
    std::shared_ptr<InMemoryBackend> backend_;
    engine::MainThreadQueue& queue_;
    std::optional<AuthUser> user_;
    std::map<int, std::function<void()>> handlers_;
    int nextId_ = 1;
    /// Completions still queued check this before touching the service.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

/// Push tokens and messages without a server.
class InMemoryPushMessaging : public PushMessaging {
  public:
    /// Hands out a fresh token on the first drain of the queue.
    InMemoryPushMessaging(std::shared_ptr<InMemoryBackend> backend, engine::MainThreadQueue& queue);
    int AddTokenReceived(std::function<void(std::string)> handler) override;
    int AddMessageReceived(std::function<void(PushMessage)> handler) override;
    void RemoveHandler(int id) override;
    void RequestPermission(std::function<void(bool)> done) override;

  private:
    struct Handlers {
        std::map<int, std::function<void(std::string)>> tokens;
        std::map<int, std::function<void(PushMessage)>> messages;
    };
    std::shared_ptr<InMemoryBackend> backend_;
    engine::MainThreadQueue& queue_;
    std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
    int nextId_ = 1;
};

/// Social login by name without a server; pictures are generated PNG bytes.
class InMemorySocialKit : public SocialKit {
  public:
    explicit InMemorySocialKit(engine::MainThreadQueue& queue) : queue_(queue) {}
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInit, std::function<void(bool)> onHideShow) override;
    void ActivateApp() override {}
    bool IsLoggedIn() const override { return token_.has_value(); }
    void LogIn(const std::string& name, std::vector<std::string> permissions,
               std::function<void(Result<AccessToken>)> done) override;
    std::optional<AccessToken> CurrentAccessToken() const override { return token_; }
    void LogOut() override { token_.reset(); }
    void DownloadPicture(const std::string& userId,
                         std::function<void(Result<std::string>)> done) override;
    /// The social id the kit gives an entered name (the same on every device).
    static std::string SocialIdFor(const std::string& name);

  private:
    engine::MainThreadQueue& queue_;
    bool initialized_ = false;
    std::optional<AccessToken> token_;
};

}  // namespace services
