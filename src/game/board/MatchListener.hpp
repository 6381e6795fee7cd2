#pragma once
// The seam through which the rest of the game follows a match on the board: online play
// keeps the room, advertisements keep their pace, the scene changes when the player leaves.
// The board tells each listener of its match controller at these points and knows nothing
// of what they do.
#include <string>

namespace quartet {

class GameController;

class MatchListener {
  public:
    virtual ~MatchListener() = default;
    /// The match screen has opened (GameController::Start).
    virtual void OnMatchOpened(GameController&) {}
    /// A resumed match is about to be placed; true when a listener has closed it instead
    /// (it is over elsewhere) and nothing is to be placed.
    virtual bool ClosesResumedMatch(GameController&) { return false; }
    /// A piece has arrived on its final cell.
    virtual void OnArrival(GameController&) {}
    /// `winner` has finished; `over` when the match ends with it.
    virtual void OnFinish(GameController&, const std::string& /*winner*/, bool /*over*/) {}
    /// An online match has ended on this device with `winner`'s finish.
    virtual void OnOnlineMatchOver(GameController&, const std::string& /*winner*/) {}
    /// The turn has passed at the end of a play.
    virtual void OnTurnPassed(GameController&) {}
    /// The side on turn has changed from `before`.
    virtual void OnTurnChanged(GameController&, const std::string& /*before*/) {}
    /// The snapshot `text` of an online match was taken, to be kept with the room.
    virtual void OnOnlineSnapshot(GameController&, const std::string& /*text*/) {}
    /// The player leaves the match screen.
    virtual void OnLeave(GameController&) {}
};

}  // namespace quartet
