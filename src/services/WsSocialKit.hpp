#pragma once
// SocialKit served by quartet-server's local identity and picture endpoints.
#include <memory>

#include "services/SecretSlot.hpp"
#include "services/ServiceConnection.hpp"
#include "services/SocialKit.hpp"

namespace services {

/// The real social kit; the host is the connection's host.
class WsSocialKit : public SocialKit {
  public:
    WsSocialKit(std::shared_ptr<ServiceConnection> connection, SecretSlot remembered);

    bool IsInitialized() const override { return initialized_; }
    void Init(std::function<void()> onInit, std::function<void(bool)> onHideShow) override;
    void ActivateApp() override {}
    bool IsLoggedIn() const override;
    void LogIn(const std::string& name, std::vector<std::string> permissions,
               std::function<void(Result<AccessToken>)> done) override;
    std::optional<AccessToken> CurrentAccessToken() const override;
    void LogOut() override;
    void DownloadPicture(const std::string& userId,
                         std::function<void(Result<std::string>)> done) override;

  private:
    struct State;
    std::shared_ptr<ServiceConnection> connection_;
    std::shared_ptr<State> state_;
    bool initialized_ = false;
};

}  // namespace services
