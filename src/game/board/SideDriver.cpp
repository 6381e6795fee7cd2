#include "game/board/SideDriver.hpp"

#include "game/board/ComputerPlayer.hpp"
#include "game/board/DiceController.hpp"
#include "game/board/GameSetting.hpp"
#include "game/board/PieceController.hpp"
#include "game/board/ProfileController.hpp"
#include "game/board/SquareController.hpp"

namespace quartet {
namespace {

// A person taps the die; a move that cannot matter is pressed for them on its cell.
class Person : public SideDriver {
  public:
    bool TakesTaps() const override { return true; }
    void ChoosePiece(DiceController& dice) const override {
        if (PieceController* piece = ComputerPlayer::GetAutoPiece(dice))
            if (SquareController* cell = piece->Cell()) cell->OnClick();
    }
};

// The computer throws one second after the die may be thrown and picks by its rules.
class Computer : public SideDriver {
  public:
    bool ComputerChooses() const override { return true; }
    void OnCreated(DiceController& dice) const override {
        if (dice.profileController) dice.profileController->SetComputer();
    }
    void OnMayThrow(DiceController& dice) const override {
        // A transferred throw is played at once by the transfer itself.
        if (dice.receivedLabour || dice.IsInvoking("OnClick")) return;
        // One delayed throw per decision; one that came due while an animation held the die
        // goes at the next step.
        dice.Invoke("OnClick", dice.throwOverdue ? 0.0 : 1.0, [&dice] {
            dice.OnClick();
            dice.throwOverdue = dice.CanPlay();
        });
    }
    void ChoosePiece(DiceController& dice) const override {
        if (PieceController* piece = ComputerPlayer::GetAutoPiece(dice)) piece->OnPieceClick();
    }
};

// A remote device's side takes no taps here; it is driven by the record online play
// attaches to it (SideRecord::Replayer).
class Remote : public SideDriver {};

}  // namespace

const SideDriver& SideDriver::Of(int kind) {
    static const Person person;
    static const Computer computer;
    static const Remote remote;
    switch (kind) {
        case GameSetting::SideSetting::AUTO:
            return computer;
        case GameSetting::SideSetting::ONLINE:
            return remote;
        default:
            return person;
    }
}

}  // namespace quartet
