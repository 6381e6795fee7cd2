/*
 * Turns a side's throw into the walk of one piece. A tap takes the throw from the side's
 * DiceController into `outcome` and hands the piece to its cell's Move; ReduceOutcome then charges
 * the walk against `outcome` and, once nothing is left, passes the turn or, on a final cell, plays
 * the entry sound. Being caught is read from the cell the piece stands in, while `trapped` is a
 * flag kept by SetTrapped.
 */
#include "game/board/PieceController.hpp"

#include "engine/Log.hpp"
#include "engine/Runtime.hpp"
#include "game/ads/AdDisplayer.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/SoundController.hpp"
#include "game/board/SquareController.hpp"
#include "game/board/StackedPiecesSelector.hpp"

namespace quartet {

void PieceController::Awake() {
    adDisplayer = AdDisplayer::Find(runtime());
}

void PieceController::Update() {
    // The clock stands still while the piece is trapped, so it measures free time since the last
    // stamp.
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
    if (!myDice) return false;
    const int value = myDice->GetOutcome();
    if (value < 6 && (trapped || IsCaught())) return false;
    SquareController* cell = Cell();
    return cell && cell->CanMove(value, Color());
}

int PieceController::GetTempOutcome() const {
    const int value = myDice ? myDice->GetOutcome() : 0;
    // For a trapped or caught piece a 6 is worth one step and a 5 none; a free piece gets 5 for a
    // 5.
    if (IsCaught() || trapped) return value == 6 ? 1 : 0;
    return value;
}

void PieceController::OnPieceClick() {
    if (!MeetsPrntRequirement()) return;
    // A side replaying its record moves only the pieces it recorded.
    if (myDice->ReplaysRecord() && !myDice->ReplayingMove()) return;
    if (IsCaught() && soundController) soundController->PlaySound(SoundController::RETURN);
    const int d = myDice->TakeOutcome();
    // The larger count wins and the two are not added: with 2 left and a throw of 5 the piece
    // holds 5.
    if (outcome < d) outcome = d;
    if (outcome <= 0) return;
    if (d == 6 && trapped) outcome = 1;
    if (SquareController* cell = Cell()) cell->Move(object());
    // Only this user's own fresh moves are recorded; a replayed one comes from the record and
    // would otherwise be written twice.
    if (gameSetting().IsOnline() && gameSetting().thisUserColor == Color() &&
        !myDice->ReplayingMove()) {
        myDice->CountAppliedMove(object().name());
        myDice->pieceVals.push_back(object().name());
        SetOnlinePiece();
    }
    StackedPiecesSelector::Deactivate(game());
}

void PieceController::SetOnlinePiece() {
    engine::Log("SetOnlinePiece");
    engine::Ref<PieceController> self = this;
    myDice->WritePlayList("PieceVals", [self] {
        if (self && self->myDice && self->myDice->gameController)
            self->myDice->gameController->SaveGameSnapshot(self->Color());
    });
}

void PieceController::ReduceOutcome(int requiredOutcome) {
    outcome -= requiredOutcome;
    // A prison cell swallows what is left: with 4 held and a cost of 1, the remaining 3 are
    // dropped there, while on another cell they keep the walk going.
    if (IsCaught())
        outcome = 0;
    else if (outcome > 0)
        return;
    SquareController* cell = Cell();
    if (!cell || !cell->object().CompareTag("final")) {
        if (myDice) myDice->SetNextTurn();
        return;
    }
    if (soundController) soundController->PlaySound(SoundController::ENTRY);
    if (game().pieceController.interstitialShowCount % 2 == 1 && adDisplayer)
        adDisplayer->ShowInterstitialAd();
    ++game().pieceController.interstitialShowCount;
}

void PieceController::SetTrapped(bool isTrapped) {
    if (isTrapped) {
        SquareController* cell = Cell();
        // The stamp needs a fresh trap and more than 5 seconds of free time; a piece trapped again
        // after 3 seconds goes without it.
        if (!trapped && trapTimer > 5) {
            if (myDice) myDice->AddStamp("TRAPPED");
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
    // Set last, because the tests above compare with the old state to tell a fresh trap from a
    // repeated one.
    trapped = isTrapped;
}

void PieceController::SetCaught(bool caught) {
    if (caught && myDice) myDice->AddStamp("CAPTURED");
}

SquareController* PieceController::GetPrison(const std::string& tag) const {
    return myDice ? myDice->GetPrison(tag) : nullptr;
}

SquareController* PieceController::GetHome() const {
    return home.get();
}

void PieceController::AddExtraTurn() {
    if (myDice) myDice->AddExtraTurn();
}

}  // namespace quartet
