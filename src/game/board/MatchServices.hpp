#pragma once
// The match's calls into advertising, coins and online play. Those parts come later and
// derive from this; until then the base does nothing observable, which is exactly how an
// offline match without ads and coins behaves.
#include <string>

namespace quartet {

class MatchServices {
  public:
    virtual ~MatchServices() = default;
    /// Advertising: an interstitial at a match start, a finish or a walk onto a final cell.
    virtual void ShowInterstitialAd() {}
    /// Advertising: the banner of the match screen.
    virtual void LoadBannerAd() {}
    /// Coins: adds (or with a negative amount takes) coins.
    virtual void AddCoins(int /*amount*/) {}
    /// Online: stops the listeners of the match's play documents.
    virtual void DestroyPlayListeners() {}
    /// Online: writes the snapshot text to the room document, with its state.
    virtual void UpdateRoomGameData(const std::string& /*json*/) {}
    /// Online: the match ended on this device with `winner` last to finish; records the
    /// leader board in the user's room list and deletes the room when this user lost.
    virtual void FinishOnlineMatch(const std::string& /*winner*/) {}
    /// Online: the restored room is already over; records it and removes it.
    virtual void CloseFinishedRoom() {}
};

}  // namespace quartet
