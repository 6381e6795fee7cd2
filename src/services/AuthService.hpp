#pragma once
// The authentication service: anonymous and social sign-in, remembered sign-in, sign-out.
#include <functional>
#include <optional>
#include <string>

#include "services/Types.hpp"

namespace services {

/// Sign-in state; every callback runs on the main thread.
class AuthService {
  public:
    using SignInCallback = std::function<void(Result<AuthUser>)>;
    virtual ~AuthService() = default;
    /// The signed-in user, or none.
    virtual std::optional<AuthUser> CurrentUser() const = 0;
    /// Adds a handler called whenever the signed-in user changes; returns its id.
    virtual int AddStateChanged(std::function<void()> handler) = 0;
    /// Removes a state handler.
    virtual void RemoveStateChanged(int id) = 0;
    /// Reports whether the service can be used (the dependency check).
    virtual void CheckDependencies(std::function<void(bool available)> done) = 0;
    /// Signs in with a new anonymous user.
    virtual void SignInAnonymously(SignInCallback done) = 0;
    /// Signs in with a social-network access token; one social identity is one user.
    virtual void SignInWithSocialToken(const std::string& accessToken, SignInCallback done) = 0;
    /// Signs out and forgets the remembered sign-in.
    virtual void SignOut() = 0;
    /// True once after the service refused the remembered sign-in, which the player is told
    /// of: a guest starts over as a new user.
    virtual bool TakeRefusedSignIn() = 0;
};

}  // namespace services
