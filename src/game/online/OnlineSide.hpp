#pragma once
// A side's part in an online match, attached to its die: the listeners of a remote side,
// the replay of its recorded throws and moves, and this user's writes. It is the side's
// SideRecord, and drives a side that replays its record.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/GameBehaviour.hpp"
#include "game/board/SideRecord.hpp"
#include "game/online/records/PlayData.hpp"
#include "game/online/records/PlayerInfo.hpp"
#include "game/text/Translation.hpp"
#include "services/Types.hpp"

namespace quartet {

class DiceController;

class OnlineSide : public GameBehaviour<OnlineSide>, public SideRecord {
  public:
    /// The online part of `dice`; nullptr when it has none.
    static OnlineSide* Of(const DiceController& dice);

    /// This user's throws and moves in the match, as written to the side's play document.
    std::vector<int> diceOutcomes;
    std::vector<std::string> pieceVals;
    /// The last play document delivered for this remote side; empty until the first.
    game::online::PlayData currentPlayData;

    /// Becomes the die's record; online, a remote side starts its listeners, this user's
    /// side takes its stored lists, and the profile panel is filled.
    void Awake() override;
    /// Leaves the die and stops the world's play listeners; a move awaited is no longer.
    void OnDestroy() override;

    /// A remote side: listens to its play, open seat and chat documents.
    void StartOnlineListeners();
    /// In a resumed match: this user's side takes the room's stored lists as its own, and
    /// every side counts as applied only the entries the room's snapshot had applied.
    void TakeStoredPlayData();
    /// Listener callback of a remote side's play document.
    void HandleOnlinePlay(game::online::PlayData playData);
    /// Listener callback of an open seat's player record.
    void HandleUserJoined(game::online::PlayerInfo playerInfo);
    /// Replays the next recorded throw of a remote side (each fixed step it may throw).
    void ApplyOnlineDiceData();
    /// Replays the next recorded move of a remote side, or once the play document brings it.
    void ApplyOnlinePieceData();
    /// Whether the side holds a throw and waits for the move recorded with it.
    bool AwaitingMove() const { return awaitingMove_; }
    /// Writes this user's throws.
    void SetOnlineOutcome();
    /// Writes this user's whole list `field` ("DiceVals" or "PieceVals") to the side's play
    /// document, again after game::online::RetryDelay while the write can still get through;
    /// a refusal for good is told to the player once per room; then `done`.
    void WritePlayList(const std::string& field, std::function<void()> done);
    /// The room's copy of this side's play lists: for a remote side, what has been applied.
    game::online::PlayData& AppliedPlayData();
    /// Counts a move of the piece `pieceName` as applied to this device's board.
    void CountAppliedMove(const std::string& pieceName);

    // SideRecord
    bool ReplaysRecord() const override;
    bool ReplayingMove() const override { return replayingMove_; }
    const SideDriver& Replayer() const override;
    void CountApplied(int value) override;
    void RecordThrow(int value) override;
    void RecordMove(const std::string& pieceName, std::function<void()> written) override;
    std::pair<int, int> AppliedCounts() override;

    /// What the player is told when the service refuses a move of theirs for good.
    static constexpr const char* kMoveRefused =
        TrNoop("Your move could not be sent to the other players.\nThey cannot see it.");

  private:
    /// Tells the player, once per room, that a move of theirs was refused.
    void TellRefusedMove();
    DiceController& Dice() const;
    const std::string& Color() const;
    std::string SeatPath(const std::string& document) const;
    /// Whether `entry`, the next entry of a remote list, can be replayed; logs it once if not.
    bool Replayable(const std::string& entry, bool ok);
    std::string refusedEntry_;  // the unusable remote entry logged last
    bool replayingMove_ = false;
    bool awaitingMove_ = false;  // the side holds a throw whose move has not arrived yet
};

}  // namespace quartet
