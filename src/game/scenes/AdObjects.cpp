/*
 * Builds the root ad object: a screen component with its banner strip and full-screen overlay,
 * then a displayer component that receives the four ad unit names and the advertising service. The
 * screen is added first because the buttons are bound to it as they are made, and its widget
 * fields are filled in afterwards. Banner and overlay both start inactive, so nothing of an ad
 * shows or takes taps until other code switches them on.
 */
#include "game/scenes/AdObjects.hpp"

#include "engine/Graphics.hpp"
#include "engine/Runtime.hpp"
#include "engine/Widgets.hpp"
#include "game/ads/AdDisplayer.hpp"
#include "game/ads/AdScreen.hpp"
#include "game/scenes/UiKit.hpp"
#include "game/text/Translation.hpp"

namespace quartet {
namespace {

using ui::Palette;

constexpr engine::Color kWhite{1, 1, 1, 1};

void BuildOverlay(engine::Object& root, AdScreen& screen) {
    engine::Object& overlay =
        ui::AddImage(root, "AdOverlay", "", {0.05f, 0.06f, 0.1f, 0.96f}, {0, 0}, {1080, 1920});
    // The whole window is the ad's: nothing below takes a tap.
    overlay.GetComponent<engine::Image>()->raycastTarget = true;
    // The picture is added before the label and the close button so that it lies beneath them;
    // covering the full 1080 by 1920, it would otherwise hide both.
    engine::Object& picture = ui::AddImage(overlay, "AdPicture", "", kWhite, {0, 0}, {1080, 1920});
    picture.AddComponent<engine::Button>().Bind(screen, &AdScreen::OnAdTap);
    engine::Object& countdown =
        ui::AddLabel(overlay, "AdCountdown", "", 40, kWhite, {-230, 880}, {560, 80}, true);
    engine::Object& close =
        ui::AddButton(overlay, "AdCloseBtn", Tr("Close"), {390, 880}, {240, 96});
    close.GetComponent<engine::Button>()->Bind(screen, &AdScreen::OnClose);
    screen.overlay = &overlay;
    screen.picture = picture.GetComponent<engine::Image>();
    screen.countdown = countdown.GetComponent<engine::Text>();
    screen.closeButton = &close;
    screen.closeLabel = close.Find("Label")->GetComponent<engine::Text>();
    overlay.SetActive(false);
}

}  // namespace

engine::Object& AddAdDisplayer(engine::Runtime& runtime,
                               std::shared_ptr<services::Advertising> advertising) {
    engine::Object& root = runtime.CreateObject("AdDisplayer");
    root.SetSize({1080, 1920});
    auto& screen = root.AddComponent<AdScreen>();
    // Positions are measured from the centre, so the top edge is at 960 and half the height is
    // taken off to sit the strip flush with it: a strip 100 high would be centred at 910.
    engine::Object& banner =
        ui::AddImage(root, "Banner", "", kWhite, {0, 960 - AdScreen::BANNER_HEIGHT / 2},
                     {1080, AdScreen::BANNER_HEIGHT});
    banner.AddComponent<engine::Button>().Bind(screen, &AdScreen::OnBannerTap);
    banner.SetActive(false);
    screen.banner = &banner;
    BuildOverlay(root, screen);

    auto& displayer = root.AddComponent<AdDisplayer>();
    const auto& settings = runtime.settings();
    using Units = AdUnitSettings;
    displayer.gameActivityBanner = settings.GetString(Units::BANNER_KEY, Units::BANNER);
    displayer.homeBanner = settings.GetString(Units::HOME_BANNER_KEY, Units::HOME_BANNER);
    displayer.gameEndInterstitial =
        settings.GetString(Units::INTERSTITIAL_KEY, Units::INTERSTITIAL);
    displayer.rewardAd = settings.GetString(Units::REWARDED_KEY, Units::REWARDED);
    displayer.advertising = std::move(advertising);
    return root;
}

}  // namespace quartet
