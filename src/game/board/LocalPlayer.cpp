#include "game/board/LocalPlayer.hpp"

#include "engine/Runtime.hpp"
#include "game/board/ComputerPlayer.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/SideDriver.hpp"
#include "game/board/SquareController.hpp"
#include "game/board/StackedPiecesSelector.hpp"

namespace quartet {

void LocalPlayer::Update() {
    const double now = runtime().time().time;
    DiceController* dice = gc ? gc->GetDice(board().diceController.turn) : nullptr;
    if (!dice || !dice->Driven().TakesTaps()) {
        readySince_ = holdingSince_ = -1;
        return;
    }
    if (dice->CanPlay() && !board().gameController.animating) {
        if (readySince_ < 0) readySince_ = now;
        if (now - readySince_ >= thinkSeconds) {
            runtime().TapObject(dice->object());
            readySince_ = -1;
        }
        return;
    }
    readySince_ = -1;
    const bool choosing = dice->GetOutcome() > 0 && dice->ChildHasPlayed() && dice->PiecesCanMove();
    if (!choosing) {
        holdingSince_ = -1;
        return;
    }
    if (holdingSince_ < 0) holdingSince_ = now;
    // The die rolls and shows its face first; a choice the game makes itself comes then.
    if (now - holdingSince_ < 1.1 + thinkSeconds) return;
    holdingSince_ = -1;
    PieceController* piece = ComputerPlayer::GetRuledPiece(*dice);
    SquareController* cell = piece ? piece->Cell() : nullptr;
    if (!cell) return;
    // A choice already offered on the cell (the game pressed it for the player) is answered
    // on the selector alone: its two halves meet at the cell's centre.
    if (!OfferedOn(*cell)) runtime().TapObject(cell->object());
    if (engine::Object* selector = OfferedOn(*cell)) {
        const bool isTop =
            &cell->object().GetChild(cell->object().childCount() - 1) == &piece->object();
        runtime().TapObject(selector->GetChild(isTop ? 0 : 1));
    }
}

engine::Object* LocalPlayer::OfferedOn(const SquareController& cell) {
    engine::Object* shown = board().stackedPiecesSelector.instance.get();
    return shown && cell.trap && shown->parent() == cell.trap.get() ? shown : nullptr;
}

}  // namespace quartet
