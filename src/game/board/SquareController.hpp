#pragma once
// One place a piece can stand: a grid cell, yard cell, final cell or prison cell. Pieces stand
// on a cell by being its children; the cell lays them out, knows where its path leads and
// which throws let a piece leave it, and runs the steps of a walk.
#include <array>
#include <deque>
#include <string>

#include "engine/Component.hpp"
#include "engine/Math.hpp"
#include "engine/Object.hpp"
#include "engine/Ref.hpp"
#include "game/board/BoardBehaviour.hpp"

namespace quartet {

class GameController;
class KeyPress;
class PieceController;
class SoundController;

class SquareController : public BoardBehaviour<SquareController> {
  public:
    // Direction codes of the board data.
    static constexpr int U = 0;
    static constexpr int D = 1;
    static constexpr int R = 2;
    static constexpr int L = 3;
    static constexpr int UR = 4;
    static constexpr int UL = 5;
    static constexpr int DR = 6;
    static constexpr int DL = 7;
    static constexpr int rowCount = 15;

    /// Where a piece arriving here is animated to.
    struct Placement {
        engine::Vec2 scale;
        engine::Vec2 position;
    };

    int myIndex = 0;
    int mainDirection = 0;
    int homeDirection = -1;
    int requiredOutcome = 1;
    int maxOutcome = 6;
    int mode2MaxOutcome = 0;
    int mode2RequiredOutcome = 1;
    engine::Ref<SquareController> entry;
    engine::Ref<engine::Object> nextSqr;
    engine::Ref<engine::Object> movingChild;
    engine::Ref<engine::Object> circle;
    engine::Ref<engine::Object> trap;
    /// The trap overlay's drawing, the part that closes when pieces are trapped.
    engine::Ref<engine::Object> trapCage;
    engine::Ref<KeyPress> keyPressed;
    engine::Ref<SoundController> soundController;
    engine::Ref<GameController> gc;
    bool signaling = false;
    int childCount = 0;

    /// Start-up: counter-rotation, index from the name, neighbours, marker, layout.
    void Awake() override;
    /// The movable signal, and the finish of the side whose four pieces arrived here.
    void FixedUpdate() override;

    /// Number of piece children.
    int GetTransformChildCount() const;
    /// Sibling position of `child` among all children; the child count when absent.
    int GetMyIndex(const engine::Object& child) const;
    /// Scale and local position for an arriving piece at sibling `index` (-1: all children).
    Placement GetScaleAndPosition(int index) const;
    /// Lays out the pieces of the cell.
    void PositionChildren();
    /// Moves the piece `child` from its cell to this one.
    void SpawnChild(engine::Object& child);
    /// Updates the key-press marker from this cell's and its neighbours' occupancy.
    void SetKeyState();

    int GetIndex() const { return myIndex; }
    int GetMainDirection() const { return mainDirection; }
    int GetChildCount() const { return childCount; }
    void ReduceChildCount() { --childCount; }
    void IncreaseChildCount();

    /// Whether this is a yard cell (its entry is set).
    bool IsYard() const { return bool(entry); }
    /// Whether this is a prison cell (its name says so).
    bool IsPrison() const;
    /// The piece children, bottom to top.
    std::vector<PieceController*> Pieces() const;

    // The move half: taps, the trap overlay and the movable signal. The rules decide the moves;
    // the match controller shows them.
    /// The cell's button: moves the piece of the side on turn that stands here.
    void OnClick();
    /// Traps the pieces under the top run of one colour, as the rules say, and shows it.
    void TrapChildren();
    /// Lays the trap overlay out over the cell's trapped pieces, or hides it.
    void ShowTrap();
    /// Shows the trap overlay; with `animate` it also closes with its sound.
    void AnimateTrap(bool animate);
    /// Shows or removes the signal circle.
    void SignalMovableChildren();
    /// Whether some piece here may move with its side's throw.
    bool hasMovable() const;

  private:
    // Signalling makes the cell reachable by the keyboard.
    void SetSignaling(bool on);
    void RunDueSignals();
    void SleepWhenIdle();
    // Every fixed step that finds the cell holding pieces and not signalling schedules a
    // signal check one second later; checks are this often, so they queue here rather than
    // as the engine's delayed calls.
    std::deque<double> signalDue_;
    static int ParseIndex(const std::string& name);
    SquareController* GridCell(int index) const;
};

}  // namespace quartet
