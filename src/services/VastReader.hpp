#pragma once
// Reads one VAST 4 ad response (the IAB's standard): an InLine ad with its picture,
// duration, link and tracking, a Wrapper pointing at the next response, or no fill.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/AdTypes.hpp"

namespace services {

/// Responses larger than this are refused unread.
inline constexpr std::size_t kMaxVastBytes = 256 * 1024;

/// VAST error codes sent to Error URLs.
enum VastErrorCode {
    kVastXmlError = 100,
    kVastVersionUnsupported = 102,
    kVastWrapperError = 300,
    kVastWrapperTooDeep = 302,
    kVastNoAdsAfterWrapper = 303,
    kVastNoSupportedMedia = 403,
    kVastResourceFetchFailed = 502,
    kVastUndefined = 900,
};

/// The URLs an ad response asks to be requested at its moments.
struct VastTracking {
    std::vector<std::string> impressions;
    std::vector<std::string> errors;
    /// (event name as in VAST: "start", "firstQuartile", "complete", "close" ..., URL)
    std::vector<std::pair<std::string, std::string>> events;
    /// ClickTracking and NonLinearClickTracking: requested when the viewer taps the ad.
    std::vector<std::string> clicks;
    /// Adds `other`'s URLs to these (a wrapper's add to those of the ad it leads to).
    void Append(const VastTracking& other);
};

/// What one response says.
struct VastReading {
    enum class Kind { Inline, Wrapper, NoFill };
    Kind kind = Kind::NoFill;
    VastTracking tracking;
    /// Inline: the ad (picture as a URL until it is fetched).
    AdCreative ad;
    std::string pictureUrl;
    /// Wrapper: where the next response is.
    std::string nextUrl;
    /// No fill: the VAST error code (0 when the server simply had no ad) and why.
    int errorCode = 0;
    std::string reason;
};

/// Reads `xml`; anything malformed, unsupported or too large reads as no fill.
VastReading ReadVast(std::string_view xml);

/// "HH:MM:SS" or "HH:MM:SS.mmm" in seconds; none when malformed.
std::optional<double> ParseVastDuration(std::string_view text);

}  // namespace services
