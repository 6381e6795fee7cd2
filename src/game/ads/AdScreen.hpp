#pragma once
// Draws what the advertising service shows: the banner strip at the top of the window (the
// scene below moves out of its way) and full-screen ads over everything, with their
// countdown and close button. It lives on the surviving "AdDisplayer" object.
#include <functional>
#include <memory>

#include "engine/Component.hpp"
#include "engine/Ref.hpp"
#include "services/Advertising.hpp"

namespace engine {
class Image;
class Object;
class Text;
}  // namespace engine

namespace quartet {

class AdScreen : public engine::Behaviour<AdScreen> {
  public:
    /// The banner strip's height in canvas units (a standard 320 x 50 banner, full width).
    static constexpr float BANNER_HEIGHT = 170;

    engine::Ref<engine::Object> banner;
    engine::Ref<engine::Object> overlay;
    engine::Ref<engine::Image> picture;
    engine::Ref<engine::Text> countdown;
    engine::Ref<engine::Object> closeButton;
    engine::Ref<engine::Text> closeLabel;

    /// Opens a full-screen ad; false while another one is open.
    bool ShowFullScreen(std::shared_ptr<services::AdPlayback> playback);
    /// Shows `creative` in the banner strip and makes room for it; a tap on it calls
    /// `clickThrough`.
    void ShowBanner(const services::AdCreative& creative, std::function<void()> clickThrough);
    /// Removes the banner; the scene takes the whole window again.
    void HideBanner();
    /// Button: closes the open full-screen ad (a rewarded one pays only if it was watched).
    void OnClose();
    /// Button: a tap on the open full-screen ad opens its link.
    void OnAdTap();
    /// Button: a tap on the banner opens its link.
    void OnBannerTap();
    /// Plays the open ad on and keeps its countdown up to date.
    void Update() override;
    /// True while a full-screen ad is open.
    bool Showing() const { return playback_ != nullptr; }

  private:
    std::shared_ptr<services::AdPlayback> playback_;
    double watched_ = 0;
    std::function<void()> bannerClick_;
};

/// Hands the service's show requests to the world's AdScreen while it exists.
class AdScreenPresenter : public services::AdPresenter {
  public:
    explicit AdScreenPresenter(engine::Ref<AdScreen> screen) : screen_(std::move(screen)) {}
    bool ShowFullScreen(std::shared_ptr<services::AdPlayback> playback) override;
    void ShowBanner(const services::AdCreative& creative, services::AdPosition, services::AdSize,
                    std::function<void()> clickThrough) override;
    void HideBanner() override;

  private:
    engine::Ref<AdScreen> screen_;
};

}  // namespace quartet
