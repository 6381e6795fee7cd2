/*
 * Puts the advertising service's banner and full-screen ads on the scene's widgets. The presenter
 * forwards requests to AdScreen, which holds one playback at a time, and Update feeds it the
 * watched time and refreshes the countdown until OnClose lets it go. The banner is independent of
 * this and instead changes the scene view.
 */
#include "game/ads/AdScreen.hpp"

#include <cmath>

#include "engine/Graphics.hpp"
#include "engine/Object.hpp"
#include "engine/Runtime.hpp"
#include "game/text/Translation.hpp"

namespace quartet {
namespace {

constexpr float kCanvasHeight = 1920;

// Rounds up, so 0.2 seconds left reads "1"; negative times read "0".
std::string Seconds(double left) {
    return std::to_string(int(std::ceil(std::max(left, 0.0))));
}

}  // namespace

bool AdScreen::ShowFullScreen(std::shared_ptr<services::AdPlayback> playback) {
    if (playback_ || !overlay || !picture) return false;
    playback_ = std::move(playback);
    watched_ = 0;
    picture->picture = std::make_shared<const std::string>(playback_->creative().picture);
    overlay->SetActive(true);
    // Sets the countdown and close button at once, so the overlay does not open with the previous
    // ad's texts.
    Update();
    return true;
}

void AdScreen::ShowBanner(const services::AdCreative& creative,
                          std::function<void()> clickThrough) {
    if (!banner) return;
    bannerClick_ = std::move(clickThrough);
    if (auto* image = banner->GetComponent<engine::Image>())
        image->picture = std::make_shared<const std::string>(creative.picture);
    banner->SetActive(true);
    // The scene shrinks to 1750/1920, about 0.911, and moves down 85 units, which frees 170 units
    // at the top and keeps the bottom edge in place.
    const float k = (kCanvasHeight - BANNER_HEIGHT) / kCanvasHeight;
    runtime().SetSceneView(engine::Affine2::Trs({0, -BANNER_HEIGHT / 2}, 0, {k, k}));
}

void AdScreen::HideBanner() {
    bannerClick_ = nullptr;
    if (banner) banner->SetActive(false);
    runtime().SetSceneView(engine::Affine2{});
}

void AdScreen::OnClose() {
    if (!playback_) return;
    // playback_ is emptied before Close runs, so a handler called from there can already open the
    // next ad.
    auto closing = std::move(playback_);
    if (overlay) overlay->SetActive(false);
    if (picture) picture->picture.reset();
    closing->Close();
}

void AdScreen::OnAdTap() {
    if (playback_) playback_->ClickThrough();
}

void AdScreen::OnBannerTap() {
    if (bannerClick_) bannerClick_();
}

void AdScreen::Update() {
    if (!playback_) return;
    // Unscaled time keeps the ad running while game time is stopped.
    watched_ += runtime().time().unscaledDeltaTime;
    playback_->Progress(watched_);
    if (!playback_) return;  // the reward's handler may have closed it
    const double left = playback_->creative().duration - watched_;
    const bool rewarded = playback_->creative().format == services::AdFormat::Rewarded;
    // An interstitial of 5 seconds watched for 3.4 reads "Close in 2"; at zero the text empties
    // and the close button appears.
    if (countdown)
        countdown->text =
            rewarded ? (playback_->Completed() ? Tr("Reward earned")
                                               : Fill(Tr("Reward in {0} s"), {Seconds(left)}))
                     : (left > 0 ? Fill(Tr("Close in {0}"), {Seconds(left)}) : "");
    // A rewarded ad may be left at any time (without the reward); an interstitial only
    // once its few seconds are up.
    if (closeButton) closeButton->SetActive(rewarded || left <= 0);
    if (closeLabel)
        closeLabel->text = rewarded && !playback_->Completed() ? Tr("Leave") : Tr("Close");
}

bool AdScreenPresenter::ShowFullScreen(std::shared_ptr<services::AdPlayback> playback) {
    // With the screen gone this returns false, the same answer as for an ad that could not open.
    return screen_ && screen_->ShowFullScreen(std::move(playback));
}

void AdScreenPresenter::ShowBanner(const services::AdCreative& creative, services::AdPosition,
                                   services::AdSize, std::function<void()> clickThrough) {
    if (screen_) screen_->ShowBanner(creative, std::move(clickThrough));
}

void AdScreenPresenter::HideBanner() {
    if (screen_) screen_->HideBanner();
}

}  // namespace quartet
