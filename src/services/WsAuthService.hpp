#pragma once
// AuthService over the service connection; the session token is remembered in a SecretSlot.
#include <memory>

#include "services/AuthService.hpp"
#include "services/SecretSlot.hpp"
#include "services/ServiceConnection.hpp"
#include "services/SignOutGate.hpp"

namespace services {

/// The real authentication client.
class WsAuthService : public AuthService {
  public:
    /// Resumes the remembered session (if any) as soon as the service answers.
    WsAuthService(std::shared_ptr<ServiceConnection> connection, SecretSlot remembered,
                  std::shared_ptr<SignOutGate> gate);

    std::optional<AuthUser> CurrentUser() const override;
    int AddStateChanged(std::function<void()> handler) override;
    void RemoveStateChanged(int id) override;
    void CheckDependencies(std::function<void(bool)> done) override;
    void SignInAnonymously(SignInCallback done) override;
    void SignInWithSocialToken(const std::string& accessToken, SignInCallback done) override;
    void SignOut() override;
    bool TakeRefusedSignIn() override;

  private:
    struct State;
    void SignInWith(const char* op, Value body, SignInCallback done);
    static ServiceConnection::ResponseHandler Answered(std::weak_ptr<State> weak,
                                                       engine::MainQueuePoster queue,
                                                       SignInCallback done);
    std::shared_ptr<ServiceConnection> connection_;
    std::shared_ptr<SignOutGate> gate_;
    std::shared_ptr<State> state_;
};

/// Reads the user of a sign-in response.
AuthUser UserFromResponse(const Value& response);

}  // namespace services
