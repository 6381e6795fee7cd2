/*
 * Turns a tap on a piece into a move: the tap is checked against the rules, played on a copy of
 * the position, and handed with its events to GameController::ShowMove. While the walk is shown,
 * `outcome` stays above zero, and setting it to zero calls the walk off. Where a piece stands, and
 * whether it is captured, is read from its parent object, whereas being trapped is a flag of its
 * own.
 */
#include "game/board/PieceController.hpp"

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/SideRecord.hpp"
#include "game/board/SoundController.hpp"
#include "game/board/SquareController.hpp"
#include "game/board/StackedPiecesSelector.hpp"
#include "game/text/Translation.hpp"
#include "rules/Rules.hpp"

namespace quartet {

void PieceController::Update() {
    if (!trapped) trapTimer += float(runtime().time().deltaTime);
}

PieceController* PieceController::Of(const engine::Object& o) {
    return GameSetting::IsColor(o.tag()) ? o.GetComponent<PieceController>() : nullptr;
}

const std::string& PieceController::Color() const {
    return object().tag();
}

SquareController* PieceController::Cell() const {
    engine::Object* parent = object().parent();
    // The second test retries the lookup while no cell is held, even under the same parent. The
    // stored parent is only compared, never followed.
    if (parent != cellParent_ || (parent && !cell_)) {
        cellParent_ = parent;
        cell_ = parent ? parent->GetComponent<SquareController>() : nullptr;
    }
    return cell_.get();
}

bool PieceController::IsCaught() const {
    SquareController* cell = Cell();
    return cell && cell->IsPrison();
}

bool PieceController::MeetsPrntRequirement() const {
    const SquareController* cell = Cell();
    const GameController* gc = myDice ? myDice->gameController.get() : nullptr;
    const auto color = rules::ColorNamed(Color());
    if (!cell || !gc || !gc->rulesBoard || !color) return false;
    // Judged by the throw still lying on the side's die, not by the piece's own `outcome`, which
    // belongs to a walk already begun.
    return rules::MayMoveFrom(*gc->rulesBoard, gc->Rule(), cell->myIndex, *color,
                              myDice->GetOutcome(), trapped);
}

void PieceController::OnPieceClick() {
    if (!MeetsPrntRequirement()) return;
    // A side replaying its record moves only the pieces it recorded.
    if (myDice->ReplaysRecord() && !myDice->ReplayingMove()) return;
    GameController* gc = myDice->gameController.get();
    rules::Position after = gc->CurrentPosition();
    // Plays on the copy, so a refused move returns with the board and the throw untouched.
    rules::Events events = rules::Play(after, *gc->rulesBoard, gc->PieceNumber(*this));
    if (events.empty()) return;
    if (IsCaught() && soundController) soundController->PlaySound(SoundController::RETURN);
    const int d = myDice->TakeOutcome();
    // Must be set before ShowMove, whose step callbacks stop at zero or less. A trapped piece that
    // throws 6 gets 1, a free one gets 6.
    outcome = d == 6 && trapped ? 1 : d;  // the steps still to walk, until the walk ends
    gc->ShowMove(*this, std::move(after), std::move(events));
    if (gameSetting().IsOnline() && gameSetting().thisUserColor == Color() &&
        !myDice->ReplayingMove())
        SetOnlinePiece();
    StackedPiecesSelector::Deactivate(board());
}

void PieceController::SetOnlinePiece() {
    engine::Log("SetOnlinePiece");
    if (!myDice->record) return;
    engine::Ref<PieceController> self = this;
    myDice->record->RecordMove(object().name(), [self] {
        if (self && self->myDice && self->myDice->gameController)
            self->myDice->gameController->SaveGameSnapshot(self->Color());
    });
}

void PieceController::SetTrapped(bool isTrapped) {
    if (isTrapped) {
        SquareController* cell = Cell();
        // trapTimer counts only untrapped time, so the stamp needs more than five seconds of
        // freedom since the last one. A piece trapped again at once by ShowTraps gets
        // AnimateTrap(false) instead.
        if (!trapped && trapTimer > 5) {
            if (myDice) myDice->AddStamp(TrNoop("TRAPPED"));
            if (cell) cell->AnimateTrap(true);
            trapTimer = 0;
        } else if (cell) {
            cell->AnimateTrap(false);
        }
        if (!trapped && myDice && myDice->gameController)
            myDice->gameController->Emit(
                "trap", nlohmann::ordered_json{{"piece", object().name()},
                                               {"cell", cell ? cell->myIndex : -1}});
    }
    // Assigned last, because both tests above compare against the previous state.
    trapped = isTrapped;
}

// Stores nothing: IsCaught follows from the cell, and passing false has no effect.
void PieceController::SetCaught(bool caught) {
    if (caught && myDice) myDice->AddStamp(TrNoop("CAPTURED"));
}

SquareController* PieceController::GetHome() const {
    return home.get();
}

}  // namespace quartet
