/*
 * Declares a social kit that keeps one access token and gets it through account requests on a
 * shared service connection. Logins, sign-ups and password changes go through the private Account
 * and Answered pair, while the login queries read the stored token without asking the service.
 */
#pragma once
// SocialKit served by quartet-server's local accounts and picture endpoints.
#include <memory>

#include "services/SecretSlot.hpp"
#include "services/ServiceConnection.hpp"
#include "services/SignOutGate.hpp"
#include "services/SocialKit.hpp"

namespace services {

/// The real social kit; the host is the connection's host.
class WsSocialKit : public SocialKit {
  public:
    // A token saved in the slot is loaded here, so IsLoggedIn can be true before Init is called.
    WsSocialKit(std::shared_ptr<ServiceConnection> connection, SecretSlot remembered,
                std::shared_ptr<SignOutGate> gate);

    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInit, std::function<void(bool)> onHideShow) override;
    // Nothing to do for this kit; the override only satisfies the interface.
    void ActivateApp() override {}
    bool IsLoggedIn() const override;
    void LogIn(const std::string& handle, const std::string& password,
               std::vector<std::string> permissions, TokenCallback done) override;
    void SignUp(const std::string& handle, const std::string& displayName,
                const std::string& password, TokenCallback done) override;
    void ChangePassword(const std::string& handle, const std::string& password,
                        const std::string& newPassword, TokenCallback done) override;
    std::optional<AccessToken> CurrentAccessToken() const override;
    void LogOut() override;
    void DownloadPicture(const std::string& userId,
                         std::function<void(Result<std::string>)> done) override;

  private:
    struct State;
    /// Sends one account op; a token in the answer becomes the kit's current token.
    void Account(const char* op, Value body, std::vector<std::string> permissions,
                 TokenCallback done);
    // Static, so that the handler cannot reach the kit itself and works only with what it is
    // passed; the kit may be gone when the answer arrives.
    static ServiceConnection::ResponseHandler Answered(std::weak_ptr<State> weak,
                                                       engine::MainQueuePoster queue,
                                                       std::vector<std::string> permissions,
                                                       TokenCallback done);
    std::shared_ptr<ServiceConnection> connection_;
    std::shared_ptr<SignOutGate> gate_;
    // The kit is the lasting owner. Handlers hold weak references, so once the kit is destroyed a
    // late answer is no longer stored.
    std::shared_ptr<State> state_;
    bool initialized_ = false;
};

}  // namespace services
