#pragma once
// An online match as the room sees it: the match fee, the room's state and snapshot as the
// match goes on, the notice of this user's turn, and the room's end.
#include <string>

#include "game/board/MatchListener.hpp"

namespace quartet {

class OnlineMatch : public MatchListener {
  public:
    /// A new online match made or joined here costs its fee.
    void OnMatchOpened(GameController& gc) override;
    /// A resumed room that is already over shows its ranking and is closed.
    bool ClosesResumedMatch(GameController& gc) override;
    /// The room is over: its last snapshot, the leader board and the room's removal.
    void OnOnlineMatchOver(GameController& gc, const std::string& winner) override;
    /// The room's match is going on.
    void OnTurnPassed(GameController& gc) override;
    /// This user's turn has come: remembered as told, and noticed.
    void OnTurnChanged(GameController& gc, const std::string& before) override;
    /// The snapshot goes to the room.
    void OnOnlineSnapshot(GameController& gc, const std::string& text) override;
};

}  // namespace quartet
