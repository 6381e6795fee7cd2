#pragma once
// The house-ad source: VAST 4 responses for a folder of our own creatives, their pictures,
// and counts of the moments clients report (impressions, completions ...).
#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/Metrics.hpp"

namespace server {

/// One creative of the folder.
struct HouseCreative {
    std::string id;
    std::string unit;
    std::string kind;     ///< "banner", "interstitial" or "rewarded"
    std::string picture;  ///< PNG bytes
    double duration = 5;
    std::string link;
};

class HouseAds {
  public:
    /// The moments a client may report, as VAST names them, and "click" for a tap on an ad
    /// with a link.
    static constexpr std::array<std::string_view, 8> kEvents{
        "impression",    "start",    "firstQuartile", "midpoint",
        "thirdQuartile", "complete", "close",         "click"};

    /// Reads "ads.json" and its pictures from `folder` (empty: none, every request is
    /// answered with no fill); bad entries and a missing folder are logged and leave those
    /// creatives out. Reported moments are counted in `metrics`.
    HouseAds(const std::filesystem::path& folder, MetricsRegistry& metrics);

    /// The VAST response for `unit`, with URLs under `base` ("http://host:port").
    std::string Vast(std::string_view unit, const std::string& base);
    /// The PNG of creative `id`; none when there is no such creative.
    const std::string* Picture(std::string_view id) const;
    /// Counts `event` of creative `id`; false when either is unknown.
    bool Track(std::string_view id, std::string_view event);

  private:
    const HouseCreative* Find(std::string_view id) const;
    std::vector<HouseCreative> creatives_;
    std::map<std::string, std::array<Counter*, kEvents.size()>, std::less<>> counts_;
    std::atomic<std::uint64_t> served_{0};
};

/// Reads the creatives of `folder` (see HouseAds).
std::vector<HouseCreative> ReadHouseCreatives(const std::filesystem::path& folder);

}  // namespace server
