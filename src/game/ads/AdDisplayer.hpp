#pragma once
// Owns the loaded advertisements (at most one banner view, one interstitial, one rewarded
// ad), keeps one of each kind ready and shows them when asked. One lives per world: it
// survives scene changes, and later copies remove themselves.
#include <functional>
#include <memory>
#include <string>

#include "game/GameBehaviour.hpp"
#include "services/Advertising.hpp"

namespace quartet {

class AdScreenPresenter;

class AdDisplayer : public GameBehaviour<AdDisplayer> {
  public:
    /// Ad unit of the banner (the only banner unit in use).
    std::string gameActivityBanner;
    /// Ad unit configured for a home-screen banner; no placement uses it.
    std::string homeBanner;
    /// Ad unit of the interstitial.
    std::string gameEndInterstitial;
    /// Ad unit of the rewarded video.
    std::string rewardAd;
    /// The advertising service of this world; none: nothing is ever loaded.
    std::shared_ptr<services::Advertising> advertising;

    /// The AdDisplayer of the world's object "AdDisplayer"; nullptr when there is none.
    static AdDisplayer* Find(engine::Runtime& runtime);

    /// Keeps the first AdDisplayer of the world and starts the service; removes copies.
    void Awake() override;

    /// Creates the banner view on first use, then loads a fresh ad into it.
    void LoadBannerAd();
    /// Replaces the banner view with a new one at the top of the screen.
    void CreateBannerView();
    /// Destroys the banner view, if any.
    void DestroyBannerView();

    /// Forgets the held interstitial and requests a new one.
    void LoadInterstitialAd();
    /// Shows the held interstitial when it can be shown; logs that it is not ready otherwise.
    void ShowInterstitialAd();
    /// Destroys and forgets the held interstitial.
    void DestroyInterstitialAd();

    /// Forgets the held rewarded ad and requests a new one.
    void LoadRewardedAd();
    /// Shows the held rewarded ad; `OnReward` runs when it has been watched to the end.
    void ShowRewardedAd(std::function<void()> OnReward);

    /// Reloads an interstitial when it closes or fails to open.
    void RegisterReloadHandler(services::InterstitialAd& ad);
    /// Reloads a rewarded ad when it closes or fails to open.
    void RegisterReloadHandler(services::RewardedAd& ad);

  private:
    std::shared_ptr<services::BannerView> _bannerView;
    std::shared_ptr<services::InterstitialAd> _interstitialAd;
    std::shared_ptr<services::RewardedAd> _rewardedAd;
    std::shared_ptr<AdScreenPresenter> presenter_;
};

}  // namespace quartet
