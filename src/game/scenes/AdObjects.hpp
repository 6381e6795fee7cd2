#pragma once
// The "AdDisplayer" object of a scene: the ad placer with its units from the settings, and
// the banner strip and full-screen layer it draws into.
#include <memory>

#include "services/Advertising.hpp"

namespace engine {
class Object;
class Runtime;
}  // namespace engine

namespace quartet {

/// Settings keys of the four ad units, and their defaults (the shipped house ads).
struct AdUnitSettings {
    static constexpr const char* BANNER_KEY = "adUnitBanner";
    static constexpr const char* HOME_BANNER_KEY = "adUnitHomeBanner";
    static constexpr const char* INTERSTITIAL_KEY = "adUnitInterstitial";
    static constexpr const char* REWARDED_KEY = "adUnitRewarded";
    static constexpr const char* BANNER = "quartet-banner";
    static constexpr const char* HOME_BANNER = "quartet-home-banner";
    static constexpr const char* INTERSTITIAL = "quartet-interstitial";
    static constexpr const char* REWARDED = "quartet-rewarded";
};

/// Adds the root "AdDisplayer" to the scene being built; the first one of the world stays
/// for good, later ones remove themselves.
engine::Object& AddAdDisplayer(engine::Runtime& runtime,
                               std::shared_ptr<services::Advertising> advertising);

}  // namespace quartet
