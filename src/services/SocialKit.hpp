#pragma once
// The social network's kit: accounts (sign-up, log-in with handle and password, password
// change), the access token, profile pictures.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "services/Types.hpp"

namespace services {

/// Social-network identity; callbacks on the main thread.
class SocialKit {
  public:
    virtual ~SocialKit() = default;
    /// True once Init has completed.
    virtual bool IsInitialized() const = 0;
    /// Initialises; `onInit` runs when done, `onHideShow` when the kit covers or uncovers the game.
    virtual void Init(std::function<void()> onInit, std::function<void(bool shown)> onHideShow) = 0;
    /// Marks the application active (kept for the kit's analytics; no effect here).
    virtual void ActivateApp() = 0;
    /// True while an access token is held.
    virtual bool IsLoggedIn() const = 0;
    using TokenCallback = std::function<void(Result<AccessToken>)>;
    /// Logs in to the account `handle` with its password and read `permissions`; a wrong
    /// handle or password fails with invalid_credentials.
    virtual void LogIn(const std::string& handle, const std::string& password,
                       std::vector<std::string> permissions, TokenCallback done) = 0;
    /// Creates the account `handle` shown to others as `displayName` and logs in to it;
    /// a taken handle fails with already_exists, a bad argument with invalid_argument.
    virtual void SignUp(const std::string& handle, const std::string& displayName,
                        const std::string& password, TokenCallback done) = 0;
    /// Replaces the password of `handle`; the account's earlier tokens (on every device)
    /// stop working and the kit holds the new one, which signs in again.
    virtual void ChangePassword(const std::string& handle, const std::string& password,
                                const std::string& newPassword, TokenCallback done) = 0;
    /// The current access token, or none.
    virtual std::optional<AccessToken> CurrentAccessToken() const = 0;
    /// Forgets the access token.
    virtual void LogOut() = 0;
    /// Downloads the picture "/" + id + "/picture?type=large" as PNG bytes.
    virtual void DownloadPicture(const std::string& userId,
                                 std::function<void(Result<std::string>)> done) = 0;
};

}  // namespace services
