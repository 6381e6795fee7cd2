/*
 * Counts match openings and arrivals in the world's state and asks the AdDisplayer, if there is
 * one, for ads at the chosen moments.
 */
#include "game/ads/AdPacing.hpp"

#include "engine/Log.hpp"
#include "game/GameState.hpp"
#include "game/ads/AdDisplayer.hpp"
#include "game/board/GameController.hpp"

namespace quartet {

void AdPacing::OnMatchOpened(GameController& gc) {
    GameState& game = GameState::Of(gc.runtime());
    AdDisplayer* ads = AdDisplayer::Find(gc.runtime());
    // Tested before the increment: offline, counts 0, 2 and 4 show an ad, 1 and 3 do not.
    if (game.adDisplayer.showInterstitialCount % 2 == 0 || game.gameSetting.IsOnline())
        if (ads) ads->ShowInterstitialAd();
    ++game.adDisplayer.showInterstitialCount;
    if (ads) ads->LoadBannerAd();
}

void AdPacing::OnArrival(GameController& gc) {
    GameState& game = GameState::Of(gc.runtime());
    // A separate counter: the first arrival sees 0 and shows nothing, the second sees 1.
    if (game.adDisplayer.interstitialShowCount % 2 == 1)
        if (AdDisplayer* ads = AdDisplayer::Find(gc.runtime())) ads->ShowInterstitialAd();
    ++game.adDisplayer.interstitialShowCount;
}

void AdPacing::OnFinish(GameController& gc, const std::string&, bool) {
    engine::Log("show interstial 2");
    if (AdDisplayer* ads = AdDisplayer::Find(gc.runtime())) ads->ShowInterstitialAd();
}

}  // namespace quartet
