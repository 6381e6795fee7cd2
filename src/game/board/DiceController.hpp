#pragma once
// One side's die: whether the side may throw, the throw with its help throw, the roll and
// face, handing the throw to a piece, passing or keeping the turn, the prison transfer,
// stamps, finishing, and the computer player's choice of piece.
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
#include "game/GameBehaviour.hpp"
#include "game/online/ChatData.hpp"
#include "game/online/PlayData.hpp"
#include "game/online/PlayerInfo.hpp"
#include "rules/Events.hpp"
#include "rules/Position.hpp"

namespace quartet {

class GameController;
class PieceController;
class ProfileController;
class SideDriver;
class SoundController;
class SquareController;

class DiceController : public GameBehaviour<DiceController> {
  public:
    engine::Ref<SoundController> soundController;
    engine::Ref<GameController> gameController;
    std::array<std::string, 6> diceFaces = {"dice-1", "dice-2", "dice-3",
                                            "dice-4", "dice-5", "dice-6"};
    int outcome = 0;
    int clickCount = 0;
    bool noDiceDelay = false;
    bool extraTurn = false;
    bool receivedLabour = false;
    /// A computer side's delayed throw came due while the die could not roll.
    bool throwOverdue = false;
    /// Colour of the side on turn; "" when none (one per world, shared by every die).
    std::string& turn() const { return game().diceController.turn; }
    /// Colour that gets the turn at the next pass without an extra turn; "" when none.
    std::string& nextTurn() const { return game().diceController.nextTurn; }
    /// When not 0, every throw of this side yields it (a development setting).
    int testOutcome = 0;
    /// A held throw restored from a snapshot, replayed by the next throw without a roll.
    int restoredOutcome = 0;
    /// A remote side's throw waiting to be replayed (filled by online play).
    int onlineOutcome = 0;
    std::vector<engine::Ref<SquareController>> myPrisons;
    std::array<engine::Ref<PieceController>, 4> myPieces;
    std::vector<engine::Ref<DiceController>> otherDices;
    engine::Ref<engine::Object> currentStamp;
    std::vector<int> diceOutcomes;
    std::vector<std::string> pieceVals;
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
    /// The face sprite of the current throw.
    const std::string& GetDiceFace(int _outcome) const;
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
    // Online play (DiceOnline.cpp).
    /// The last play document delivered for this remote side; empty until the first.
    game::online::PlayData currentPlayData;
    /// A remote side: listens to its play, open seat and chat documents.
    void StartOnlineListeners();
    /// In a resumed match: this user's side takes the room's stored lists as its own, and
    /// every side counts as applied only the entries the room's snapshot had applied.
    void TakeStoredPlayData();
    /// Counts a throw, or a move of the piece `pieceName`, as applied to this device's board.
    void CountApplied(int value);
    void CountAppliedMove(const std::string& pieceName);
    /// Whether the side's throws and moves now come from a record: a remote side's, or this
    /// user's recorded beyond the resumed board.
    bool ReplaysRecord() const;
    /// Whether the move being made is a replay of a recorded one.
    bool ReplayingMove() const { return replayingMove_; }
    /// Listener callback of a remote side's play document.
    void HandleOnlinePlay(game::online::PlayData playData);
    /// Listener callback of an open seat's player record.
    void HandleUserJoined(game::online::PlayerInfo playerInfo);
    /// Replays the next recorded throw of a remote side (each fixed step it may throw).
    void ApplyOnlineDiceData();
    /// Replays the next recorded move of a remote side, or looks again a second later.
    void ApplyOnlinePieceData();
    /// Writes this user's throws.
    void SetOnlineOutcome();
    /// Writes this user's whole list `field` ("DiceVals" or "PieceVals") to the side's play
    /// document, again a second later while the service cannot be reached; then `done`.
    void WritePlayList(const std::string& field, std::function<void()> done);
    /// Listener callback of a remote side's chat: the bubble shows the message for 3 s.
    void HandleChat(const game::online::ChatData& chat);
    /// Fills the profile panel from the room's player record of the side: the name, and the
    /// photo from the sign-in, the photo cache or a download into it.
    void SetProfilePicture();
    /// The room's copy of this side's play lists: for a remote side, what has been applied.
    game::online::PlayData& AppliedPlayData();
    /// Cancels a pending move replay.
    void OnDestroy() override;

    /// Shows a stamp on this side's dancing place.
    void AddStamp(const std::string& text);

    // The computer player, deciding on the rules' view of the board.
    /// The piece the computer moves for this side; nullptr when a person must choose.
    PieceController* GetAutoPiece();
    /// The computer's choice among the pieces that may move, whatever drives the side.
    PieceController* GetRuledPiece();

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
    /// Shows `bytes` as the side's photo; "" shows the person avatar.
    void ShowPhoto(const std::string& bytes);
    /// Whether `name`, the next entry of a remote list, can be replayed; logs it once if not.
    bool Replayable(const std::string& entry, bool ok);
    std::string refusedEntry_;  // the unusable remote entry logged last
    bool labourCounted_ = false;  // the transferred throw being played is counted already
    bool acceptingHandover_ = false;  // the next OnClick accepts a handed-over throw
    bool replayingMove_ = false;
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
