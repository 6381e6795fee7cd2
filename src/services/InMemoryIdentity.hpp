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
    InMemoryAuthService(std::shared_ptr<InMemoryBackend> backend, engine::MainQueuePoster queue);
    std::optional<AuthUser> CurrentUser() const override { return user_; }
    int AddStateChanged(std::function<void()> handler) override;
    void RemoveStateChanged(int id) override { handlers_.erase(id); }
    void CheckDependencies(std::function<void(bool)> done) override;
    void SignInAnonymously(SignInCallback done) override;
    void SignInWithSocialToken(const std::string& accessToken, SignInCallback done) override;
    void SignOut() override;
    /// Nothing is remembered in memory, so nothing is refused.
    bool TakeRefusedSignIn() override { return false; }

  private:
    void SetUser(std::optional<AuthUser> user);
    std::shared_ptr<InMemoryBackend> backend_;
    engine::MainQueuePoster queue_;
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
    InMemoryPushMessaging(std::shared_ptr<InMemoryBackend> backend, engine::MainQueuePoster queue);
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
    engine::MainQueuePoster queue_;
    std::shared_ptr<Handlers> handlers_ = std::make_shared<Handlers>();
    int nextId_ = 1;
};

/// The social network's accounts without a server (no revocation of earlier tokens);
/// pictures are generated PNG bytes.
class InMemorySocialKit : public SocialKit {
  public:
    InMemorySocialKit(std::shared_ptr<InMemoryBackend> backend, engine::MainQueuePoster queue)
        : backend_(std::move(backend)), queue_(queue) {}
    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInit, std::function<void(bool)> onHideShow) override;
    void ActivateApp() override {}
    bool IsLoggedIn() const override { return token_.has_value(); }
    void LogIn(const std::string& handle, const std::string& password,
               std::vector<std::string> permissions, TokenCallback done) override;
    void SignUp(const std::string& handle, const std::string& displayName,
                const std::string& password, TokenCallback done) override;
    void ChangePassword(const std::string& handle, const std::string& password,
                        const std::string& newPassword, TokenCallback done) override;
    std::optional<AccessToken> CurrentAccessToken() const override { return token_; }
    void LogOut() override { token_.reset(); }
    void DownloadPicture(const std::string& userId,
                         std::function<void(Result<std::string>)> done) override;

  private:
    /// Runs `use` unless offline and hands its account's token (or the error) to `done`.
    void Answer(const std::function<Result<InMemoryAccount>()>& use,
                std::vector<std::string> permissions, TokenCallback done);
    std::shared_ptr<InMemoryBackend> backend_;
    engine::MainQueuePoster queue_;
    bool initialized_ = false;
    std::optional<AccessToken> token_;
};

}  // namespace services
