#pragma once
// Opens the click-through of a tapped ad in the desktop's browser: only http and https
// addresses, handed as the one argument of the opener program (xdg-open), no shell between.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace services {

/// The program links are opened with unless a setting names another.
inline constexpr const char* kDefaultLinkOpener = "xdg-open";
/// Longest link that is opened.
inline constexpr std::size_t kMaxLinkBytes = 2048;

/// True for an http:// or https:// URL with a host and a valid port, of printable ASCII
/// without spaces, at most kMaxLinkBytes long.
bool IsOpenableLink(std::string_view url);

/// Starts `command URL` for each link it opens, without waiting for it.
class LinkOpener {
  public:
    explicit LinkOpener(std::string command = kDefaultLinkOpener) : command_(std::move(command)) {}
    ~LinkOpener();
    LinkOpener(const LinkOpener&) = delete;
    LinkOpener& operator=(const LinkOpener&) = delete;
    /// Opens `url`; false when it is refused or the opener cannot be started.
    bool Open(const std::string& url);

  private:
    // Collects the openers that have ended, so none lingers as a zombie.
    void Reap();
    std::string command_;
    std::vector<pid_t> running_;
};

}  // namespace services
