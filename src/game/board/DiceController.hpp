#pragma once
// One side's die: whether the side may throw, the throw with its help throw, the roll and
// face, handing the throw to a piece, passing or keeping the turn, the prison transfer,
// stamps and finishing. Its look is DiceView's, the computer's choice ComputerPlayer's;
// online play reaches it through its SideRecord.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.hpp"
#include "engine/Media.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "engine/Sequence.hpp"
#include "game/board/BoardBehaviour.hpp"
#include "game/board/DiceView.hpp"
#include "rules/Events.hpp"
#include "rules/Position.hpp"

namespace quartet {

class GameController;
class PieceController;
class ProfileController;
class SideDriver;
class SideRecord;
class SoundController;
class SquareController;

class DiceController : public BoardBehaviour<DiceController> {
  public:
    engine::Ref<SoundController> soundController;
    engine::Ref<GameController> gameController;
    /// The roll and the faces.
    DiceView view;
    int outcome = 0;
    int clickCount = 0;
    bool noDiceDelay = false;
    bool extraTurn = false;
    bool receivedLabour = false;
    /// A computer side's delayed throw came due while the die could not roll.
    bool throwOverdue = false;
    /// Colour of the side on turn; "" when none (one per world, shared by every die).
    std::string& turn() const { return board().diceController.turn; }
    /// Colour that gets the turn at the next pass without an extra turn; "" when none.
    std::string& nextTurn() const { return board().diceController.nextTurn; }
    /// When not 0, every throw of this side yields it (a development setting).
    int testOutcome = 0;
    /// A held throw restored from a snapshot, replayed by the next throw without a roll.
    int restoredOutcome = 0;
    /// A recorded throw waiting to be replayed (filled by the side's record).
    int onlineOutcome = 0;
    std::vector<engine::Ref<SquareController>> myPrisons;
    std::array<engine::Ref<PieceController>, 4> myPieces;
    std::vector<engine::Ref<DiceController>> otherDices;
    engine::Ref<engine::Object> currentStamp;
    engine::Ref<ProfileController> profileController;

    /// Finds the profile panel, hides a side that does not play, shows the computer avatar.
    void Awake() override;
    /// Turn highlight, and a computer side's throw one second after it may throw.
    void FixedUpdate() override;

    /// Throws the die (ignored when the side may not throw).
    void OnClick();
    /// Whether the side may throw now.
    bool CanPlay() const;
    /// Whether no piece has a walk pending.
    bool ChildHasPlayed() const;
    /// Whether some idle piece may move with the throw.
    bool PiecesCanMove() const;
    /// Timed sequence: the end of the roll.
    engine::Sequence DisableAnimation(int _outcome, float time);
    /// Hands the throw to a piece: returns it and clears it.
    int TakeOutcome();
    void SetOutcome(int _outcome) { outcome = _outcome; }
    int GetOutcome() const { return outcome; }
    /// Timed sequence: after the roll, a piece is chosen or the throw is lost or transferred.
    engine::Sequence PlayMyTurn(float delay);
    /// Shows a throw handed over to this side, and plays it at once.
    void GetLabor();
    /// The side has finished: its medal sequence starts and the turn moves on.
    void SetWinner();
    /// Takes the side out of the match and off the board.
    void DestroySide();
    PieceController* GetPiece(int idx) const;
    /// The piece whose object has `pieceName`; nullptr if none.
    PieceController* GetPiece(const std::string& pieceName) const;
    /// The side's record in an online match (set by online play); none offline.
    SideRecord* record = nullptr;
    /// Whether the side's throws and moves now come from its record.
    bool ReplaysRecord() const;
    /// Whether the move being made is a replay of a recorded one.
    bool ReplayingMove() const;

    /// Shows a stamp on this side's dancing place.
    void AddStamp(const std::string& text);

    /// The side's colour for the rules; none for a die of no colour.
    std::optional<rules::Color> Side() const;
    /// The side's colour (its tag).
    const std::string& Color() const;
    /// The driver kind of this side (GameSetting::SideSetting).
    int Driver() const;
    /// Who drives this side, by its driver kind.
    const SideDriver& Driven() const;
    /// The side panel (the die's parent).
    engine::Object* Panel() const;

  private:
    bool labourCounted_ = false;  // the transferred throw being played is counted already
    bool acceptingHandover_ = false;  // the next OnClick accepts a handed-over throw
    /// Flies the throw's face to the side it is handed to.
    void Transfer(DiceController& imprisoner);
    /// The face has arrived: the rules settle the throw again and `to` plays it.
    void HandOver(DiceController* to);
    /// The throw is lost: the turn passes and the stamp says whether the side throws again.
    void ShowLost(const rules::Position& after, const rules::Events& events);
    void SetSideVisible(bool visible);
    engine::Ref<engine::Animator> panelAnimator_;  // the turn highlight, set every fixed step
};

}  // namespace quartet
