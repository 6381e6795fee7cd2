#pragma once
// One piece: takes its side's throw, walks it, and knows whether it is trapped or captured.
#include <string>

#include "engine/Component.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "game/board/BoardBehaviour.hpp"

namespace quartet {

class DiceController;
class SoundController;
class SquareController;

class PieceController : public BoardBehaviour<PieceController> {
  public:
    engine::Ref<DiceController> myDice;
    int outcome = 0;
    float trapTimer = 0;
    bool trapped = false;
    engine::Ref<SquareController> home;
    engine::Ref<SoundController> soundController;

    /// Untrapped time grows each frame.
    void Update() override;

    /// Starts a walk with the side's throw.
    void OnPieceClick();
    /// Writes this user's moved pieces; the snapshot is saved when the write has finished.
    void SetOnlinePiece();
    /// Whether the piece may move now with its side's throw.
    bool MeetsPrntRequirement() const;
    /// Traps or releases the piece; a fresh trap shows the "TRAPPED" stamp.
    void SetTrapped(bool isTrapped);
    /// Whether the piece stands in a prison cell.
    bool IsCaught() const;
    /// Shows the "CAPTURED" stamp on the piece's own side.
    void SetCaught(bool caught);

    int GetOutcome() const { return outcome; }
    bool IsTrapped() const { return trapped; }
    SquareController* GetHome() const;
    /// The piece's colour (its tag).
    const std::string& Color() const;
    /// The piece on `o`: its PieceController when it carries a colour tag, else none.
    static PieceController* Of(const engine::Object& o);
    /// The cell the piece stands on; nullptr if its parent is not a cell.
    SquareController* Cell() const;

  private:
    // The cell is looked up again only when the piece has changed parent.
    mutable const engine::Object* cellParent_ = nullptr;
    mutable engine::Ref<SquareController> cell_;
};

}  // namespace quartet
