#pragma once
// The social network's kit: login by entered name, the access token, profile pictures.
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
    /// Logs in as the player named `name` with read `permissions`.
    virtual void LogIn(const std::string& name, std::vector<std::string> permissions,
                       std::function<void(Result<AccessToken>)> done) = 0;
    /// The current access token, or none.
    virtual std::optional<AccessToken> CurrentAccessToken() const = 0;
    /// Forgets the access token.
    virtual void LogOut() = 0;
    /// Downloads the picture "/" + id + "/picture?type=large" as PNG bytes.
    virtual void DownloadPicture(const std::string& userId,
                                 std::function<void(Result<std::string>)> done) = 0;
};

}  // namespace services
