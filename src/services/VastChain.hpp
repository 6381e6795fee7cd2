#pragma once
// Follows a VAST ad tag to an ad: wrappers up to five deep, then the picture; reports the
// ad's moments to every Impression, Error and tracking URL on the way, failures ignored.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/AdTypes.hpp"
#include "services/VastReader.hpp"

namespace services {

/// Wrappers followed before the chain counts as too deep.
inline constexpr int kMaxVastWrappers = 5;
/// Pictures larger than this are refused.
inline constexpr std::size_t kMaxAdPictureBytes = 2 * 1024 * 1024;

/// One HTTP GET of at most `maxBytes` of body; `done` gets (status, body), status 0 when
/// the URL cannot be fetched.
using HttpGetter = std::function<void(const std::string& url, std::size_t maxBytes,
                                      std::function<void(int, std::string)> done)>;

/// Resolves `tagUrl` into an ad of `format` for `unit`; `done` runs on the getter's thread.
void ResolveVast(HttpGetter get, const std::string& tagUrl, const std::string& unit,
                 AdFormat format,
                 std::function<void(std::optional<LoadedAd>, std::optional<AdError>)> done);

/// Requests the tracking URLs of an ad at its moments.
class VastTracker : public AdTracker {
  public:
    VastTracker(VastTracking tracking, HttpGetter get)
        : tracking_(std::move(tracking)), get_(std::move(get)) {}
    void Track(AdEvent event) override;

  private:
    VastTracking tracking_;
    HttpGetter get_;
};

}  // namespace services
