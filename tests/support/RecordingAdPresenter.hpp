#pragma once
// Stands in for the game's ad screen: keeps what the advertising service asks to show.
#include <memory>
#include <string>

#include "services/Advertising.hpp"

namespace testsupport {

class RecordingAdPresenter : public services::AdPresenter {
  public:
    bool ShowFullScreen(std::shared_ptr<services::AdPlayback> p) override {
        playback = std::move(p);
        return true;
    }
    void ShowBanner(const services::AdCreative& c, services::AdPosition, services::AdSize,
                    std::function<void()> clickThrough) override {
        banner = c.id;
        bannerClick = std::move(clickThrough);
    }
    void HideBanner() override { banner.clear(); }
    /// The full-screen ad last opened.
    std::shared_ptr<services::AdPlayback> playback;
    /// The creative in the banner; empty when none.
    std::string banner;
    /// What a tap on the banner does.
    std::function<void()> bannerClick;
};

}  // namespace testsupport
