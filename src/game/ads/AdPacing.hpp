#pragma once
// When a match shows an interstitial: at every other opening of the match screen (every
// opening online), at each finish, and after every second arrival on a final cell. The
// counts are the world's, for the whole run.
#include <string>

#include "game/board/MatchListener.hpp"

namespace quartet {

class AdPacing : public MatchListener {
  public:
    /// An interstitial at every other opening (every one online), and the banner.
    void OnMatchOpened(GameController& gc) override;
    /// An interstitial after every second arrival.
    void OnArrival(GameController& gc) override;
    /// An interstitial at each finish.
    void OnFinish(GameController& gc, const std::string& winner, bool over) override;
};

}  // namespace quartet
