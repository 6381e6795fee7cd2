#pragma once
// The match's calls into advertising. That part comes later and derives from this; until
// then the base does nothing observable, which is exactly how a match without ads behaves.

namespace quartet {

class MatchServices {
  public:
    virtual ~MatchServices() = default;
    /// Advertising: an interstitial at a match start, a finish or a walk onto a final cell.
    virtual void ShowInterstitialAd() {}
    /// Advertising: the banner of the match screen.
    virtual void LoadBannerAd() {}
};

}  // namespace quartet
