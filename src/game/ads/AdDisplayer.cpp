/*
 * Keeps one banner, one interstitial and one rewarded advertisement loaded for the whole run. The
 * first instance survives scene changes and starts all three loads once the advertising service is
 * initialised. Full-screen advertisements then renew themselves: closing one, or failing to open
 * it, loads its successor. Callbacks from the service hold a Ref, since they may come after the
 * component is gone.
 */
#include "game/ads/AdDisplayer.hpp"

#include "engine/Log.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/Runtime.hpp"
#include "game/ads/AdScreen.hpp"

namespace quartet {

AdDisplayer* AdDisplayer::Find(engine::Runtime& runtime) {
    engine::Object* object = runtime.Find("AdDisplayer");
    return object ? object->GetComponent<AdDisplayer>() : nullptr;
}

void AdDisplayer::Awake() {
    bool& created = game().adDisplayer.created;
    // The flag lives in the game state, so an instance brought in by a later scene load sees it
    // and removes itself before it touches the service.
    if (created) {
        object().Destroy();
        return;
    }
    object().DontDestroyOnLoad();
    // Set even when there is no advertising, so there is still only one instance.
    created = true;
    if (!advertising) return;
    presenter_ = std::make_shared<AdScreenPresenter>(object().GetComponent<AdScreen>());
    // The presenter is in place before initialisation, whose callback starts the loads.
    advertising->SetPresenter(presenter_);
    engine::Ref<AdDisplayer> self = this;
    advertising->Initialize([self] {
        if (!self) return;
        self->LoadBannerAd();
        self->LoadInterstitialAd();
        self->LoadRewardedAd();
    });
}

void AdDisplayer::LoadBannerAd() {
    if (!advertising) return;
    // An existing view is reused, so a repeated call only requests new content for it.
    if (!_bannerView) CreateBannerView();
    _bannerView->LoadAd({});
}

void AdDisplayer::CreateBannerView() {
    if (!advertising) return;
    // Releases the old view first, as the assignment below would drop the pointer without calling
    // Destroy.
    DestroyBannerView();
    _bannerView = advertising->CreateBannerView(gameActivityBanner, services::AdSize::Banner(),
                                                services::AdPosition::Top);
}

void AdDisplayer::DestroyBannerView() {
    if (!_bannerView) return;
    _bannerView->Destroy();
    _bannerView.reset();
}

// Destroys the held advertisement before asking for the next, so until the answer arrives there is
// none to show. A failed load is logged and not retried here; the slot stays empty until this is
// called again.
void AdDisplayer::LoadInterstitialAd() {
    if (!advertising) return;
    DestroyInterstitialAd();
    engine::Log("Loading the interstitial ad.");
    engine::Ref<AdDisplayer> self = this;
    advertising->LoadInterstitialAd(
        gameEndInterstitial, {}, [self](std::shared_ptr<services::InterstitialAd> ad, auto error) {
            if (!self) return;
            if (!ad || error) {
                // An answer can lack both an advertisement and an error; it is then logged as no
                // fill.
                engine::LogError("interstitial ad failed to load an ad with error : " +
                                 error.value_or(services::NoFill()).ToString());
                return;
            }
            engine::Log("Interstitial ad loaded with response : " +
                        ad->GetResponseInfo().ToString());
            self->_interstitialAd = ad;
            // Attached as soon as the advertisement is stored, so that showing it leads to the
            // next load.
            self->RegisterReloadHandler(*ad);
        });
}

void AdDisplayer::ShowInterstitialAd() {
    if (_interstitialAd && _interstitialAd->CanShowAd()) {
        engine::Log("Showing interstitial ad.");
        _interstitialAd->Show();
    } else {
        engine::LogError("Interstitial ad is not ready yet.");
    }
}

void AdDisplayer::DestroyInterstitialAd() {
    if (!_interstitialAd) return;
    _interstitialAd->Destroy();
    _interstitialAd.reset();
}

// Follows the same steps as the interstitial, with its own slot.
void AdDisplayer::LoadRewardedAd() {
    if (!advertising) return;
    if (_rewardedAd) {
        _rewardedAd->Destroy();
        _rewardedAd.reset();
    }
    engine::Log("Loading the rewarded ad.");
    engine::Ref<AdDisplayer> self = this;
    advertising->LoadRewardedAd(
        rewardAd, {}, [self](std::shared_ptr<services::RewardedAd> ad, auto error) {
            if (!self) return;
            if (!ad || error) {
                engine::LogError("Rewarded ad failed to load an ad with error : " +
                                 error.value_or(services::NoFill()).ToString());
                return;
            }
            engine::Log("Rewarded ad loaded with response : " + ad->GetResponseInfo().ToString());
            self->_rewardedAd = ad;
            self->RegisterReloadHandler(*ad);
        });
}

// When nothing is ready it returns without calling OnReward, so a caller cannot count on an
// answer. OnReward runs only when the service grants the reward, not merely because the
// advertisement was shown.
void AdDisplayer::ShowRewardedAd(std::function<void()> OnReward) {
    if (!_rewardedAd || !_rewardedAd->CanShowAd()) return;
    _rewardedAd->Show([OnReward = std::move(OnReward)](services::AdReward reward) {
        if (OnReward) OnReward();
        // The cast cuts off fractions in the log, so 10.9 appears as 10; the amount is not passed
        // to OnReward.
        engine::Log("Rewarded ad rewarded the user. Type: " + reward.Type +
                    ", amount: " + std::to_string(int(reward.Amount)) + ".");
    });
}

// Closing and failing to open both use up the advertisement, so both load another. The log lines
// are written even if the component is gone; only the reload needs it.
void AdDisplayer::RegisterReloadHandler(services::InterstitialAd& ad) {
    engine::Ref<AdDisplayer> self = this;
    ad.OnAdFullScreenContentClosed = [self] {
        engine::Log("Interstitial Ad full screen content closed.");
        if (self) self->LoadInterstitialAd();
    };
    ad.OnAdFullScreenContentFailed = [self](services::AdError error) {
        engine::LogError("Interstitial ad failed to open full screen content with error : " +
                         error.ToString());
        if (self) self->LoadInterstitialAd();
    };
}

// Closing reloads whether or not the reward was earned, as the reward has its own callback in
// ShowRewardedAd.
void AdDisplayer::RegisterReloadHandler(services::RewardedAd& ad) {
    engine::Ref<AdDisplayer> self = this;
    ad.OnAdFullScreenContentClosed = [self] {
        engine::Log("Rewarded Ad full screen content closed.");
        if (self) self->LoadRewardedAd();
    };
    ad.OnAdFullScreenContentFailed = [self](services::AdError error) {
        engine::LogError("Rewarded ad failed to open full screen content with error : " +
                         error.ToString());
        if (self) self->LoadRewardedAd();
    };
}

}  // namespace quartet
