#pragma once
// Values of the advertising service: formats, errors, rewards, creatives and tracking.
#include <memory>
#include <string>

namespace services {

/// The three kinds of advertisement.
enum class AdFormat { Banner, Interstitial, Rewarded };
/// The lower-case name of a format ("banner", "interstitial", "rewarded").
const char* FormatName(AdFormat format);

/// A load request; it carries nothing yet.
struct AdRequest {};

/// Where a banner view sits on the screen.
enum class AdPosition { Top, Bottom };

/// A banner's size in density-independent pixels.
struct AdSize {
    int width = 320;
    int height = 50;
    /// The standard banner.
    static AdSize Banner() { return {}; }
};

/// Why a load or a show failed.
struct AdError {
    int code = 0;
    std::string message;
    /// "Code: 3, Message: No fill."
    std::string ToString() const;
};
/// No advertisement for the request.
AdError NoFill(std::string why = "No fill.");

/// What a rewarded ad pays.
struct AdReward {
    std::string Type;
    double Amount = 0;
};

/// One advertisement ready to be shown.
struct AdCreative {
    std::string id;
    std::string unit;
    AdFormat format = AdFormat::Banner;
    std::string picture;   ///< PNG bytes
    double duration = 5;   ///< seconds shown before it may be closed (rewarded: to earn)
    std::string link;      ///< the click-through, opened on a tap; empty for none
    std::string adSystem;  ///< who served it
    AdReward reward{"Reward", 1};
};

/// The text form of where a loaded ad came from.
struct ResponseInfo {
    std::string adSystem;
    std::string creativeId;
    std::string unit;
    std::string ToString() const;
};

/// The moments of an ad that its source is told of; Click when the viewer taps it.
enum class AdEvent {
    Impression,
    Start,
    FirstQuartile,
    Midpoint,
    ThirdQuartile,
    Complete,
    Close,
    Click
};

/// Reports an ad's moments to whoever served it; failures are ignored.
class AdTracker {
  public:
    virtual ~AdTracker() = default;
    virtual void Track(AdEvent event) = 0;
};

/// A creative and the tracker of its moments.
struct LoadedAd {
    AdCreative creative;
    std::shared_ptr<AdTracker> tracker;
};

}  // namespace services
